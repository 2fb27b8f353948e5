// The recogniser behind a zoomable view: its pointer, wheel, touchpad, native gesture, touch and
// key events in; taps, double taps and interactions out, and the transform moved to match.
#include "ui/zoom/zoominput.h"

#include "core/zoom/zoomcontroller.h"
#include "ui/zoom/touchspread.h"
#include "ui/zoom/zoomkey.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPointer>
#include <QPointingDevice>
#include <QStyleHints>
#include <QTouchEvent>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double notMeasured = std::numeric_limits<double>::quiet_NaN();
// Below this spread two fingers are too close together to tell a pinch from jitter.
constexpr double minimumPinchSpan = 10;
// A touchpad that reports no scroll phases has stopped scrolling after this long.
constexpr int touchpadScrollIdleMs = 100;
// Touchpad scrolling and pinching take two fingers, which is what an event that tells no count
// stands for.
constexpr int touchpadFingers = 2;
// A touchpad that reports no pixel delta reports an angle, in eighths of a degree: this many of
// them scroll about as far as a pixel does.
constexpr int touchpadAnglePerPixel = 2;

double tapSlop()
{
    return QGuiApplication::styleHints()->startDragDistance();
}

double distance(QPointF a, QPointF b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

bool fromTouchpad(const QInputEvent *event)
{
    return event->device() && event->device()->type() == QInputDevice::DeviceType::TouchPad;
}

} // namespace

ZoomInput::ZoomInput(std::function<double()> devicePixelRatio, QObject *parent)
    : QObject(parent)
    , touchTaps(QGuiApplication::styleHints()->mouseDoubleClickInterval(),
                QGuiApplication::styleHints()->touchDoubleTapDistance())
    , glide(std::move(devicePixelRatio), [this](QPointF delta) {
        const QPointF before = model().offset();
        moveContent([delta](ZoomTransform &transform) { transform.pan(delta); });
        return model().offset() - before;
    })
{
    scrollEndTimer.setSingleShot(true);
    scrollEndTimer.setInterval(touchpadScrollIdleMs);
    connect(&scrollEndTimer, &QTimer::timeout, this, [this] {
        if (interaction.source == Source::TouchpadScroll)
            releaseInteraction(std::nullopt);
    });
}

void ZoomInput::setPanEnabled(bool enabled)
{
    panEnabled = enabled;
    if (!enabled)
        stopGlide();
}

void ZoomInput::cancel()
{
    stopGlide();
    press.reset();
    if (interaction.source != Source::None)
        cancelInteraction();
}

const ZoomTransform &ZoomInput::model() const
{
    return zoomController->transform();
}

QPointF ZoomInput::viewCentre() const
{
    // The transform is laid out at the view's size, which keys can reach only once it is.
    return QRectF(QPointF(), model().viewSize()).center();
}

void ZoomInput::moveContent(const std::function<void(ZoomTransform &)> &step)
{
    emit aboutToMove();
    zoomController->change(step);
}

// Interactions: one from the first contact to the last release, reported as it goes.

void ZoomInput::beginInteraction(Source source, int pointerCount, QPointF focalPoint,
                                 qint64 timestamp)
{
    if (interaction.source != Source::None)
        cancelInteraction();
    stopGlide();
    interaction = Interaction();
    interaction.source = source;
    interaction.pointerCount = pointerCount;
    interaction.maxPointerCount = pointerCount;
    interaction.pressPosition = focalPoint;
    interaction.focalPoint = focalPoint;
    interaction.trackVelocity.addSample(timestamp, interaction.track);
    interaction.scaleVelocity.addSample(timestamp, QPointF(interaction.gestureScale, 0));
    emit interactionStarted(pointerCount);
}

void ZoomInput::moveInteraction(QPointF focalPoint, double factor, qint64 timestamp)
{
    Interaction &current = interaction;
    const QPointF delta = focalPoint - current.focalPoint;
    const double zoomFactor = zoomEnabled ? factor : 1.0;
    moveContent([&](ZoomTransform &transform) {
        if (panEnabled)
            transform.zoomAndMove(zoomFactor, current.focalPoint, focalPoint);
        else
            transform.zoom(zoomFactor, focalPoint);
    });
    current.focalPoint = focalPoint;
    current.track += delta;
    current.gestureScale *= factor;
    current.trackVelocity.addSample(timestamp, current.track);
    current.scaleVelocity.addSample(timestamp, QPointF(current.gestureScale, 0));
    if (!delta.isNull() || factor != 1.0)
        report(delta);
}

void ZoomInput::panInteraction(QPointF delta, qint64 timestamp)
{
    if (panEnabled)
        moveContent([delta](ZoomTransform &transform) { transform.pan(delta); });
    interaction.track += delta;
    interaction.trackVelocity.addSample(timestamp, interaction.track);
    report(delta);
}

void ZoomInput::report(QPointF focalPointDelta)
{
    emit interactionUpdated({interaction.pointerCount, interaction.focalPoint,
                             interaction.gestureScale, focalPointDelta});
}

void ZoomInput::releaseInteraction(std::optional<qint64> timestamp)
{
    Interaction &current = interaction;
    if (timestamp) {
        // The release itself is the last sample: a pointer that rested before it had stopped.
        current.trackVelocity.addSample(*timestamp, current.track);
        current.scaleVelocity.addSample(*timestamp, QPointF(current.gestureScale, 0));
    }
    const QPointF velocity = current.trackVelocity.releaseVelocity();
    const bool pinched = current.source == Source::TouchpadGesture ||
                         (current.source == Source::Touch && current.maxPointerCount > 1);
    const double scaleVelocity = pinched ? current.scaleVelocity.estimate().x() : notMeasured;
    // A drag between two taps makes them no double tap.
    touchTaps.reset();

    const QPointer<ZoomInput> alive(this);
    finishInteraction(velocity, scaleVelocity);
    if (alive)
        startGlide(velocity);
}

// Presses: a tap until it moves or gets a second pointer.

void ZoomInput::beginFromPress()
{
    const Press started = *press;
    press.reset();
    beginInteraction(started.source, int(std::max<qsizetype>(1, started.touchIds.size())),
                     started.position, started.timestamp);
    interaction.touchIds = started.touchIds;
}

void ZoomInput::releasePress(QPointF position, qint64 timestamp)
{
    const Press released = *press;
    press.reset();
    if (released.source == Source::Mouse) {
        // The double click was reported when its second press came.
        if (!released.secondOfDoubleClick)
            emit tapped(released.position);
        return;
    }
    if (touchTaps.addTap(timestamp, position))
        emit doubleTapped(released.position);
    else
        emit tapped(released.position);
}

void ZoomInput::cancelInteraction()
{
    const bool pinched =
        interaction.source == Source::TouchpadGesture || interaction.maxPointerCount > 1;
    finishInteraction(QPointF(), pinched ? 0.0 : notMeasured);
}

void ZoomInput::finishInteraction(QPointF velocity, double scaleVelocity)
{
    const int pointerCount = interaction.maxPointerCount;
    interaction = Interaction();
    scrollEndTimer.stop();
    emit interactionEnded({pointerCount, velocity, scaleVelocity});
}

void ZoomInput::zoomStep(QPointF anchor, double factor)
{
    const Source source = interaction.source;
    if (source == Source::Mouse || source == Source::Touch || source == Source::TouchpadGesture) {
        // A step taken during a drag or a pinch is part of it.
        moveContent([&](ZoomTransform &transform) { transform.zoom(factor, anchor); });
        interaction.gestureScale *= factor;
        report(QPointF());
        return;
    }
    if (source != Source::None)
        cancelInteraction();
    stopGlide();
    emit interactionStarted(0);
    moveContent([&](ZoomTransform &transform) { transform.zoom(factor, anchor); });
    emit interactionUpdated({0, anchor, factor, QPointF()});
    emit interactionEnded({0, QPointF(), 0.0});
}

// Mouse.

bool ZoomInput::mouse(QMouseEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        return mousePress(event);
    case QEvent::MouseButtonDblClick:
        return mouseDoubleClick(event);
    case QEvent::MouseMove:
        return mouseMove(event);
    case QEvent::MouseButtonRelease:
        return mouseRelease(event);
    default:
        return false;
    }
}

bool ZoomInput::mousePress(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || interaction.source == Source::Touch)
        return false;
    pressMouse(event, false);
    return true;
}

bool ZoomInput::mouseDoubleClick(QMouseEvent *event)
{
    // Qt sends the second press of a double click as this event.
    if (event->button() != Qt::LeftButton || interaction.source == Source::Touch)
        return false;
    pressMouse(event, true);
    return true;
}

void ZoomInput::pressMouse(QMouseEvent *event, bool secondOfDoubleClick)
{
    // A press stops a glide at once, even one that turns out to be a tap.
    stopGlide();
    if (interaction.source != Source::None)
        cancelInteraction();
    press = Press{
        Source::Mouse, event->position(), qint64(event->timestamp()), {}, secondOfDoubleClick};
    event->accept();
    if (secondOfDoubleClick)
        emit doubleTapped(event->position());
}

bool ZoomInput::mouseMove(QMouseEvent *event)
{
    const bool pressed = press && press->source == Source::Mouse;
    if ((!pressed && interaction.source != Source::Mouse) || !(event->buttons() & Qt::LeftButton))
        return false;
    event->accept();
    if (pressed) {
        if (distance(event->position(), press->position) <= tapSlop())
            return true;
        beginFromPress();
    }
    moveInteraction(event->position(), 1.0, qint64(event->timestamp()));
    return true;
}

bool ZoomInput::mouseRelease(QMouseEvent *event)
{
    const qint64 timestamp = qint64(event->timestamp());
    if (event->button() == Qt::LeftButton && press && press->source == Source::Mouse) {
        releasePress(event->position(), timestamp);
        event->accept();
        return true;
    }
    if (event->button() != Qt::LeftButton || interaction.source != Source::Mouse)
        return false;
    moveInteraction(event->position(), 1.0, timestamp);
    releaseInteraction(timestamp);
    event->accept();
    return true;
}

// Wheel and touchpad.

void ZoomInput::wheel(QWheelEvent *event)
{
    const bool touchpadScroll = !(event->modifiers() & Qt::ControlModifier) &&
                                (fromTouchpad(event) || event->phase() != Qt::NoScrollPhase);
    if (touchpadScroll)
        scrollTouchpad(event);
    else
        zoomByWheel(event);
}

void ZoomInput::zoomByWheel(QWheelEvent *event)
{
    const double notches = event->angleDelta().y() / double(QWheelEvent::DefaultDeltasPerStep);
    if (!zoomEnabled || notches == 0) {
        event->ignore();
        return;
    }
    zoomStep(event->position(), std::pow(wheelStep, notches));
    event->accept();
}

void ZoomInput::scrollTouchpad(QWheelEvent *event)
{
    if (!panEnabled) {
        event->ignore();
        return;
    }
    const QPointF delta = event->pixelDelta().isNull()
                              ? QPointF(event->angleDelta()) / touchpadAnglePerPixel
                              : QPointF(event->pixelDelta());
    const qint64 timestamp = qint64(event->timestamp());
    switch (event->phase()) {
    case Qt::ScrollMomentum:
        // The system's own glide after the fingers lifted: it moves the content but is no
        // interaction, and it replaces the view's glide.
        stopGlide();
        if (interaction.source == Source::TouchpadScroll)
            cancelInteraction();
        moveContent([delta](ZoomTransform &transform) { transform.pan(delta); });
        break;
    case Qt::ScrollEnd:
        if (interaction.source == Source::TouchpadScroll) {
            if (!delta.isNull())
                panInteraction(delta, timestamp);
            releaseInteraction(timestamp);
        }
        break;
    case Qt::ScrollBegin:
    case Qt::ScrollUpdate:
    case Qt::NoScrollPhase:
        if (interaction.source != Source::TouchpadScroll)
            beginInteraction(Source::TouchpadScroll, touchpadFingers, event->position(), timestamp);
        if (!delta.isNull())
            panInteraction(delta, timestamp);
        // Without phases nothing says when the fingers lift: a pause does.
        if (event->phase() == Qt::NoScrollPhase)
            scrollEndTimer.start();
        break;
    }
    event->accept();
}

bool ZoomInput::nativeGesture(QNativeGestureEvent *event)
{
    const int fingers = event->fingerCount() > 0 ? event->fingerCount() : touchpadFingers;
    const qint64 timestamp = qint64(event->timestamp());
    switch (event->gestureType()) {
    case Qt::SmartZoomNativeGesture:
        emit doubleTapped(event->position());
        break;
    case Qt::BeginNativeGesture:
        nativeGestureOpen = true;
        stopGlide();
        break;
    case Qt::EndNativeGesture:
        nativeGestureOpen = false;
        if (interaction.source == Source::TouchpadGesture)
            releaseInteraction(timestamp);
        break;
    case Qt::ZoomNativeGesture:
    case Qt::PanNativeGesture: {
        const bool zoom = event->gestureType() == Qt::ZoomNativeGesture;
        if (zoom ? !zoomEnabled : !panEnabled) {
            event->ignore();
            return true;
        }
        if (interaction.source != Source::TouchpadGesture)
            beginInteraction(Source::TouchpadGesture, fingers, event->position(), timestamp);
        if (zoom) {
            // The pointer stays where the pinch began: the zoom is about it, with no pan.
            interaction.focalPoint = event->position();
            moveInteraction(event->position(), 1.0 + event->value(), timestamp);
        } else {
            panInteraction(event->delta(), timestamp);
        }
        // Some systems send lone steps with no begin and end around them.
        if (!nativeGestureOpen)
            finishInteraction(QPointF(), zoom ? 0.0 : notMeasured);
        break;
    }
    default:
        return false;
    }
    event->accept();
    return true;
}

// Touch screen.

void ZoomInput::touch(QTouchEvent *event)
{
    if (event->type() == QEvent::TouchCancel) {
        press.reset();
        if (interaction.source == Source::Touch)
            cancelInteraction();
        event->accept();
        return;
    }
    // A touchpad's touches lie on the pad, not on the screen; its scrolling and pinching come
    // as wheel events and native gestures.
    if (fromTouchpad(event)) {
        event->ignore();
        return;
    }
    const bool ending = event->type() == QEvent::TouchEnd;
    const TouchSpread spread = TouchSpread::of(*event);
    const qint64 timestamp = qint64(event->timestamp());
    if (event->type() == QEvent::TouchBegin)
        pressTouch(spread, timestamp);
    else if (press && press->source == Source::Touch)
        movePressedTouch(spread, ending, timestamp);
    else if (interaction.source == Source::Touch)
        moveTouch(spread, ending, timestamp);
    event->accept();
}

void ZoomInput::pressTouch(const TouchSpread &spread, qint64 timestamp)
{
    stopGlide();
    if (interaction.source != Source::None)
        cancelInteraction();
    press = Press{Source::Touch, spread.centre, timestamp, spread.ids, false};
    // Two fingers at once are a pinch from the start.
    if (spread.ids.size() > 1) {
        beginFromPress();
        interaction.span = spread.span;
    }
}

void ZoomInput::movePressedTouch(const TouchSpread &spread, bool ending, qint64 timestamp)
{
    if (ending) {
        releasePress(spread.centre, timestamp);
    } else if (spread.ids.size() > 1) {
        // A second finger: from here on a pinch, measured from where the fingers are now.
        beginFromPress();
        regrip(spread);
    } else if (distance(spread.centre, press->position) > tapSlop()) {
        beginFromPress();
        interaction.touchIds = spread.ids;
        followFingers(spread, timestamp);
    }
}

void ZoomInput::moveTouch(const TouchSpread &spread, bool ending, qint64 timestamp)
{
    if (spread.ids != interaction.touchIds && !ending)
        regrip(spread);
    else if (spread.ids == interaction.touchIds)
        followFingers(spread, timestamp);
    if (ending)
        releaseInteraction(timestamp);
}

void ZoomInput::regrip(const TouchSpread &spread)
{
    // A finger came or went: the focal point and spread start afresh from here, so the content
    // does not jump.
    interaction.touchIds = spread.ids;
    interaction.pointerCount = int(spread.ids.size());
    interaction.maxPointerCount = std::max(interaction.maxPointerCount, interaction.pointerCount);
    interaction.focalPoint = spread.centre;
    interaction.span = spread.span;
    report(QPointF());
}

void ZoomInput::followFingers(const TouchSpread &spread, qint64 timestamp)
{
    const bool pinch = spread.ids.size() > 1 && interaction.span >= minimumPinchSpan &&
                       spread.span >= minimumPinchSpan;
    const double factor = pinch ? spread.span / interaction.span : 1.0;
    interaction.span = spread.span;
    moveInteraction(spread.centre, factor, timestamp);
}

// Keyboard.

bool ZoomInput::keyPress(QKeyEvent *event)
{
    const ZoomKey asked = ZoomKey::of(event->key(), event->modifiers(), model());
    if (asked.pan && panEnabled) {
        panStep(*asked.pan);
        event->accept();
        return true;
    }
    if (asked.factor == 0 || !zoomEnabled)
        return false;
    zoomStep(viewCentre(), asked.factor);
    event->accept();
    return true;
}

void ZoomInput::panStep(QPointF delta)
{
    if (interaction.source != Source::None)
        cancelInteraction();
    stopGlide();
    emit interactionStarted(0);
    moveContent([delta](ZoomTransform &transform) { transform.pan(delta); });
    emit interactionUpdated({0, viewCentre(), 1.0, delta});
    emit interactionEnded({0, QPointF(), 0.0});
}

// Glide.

void ZoomInput::startGlide(QPointF velocity)
{
    if (!panEnabled || !model().canPan())
        return;
    glide.start(velocity);
}
