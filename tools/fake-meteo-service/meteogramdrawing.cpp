#include "meteogramdrawing.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

QImage drawMeteogram(const MeteogramRequest &request)
{
    QImage image(qMax(1, request.width), qMax(1, request.height), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const double seed = request.row * 0.37 + request.col * 0.11;
    const QRectF plot(63, 57, 413, 77);
    painter.setPen(Qt::black);
    painter.drawRect(plot);
    QPainterPath curve;
    for (int x = 0; x <= int(plot.width()); ++x) {
        const double y = plot.center().y() + 25 * qSin(x / 30.0 + seed);
        x == 0 ? curve.moveTo(plot.left() + x, y) : curve.lineTo(plot.left() + x, y);
    }
    painter.setPen(QPen(Qt::red, 2));
    painter.drawPath(curve);
    return image;
}
