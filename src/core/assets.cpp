#include "assets.h"

#include "buildsettings.h"
#include "pictureformat.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QThreadPool>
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
    readAsset(
        key, context,
        [context = QPointer<QObject>(context),
         done = std::move(done)](const std::optional<QByteArray> &bytes) mutable {
            if (!bytes) {
                done(std::nullopt);
                return;
            }
            // Decoded on another core: the legend alone would keep the user interface
            // busy for longer than the forecast's page takes to come. The application
            // waits for the pool before it goes, and the context is looked at only on
            // its own thread.
            QThreadPool::globalInstance()->start([bytes = *bytes, context = std::move(context),
                                                  done = std::move(done)]() mutable {
                const QImage image = QImage::fromData(bytes, pictureFormatOf(bytes).constData());
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [image, context = std::move(context), done = std::move(done)] {
                        if (context)
                            done(image.isNull() ? std::nullopt : std::optional<QImage>(image));
                    },
                    Qt::QueuedConnection);
            });
        });
}
