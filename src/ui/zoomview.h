#pragma once

#include "kineticglide.h"
#include "tapsequence.h"
#include "velocitytracker.h"
#include "zoomtransform.h"

#include <QElapsedTimer>
#include <QPointF>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QNativeGestureEvent;
class QTouchEvent;
class ZoomController;
class ZoomEffect;

// The details of an ongoing interaction, in the view's coordinates.
struct ZoomInteractionUpdate
{
    // In contact now: 1 for a mouse drag, the fingers on a touch screen, 2 for a touchpad
    // gesture, 0 for a wheel or key step.
    int pointerCount = 0;
    QPointF focalPoint;
    // The zoom factor the input asked for since the interaction started (the pointers'
    // spread for a pinch, the step for a wheel or key); the view stops short at its limits.
    double scale = 1.0;
    // How far the focal point moved since the previous report.
    QPointF focalPointDelta;
};

// How an interaction ended: the release velocity in logical pixels per second (y positive
// downward) and how fast the zoom factor was changing, per second; not a number when one
// pointer cannot tell.
struct ZoomInteractionEnd
{
    // The most pointers in contact at once during the interaction.
    int pointerCount = 0;
    QPointF velocity;
    double scaleVelocity = 0.0;
};

// Shows one content widget, given exactly the view's size, zoomed and panned by mouse, wheel,
// touchpad, touch screen and keyboard.
//
// The content lays itself out and paints at the view's size; the view scales its painting as a
// whole and clips it to the view, and the content's own repaints show where they belong. The
// content gets no pointer input: the view takes it all.
//
// Input:
// - Mouse: a left-button drag pans; a released drag glides on and slows down until it stops
//   or a new press stops it. The wheel zooms about the cursor, one notch by wheelStep, finer
//   wheels in proportion.
// - Touchpad: two-finger scrolling pans and its pinch zooms about the cursor. A wheel event is
//   taken for touchpad scrolling when it comes from a touchpad device or carries a scroll phase
//   (the systems that have them report both); its pixel delta pans. A mouse wheel zooms even
//   when the system adds a pixel delta to it, as X11 with libinput does. Ctrl+wheel always
//   zooms, which is how several systems report a touchpad pinch; a native zoom gesture zooms too.
// - Touch screen: one finger pans; two or more pinch-zoom about their focal point while it pans.
// - Keyboard, with focus: + and - zoom about the centre by wheelStep, 0 returns to the fitted
//   view, the arrow keys pan by a tenth of the view, reported like a key step.
// A press that neither moves past the platform's drag distance nor gets a second pointer is a
// tap, not an interaction: it is reported as a tap or, when it completes a double click or
// double tap, as a double tap, and nothing else. A touchpad's smart-zoom gesture is a double tap
// too.
//
// Reports: every interaction starts, updates and ends once. A drag or touch reports the release
// velocity (least squares over the last 100 ms of its samples, timed by the events' timestamps,
// clamped to 8000 px/s, zero below 50 px/s or when the pointer rested before release). The scale
// velocity is measured for pinches; one pointer and touchpad scrolling have none (NaN), and wheel
// and key steps report exactly 0.0 with no velocity.
class ZoomView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ZoomView)

public:
    // The zoom factor of one wheel notch or key press.
    static constexpr double wheelStep = 1.25;
    // How far one arrow key pans, in parts of the view's size.
    static constexpr double keyPanFraction = 0.1;

    explicit ZoomView(QWidget *parent = nullptr);
    ~ZoomView() override;

    // Takes ownership of the content; the previous one is deleted. The content gets a
    // graphics effect of the view's own, replacing any it had.
    void setContent(QWidget *content);
    QWidget *content() const { return contentWidget; }

    // A new controller shows the content at the controller's transform; a null one stands for
    // a fresh controller.
    void setController(std::shared_ptr<ZoomController> controller);
    ZoomController *controller() const { return zoomController.get(); }

    // The range this view gives every controller it shows. Zooming out stops at the fitted size
    // even when minimum is lower: the content is bounded by its own edges.
    void setScaleRange(double minimum, double maximum);
    double minimumScale() const { return minScale; }
    double maximumScale() const { return maxScale; }
    void setPanEnabled(bool enabled);
    // For content that reports every change of its looks, through its events or
    // ZoomEffect::contentChanged(), and not by update() alone: while the user moves it, each
    // frame is drawn from the one before, shifted, rather than painted afresh.
    void setKeepsFrames(bool keep) { keepsFrames = keep; }
    void setZoomEnabled(bool enabled);
    bool isPanEnabled() const { return panEnabled; }
    bool isZoomEnabled() const { return zoomEnabled; }

    // Zooms to scale (within the range) keeping the content point under anchor in place; not
    // reported as an interaction.
    void zoomTo(double scale, QPointF anchor);
    // Where a point of the view lies in the content, in the content's own coordinates.
    QPointF mapToContent(QPointF viewPoint) const;
    // Whether a released pan is still gliding.
    bool isGliding() const { return glideTimer.isActive(); }

signals:
    void interactionStarted(int pointerCount);
    void interactionUpdated(const ZoomInteractionUpdate &update);
    void interactionEnded(const ZoomInteractionEnd &end);
    // A press and release without dragging, by mouse or one finger; the second tap of a double
    // tap is not a tap of its own but a double tap.
    void tapped(QPointF position);
    void doubleTapped(QPointF position);

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    enum class Source { None, Mouse, Touch, TouchpadScroll, TouchpadGesture };

    // One interaction, from the first contact to the last release.
    struct Interaction
    {
        Source source = Source::None;
        int pointerCount = 0;
        int maxPointerCount = 0;
        QList<int> touchIds;
        QPointF pressPosition;
        QPointF focalPoint;
        double span = 0;
        // The focal point's path without the jumps when a finger comes or goes.
        QPointF track;
        double gestureScale = 1.0;
        VelocityTracker trackVelocity;
        VelocityTracker scaleVelocity;
    };

    // A press that may still turn out to be a tap: nothing is reported for it yet.
    struct Press
    {
        Source source = Source::None;
        QPointF position;
        qint64 timestamp = 0;
        QList<int> touchIds;
        bool secondOfDoubleClick = false;
    };

    const ZoomTransform &model() const;
    void changeTransform(const std::function<void(ZoomTransform &)> &step);
    // A change by the user (or on the user's behalf), which more are likely to follow.
    void moveContent(const std::function<void(ZoomTransform &)> &step);
    void applyToContent();
    void updateCursor();

    void beginInteraction(Source source, int pointerCount, QPointF focalPoint, qint64 timestamp);
    // Moves the focal point to focalPoint, carrying the content along when panning is enabled
    // and zooming by factor about it.
    void moveInteraction(QPointF focalPoint, double factor, qint64 timestamp);
    void panInteraction(QPointF delta, qint64 timestamp);
    void report(QPointF focalPointDelta);
    // Ends with the velocities measured; a released pan glides on.
    void releaseInteraction(std::optional<qint64> timestamp);
    void cancelInteraction();
    void finishInteraction(QPointF velocity, double scaleVelocity);
    void zoomStep(QPointF anchor, double factor);
    void panStep(int key);

    bool handleTouch(QTouchEvent *event);
    bool handleNativeGesture(QNativeGestureEvent *event);
    void pressMouse(QMouseEvent *event, bool secondOfDoubleClick);
    // Starts the interaction that a press became, once it moved or got a second pointer.
    void beginFromPress();
    void releasePress(QPointF position, qint64 timestamp);

    void startGlide(QPointF velocity);
    void stopGlide();
    void glideStep();

    QPointer<QWidget> contentWidget;
    QPointer<ZoomEffect> contentEffect;
    std::shared_ptr<ZoomController> zoomController;
    // The size the view was last laid out at; empty until it is.
    QSizeF laidOut;
    double minScale = 1.0;
    double maxScale = 1.0;
    bool panEnabled = true;
    bool keepsFrames = false;
    bool zoomEnabled = true;

    Interaction interaction;
    std::optional<Press> press;
    bool nativeGestureOpen = false;
    TapSequence touchTaps;
    QTimer scrollEndTimer;

    KineticGlide glide;
    QElapsedTimer glideClock;
    QTimer glideTimer;
    QPointF glideTravelled;
    bool glideBlockedX = false;
    bool glideBlockedY = false;
};
