// Showing a picture from an image, a kept picture or the cache, decoded again after a resize.
#include "ui/picture/pictureview.h"

#include "core/forecast/imagecache.h"
#include "ui/picture/smoothstretch.h"
#include "ui/zoom/zoomeffect.h"

#include <QPainter>
#include <QPointer>

namespace {

// Long enough to see a resize or a pinch through, short enough not to be noticed after it.
constexpr int redecodePauseMs = 150;

} // namespace

PictureView::PictureView(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    // A zoom view renders its content as if on screen, which fills this widget's background at
    // every frame, a whole frame of pixels, with the colour that lies under it anyway.
    setAttribute(Qt::WA_NoSystemBackground);
    redecode.setInterval(redecodePauseMs);
    redecode.setSingleShot(true);
    connect(&redecode, &QTimer::timeout, this, [this] {
        if (sized.isNull() || picture.size() == sizedWanted)
            return;
        picture = sized.decode(sizedWanted);
        if (picture.isNull())
            sized = {};
        showChange();
    });
}

PictureView::~PictureView()
{
    stopListening();
}

void PictureView::setImage(const QImage &image)
{
    stopListening();
    source.reset();
    sized = {};
    redecode.stop();
    picture = image;
    showChange();
}

void PictureView::setSizedPicture(SizedPicture sizedPicture)
{
    setImage(QImage());
    sized = std::move(sizedPicture);
    // Decoded now when the view is already laid out, rather than in the middle of a paint.
    if (isVisible() && !sized.isNull())
        fitSizedPicture(QTransform::fromScale(devicePixelRatioF(), devicePixelRatioF()));
}

void PictureView::setNetworkPicture(NetworkPictureRef networkPicture, ImageCache &cache)
{
    stopListening();
    source = std::move(networkPicture);
    sized = {};
    redecode.stop();
    picture = QImage();
    showChange();
    if (!source)
        return;
    stream = cache.resolve(source->url(), source->scale());
    QPointer<PictureView> self(this);
    listenerId = stream->addListener([self](const PictureOutcome &outcome) {
        if (!self)
            return;
        self->listenerId = -1;
        self->stream.reset();
        self->picture = outcome.image;
        self->showChange();
    });
}

void PictureView::showChange()
{
    ZoomEffect::contentChanged(this);
    update();
    emit imageChanged();
}

void PictureView::stopListening()
{
    if (stream && listenerId >= 0)
        stream->removeListener(listenerId);
    stream.reset();
    listenerId = -1;
}

void PictureView::fitSizedPicture(const QTransform &transform)
{
    sizedWanted = sized.sizeFor(transform.mapRect(QRectF(rect())).size().toSize());
    if (sizedWanted.isEmpty())
        return;
    if (picture.isNull()) {
        picture = sized.decode(sizedWanted);
        // A picture that cannot be decoded is not tried again at every paint.
        if (picture.isNull())
            sized = {};
    } else if (picture.size() != sizedWanted)
        redecode.start();
}

void PictureView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (!sized.isNull())
        fitSizedPicture(painter.deviceTransform());
    if (picture.isNull())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    drawStretched(painter, QRectF(rect()), picture);
}
