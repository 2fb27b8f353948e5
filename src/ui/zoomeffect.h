#pragma once

#include <QGraphicsEffect>
#include <QTransform>

// Paints a widget through a transform, scaled as a whole: the widget keeps its own size and
// lays itself out as usual, and only its painting is zoomed and panned. As a graphics effect
// it also maps the widget's own repaints (update() of any part) to where that part shows.
class ZoomEffect final : public QGraphicsEffect
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ZoomEffect)

public:
    // Installs itself on target, which owns it from then on.
    explicit ZoomEffect(QWidget *target);

    QTransform transform() const { return contentTransform; }
    void setTransform(const QTransform &transform);

    QRectF boundingRectFor(const QRectF &rect) const override;

protected:
    void draw(QPainter *painter) override;

private:
    QWidget *target;
    QTransform contentTransform;
};
