/*
 * Paints one picture stretched over the widget's box, set directly or delivered by a cache stream.
 * Both setters drop the earlier listener before storing anything new, then showChange() asks for a
 * repaint.
 */
#include "pictureview.h"

#include "imagecache.h"
#include "zoomeffect.h"

#include <QPainter>
#include <QPointer>

PictureView::PictureView(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

PictureView::~PictureView()
{
    stopListening();
}

void PictureView::setImage(const QImage &image)
{
    stopListening();
    source.reset();
    picture = image;
    showChange();
}

void PictureView::setNetworkPicture(NetworkPictureRef networkPicture, ImageCache &cache)
{
    stopListening();
    source = std::move(networkPicture);
    // Blanks the box until an outcome arrives; a null source leaves it blank.
    picture = QImage();
    showChange();
    if (!source)
        return;
    stream = cache.resolve(source->url(), source->scale());
    // Turns null when the widget is destroyed, so a later outcome touches nothing.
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
}

void PictureView::stopListening()
{
    if (stream && listenerId >= 0)
        stream->removeListener(listenerId);
    stream.reset();
    listenerId = -1;
}

void PictureView::paintEvent(QPaintEvent *)
{
    if (picture.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Proportions are not kept: a 100x100 picture in a 300x150 box is drawn three times as wide
    // but 1.5 times as tall.
    painter.drawImage(QRectF(rect()), picture);
}
