// The recogniser alone, with no view and nothing painted: events in, reports and the
// controller's transform out.
#include "core/zoom/zoomcontroller.h"
#include "ui/zoom/zoominput.h"
#include "zoomreports.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>
#include <cmath>
#include <memory>

namespace {

// Points mapped through a scale and back pick up rounding errors, so they are compared by
// straight-line distance, with a millionth of a pixel allowed.
bool near(QPointF a, QPointF b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y()) < 1e-6;
}

// Only the platform puts positions into touch points, so touches reach the input through a
// window of their own, which is never shown.
class TouchSurface final : public QWindow
{
public:
    // Keeps only the pointer, so the input has to outlive this window.
    explicit TouchSurface(ZoomInput *input)
        : input(input)
    {}

protected:
    bool event(QEvent *event) override
    {
        const QEvent::Type type = event->type();
        // Only the four touch types are taken. The rest go on to QWindow, which has its own work
        // to do with them, such as handling platform window events.
        if (type != QEvent::TouchBegin && type != QEvent::TouchUpdate && type != QEvent::TouchEnd &&
            type != QEvent::TouchCancel)
            return QWindow::event(event);
        // The cast relies on the type check above: events of these four types are QTouchEvents.
        input->touch(static_cast<QTouchEvent *>(event));
        // The input's own verdict becomes the window's answer, so a touch it ignores is also
        // reported to Qt as not handled.
        return event->isAccepted();
    }

private:
    // Not owned. cleanup() destroys this window before the input it points to.
    ZoomInput *input;
};

} // namespace

// Each test sets a starting transform, feeds events through the helpers below, then checks two
// results: the controller's scale and offset, and what the input reported. Mouse, wheel, key and
// native gesture events are handed straight to the input's handlers. Only touches take the way
// through a window.
class TestZoomInput final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void mouseDragPansAndReports_data();
    void mouseDragPansAndReports();
    void releasedDragGlidesToTheEdge_data();
    void releasedDragGlidesToTheEdge();
    void pressStopsTheGlide();
    void wheel_data();
    void wheel();
    void wheelZoomsAboutTheCursorUpToTheMaximum();
    void touchpadScrollIsOneInteraction();
    void touchpadScrollWithoutPhasesEndsAfterAPause();
    void touchpadPinchZoomsAboutThePointer();
    void pinchZoomsAboutItsFocalPoint();
    void fingersComingAndGoingMoveNothing();
    void taps_data();
    void taps();
    void doubleTaps_data();
    void doubleTaps();
    void keys_data();
    void keys();

private:
    QPointF offset() const { return controller->offset(); }
    double scale() const { return controller->scale(); }
    QPointF mapToContent(QPointF point) const
    {
        return controller->transform().mapToContent(point);
    }

    // A left-button press, move, double click or release, afterMs after the last mouse event.
    void mouse(QEvent::Type type, QPointF at, int afterMs = 1);
    // A left-button drag from `from` in `steps` moves of `step`, `intervalMs` apart, released
    // after resting `restMs` where it ended.
    QPointF drag(QPointF from, QPointF step, int steps, int intervalMs, int restMs);
    // As Qt delivers a double click to a widget: a click, then the second press as a double
    // click, and its release.
    void doubleClick(QPointF at);
    // Whether the input accepted the event.
    bool sendWheel(QPointF at, QPoint pixelDelta, QPoint angleDelta,
                   Qt::KeyboardModifiers modifiers, Qt::ScrollPhase phase,
                   const QPointingDevice *device, ulong timestamp = 0);
    void sendNativeGesture(Qt::NativeGestureType type, QPointF at, double value,
                           const QPointingDevice *device, ulong timestamp);
    // With autoCommit the sequence sends its event when the temporary is destroyed, at the end of
    // the statement. So one statement is one touch event, and the fingers chained in it act
    // together. Without it nothing is sent until commit() is called.
    QTest::QTouchEventSequence touch(bool autoCommit = true)
    {
        return QTest::touchEvent(surface.get(), touchScreen.get(), autoCommit);
    }

    // These three are built in this order, since the input is given the controller and the surface
    // is given the input, both as plain pointers. Members are destroyed in reverse order of
    // declaration, so the order here matters as well.
    std::unique_ptr<ZoomController> controller;
    std::unique_ptr<ZoomInput> input;
    std::unique_ptr<TouchSurface> surface;
    // The input reads this through a callback that captures the test object, so a test may change
    // it after init() has built the input.
    double devicePixelRatio = 1.0;
    // Runs on from test to test and is never set back. That does no harm to the speeds, because
    // they depend on differences between times and each test starts with a new input.
    ulong mouseTimestamp = 1000;
    // Ours to delete: with no widget to keep it known, it would outlive the application.
    std::unique_ptr<QPointingDevice> touchScreen;
    // Owned by the test object as its QObject parent, so it lives through all the tests.
    QPointingDevice *touchpad = nullptr;
};

// Runs once before all tests. The devices hold nothing that a single test changes, so they are
// shared, unlike the controller and the input.
void TestZoomInput::initTestCase()
{
    touchScreen.reset(QTest::createTouchDevice());
    // The device type is what counts in the wheel tests: the same scroll deltas zoom when they
    // come from a mouse and pan when they come from a touchpad.
    touchpad =
        new QPointingDevice(QStringLiteral("touchpad"), 1001, QInputDevice::DeviceType::TouchPad,
                            QPointingDevice::PointerType::Finger,
                            QInputDevice::Capability::Position | QInputDevice::Capability::Scroll,
                            5, 2, QString(), QPointingDeviceUniqueId(), this);
}

// Runs before every test and before every data row, so no gesture, glide or enabled flag is
// carried over from one row to the next.
void TestZoomInput::init()
{
    // What an 800 x 600 view gives its controller when it is laid out.
    controller = std::make_unique<ZoomController>();
    controller->change([](ZoomTransform &transform) {
        transform.setScaleRange(0.8, 5.0);
        // View and content have the same size, so the fitted picture fills the view with offset
        // (0, 0). At scale s the offset may then range over [-800(s - 1), 0] across and [-600(s -
        // 1), 0] down; at scale 2 that is [-800, 0] and [-600, 0].
        transform.resize(QSizeF(800, 600), QSizeF(800, 600));
    });
    devicePixelRatio = 1.0;
    input = std::make_unique<ZoomInput>([this] { return devicePixelRatio; });
    input->setController(controller.get());
    surface = std::make_unique<TouchSurface>(input.get());
}

// Takes things down in the reverse order of init(), so that neither the window nor the input is
// left pointing to something already deleted.
void TestZoomInput::cleanup()
{
    surface.reset();
    input.reset();
    controller.reset();
}

void TestZoomInput::mouse(QEvent::Type type, QPointF at, int afterMs)
{
    // The clock is the test's own. Eight moves are sent in far less than the 80 ms they claim to
    // take, so the expected speeds hold only because they are measured from these timestamps.
    mouseTimestamp += afterMs;
    // Qt keeps two things apart: the button that caused the event and the buttons held after it. A
    // move is caused by no button but has the left one held; a release is caused by the left
    // button and leaves none held.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, at, button, buttons, Qt::NoModifier);
    event.setTimestamp(mouseTimestamp);
    // The handlers are called directly, without the event loop, so their effect can be checked as
    // soon as this returns.
    if (type == QEvent::MouseButtonPress)
        input->mousePress(&event);
    else if (type == QEvent::MouseButtonDblClick)
        input->mouseDoubleClick(&event);
    else if (type == QEvent::MouseMove)
        input->mouseMove(&event);
    else
        input->mouseRelease(&event);
}

// Returns where the button was released. From (400, 100), eight steps of (0, 40) end at (400,
// 420), and the time from press to release is 8 * intervalMs + restMs.
QPointF TestZoomInput::drag(QPointF from, QPointF step, int steps, int intervalMs, int restMs)
{
    mouse(QEvent::MouseButtonPress, from);
    QPointF at = from;
    for (int i = 0; i < steps; ++i) {
        at += step;
        mouse(QEvent::MouseMove, at, intervalMs);
    }
    // The release repeats the last position, so a long rest shows up as time without movement.
    mouse(QEvent::MouseButtonRelease, at, restMs);
    return at;
}

// The four events are 1 ms apart, well within any double-click time. The second press comes only
// as a double click event, with no plain press before it.
void TestZoomInput::doubleClick(QPointF at)
{
    mouse(QEvent::MouseButtonPress, at);
    mouse(QEvent::MouseButtonRelease, at);
    mouse(QEvent::MouseButtonDblClick, at);
    mouse(QEvent::MouseButtonRelease, at);
}

bool TestZoomInput::sendWheel(QPointF at, QPoint pixelDelta, QPoint angleDelta,
                              Qt::KeyboardModifiers modifiers, Qt::ScrollPhase phase,
                              const QPointingDevice *device, ulong timestamp)
{
    // The one position serves as both the local and the global one, as there is no view whose
    // place on the screen could make them differ.
    QWheelEvent event(at, at, pixelDelta, angleDelta, Qt::NoButton, modifiers, phase, false,
                      Qt::MouseEventNotSynthesized, device);
    event.setTimestamp(timestamp);
    input->wheel(&event);
    return event.isAccepted();
}

void TestZoomInput::sendNativeGesture(Qt::NativeGestureType type, QPointF at, double value,
                                      const QPointingDevice *device, ulong timestamp)
{
    // The 2 is the number of fingers, and the position is given three times because the event
    // wants it in local, scene and global coordinates. The meaning of the value depends on the
    // type: for a zoom it is the change in scale, for a begin or an end it is unused.
    QNativeGestureEvent event(type, device, 2, at, at, at, value, QPointF());
    event.setTimestamp(timestamp);
    input->nativeGesture(&event);
}

// The speed limits are wide because the release adds time of its own: 320 px from press to release
// in 81 ms average about 3950 px/s, not 4000. The two rows that expect 0.0 allow no tolerance,
// since such a drag has to end with no speed at all.
void TestZoomInput::mouseDragPansAndReports_data()
{
    QTest::addColumn<QPointF>("step");
    QTest::addColumn<int>("intervalMs");
    QTest::addColumn<int>("steps");
    QTest::addColumn<int>("restMs");
    QTest::addColumn<bool>("panEnabled");
    QTest::addColumn<bool>("zoomedIn");
    QTest::addColumn<double>("minimumSpeed");
    QTest::addColumn<double>("maximumSpeed");

    // 40 px every 10 ms: 4000 px/s.
    QTest::newRow("fast downward drag")
        << QPointF(0, 40) << 10 << 8 << 1 << true << true << 3000.0 << 4500.0;
    QTest::newRow("fitted: nothing to pan, a fast swipe still reports its speed")
        << QPointF(0, 40) << 10 << 8 << 1 << true << false << 3000.0 << 4500.0;
    // 3 px every 10 ms is 300 px/s: slow, but still fast enough to be reported.
    QTest::newRow("slow downward drag")
        << QPointF(0, 3) << 10 << 10 << 1 << true << true << 200.0 << 400.0;
    // As fast as the first row while it moved, but the pointer then stood still for 60 ms. The
    // speed at release counts, not the speed reached earlier.
    QTest::newRow("a drag that rested before release")
        << QPointF(0, 40) << 10 << 8 << 60 << true << true << 0.0 << 0.0;
    // 1 px every 40 ms is 25 px/s. The 20 px covered make it a drag with a start and an end, yet
    // its speed is reported as zero and no glide follows.
    QTest::newRow("a crawl below 50 px/s")
        << QPointF(0, 1) << 40 << 20 << 1 << true << true << 0.0 << 0.0;
    QTest::newRow("pan disabled: reported, the picture stays")
        << QPointF(0, 40) << 10 << 8 << 1 << false << true << 3000.0 << 4500.0;
}

void TestZoomInput::mouseDragPansAndReports()
{
    QFETCH(QPointF, step);
    QFETCH(int, intervalMs);
    QFETCH(int, steps);
    QFETCH(int, restMs);
    QFETCH(bool, panEnabled);
    QFETCH(bool, zoomedIn);
    QFETCH(double, minimumSpeed);
    QFETCH(double, maximumSpeed);

    // Zoomed in, at the bottom edge: a downward drag has 600 px to go. Fitted, it has none.
    const QPointF start = zoomedIn ? QPointF(-400, -600) : QPointF();
    controller->setTransform(zoomedIn ? 2.0 : 1.0, start);
    input->setPanEnabled(panEnabled);
    ZoomReports reports(input.get());

    const QPointF from(400, 100);
    const QPointF to = drag(from, step, steps, intervalMs, restMs);

    // The picture follows the whole way from the press, including the part covered before the
    // movement counted as a drag. Zoomed in, (-400, -600) plus (0, 320) gives (-400, -280). If the
    // distance to the drag threshold were dropped, the picture would lag behind the pointer.
    QCOMPARE(offset(), panEnabled && zoomedIn ? start + (to - from) : start);
    QCOMPARE(reports.starts, QList<int>{1});
    QVERIFY(!reports.updates.isEmpty());
    for (const ZoomInteractionUpdate &update : reports.updates)
        QCOMPARE(update.pointerCount, 1);
    // The last move has to be reported at its own position, so that a listener knows where the
    // drag ended.
    QCOMPARE(reports.updates.last().focalPoint, to);
    QCOMPARE(reports.ends.size(), 1);
    const ZoomInteractionEnd end = reports.ends.first();
    QCOMPARE(end.pointerCount, 1);
    // Not a number means that no scale was measured. Wheel and key steps report 0.0 instead, so a
    // listener can tell the two apart.
    QVERIFY2(std::isnan(end.scaleVelocity), "one pointer has no scale velocity");
    QCOMPARE(end.velocity.x(), 0.0);
    QVERIFY2(end.velocity.y() >= minimumSpeed && end.velocity.y() <= maximumSpeed,
             qPrintable(QStringLiteral("vertical velocity %1").arg(end.velocity.y())));
    // A glide follows only a release that had speed, where there is something to move.
    QCOMPARE(input->isGliding(), panEnabled && zoomedIn && !end.velocity.isNull());
    // A press that turned into a drag must not count as a tap as well when it is released.
    QVERIFY(reports.taps.isEmpty());
}

void TestZoomInput::releasedDragGlidesToTheEdge_data()
{
    QTest::addColumn<double>("ratio");

    QTest::newRow("whole pixels") << 1.0;
    // Whole logical pixels would miss the screen's pixels here, half the time.
    QTest::newRow("pixels of a screen at 150%") << 1.5;
}

void TestZoomInput::releasedDragGlidesToTheEdge()
{
    QFETCH(double, ratio);

    // Set after init() has built the input, which works because the input asks for the ratio
    // through its callback.
    devicePixelRatio = ratio;
    controller->setTransform(2.0, QPointF(-400, -600));
    drag(QPointF(400, 100), QPointF(0, 40), 8, 10, 1);
    // -600 plus eight steps of 40 is -280. The glide has not moved anything yet, because the event
    // loop has not run since the release.
    QCOMPARE(offset(), QPointF(-400, -280));
    QVERIFY(input->isGliding());
    QList<QPointF> glided;
    // Connected only after the drag, so the list holds the offsets of the glide and none of the
    // drag's own.
    connect(controller.get(), &ZoomController::transformChanged, this,
            [&] { glided.append(offset()); });
    // A 4000 px/s fling glides about 1000 px: the top edge stops it first.
    QTRY_VERIFY(!input->isGliding());
    QCOMPARE(offset(), QPointF(-400, 0));
    // More than one change shows that the picture travelled to the edge and did not jump there in
    // one step.
    QVERIFY(glided.size() > 1);
    // Every frame shifts the one before by whole pixels of the screen.
    for (const QPointF &at : glided) {
        // The distance from where the drag let go, in pixels of the screen. At 150% a shift of 2
        // logical pixels is 3 screen pixels and passes, while a shift of 1 is 1.5 and fails. The
        // whole way, 280 logical pixels, is 420 and so also comes out even.
        const double screenPixels = (at.y() + 280) * ratio;
        QVERIFY2(std::abs(screenPixels - std::round(screenPixels)) < 1e-6,
                 qPrintable(QString::number(at.y())));
    }
}

void TestZoomInput::pressStopsTheGlide()
{
    // At scale 4 the offset may go from -1800 to 0 down. The drag leaves it at -1480, and a glide
    // of about 1000 px from there cannot reach the top edge, so no edge can end the glide before
    // the press does.
    controller->setTransform(4.0, QPointF(-1200, -1800));
    drag(QPointF(400, 100), QPointF(0, 40), 8, 10, 1);
    // Lets the event loop run until the glide has covered more than 50 px, so that the press meets
    // it on its way and not before its first frame.
    QTRY_VERIFY(offset().y() > -1480 + 50);
    QVERIFY(input->isGliding());
    mouse(QEvent::MouseButtonPress, QPointF(400, 300));
    QVERIFY(!input->isGliding());
    const QPointF stopped = offset();
    // Still short of the top edge, which shows that the press stopped the glide.
    QVERIFY(stopped.y() < 0);
    // A press and release on the spot has no speed, so the old glide must not go on and no new one
    // may begin.
    mouse(QEvent::MouseButtonRelease, QPointF(400, 300));
    QVERIFY(!input->isGliding());
    QCOMPARE(offset(), stopped);
}

// The rows settle which of three things a wheel event does: zoom, pan, or go back to the parent
// unaccepted. Device type, scroll phase and the Ctrl key decide between zooming and panning; a
// disabled feature or a purely horizontal mouse wheel gives the event back.
void TestZoomInput::wheel_data()
{
    QTest::addColumn<bool>("fromTouchpad");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<Qt::ScrollPhase>("phase");
    QTest::addColumn<QPoint>("pixelDelta");
    QTest::addColumn<QPoint>("angleDelta");
    QTest::addColumn<bool>("zoomEnabled");
    QTest::addColumn<bool>("panEnabled");
    QTest::addColumn<double>("expectedScale");
    QTest::addColumn<QPointF>("expectedPan");
    QTest::addColumn<bool>("accepted");

    const Qt::KeyboardModifiers none;
    const QPoint noPixels;
    const QPointF noPan;
    // A full notch is an angle of 120 and multiplies the scale by 1.25, so 2.0 becomes 2.5.
    QTest::newRow("a mouse wheel notch zooms in one step")
        << false << none << Qt::NoScrollPhase << noPixels << QPoint(0, 120) << true << true << 2.5
        << noPan << true;
    // The way back divides by the same factor, 2.0 / 1.25 = 1.6, so a notch forward and a notch
    // back cancel out.
    QTest::newRow("a mouse wheel notch back zooms out one step")
        << false << none << Qt::NoScrollPhase << noPixels << QPoint(0, -120) << true << true << 1.6
        << noPan << true;
    // Half a notch gives the square root of the factor, about 2.236 from 2.0. Two halves then
    // multiply to exactly one full step, which a linear share of the step would not do.
    QTest::newRow("a finer wheel zooms in proportion")
        << false << none << Qt::NoScrollPhase << noPixels << QPoint(0, 60) << true << true
        << 2 * std::sqrt(1.25) << noPan << true;
    // A pixel delta alone must not be taken as the sign of a touchpad, or this wheel would pan by
    // 15 px and never zoom.
    QTest::newRow("a mouse wheel with a pixel delta still zooms (X11 with libinput)")
        << false << none << Qt::NoScrollPhase << QPoint(0, 15) << QPoint(0, 120) << true << true
        << 2.5 << noPan << true;
    QTest::newRow("touchpad scrolling pans by its pixel delta")
        << true << none << Qt::NoScrollPhase << QPoint(10, -20) << QPoint(24, -48) << true << true
        << 2.0 << QPointF(10, -20) << true;
    // The device is the same one as in the mouse rows. The scroll phase alone makes this a pan,
    // even with no begin event before it.
    QTest::newRow("scrolling with a phase pans")
        << false << none << Qt::ScrollUpdate << QPoint(0, 30) << QPoint(0, 72) << true << true
        << 2.0 << QPointF(0, 30) << true;
    QTest::newRow("touchpad scrolling without a pixel delta pans by half the angle")
        << true << none << Qt::NoScrollPhase << noPixels << QPoint(0, 60) << true << true << 2.0
        << QPointF(0, 30) << true;
    // The zoom follows the angle here too: 120 is one full step, and the pixel delta of 30 neither
    // pans nor changes the factor.
    QTest::newRow("ctrl and touchpad scrolling zooms, as some systems send a pinch")
        << true << Qt::KeyboardModifiers(Qt::ControlModifier) << Qt::NoScrollPhase << QPoint(0, 30)
        << QPoint(0, 120) << true << true << 2.5 << noPan << true;
    QTest::newRow("a horizontal mouse wheel is left to the parent")
        << false << none << Qt::NoScrollPhase << noPixels << QPoint(120, 0) << true << true << 2.0
        << noPan << false;
    QTest::newRow("zoom disabled leaves the wheel to the parent")
        << false << none << Qt::NoScrollPhase << noPixels << QPoint(0, 120) << false << true << 2.0
        << noPan << false;
    QTest::newRow("pan disabled leaves touchpad scrolling to the parent")
        << true << none << Qt::NoScrollPhase << QPoint(0, 30) << QPoint(0, 72) << true << false
        << 2.0 << noPan << false;
}

void TestZoomInput::wheel()
{
    QFETCH(bool, fromTouchpad);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(Qt::ScrollPhase, phase);
    QFETCH(QPoint, pixelDelta);
    QFETCH(QPoint, angleDelta);
    QFETCH(bool, zoomEnabled);
    QFETCH(bool, panEnabled);
    QFETCH(double, expectedScale);
    QFETCH(QPointF, expectedPan);
    QFETCH(bool, accepted);

    // The middle of the range allowed at scale 2, so no row runs into an edge that would alter the
    // expected pan or shift the point under the cursor.
    const QPointF start(-400, -300);
    controller->setTransform(2.0, start);
    input->setZoomEnabled(zoomEnabled);
    input->setPanEnabled(panEnabled);
    const QPointF cursor(300, 200);
    const QPointF underCursor = mapToContent(cursor);

    const QPointingDevice *device =
        fromTouchpad ? touchpad : QPointingDevice::primaryPointingDevice();
    QCOMPARE(sendWheel(cursor, pixelDelta, angleDelta, modifiers, phase, device), accepted);

    QCOMPARE(scale(), expectedScale);
    // A zoom is checked by its rule, that the content under the cursor stays under it, which fixes
    // the offset without spelling it out in each row. Where the scale is unchanged the offset has
    // to match exactly; for events left to the parent the pan is zero.
    if (expectedScale != 2.0)
        QVERIFY(near(mapToContent(cursor), underCursor));
    else
        QCOMPARE(offset(), start + expectedPan);
}

// Ten notches from the fitted view. Seven reach 1.25^7, about 4.77; the eighth would give 5.96 and
// is held at 5.0. The last two change nothing, but are still accepted and reported, so a parent
// does not start scrolling when the limit is reached.
void TestZoomInput::wheelZoomsAboutTheCursorUpToTheMaximum()
{
    ZoomReports reports(input.get());
    const QPointF cursor(200, 150);
    const QPointF underCursor = mapToContent(cursor);
    const QPointingDevice *mouse = QPointingDevice::primaryPointingDevice();
    for (int notch = 1; notch <= 10; ++notch) {
        QVERIFY(sendWheel(cursor, {}, QPoint(0, 120), {}, Qt::NoScrollPhase, mouse));
        QCOMPARE(scale(), std::min(std::pow(ZoomInput::wheelStep, notch), 5.0));
        // Checked after every notch, as the step that is cut short at the maximum must keep its
        // anchor too.
        QVERIFY(near(mapToContent(cursor), underCursor));
    }
    QCOMPARE(scale(), 5.0);

    // Ten entries of 0: each notch is an interaction of its own, with no pointer down. The round
    // brackets matter, as {10, 0} would be a list of two numbers.
    QCOMPARE(reports.starts, QList<int>(10, 0));
    QCOMPARE(reports.updates.size(), 10);
    QCOMPARE(reports.updates.first().scale, ZoomInput::wheelStep);
    QCOMPARE(reports.updates.first().focalPoint, cursor);
    QCOMPARE(reports.ends.size(), 10);
    for (const ZoomInteractionEnd &end : reports.ends) {
        QCOMPARE(end.pointerCount, 0);
        QCOMPARE(end.velocity, QPointF());
        QVERIFY2(end.scaleVelocity == 0.0, "a wheel step reports exactly 0.0");
    }
}

void TestZoomInput::touchpadScrollIsOneInteraction()
{
    controller->setTransform(2.0, QPointF(-400, -600));
    ZoomReports reports(input.get());
    const QPointF cursor(400, 300);
    // 20 px every 10 ms: 2000 px/s downward.
    sendWheel(cursor, {}, {}, {}, Qt::ScrollBegin, touchpad, 1000);
    for (int i = 1; i <= 8; ++i)
        sendWheel(cursor, QPoint(0, 20), QPoint(0, 48), {}, Qt::ScrollUpdate, touchpad,
                  1000 + 10 * i);
    sendWheel(cursor, {}, {}, {}, Qt::ScrollEnd, touchpad, 1081);

    // The bottom edge at -600 plus eight scrolls of 20 px gives -440.
    QCOMPARE(offset(), QPointF(-400, -440));
    // Scrolling on a touchpad is reported as two pointers, for the two fingers that do it.
    QCOMPARE(reports.starts, QList<int>{2});
    QCOMPARE(reports.updates.size(), 8);
    // The delta is the step since the previous update, not the 160 px covered since the start.
    QCOMPARE(reports.updates.last().focalPointDelta, QPointF(0, 20));
    QCOMPARE(reports.ends.size(), 1);
    QCOMPARE(reports.ends.first().pointerCount, 2);
    QVERIFY2(reports.ends.first().velocity.y() > 1500, "a fast swipe reports its speed");
    QVERIFY(std::isnan(reports.ends.first().scaleVelocity));
}

// Without phases nothing in the events says when the fingers leave the touchpad, so the
// interaction can end only through time passing.
void TestZoomInput::touchpadScrollWithoutPhasesEndsAfterAPause()
{
    controller->setTransform(2.0, QPointF(-400, -300));
    ZoomReports reports(input.get());
    for (int i = 1; i <= 3; ++i)
        sendWheel(QPointF(400, 300), QPoint(0, 5), QPoint(0, 12), {}, Qt::NoScrollPhase, touchpad,
                  1000 + 10 * i);
    QCOMPARE(reports.starts, QList<int>{2});
    QCOMPARE(reports.updates.size(), 3);
    // No end yet, as the event loop has not run since the last scroll. The three events have also
    // joined one interaction and not opened one each.
    QVERIFY(reports.ends.isEmpty());
    // Runs the event loop until the pause has been noticed and the end is reported.
    QTRY_COMPARE(reports.ends.size(), 1);
    QCOMPARE(reports.ends.first().pointerCount, 2);
}

// Each zoom value is a change relative to the current scale, so 0.25 means times 1.25 and the two
// together give 1.25 * 1.25 = 1.5625. Adding them up would give 1.5.
void TestZoomInput::touchpadPinchZoomsAboutThePointer()
{
    ZoomReports reports(input.get());
    const QPointF pointer(200, 450);
    const QPointF underPointer = mapToContent(pointer);
    sendNativeGesture(Qt::BeginNativeGesture, pointer, 0, touchpad, 1000);
    sendNativeGesture(Qt::ZoomNativeGesture, pointer, 0.25, touchpad, 1020);
    sendNativeGesture(Qt::ZoomNativeGesture, pointer, 0.25, touchpad, 1040);
    sendNativeGesture(Qt::EndNativeGesture, pointer, 0, touchpad, 1045);

    QCOMPARE(scale(), 1.5625);
    QVERIFY(near(mapToContent(pointer), underPointer));
    QCOMPARE(reports.starts, QList<int>{2});
    QCOMPARE(reports.ends.size(), 1);
    QCOMPARE(reports.ends.first().pointerCount, 2);
    // The pointer stayed in place, so only the scale has a velocity.
    QCOMPARE(reports.ends.first().velocity, QPointF());
    QVERIFY2(reports.ends.first().scaleVelocity > 0, "the pinch was widening");
}

// The fingers are 200, then 300, then 400 px apart, which doubles the scale. They move by equal
// amounts in opposite directions, so the point midway between them stays at (400, 300) and the
// content under it must stay too.
void TestZoomInput::pinchZoomsAboutItsFocalPoint()
{
    ZoomReports reports(input.get());
    const QPointF focal(400, 300);
    const QPointF underFocal = mapToContent(focal);

    touch().press(0, {300, 300}).press(1, {500, 300});
    touch().move(0, {250, 300}).move(1, {550, 300});
    touch().move(0, {200, 300}).move(1, {600, 300});
    touch().release(0, {200, 300}).release(1, {600, 300});

    QCOMPARE(scale(), 2.0);
    QVERIFY(near(mapToContent(focal), underFocal));
    QCOMPARE(reports.starts, QList<int>{2});
    QVERIFY(!reports.updates.isEmpty());
    for (const ZoomInteractionUpdate &update : reports.updates)
        QCOMPARE(update.pointerCount, 2);
    // The reported scale counts from the start of the pinch: 400 / 200 = 2.0, not the last step's
    // 400 / 300.
    QCOMPARE(reports.updates.last().scale, 2.0);
    QCOMPARE(reports.ends.size(), 1);
    QCOMPARE(reports.ends.first().pointerCount, 2);
    QVERIFY2(std::isfinite(reports.ends.first().scaleVelocity), "a pinch measures its scale");
    QVERIFY(reports.taps.isEmpty());
}

// A finger that lands or lifts moves the centre of the touch points and their spread at once,
// though no finger has moved. The input has to measure afresh from the new set of fingers, or the
// picture would jump.
void TestZoomInput::fingersComingAndGoingMoveNothing()
{
    controller->setTransform(2.0, QPointF(-400, -300));
    ZoomReports reports(input.get());

    // One sequence throughout, so that it remembers where the resting fingers are.
    auto fingers = touch(false);
    fingers.press(0, {300, 300}).commit();
    // The centre goes from (300, 300) to about (400, 233) as two more fingers land. Taken as
    // movement, that would shift the picture by 100 px.
    fingers.stationary(0).press(1, {500, 300}).press(2, {400, 100}).commit();
    QCOMPARE(offset(), QPointF(-400, -300));
    QCOMPARE(scale(), 2.0);
    fingers.stationary(0).stationary(1).release(2, {400, 100}).commit();
    QCOMPARE(offset(), QPointF(-400, -300));
    // Both fingers move by (20, 10), so their distance is unchanged. The picture pans by just that
    // much and the scale stays at 2.0.
    fingers.move(0, {320, 310}).move(1, {520, 310}).commit();
    QCOMPARE(offset(), QPointF(-380, -290));
    // The centre now jumps from (420, 310) to the remaining finger at (520, 310), again without
    // moving the picture.
    fingers.release(0, {320, 310}).stationary(1).commit();
    QCOMPARE(offset(), QPointF(-380, -290));
    fingers.release(1, {520, 310}).commit();
    QCOMPARE(scale(), 2.0);

    QCOMPARE(reports.starts, QList<int>{1});
    QList<int> counts;
    for (const ZoomInteractionUpdate &update : reports.updates)
        counts.append(update.pointerCount);
    // One update for each commit after the first press, with the number of fingers left on the
    // screen. The final release gives the end and no update.
    QCOMPARE(counts, (QList<int>{3, 2, 2, 1}));
    QCOMPARE(reports.ends.size(), 1);
    // The end reports the largest number of fingers that were down together, not the one that
    // lifted last.
    QCOMPARE(reports.ends.first().pointerCount, 3);
    QVERIFY(reports.taps.isEmpty());
}

// Shared by taps() and doubleTaps(). Each plays the gestures its own rows name and fails on one it
// does not expect. TouchTap, TouchDrag and TwoFingerTap are played differently in the two tests.
enum class Gesture {
    MouseClick,
    MouseJitter,
    MouseDrag,
    MouseDoubleClick,
    TouchTap,
    TouchDoubleTap,
    TouchDrag,
    TwoFingerTap,
    SmartZoom,
};
// Makes the enum known to Qt's meta-type system, through which test columns and QFETCH pass their
// values.
Q_DECLARE_METATYPE(Gesture)

void TestZoomInput::taps_data()
{
    QTest::addColumn<Gesture>("gesture");
    QTest::addColumn<int>("expectedTaps");
    QTest::addColumn<int>("expectedDoubleTaps");
    // A tap is no interaction: nothing starts, updates or ends for it.
    QTest::addColumn<int>("interactions");

    QTest::newRow("mouse click") << Gesture::MouseClick << 1 << 0 << 0;
    // Two moves of (2, 1) end about 4.5 px from the press, which is still a click. The drag row
    // below goes 50 px.
    QTest::newRow("mouse click with a jitter below the threshold")
        << Gesture::MouseJitter << 1 << 0 << 0;
    QTest::newRow("mouse drag") << Gesture::MouseDrag << 0 << 0 << 1;
    QTest::newRow("double click: its second press is a double tap, not a tap")
        << Gesture::MouseDoubleClick << 1 << 1 << 0;
    QTest::newRow("one-finger touch tap") << Gesture::TouchTap << 1 << 0 << 0;
    QTest::newRow("double tap: its second tap is a double tap, not a tap")
        << Gesture::TouchDoubleTap << 1 << 1 << 0;
    QTest::newRow("one-finger touch drag") << Gesture::TouchDrag << 0 << 0 << 1;
    QTest::newRow("two-finger tap is a pinch") << Gesture::TwoFingerTap << 0 << 0 << 1;
}

void TestZoomInput::taps()
{
    QFETCH(Gesture, gesture);
    QFETCH(int, expectedTaps);
    QFETCH(int, expectedDoubleTaps);
    QFETCH(int, interactions);

    ZoomReports reports(input.get());
    const QPoint at(300, 200);
    switch (gesture) {
    case Gesture::MouseClick:
        mouse(QEvent::MouseButtonPress, at);
        mouse(QEvent::MouseButtonRelease, at);
        break;
    case Gesture::MouseJitter:
        // Ends at (304, 202), but the check below expects the tap at (300, 200): a tap is reported
        // where it was pressed, not where it was released.
        drag(at, QPointF(2, 1), 2, 10, 1);
        break;
    case Gesture::MouseDrag:
        drag(at, QPointF(10, 0), 5, 10, 1);
        break;
    case Gesture::MouseDoubleClick:
        doubleClick(at);
        break;
    case Gesture::TouchTap:
        touch().press(0, at);
        touch().release(0, at);
        break;
    case Gesture::TouchDoubleTap:
        // The second tap follows at once and at the same place, so it is within any double-tap
        // limit of time and distance.
        for (int i = 0; i < 2; ++i) {
            touch().press(0, at);
            touch().release(0, at);
        }
        break;
    case Gesture::TouchDrag:
        touch().press(0, at);
        touch().move(0, at + QPoint(0, 60));
        touch().release(0, at + QPoint(0, 60));
        break;
    case Gesture::TwoFingerTap:
        touch().press(0, at).press(1, at + QPoint(100, 0));
        touch().release(0, at).release(1, at + QPoint(100, 0));
        break;
    case Gesture::SmartZoom:
        // This gesture is played only by doubleTaps(). Failing here keeps a misplaced row from
        // passing without having sent an event.
        QFAIL("not a tap row");
    }
    QCOMPARE(reports.taps.size(), expectedTaps);
    if (expectedTaps > 0)
        QCOMPARE(reports.taps.first(), QPointF(at));
    QCOMPARE(reports.doubleTaps.size(), expectedDoubleTaps);
    QCOMPARE(reports.starts.size(), interactions);
    QCOMPARE(reports.ends.size(), interactions);
    // How many updates an interaction gives is left open, so the updates are checked only where
    // there must be none.
    if (interactions == 0)
        QVERIFY(reports.updates.isEmpty());
}

// Only the two rows with TouchTap use secondAt. There it is the place of the second tap, and (600,
// 500) lies about 424 px from the first.
void TestZoomInput::doubleTaps_data()
{
    QTest::addColumn<Gesture>("gesture");
    QTest::addColumn<QPoint>("secondAt");
    QTest::addColumn<int>("expected");

    const QPoint at(300, 200);
    QTest::newRow("mouse double click") << Gesture::MouseDoubleClick << at << 1;
    QTest::newRow("two quick touch taps") << Gesture::TouchTap << at << 1;
    QTest::newRow("two touch taps far apart") << Gesture::TouchTap << QPoint(600, 500) << 0;
    QTest::newRow("a touch tap then a drag") << Gesture::TouchDrag << at << 0;
    QTest::newRow("two two-finger taps") << Gesture::TwoFingerTap << at << 0;
    QTest::newRow("touchpad smart zoom") << Gesture::SmartZoom << at << 1;
}

void TestZoomInput::doubleTaps()
{
    QFETCH(Gesture, gesture);
    QFETCH(QPoint, secondAt);
    QFETCH(int, expected);

    // A spy on this one signal is enough here; each entry holds the arguments of one emission, so
    // the first argument of the first entry is the reported position.
    QSignalSpy doubleTaps(input.get(), &ZoomInput::doubleTapped);
    const QPoint at(300, 200);
    switch (gesture) {
    case Gesture::MouseDoubleClick:
        doubleClick(at);
        break;
    case Gesture::TouchTap:
        touch().press(0, at);
        touch().release(0, at);
        touch().press(0, secondAt);
        touch().release(0, secondAt);
        break;
    // The second press lands where a double tap would, but moves 60 px before it lifts. A double
    // tap therefore cannot be settled by the press alone.
    case Gesture::TouchDrag:
        touch().press(0, at);
        touch().release(0, at);
        touch().press(0, at);
        touch().move(0, at + QPoint(0, 60));
        touch().release(0, at + QPoint(0, 60));
        break;
    case Gesture::TwoFingerTap:
        for (int i = 0; i < 2; ++i) {
            touch().press(0, at).press(1, at + QPoint(50, 0));
            touch().release(0, at).release(1, at + QPoint(50, 0));
        }
        break;
    case Gesture::SmartZoom:
        // A smart zoom arrives as one finished event with no begin or end around it, and counts as
        // a double tap by itself.
        sendNativeGesture(Qt::SmartZoomNativeGesture, at, 0,
                          QPointingDevice::primaryPointingDevice(), 0);
        break;
    default:
        QFAIL("not a double-tap row");
    }
    QCOMPARE(doubleTaps.size(), expected);
    if (expected > 0)
        QCOMPARE(doubleTaps.first().first().toPointF(), QPointF(at));
}

// The zoom rows follow from keeping the view's centre in place. At scale 2 the centre (400, 300)
// lies 800 and 600 px into the content, so at 2.5 the offset is 400 - 1000 = -600 across and 300 -
// 750 = -450 down.
void TestZoomInput::keys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("zoomEnabled");
    QTest::addColumn<bool>("panEnabled");
    QTest::addColumn<double>("expectedScale");
    QTest::addColumn<QPointF>("expectedOffset");
    QTest::addColumn<bool>("taken");

    // From scale 2 with the view's centre on the content's centre.
    const QPointF start(-400, -300);
    const Qt::KeyboardModifiers none;
    QTest::newRow("+ zooms in one step about the centre")
        << int(Qt::Key_Plus) << none << true << true << 2.5 << QPointF(-600, -450) << true;
    QTest::newRow("= zooms in, as + without Shift")
        << int(Qt::Key_Equal) << none << true << true << 2.5 << QPointF(-600, -450) << true;
    // At 1.6 the centre lies 640 and 480 px into the content: 400 - 640 = -240 and 300 - 480 =
    // -180.
    QTest::newRow("- zooms out one step")
        << int(Qt::Key_Minus) << none << true << true << 1.6 << QPointF(-240, -180) << true;
    QTest::newRow("0 returns to the fitted view")
        << int(Qt::Key_0) << none << true << true << 1.0 << QPointF() << true;
    // The arrows move the view over the content by a tenth of the view, as a scroll bar would.
    QTest::newRow("Right shows what lies to the right")
        << int(Qt::Key_Right) << none << true << true << 2.0 << QPointF(-480, -300) << true;
    // The view going left means the content going right, so the offset grows by 80, a tenth of the
    // width, from -400 to -320.
    QTest::newRow("Left shows what lies to the left")
        << int(Qt::Key_Left) << none << true << true << 2.0 << QPointF(-320, -300) << true;
    QTest::newRow("Down shows what lies below")
        << int(Qt::Key_Down) << none << true << true << 2.0 << QPointF(-400, -360) << true;
    QTest::newRow("Up shows what lies above")
        << int(Qt::Key_Up) << none << true << true << 2.0 << QPointF(-400, -240) << true;
    QTest::newRow("an arrow with a modifier is left to the widget")
        << int(Qt::Key_Right) << Qt::KeyboardModifiers(Qt::ShiftModifier) << true << true << 2.0
        << start << false;
    QTest::newRow("pan disabled leaves the arrows to the widget")
        << int(Qt::Key_Right) << none << true << false << 2.0 << start << false;
    QTest::newRow("zoom disabled leaves + to the widget")
        << int(Qt::Key_Plus) << none << false << true << 2.0 << start << false;
    QTest::newRow("a key of no meaning here is left to the widget")
        << int(Qt::Key_A) << none << true << true << 2.0 << start << false;
}

void TestZoomInput::keys()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, zoomEnabled);
    QFETCH(bool, panEnabled);
    QFETCH(double, expectedScale);
    QFETCH(QPointF, expectedOffset);
    QFETCH(bool, taken);

    controller->setTransform(2.0, QPointF(-400, -300));
    input->setZoomEnabled(zoomEnabled);
    input->setPanEnabled(panEnabled);
    ZoomReports reports(input.get());
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    QCOMPARE(input->keyPress(&event), taken);

    QCOMPARE(scale(), expectedScale);
    QCOMPARE(offset(), expectedOffset);
    if (!taken) {
        // A key left to the widget must not leave a trace in the reports either, or a listener
        // would see an interaction that changed nothing.
        QVERIFY(reports.starts.isEmpty() && reports.updates.isEmpty() && reports.ends.isEmpty());
        return;
    }
    QVERIFY(event.isAccepted());
    // A key step is an interaction of its own, about the centre, with no velocity.
    QCOMPARE(reports.starts, QList<int>{0});
    QCOMPARE(reports.updates.size(), 1);
    QCOMPARE(reports.updates.first().focalPoint, QPointF(400, 300));
    QCOMPARE(reports.ends.size(), 1);
    QCOMPARE(reports.ends.first().velocity, QPointF());
    QCOMPARE(reports.ends.first().scaleVelocity, 0.0);
}

// Creates a GUI application, which the touch window and the pointing devices need. The generated
// moc file is included below because the class with Q_OBJECT is declared in this source file.
QTEST_MAIN(TestZoomInput)
#include "tst_zoominput.moc"
