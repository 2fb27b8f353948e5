#include "zoomeffect.h"

#include <QPainter>
#include <QWidget>

ZoomEffect::ZoomEffect(QWidget *target)
    : target(target)
{
    target->setGraphicsEffect(this);
}

void ZoomEffect::setTransform(const QTransform &transform)
{
    if (transform == contentTransform)
        return;
    contentTransform = transform;
    updateBoundingRect();
}

QRectF ZoomEffect::boundingRectFor(const QRectF &rect) const
{
    return contentTransform.mapRect(rect);
}

void ZoomEffect::draw(QPainter *painter)
{
    painter->save();
    // A picture stretched and then zoomed stays smooth unless the content says otherwise.
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setTransform(contentTransform, true);
    // Rendering through the painter, rather than from a pixmap of the widget, has the widget
    // paint at the zoomed resolution: lines and text stay sharp.
    target->render(painter, QPoint(), QRegion(), QWidget::DrawChildren);
    painter->restore();
}
