// The zoomable view's input recogniser and what it reports of an interaction.
//
// One recogniser for all the inputs rather than Qt's gesture recognisers (QPanGesture,
// QPinchGesture, QTapGesture), which each see one gesture, mostly on a touch screen: here a press
// is a tap until it moves, whether by mouse or finger, and the wheel, the touchpad and the keys
// move the same transform, with one report of each interaction.
#pragma once

#include "core/zoom/tapsequence.h"
#include "core/zoom/velocitytracker.h"
#include "core/zoom/zoomtransform.h"
#include "ui/zoom/panglide.h"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QTimer>
#include <functional>
#include <optional>

class QKeyEvent;
class QMouseEvent;
class QNativeGestureEvent;
class QTouchEvent;
class QWheelEvent;
class ZoomController;
struct TouchSpread;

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

// Reads a zoomable view's mouse, wheel, touchpad, touch screen and key events, tells taps from
// interactions, and zooms and pans the controller's transform as they ask.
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
// - Keyboard: + and - zoom about the centre by wheelStep, 0 returns to the fitted view, the
//   arrow keys pan by a tenth of the view, reported like a key step.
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
class ZoomInput final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ZoomInput)

public:
    // devicePixelRatio tells the view's screen pixels per logical pixel, which a glide steps by.
    explicit ZoomInput(std::function<double()> devicePixelRatio, QObject *parent = nullptr);

    // The zoom factor of one wheel notch or key press.
    static constexpr double wheelStep = 1.25;

    // The transform to change, and the view's size with it; the view keeps it alive.
    void setController(ZoomController *controller) { zoomController = controller; }
    void setPanEnabled(bool enabled);
    void setZoomEnabled(bool enabled) { zoomEnabled = enabled; }
    bool isPanEnabled() const { return panEnabled; }
    bool isZoomEnabled() const { return zoomEnabled; }

    // The view's events, in its coordinates. Each handler accepts or ignores its event; one
    // that returns false has left it alone, for the widget's own handling.
    // Any of the four mouse events below.
    bool mouse(QMouseEvent *event);
    bool mousePress(QMouseEvent *event);
    bool mouseDoubleClick(QMouseEvent *event);
    bool mouseMove(QMouseEvent *event);
    bool mouseRelease(QMouseEvent *event);
    void wheel(QWheelEvent *event);
    bool nativeGesture(QNativeGestureEvent *event);
    void touch(QTouchEvent *event);
    bool keyPress(QKeyEvent *event);

    // Drops what is under way, as when the view is hidden: a press is forgotten, an
    // interaction ends with no velocity and a glide stops.
    void cancel();
    void stopGlide() { glide.stop(); }
    // Whether a released pan is still gliding.
    bool isGliding() const { return glide.isActive(); }
    // Whether the mouse holds the content: its cursor is a closed hand.
    bool isDragging() const { return interaction.source == Source::Mouse; }

signals:
    // Before each change of the transform by the user or on the user's behalf, which more are
    // likely to follow.
    void aboutToMove();
    void interactionStarted(int pointerCount);
    void interactionUpdated(const ZoomInteractionUpdate &update);
    void interactionEnded(const ZoomInteractionEnd &end);
    // A press and release without dragging, by mouse or one finger; the second tap of a double
    // tap is not a tap of its own but a double tap.
    void tapped(QPointF position);
    void doubleTapped(QPointF position);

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
    QPointF viewCentre() const;
    void moveContent(const std::function<void(ZoomTransform &)> &step);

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
    void panStep(QPointF delta);
    void startGlide(QPointF velocity);

    void pressMouse(QMouseEvent *event, bool secondOfDoubleClick);
    // Starts the interaction that a press became, once it moved or got a second pointer.
    void beginFromPress();
    void releasePress(QPointF position, qint64 timestamp);

    // A wheel that is no touchpad's steps the zoom; touchpad scrolling pans.
    void zoomByWheel(QWheelEvent *event);
    void scrollTouchpad(QWheelEvent *event);
    // A touch is a press until it moves past the tap distance or gets a second finger, and an
    // interaction from then on.
    void pressTouch(const TouchSpread &spread, qint64 timestamp);
    void movePressedTouch(const TouchSpread &spread, bool ending, qint64 timestamp);
    void moveTouch(const TouchSpread &spread, bool ending, qint64 timestamp);
    // Takes the fingers as they are now as the interaction's new start.
    void regrip(const TouchSpread &spread);
    // Pans with the fingers' centre and, with two or more far enough apart, zooms by their
    // spread.
    void followFingers(const TouchSpread &spread, qint64 timestamp);

    ZoomController *zoomController = nullptr;
    bool panEnabled = true;
    bool zoomEnabled = true;

    Interaction interaction;
    std::optional<Press> press;
    bool nativeGestureOpen = false;
    TapSequence touchTaps;
    QTimer scrollEndTimer;
    PanGlide glide;
};
