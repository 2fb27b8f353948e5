// The program's icon and the gestures help picture, drawn from vector shapes.
#include "icondrawing.h"

#include <QPainter>
#include <QPainterPath>
#include <QTransform>

namespace {

// The theme's seed colour and deeper and lighter tones of its hue.
constexpr QRgb blueGrey = 0xFF607D8B;
constexpr QRgb deepBlueGrey = 0xFF37474F;
constexpr QRgb paleBlueGrey = 0xFFECEFF1;
constexpr QRgb precipitation = 0xFF4FC3F7;
constexpr QRgb temperature = 0xFFFF6E40;
constexpr QRgb gesture = 0xFF0288D1;

QImage blankIcon(int size = iconSize)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

QColor rgb(QRgb value)
{
    return QColor::fromRgba(value);
}

QPen roundPen(QRgb colour, double width)
{
    return QPen(rgb(colour), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

QPainterPath cloudShape()
{
    QPainterPath cloud;
    cloud.setFillRule(Qt::WindingFill);
    cloud.addEllipse(QPointF(104, 84), 38, 38);
    cloud.addEllipse(QPointF(150, 72), 44, 44);
    cloud.addEllipse(QPointF(70, 100), 26, 26);
    cloud.addEllipse(QPointF(188, 98), 28, 28);
    cloud.addRoundedRect(QRectF(44, 90, 172, 36), 18, 18);
    return cloud.simplified();
}

// An arrow head at the end of a stroke, pointing along the stroke.
void arrowHead(QPainter &p, QPointF tip, double degrees, double size, QRgb colour)
{
    p.save();
    p.translate(tip);
    p.rotate(degrees);
    p.setPen(roundPen(colour, size * 0.35));
    p.setBrush(rgb(colour));
    p.drawPolygon(
        QPolygonF({QPointF(0, 0), QPointF(-size, -size * 0.75), QPointF(-size, size * 0.75)}));
    p.restore();
}

QPainterPath handShape()
{
    QPainterPath hand;
    hand.setFillRule(Qt::WindingFill);
    // The pointing finger, up.
    hand.addRoundedRect(QRectF(104, 70, 36, 110), 18, 18);
    // The folded fingers.
    hand.addRoundedRect(QRectF(136, 122, 32, 62), 16, 16);
    hand.addRoundedRect(QRectF(162, 130, 30, 58), 15, 15);
    hand.addRoundedRect(QRectF(186, 140, 28, 54), 14, 14);
    // The palm and the wrist.
    hand.addRoundedRect(QRectF(100, 150, 114, 78), 30, 30);
    hand.addRect(QRectF(118, 214, 86, 42));
    // The thumb, slanting in from the left.
    QPainterPath thumb;
    thumb.addRoundedRect(QRectF(-16, -46, 32, 92), 16, 16);
    hand.addPath(QTransform().translate(96, 178).rotate(-38).map(thumb));
    return hand.simplified();
}

} // namespace

QImage drawAppIcon(int size)
{
    QImage image = blankIcon(size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(double(size) / iconSize, double(size) / iconSize);

    p.setPen(Qt::NoPen);
    p.setBrush(rgb(blueGrey));
    p.drawRoundedRect(QRectF(8, 8, 240, 240), 48, 48);

    p.setBrush(rgb(paleBlueGrey));
    p.drawPath(cloudShape());

    // Precipitation bars standing on the axis.
    p.setBrush(rgb(precipitation));
    const double barHeights[] = {34, 62, 46, 24};
    for (int i = 0; i < 4; ++i)
        p.drawRoundedRect(QRectF(56 + i * 40, 212 - barHeights[i], 28, barHeights[i] + 6), 5, 5);
    p.setPen(roundPen(paleBlueGrey, 10));
    p.drawLine(QPointF(40, 214), QPointF(216, 214));

    // The temperature curve, outlined in the tile's deep tone so it stands out
    // from the bars behind it even at sixteen pixels.
    QPainterPath curve(QPointF(40, 176));
    curve.cubicTo(QPointF(80, 176), QPointF(96, 132), QPointF(130, 134));
    curve.cubicTo(QPointF(166, 136), QPointF(178, 174), QPointF(216, 160));
    p.setBrush(Qt::NoBrush);
    p.setPen(roundPen(deepBlueGrey, 34));
    p.drawPath(curve);
    p.setPen(roundPen(temperature, 22));
    p.drawPath(curve);
    return image;
}

QImage drawGesturesIcon()
{
    QImage image = blankIcon();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    // The swipe: a long downward arrow beside the hand, with a trail.
    p.setPen(roundPen(gesture, 16));
    p.drawLine(QPointF(50, 28), QPointF(50, 128));
    arrowHead(p, QPointF(50, 160), 90, 28, gesture);
    p.setPen(roundPen(gesture, 9));
    p.drawLine(QPointF(22, 40), QPointF(22, 96));

    // The pinch: two fingertips drawn towards each other.
    p.setPen(Qt::NoPen);
    p.setBrush(rgb(gesture));
    p.drawEllipse(QPointF(236, 22), 12, 12);
    p.drawEllipse(QPointF(172, 86), 12, 12);
    p.setPen(roundPen(gesture, 12));
    p.drawLine(QPointF(236, 22), QPointF(220, 38));
    p.drawLine(QPointF(172, 86), QPointF(188, 70));
    arrowHead(p, QPointF(210, 48), 135, 18, gesture);
    arrowHead(p, QPointF(198, 60), -45, 18, gesture);

    // The hand, pointing up with one finger.
    const QPainterPath hand = handShape();
    p.setPen(roundPen(deepBlueGrey, 10));
    p.setBrush(rgb(blueGrey));
    p.drawPath(hand);
    p.setPen(roundPen(deepBlueGrey, 6));
    p.drawLine(QPointF(168, 150), QPointF(168, 172));
    p.drawLine(QPointF(190, 156), QPointF(190, 178));
    // The touch point under the fingertip.
    p.setPen(roundPen(gesture, 8));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(122, 58), 26, 26);
    return image;
}
