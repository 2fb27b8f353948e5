#pragma once

#include <QGraphicsEffect>
#include <QImage>
#include <QTimer>
#include <QTransform>

// Paints a widget through a transform, scaled as a whole: the widget keeps its own size and
// lays itself out as usual, and only its painting is zoomed and panned. As a graphics effect
// it also maps the widget's own repaints (update() of any part) to where that part shows.
//
// While the user moves the view, the last frame is kept: a frame at the same transform is
// drawn from it, and one moved by whole pixels shifts it and paints only the strips that
// come into view. It is let go a little after the moving stops.
class ZoomEffect final : public QGraphicsEffect
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ZoomEffect)

public:
    // Installs itself on target, which owns it from then on.
    explicit ZoomEffect(QWidget *target);

    QTransform transform() const { return contentTransform; }
    void setTransform(const QTransform &transform);

    // The user moves the view: keep frames for the ones that follow.
    void keepFrames();
    bool keepsFrames() const { return keeping; }
    // What the target shows has changed in a way no event tells of (its own
    // update() calls): the kept frame is stale.
    void contentChanged();
    // The same for every zoom effect that shows the widget.
    static void contentChanged(QWidget *changed);

    QRectF boundingRectFor(const QRectF &rect) const override;

protected:
    void draw(QPainter *painter) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watch(QObject *object);
    bool drawFromFrame(QPainter *painter);
    void renderFrame(const QTransform &toFrame, const QRegion &area);
    void dropFrame();

    QWidget *target;
    QTransform contentTransform;
    bool keeping = false;
    // In device pixels, with the transform from the target to it that it was drawn at.
    QImage frame;
    QTransform frameTransform;
    bool frameStale = true;
    QTimer release;
};
