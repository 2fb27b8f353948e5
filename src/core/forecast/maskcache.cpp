// Reading each mask once and keeping it converted and trimmed; later readers get it next turn.
#include "core/forecast/maskcache.h"

#include "core/base/assets.h"

#include <QPointer>

MaskCache::MaskCache(QObject *parent)
    : QObject(parent)
{}

MaskCache::~MaskCache() = default;

void MaskCache::read(const QString &key, QObject *context,
                     std::function<void(const std::optional<MaskPicture> &mask)> done)
{
    if (const auto found = pictures.constFind(key); found != pictures.cend()) {
        // Posted now, it comes before the repaint that showing the picture asks for next: no
        // frame shows the picture's place empty while the mask is on its way.
        QMetaObject::invokeMethod(
            context, [mask = *found, done = std::move(done)] { done(mask); }, Qt::QueuedConnection);
        return;
    }
    readAssetImage(key, context,
                   [self = QPointer<MaskCache>(this), key,
                    done = std::move(done)](const std::optional<QImage> &image) {
                       if (!image) {
                           done(std::nullopt);
                           return;
                       }
                       // Converted and trimmed once here rather than at every paint.
                       const MaskPicture mask(*image);
                       if (self)
                           self->pictures.insert(key, mask);
                       done(mask);
                   });
}
