#include "assetpicturecache.h"

#include "assets.h"

#include <QPointer>
#include <QTimer>

AssetPictureCache::AssetPictureCache(QObject *parent)
    : QObject(parent)
{}

AssetPictureCache::~AssetPictureCache() = default;

void AssetPictureCache::read(const QString &key, QObject *context,
                             std::function<void(const std::optional<QImage> &image)> done)
{
    if (const auto found = pictures.constFind(key); found != pictures.cend()) {
        QTimer::singleShot(0, context, [image = *found, done = std::move(done)] { done(image); });
        return;
    }
    readAssetImage(key, context,
                   [self = QPointer<AssetPictureCache>(this), key,
                    done = std::move(done)](const std::optional<QImage> &image) {
                       if (!image) {
                           done(std::nullopt);
                           return;
                       }
                       // Converted once here rather than at every stretched paint.
                       const QImage ready = image->convertToFormat(
                           image->hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                    : QImage::Format_RGB32);
                       if (self)
                           self->pictures.insert(key, ready);
                       done(ready);
                   });
}
