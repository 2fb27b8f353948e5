// Finding the asset root, and reading an asset's bytes or picture on a later turn of the loop.
#include "core/base/assets.h"

#include "core/base/buildsettings.h"
#include "core/base/pictureformat.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

QString assetRoot(const QString &executableDir, const QString &installedDataDir)
{
    // An assets folder beside the executable wins: the build tree and
    // Windows, and a copy run from anywhere.
    if (QFileInfo(executableDir + QStringLiteral("/assets")).isDir() || installedDataDir.isEmpty())
        return executableDir;
    const QString installed = QDir::cleanPath(executableDir + u'/' + installedDataDir);
    if (QFileInfo(installed + QStringLiteral("/assets")).isDir())
        return installed;
    // Neither: the reads fail, and their messages name the folder beside the program.
    return executableDir;
}

QString assetPath(const QString &key)
{
    return assetRoot(QCoreApplication::applicationDirPath(),
                     QString::fromUtf8(buildsettings::installedDataDir)) +
           u'/' + key;
}

void readAsset(const QString &key, QObject *context,
               std::function<void(const std::optional<QByteArray> &bytes)> done)
{
    QTimer::singleShot(0, context, [path = assetPath(key), done = std::move(done)] {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            done(std::nullopt);
            return;
        }
        done(file.readAll());
    });
}

void readAssetImage(const QString &key, QObject *context,
                    std::function<void(const std::optional<QImage> &image)> done)
{
    readAsset(key, context, [done = std::move(done)](const std::optional<QByteArray> &bytes) {
        QImage image;
        if (bytes)
            image = QImage::fromData(*bytes, pictureFormatOf(*bytes).constData());
        done(image.isNull() ? std::nullopt : std::optional<QImage>(image));
    });
}
