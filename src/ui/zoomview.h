#pragma once

#include <QPointF>
#include <QWidget>
#include <memory>

class ZoomController;

// The details of an ongoing interaction.
struct ZoomInteractionUpdate
{
    int pointerCount = 0;
    QPointF focalPoint;
    double scale = 1.0;
};

// How an interaction ended: the release velocity in logical pixels per
// second (y positive downward) and how fast the zoom factor was changing,
// per second; not a number when one pointer cannot tell.
struct ZoomInteractionEnd
{
    int pointerCount = 0;
    QPointF velocity;
    double scaleVelocity = 0.0;
};

// Shows one content widget, given exactly the view's size, zoomed and
// panned by mouse, wheel, touchpad, touch screen and keyboard.
class ZoomView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ZoomView)

public:
    explicit ZoomView(QWidget *parent = nullptr);
    ~ZoomView() override;

    // Takes ownership of the content; the previous one is deleted.
    void setContent(QWidget *content);
    QWidget *content() const { return contentWidget; }

    // A new controller shows the content at the controller's transform.
    void setController(std::shared_ptr<ZoomController> controller);
    ZoomController *controller() const { return zoomController.get(); }

    void setScaleRange(double minimum, double maximum);
    double minimumScale() const { return minScale; }
    double maximumScale() const { return maxScale; }
    void setPanEnabled(bool enabled) { panEnabled = enabled; }
    void setZoomEnabled(bool enabled) { zoomEnabled = enabled; }

signals:
    void interactionStarted(int pointerCount);
    void interactionUpdated(const ZoomInteractionUpdate &update);
    void interactionEnded(const ZoomInteractionEnd &end);
    // A press and release without dragging.
    void tapped(QPointF position);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyTransform();

    QWidget *contentWidget = nullptr;
    std::shared_ptr<ZoomController> zoomController;
    double minScale = 1.0;
    double maxScale = 1.0;
    bool panEnabled = true;
    bool zoomEnabled = true;
};
