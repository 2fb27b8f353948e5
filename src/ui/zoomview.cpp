#include "zoomview.h"

#include "zoomcontroller.h"
#include "zoomeffect.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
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
// A frame at 60 Hz.
constexpr int glideIntervalMs = 16;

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

ZoomView::ZoomView(QWidget *parent)
    : QWidget(parent)
    , zoomController(std::make_shared<ZoomController>())
    , touchTaps(QGuiApplication::styleHints()->mouseDoubleClickInterval(),
                QGuiApplication::styleHints()->touchDoubleTapDistance())
{
    setAttribute(Qt::WA_AcceptTouchEvents);
    setFocusPolicy(Qt::StrongFocus);

    scrollEndTimer.setSingleShot(true);
    scrollEndTimer.setInterval(touchpadScrollIdleMs);
    connect(&scrollEndTimer, &QTimer::timeout, this, [this] {
        if (interaction.source == Source::TouchpadScroll)
            releaseInteraction(std::nullopt);
    });
    glideTimer.setTimerType(Qt::PreciseTimer);
    glideTimer.setInterval(glideIntervalMs);
    connect(&glideTimer, &QTimer::timeout, this, &ZoomView::glideStep);
    setController(nullptr);
}

ZoomView::~ZoomView() = default;

void ZoomView::setContent(QWidget *content)
{
    if (content == contentWidget)
        return;
    stopGlide();
    delete contentWidget;
    contentWidget = content;
    contentEffect = nullptr;
    if (content) {
        content->setParent(this);
        // The view takes every pointer event, wherever the content is under it.
        content->setAttribute(Qt::WA_TransparentForMouseEvents);
        content->setGeometry(rect());
        contentEffect = new ZoomEffect(content);
        content->show();
    }
    applyToContent();
}

void ZoomView::setController(std::shared_ptr<ZoomController> controller)
{
    if (zoomController)
        disconnect(zoomController.get(), nullptr, this, nullptr);
    stopGlide();
    zoomController = controller ? std::move(controller) : std::make_shared<ZoomController>();
    connect(zoomController.get(), &ZoomController::transformChanged, this, [this] {
        applyToContent();
        updateCursor();
    });
    // The controller's transform is bounded by this view's range and size; before the view is
    // laid out it keeps the transform it holds, to be bounded once there is a size.
    zoomController->change([this](ZoomTransform &transform) {
        transform.setScaleRange(minScale, maxScale);
        if (!laidOut.isEmpty())
            transform.resize(laidOut, laidOut);
    });
    applyToContent();
    updateCursor();
}

void ZoomView::setScaleRange(double minimum, double maximum)
{
    minScale = minimum;
    maxScale = maximum;
    changeTransform([minimum, maximum](ZoomTransform &transform) {
        transform.setScaleRange(minimum, maximum);
    });
    applyToContent();
    updateCursor();
}

void ZoomView::setPanEnabled(bool enabled)
{
    panEnabled = enabled;
    if (!enabled)
        stopGlide();
    updateCursor();
}

void ZoomView::setZoomEnabled(bool enabled)
{
    zoomEnabled = enabled;
}

void ZoomView::zoomTo(double scale, QPointF anchor)
{
    stopGlide();
    moveContent([scale, anchor](ZoomTransform &transform) {
        transform.zoom(scale / transform.scale(), anchor);
    });
}

QPointF ZoomView::mapToContent(QPointF viewPoint) const
{
    // The content has the view's size, so its own units are the view's pixels at scale 1.
    return model().mapToContent(viewPoint);
}

// The controller holds the transform; the view only shows it and asks it to change.

const ZoomTransform &ZoomView::model() const
{
    return zoomController->transform();
}

void ZoomView::changeTransform(const std::function<void(ZoomTransform &)> &step)
{
    zoomController->change(step);
}

void ZoomView::moveContent(const std::function<void(ZoomTransform &)> &step)
{
    // More frames like this one follow: drawing them from the last is cheaper.
    if (contentEffect && keepsFrames)
        contentEffect->keepFrames();
    changeTransform(step);
}

void ZoomView::applyToContent()
{
    if (!contentEffect)
        return;
    const QRectF shown = model().contentRect();
    QTransform transform;
    if (!shown.isEmpty() && width() > 0 && height() > 0) {
        transform.translate(shown.x(), shown.y());
        transform.scale(shown.width() / width(), shown.height() / height());
    }
    contentEffect->setTransform(transform);
}

void ZoomView::updateCursor()
{
    // Hands only where there is something to move; it runs on every step of a pan, so the
    // cursor is set only when its shape changes.
    if (!panEnabled || !model().canPan()) {
        if (testAttribute(Qt::WA_SetCursor))
            unsetCursor();
        return;
    }
    const Qt::CursorShape shape =
        interaction.source == Source::Mouse ? Qt::ClosedHandCursor : Qt::OpenHandCursor;
    if (!testAttribute(Qt::WA_SetCursor) || cursor().shape() != shape)
        setCursor(shape);
}

void ZoomView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (contentWidget)
        contentWidget->setGeometry(rect());
    laidOut = size();
    changeTransform([this](ZoomTransform &transform) { transform.resize(laidOut, laidOut); });
    applyToContent();
    updateCursor();
}

void ZoomView::hideEvent(QHideEvent *event)
{
    stopGlide();
    press.reset();
    if (interaction.source != Source::None)
        cancelInteraction();
    QWidget::hideEvent(event);
}

// Interactions: one from the first contact to the last release, reported as it goes.

void ZoomView::beginInteraction(Source source, int pointerCount, QPointF focalPoint,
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
    updateCursor();
    emit interactionStarted(pointerCount);
}

void ZoomView::moveInteraction(QPointF focalPoint, double factor, qint64 timestamp)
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

void ZoomView::panInteraction(QPointF delta, qint64 timestamp)
{
    if (panEnabled)
        moveContent([delta](ZoomTransform &transform) { transform.pan(delta); });
    interaction.track += delta;
    interaction.trackVelocity.addSample(timestamp, interaction.track);
    report(delta);
}

void ZoomView::report(QPointF focalPointDelta)
{
    emit interactionUpdated({interaction.pointerCount, interaction.focalPoint,
                             interaction.gestureScale, focalPointDelta});
}

void ZoomView::releaseInteraction(std::optional<qint64> timestamp)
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

    const QPointer<ZoomView> alive(this);
    finishInteraction(velocity, scaleVelocity);
    if (alive)
        startGlide(velocity);
}

// Presses: a tap until it moves or gets a second pointer.

void ZoomView::beginFromPress()
{
    const Press started = *press;
    press.reset();
    beginInteraction(started.source, int(std::max<qsizetype>(1, started.touchIds.size())),
                     started.position, started.timestamp);
    interaction.touchIds = started.touchIds;
}

void ZoomView::releasePress(QPointF position, qint64 timestamp)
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

void ZoomView::cancelInteraction()
{
    const bool pinched =
        interaction.source == Source::TouchpadGesture || interaction.maxPointerCount > 1;
    finishInteraction(QPointF(), pinched ? 0.0 : notMeasured);
}

void ZoomView::finishInteraction(QPointF velocity, double scaleVelocity)
{
    const int pointerCount = interaction.maxPointerCount;
    interaction = Interaction();
    scrollEndTimer.stop();
    updateCursor();
    emit interactionEnded({pointerCount, velocity, scaleVelocity});
}

void ZoomView::zoomStep(QPointF anchor, double factor)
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

bool ZoomView::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        return handleTouch(static_cast<QTouchEvent *>(event));
    case QEvent::TouchCancel:
        press.reset();
        if (interaction.source == Source::Touch)
            cancelInteraction();
        event->accept();
        return true;
    case QEvent::NativeGesture:
        return handleNativeGesture(static_cast<QNativeGestureEvent *>(event));
    default:
        return QWidget::event(event);
    }
}

// Mouse.

void ZoomView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || interaction.source == Source::Touch) {
        QWidget::mousePressEvent(event);
        return;
    }
    pressMouse(event, false);
}

void ZoomView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Qt sends the second press of a double click as this event.
    if (event->button() != Qt::LeftButton || interaction.source == Source::Touch) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    pressMouse(event, true);
}

void ZoomView::pressMouse(QMouseEvent *event, bool secondOfDoubleClick)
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

void ZoomView::mouseMoveEvent(QMouseEvent *event)
{
    const bool pressed = press && press->source == Source::Mouse;
    if ((!pressed && interaction.source != Source::Mouse) || !(event->buttons() & Qt::LeftButton)) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    if (pressed) {
        if (distance(event->position(), press->position) <= tapSlop()) {
            event->accept();
            return;
        }
        beginFromPress();
    }
    moveInteraction(event->position(), 1.0, qint64(event->timestamp()));
    event->accept();
}

void ZoomView::mouseReleaseEvent(QMouseEvent *event)
{
    const qint64 timestamp = qint64(event->timestamp());
    if (event->button() == Qt::LeftButton && press && press->source == Source::Mouse) {
        releasePress(event->position(), timestamp);
        event->accept();
        return;
    }
    if (event->button() != Qt::LeftButton || interaction.source != Source::Mouse) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    moveInteraction(event->position(), 1.0, timestamp);
    releaseInteraction(timestamp);
    event->accept();
}

// Wheel and touchpad.

void ZoomView::wheelEvent(QWheelEvent *event)
{
    const bool touchpadScroll = !(event->modifiers() & Qt::ControlModifier) &&
                                (fromTouchpad(event) || event->phase() != Qt::NoScrollPhase);
    if (!touchpadScroll) {
        const double notches = event->angleDelta().y() / 120.0;
        if (!zoomEnabled || notches == 0) {
            event->ignore();
            return;
        }
        zoomStep(event->position(), std::pow(wheelStep, notches));
        event->accept();
        return;
    }
    if (!panEnabled) {
        event->ignore();
        return;
    }
    // Touchpads without pixel deltas report an angle; half of it scrolls about as far.
    const QPointF delta = event->pixelDelta().isNull() ? QPointF(event->angleDelta()) / 2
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
            beginInteraction(Source::TouchpadScroll, 2, event->position(), timestamp);
        if (!delta.isNull())
            panInteraction(delta, timestamp);
        // Without phases nothing says when the fingers lift: a pause does.
        if (event->phase() == Qt::NoScrollPhase)
            scrollEndTimer.start();
        break;
    }
    event->accept();
}

bool ZoomView::handleNativeGesture(QNativeGestureEvent *event)
{
    const int fingers = event->fingerCount() > 0 ? event->fingerCount() : 2;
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
            return false;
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
        return QWidget::event(event);
    }
    event->accept();
    return true;
}

// Touch screen.

namespace {

struct Spread
{
    QPointF centre;
    double span = 0;
};

Spread spreadOf(const QList<QPointF> &points)
{
    Spread spread;
    if (points.isEmpty())
        return spread;
    for (const QPointF &point : points)
        spread.centre += point;
    spread.centre /= double(points.size());
    for (const QPointF &point : points)
        spread.span += distance(point, spread.centre);
    spread.span /= double(points.size());
    return spread;
}

} // namespace

bool ZoomView::handleTouch(QTouchEvent *event)
{
    // A touchpad's touches lie on the pad, not on the screen; its scrolling and pinching come
    // as wheel events and native gestures.
    if (fromTouchpad(event)) {
        event->ignore();
        return false;
    }
    const bool ending = event->type() == QEvent::TouchEnd;
    QList<int> ids;
    QList<QPointF> positions;
    for (const QEventPoint &point : event->points()) {
        if (point.state() == QEventPoint::Released && !ending)
            continue;
        ids.append(point.id());
        positions.append(point.position());
    }
    std::sort(ids.begin(), ids.end());
    const Spread spread = spreadOf(positions);
    const qint64 timestamp = qint64(event->timestamp());
    const auto step = [&] {
        const bool pinch = ids.size() > 1 && interaction.span >= minimumPinchSpan &&
                           spread.span >= minimumPinchSpan;
        const double factor = pinch ? spread.span / interaction.span : 1.0;
        interaction.span = spread.span;
        moveInteraction(spread.centre, factor, timestamp);
    };

    if (event->type() == QEvent::TouchBegin) {
        stopGlide();
        if (interaction.source != Source::None)
            cancelInteraction();
        press = Press{Source::Touch, spread.centre, timestamp, ids, false};
        // Two fingers at once are a pinch from the start.
        if (ids.size() > 1) {
            beginFromPress();
            interaction.span = spread.span;
        }
        event->accept();
        return true;
    }
    if (press && press->source == Source::Touch) {
        if (ending) {
            releasePress(spread.centre, timestamp);
        } else if (ids.size() > 1) {
            // A second finger: from here on a pinch, measured from where the fingers are now.
            beginFromPress();
            interaction.touchIds = ids;
            interaction.pointerCount = interaction.maxPointerCount = int(ids.size());
            interaction.focalPoint = spread.centre;
            interaction.span = spread.span;
            report(QPointF());
        } else if (distance(spread.centre, press->position) > tapSlop()) {
            beginFromPress();
            interaction.touchIds = ids;
            step();
        }
        event->accept();
        return true;
    }
    if (interaction.source == Source::Touch) {
        if (ids != interaction.touchIds && !ending) {
            // A finger came or went: the focal point and spread start afresh from here, so
            // the content does not jump.
            interaction.touchIds = ids;
            interaction.pointerCount = int(ids.size());
            interaction.maxPointerCount =
                std::max(interaction.maxPointerCount, interaction.pointerCount);
            interaction.focalPoint = spread.centre;
            interaction.span = spread.span;
            report(QPointF());
        } else if (ids == interaction.touchIds) {
            step();
        }
        if (ending)
            releaseInteraction(timestamp);
    }
    event->accept();
    return true;
}

// Keyboard.

void ZoomView::keyPressEvent(QKeyEvent *event)
{
    double factor = 0;
    switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal: // + without Shift on most layouts
        factor = wheelStep;
        break;
    case Qt::Key_Minus:
    case Qt::Key_Underscore:
        factor = 1 / wheelStep;
        break;
    case Qt::Key_0:
        factor = model().lowestScale() / model().scale();
        break;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (panEnabled && event->modifiers() == Qt::NoModifier) {
            panStep(event->key());
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    if (factor == 0 || !zoomEnabled) {
        QWidget::keyPressEvent(event);
        return;
    }
    zoomStep(QRectF(rect()).center(), factor);
    event->accept();
}

void ZoomView::panStep(int key)
{
    // An arrow moves the view over the content, as a scroll bar would: Right shows what lies
    // to the right. A tenth of the view per press.
    const QPointF step(width() * keyPanFraction, height() * keyPanFraction);
    QPointF delta;
    if (key == Qt::Key_Left)
        delta.setX(step.x());
    else if (key == Qt::Key_Right)
        delta.setX(-step.x());
    else if (key == Qt::Key_Up)
        delta.setY(step.y());
    else
        delta.setY(-step.y());
    if (interaction.source != Source::None)
        cancelInteraction();
    stopGlide();
    emit interactionStarted(0);
    moveContent([delta](ZoomTransform &transform) { transform.pan(delta); });
    emit interactionUpdated({0, QRectF(rect()).center(), 1.0, delta});
    emit interactionEnded({0, QPointF(), 0.0});
}

// Glide.

void ZoomView::startGlide(QPointF velocity)
{
    if (!panEnabled || !model().canPan())
        return;
    glide = KineticGlide(velocity);
    if (glide.duration() <= 0)
        return;
    glideTravelled = QPointF();
    glideBlockedX = velocity.x() == 0;
    glideBlockedY = velocity.y() == 0;
    glideClock.start();
    glideTimer.start();
}

void ZoomView::stopGlide()
{
    glideTimer.stop();
}

void ZoomView::glideStep()
{
    const double seconds = double(glideClock.nsecsElapsed()) / 1e9;
    // By whole pixels of the screen, so each frame of the glide shifts the one before.
    const double dpr = devicePixelRatioF();
    const QPointF exact = glide.displacement(seconds);
    const QPointF travelled(std::round(exact.x() * dpr) / dpr, std::round(exact.y() * dpr) / dpr);
    QPointF delta = travelled - glideTravelled;
    glideTravelled = travelled;
    if (glideBlockedX)
        delta.setX(0);
    if (glideBlockedY)
        delta.setY(0);
    const QPointF before = model().offset();
    moveContent([delta](ZoomTransform &transform) { transform.pan(delta); });
    // An edge stops the glide along its axis.
    const QPointF moved = model().offset() - before;
    if (std::abs(moved.x()) + 1e-6 < std::abs(delta.x()))
        glideBlockedX = true;
    if (std::abs(moved.y()) + 1e-6 < std::abs(delta.y()))
        glideBlockedY = true;
    if (seconds >= glide.duration() || (glideBlockedX && glideBlockedY))
        stopGlide();
}
