#include "assets.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimer>

QString assetPath(const QString &key)
{
    return QCoreApplication::applicationDirPath() + u'/' + key;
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
            image = QImage::fromData(*bytes);
        done(image.isNull() ? std::nullopt : std::optional<QImage>(image));
    });
}
