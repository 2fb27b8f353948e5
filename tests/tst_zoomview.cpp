#include "blended.h"
#include "pictureview.h"
#include "zoomcontroller.h"
#include "zoomeffect.h"
#include "zoomview.h"

#include <QPainter>
#include <QPointingDevice>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <memory>

namespace {

// Four quadrants of distinct colours and a band a fixed 20 px from the top, where an overlay
// of text at a fixed font size would sit: a grab tells where the content went, and whether
// its painting was scaled as a whole or laid out again at a bigger size.
class QuadrantContent final : public QWidget
{
public:
    QColor bottomRight = Qt::yellow;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const int w = width() / 2;
        const int h = height() / 2;
        painter.fillRect(0, 0, w, h, Qt::red);
        painter.fillRect(w, 0, width() - w, h, Qt::green);
        painter.fillRect(0, h, w, height() - h, Qt::blue);
        painter.fillRect(w, h, width() - w, height() - h, bottomRight);
        painter.fillRect(0, 20, width(), 4, Qt::black);
    }
};

// Everything the view reported, in order.
class Reports final : public QObject
{
public:
    explicit Reports(ZoomView *view)
    {
        connect(view, &ZoomView::interactionStarted, this, [this](int n) { starts.append(n); });
        connect(view, &ZoomView::interactionUpdated, this,
                [this](const ZoomInteractionUpdate &update) { updates.append(update); });
        connect(view, &ZoomView::interactionEnded, this,
                [this](const ZoomInteractionEnd &end) { ends.append(end); });
        connect(view, &ZoomView::tapped, this, [this](QPointF at) { taps.append(at); });
        connect(view, &ZoomView::doubleTapped, this, [this](QPointF at) { doubleTaps.append(at); });
    }

    QList<int> starts;
    QList<ZoomInteractionUpdate> updates;
    QList<ZoomInteractionEnd> ends;
    QList<QPointF> taps;
    QList<QPointF> doubleTaps;
};

QRgb grabbedPixel(QWidget *widget, QPoint at)
{
    return widget->grab().toImage().pixel(at);
}

// What is on the screen, not a fresh rendering: the window's backing store.
QRgb screenPixel(QWidget *window, QPoint at)
{
    return window->screen()->grabWindow(window->winId()).toImage().pixel(at);
}

bool near(QPointF a, QPointF b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y()) < 1e-6;
}

// A left-button drag from `from` in `steps` moves of `step`, `intervalMs` apart by the events'
// timestamps, released after resting `restMs` where it ended.
QPoint drag(QWidget *widget, QPoint from, QPoint step, int steps, int intervalMs, int restMs)
{
    QTest::mousePress(widget, Qt::LeftButton, {}, from);
    QPoint at = from;
    for (int i = 0; i < steps; ++i) {
        at += step;
        QTest::mouseMove(widget, at, intervalMs);
    }
    QTest::mouseRelease(widget, Qt::LeftButton, {}, at, restMs);
    return at;
}

bool sendWheel(QWidget *widget, QPointF at, QPoint pixelDelta, QPoint angleDelta,
               Qt::KeyboardModifiers modifiers, Qt::ScrollPhase phase,
               const QPointingDevice *device, ulong timestamp = 0)
{
    QWheelEvent event(at, widget->mapToGlobal(at), pixelDelta, angleDelta, Qt::NoButton, modifiers,
                      phase, false, Qt::MouseEventNotSynthesized, device);
    event.setTimestamp(timestamp);
    QApplication::sendEvent(widget, &event);
    return event.isAccepted();
}

void sendNativeGesture(QWidget *widget, Qt::NativeGestureType type, QPointF at, double value,
                       const QPointingDevice *device, ulong timestamp)
{
    QNativeGestureEvent event(type, device, 2, at, at, widget->mapToGlobal(at), value, QPointF());
    event.setTimestamp(timestamp);
    QApplication::sendEvent(widget, &event);
}

// Fine lines, curves and a gradient, where any difference in smooth scaling shows.
QImage finePicture(QColor ink)
{
    QImage picture(270, 330, QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient gradient(0, 0, 270, 330);
    gradient.setColorAt(0, Qt::white);
    gradient.setColorAt(1, QColor(180, 200, 230));
    painter.fillRect(picture.rect(), gradient);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(ink, 1.3));
    for (int x = 5; x < 270; x += 9)
        painter.drawLine(QPointF(x, 0), QPointF(x + 40, 330));
    painter.drawEllipse(QRectF(30.5, 60.25, 200, 140));
    return picture;
}

// The largest difference of one channel of one pixel; 255 for images of different sizes.
int largestDifference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return 255;
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto *lineA = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *lineB = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            for (const int shift : {0, 8, 16, 24})
                largest = std::max(largest, std::abs(int((lineA[x] >> shift) & 0xff) -
                                                     int((lineB[x] >> shift) & 0xff)));
        }
    }
    return largest;
}

// The forecast's make-up: a picture with a mask over it.
struct MaskedPicture
{
    explicit MaskedPicture(bool keepFrames)
    {
        view.setScaleRange(0.8, 5.0);
        view.setKeepsFrames(keepFrames);
        picture = new PictureView;
        picture->setImage(finePicture(Qt::darkRed));
        overlay = new BlendModeWidget(QStringLiteral("assets/images/mgram_mask_540.png"), picture);
        view.setContent(overlay);
        view.resize(400, 300);
        view.show();
    }

    // At the screen's pixel ratio, as the window's own painting is.
    QImage frame()
    {
        const qreal ratio = view.devicePixelRatioF();
        QImage image(view.size() * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        view.render(&image);
        return image;
    }

    ZoomView view;
    PictureView *picture = nullptr;
    BlendModeWidget *overlay = nullptr;
};

} // namespace

class TestZoomView final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void rendersContentZoomedAsAWhole_data();
    void rendersContentZoomedAsAWhole();
    void contentRepaintsReachTheScreen_data();
    void contentRepaintsReachTheScreen();
    void mouseDragPansAndReports_data();
    void mouseDragPansAndReports();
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
    void keyboardZoomsAboutTheCentre_data();
    void keyboardZoomsAboutTheCentre();
    void newControllerShowsItsTransform();
    void controllerGivenBeforeLayoutKeepsItsTransform();
    void keptFramesShowWhatAFreshPaintShows_data();
    void keptFramesShowWhatAFreshPaintShows();

private:
    QPointF offset() const { return view->controller()->offset(); }
    double scale() const { return view->controller()->scale(); }

    std::unique_ptr<ZoomView> view;
    QuadrantContent *content = nullptr;
    QPointingDevice *touchScreen = nullptr;
    QPointingDevice *touchpad = nullptr;
};

void TestZoomView::initTestCase()
{
    touchScreen = QTest::createTouchDevice();
    touchpad =
        new QPointingDevice(QStringLiteral("touchpad"), 1001, QInputDevice::DeviceType::TouchPad,
                            QPointingDevice::PointerType::Finger,
                            QInputDevice::Capability::Position | QInputDevice::Capability::Scroll,
                            5, 2, QString(), QPointingDeviceUniqueId(), this);
}

void TestZoomView::init()
{
    view = std::make_unique<ZoomView>();
    view->setScaleRange(0.8, 5.0);
    content = new QuadrantContent;
    view->setContent(content);
    view->resize(800, 600);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
}

void TestZoomView::cleanup()
{
    view.reset();
}

void TestZoomView::rendersContentZoomedAsAWhole_data()
{
    QTest::addColumn<double>("zoom");
    QTest::addColumn<QPointF>("anchor");
    QTest::addColumn<QPoint>("probe");
    QTest::addColumn<QColor>("expected");

    const QPointF topLeft(0, 0);
    QTest::newRow("fitted: top-left quadrant")
        << 1.0 << topLeft << QPoint(200, 150) << QColor(Qt::red);
    QTest::newRow("fitted: bottom-right quadrant")
        << 1.0 << topLeft << QPoint(600, 450) << QColor(Qt::yellow);
    QTest::newRow("fitted: the band where the content put it")
        << 1.0 << topLeft << QPoint(100, 22) << QColor(Qt::black);
    QTest::newRow("2x about the top-left: its quadrant fills the view")
        << 2.0 << topLeft << QPoint(700, 550) << QColor(Qt::red);
    QTest::newRow("2x: the band is twice as far down")
        << 2.0 << topLeft << QPoint(100, 45) << QColor(Qt::black);
    QTest::newRow("2x: the band is not where a bigger layout would put it")
        << 2.0 << topLeft << QPoint(100, 22) << QColor(Qt::red);
    QTest::newRow("2x about the bottom-right")
        << 2.0 << QPointF(800, 600) << QPoint(100, 100) << QColor(Qt::yellow);
    QTest::newRow("5x about the centre: up and left of it")
        << 5.0 << QPointF(400, 300) << QPoint(390, 290) << QColor(Qt::red);
    QTest::newRow("5x about the centre: down and right of it")
        << 5.0 << QPointF(400, 300) << QPoint(410, 310) << QColor(Qt::yellow);
}

void TestZoomView::rendersContentZoomedAsAWhole()
{
    QFETCH(double, zoom);
    QFETCH(QPointF, anchor);
    QFETCH(QPoint, probe);
    QFETCH(QColor, expected);

    view->zoomTo(zoom, anchor);
    QCOMPARE(scale(), zoom);
    QCOMPARE(content->size(), view->size());
    QCOMPARE(QColor(grabbedPixel(view.get(), probe)), expected);
}

void TestZoomView::contentRepaintsReachTheScreen_data()
{
    QTest::addColumn<double>("zoom");
    QTest::addColumn<QPoint>("probe");

    QTest::newRow("fitted") << 1.0 << QPoint(700, 550);
    // The repainted quarter of the content fills the view: the screen must change well outside
    // the rectangle the content asked to repaint.
    QTest::newRow("zoomed onto the repainted quarter") << 2.0 << QPoint(100, 100);
}

void TestZoomView::contentRepaintsReachTheScreen()
{
    QFETCH(double, zoom);
    QFETCH(QPoint, probe);

    view->zoomTo(zoom, QPointF(800, 600));
    QTRY_COMPARE(QColor(screenPixel(view.get(), probe)), QColor(Qt::yellow));
    content->bottomRight = Qt::cyan;
    content->update(QRect(400, 300, 400, 300));
    QTRY_COMPARE(QColor(screenPixel(view.get(), probe)), QColor(Qt::cyan));
}

void TestZoomView::mouseDragPansAndReports_data()
{
    QTest::addColumn<QPoint>("step");
    QTest::addColumn<int>("intervalMs");
    QTest::addColumn<int>("steps");
    QTest::addColumn<int>("restMs");
    QTest::addColumn<bool>("panEnabled");
    QTest::addColumn<bool>("zoomedIn");
    QTest::addColumn<double>("minimumSpeed");
    QTest::addColumn<double>("maximumSpeed");

    // 40 px every 10 ms: 4000 px/s.
    QTest::newRow("fast downward drag")
        << QPoint(0, 40) << 10 << 8 << 1 << true << true << 3000.0 << 4500.0;
    QTest::newRow("fitted: nothing to pan, a fast swipe still reports its speed")
        << QPoint(0, 40) << 10 << 8 << 1 << true << false << 3000.0 << 4500.0;
    QTest::newRow("slow downward drag")
        << QPoint(0, 3) << 10 << 10 << 1 << true << true << 200.0 << 400.0;
    QTest::newRow("a drag that rested before release")
        << QPoint(0, 40) << 10 << 8 << 60 << true << true << 0.0 << 0.0;
    QTest::newRow("a crawl below 50 px/s")
        << QPoint(0, 1) << 40 << 20 << 1 << true << true << 0.0 << 0.0;
    QTest::newRow("pan disabled: reported, the picture stays")
        << QPoint(0, 40) << 10 << 8 << 1 << false << true << 3000.0 << 4500.0;
}

void TestZoomView::mouseDragPansAndReports()
{
    QFETCH(QPoint, step);
    QFETCH(int, intervalMs);
    QFETCH(int, steps);
    QFETCH(int, restMs);
    QFETCH(bool, panEnabled);
    QFETCH(bool, zoomedIn);
    QFETCH(double, minimumSpeed);
    QFETCH(double, maximumSpeed);

    // Zoomed in, at the bottom edge: a downward drag has 600 px to go. Fitted, it has none.
    const QPointF start = zoomedIn ? QPointF(-400, -600) : QPointF();
    view->controller()->setTransform(zoomedIn ? 2.0 : 1.0, start);
    view->setPanEnabled(panEnabled);
    Reports reports(view.get());

    const QPoint from(400, 100);
    const QPoint to = drag(view.get(), from, step, steps, intervalMs, restMs);

    QCOMPARE(offset(), panEnabled && zoomedIn ? start + (to - from) : start);
    QCOMPARE(reports.starts, QList<int>{1});
    QVERIFY(!reports.updates.isEmpty());
    for (const ZoomInteractionUpdate &update : reports.updates)
        QCOMPARE(update.pointerCount, 1);
    QCOMPARE(reports.updates.last().focalPoint, QPointF(to));
    QCOMPARE(reports.ends.size(), 1);
    const ZoomInteractionEnd end = reports.ends.first();
    QCOMPARE(end.pointerCount, 1);
    QVERIFY2(std::isnan(end.scaleVelocity), "one pointer has no scale velocity");
    QCOMPARE(end.velocity.x(), 0.0);
    QVERIFY2(end.velocity.y() >= minimumSpeed && end.velocity.y() <= maximumSpeed,
             qPrintable(QStringLiteral("vertical velocity %1").arg(end.velocity.y())));
    // A glide follows only a release that had speed, where there is something to move.
    QCOMPARE(view->isGliding(), panEnabled && zoomedIn && !end.velocity.isNull());
    QVERIFY(reports.taps.isEmpty());
}

void TestZoomView::releasedDragGlidesToTheEdge()
{
    view->controller()->setTransform(2.0, QPointF(-400, -600));
    drag(view.get(), QPoint(400, 100), QPoint(0, 40), 8, 10, 1);
    QCOMPARE(offset(), QPointF(-400, -280));
    QVERIFY(view->isGliding());
    // A 4000 px/s fling glides about 1000 px: the top edge stops it first.
    QTRY_VERIFY(!view->isGliding());
    QCOMPARE(offset(), QPointF(-400, 0));
}

void TestZoomView::pressStopsTheGlide()
{
    view->controller()->setTransform(4.0, QPointF(-1200, -1800));
    drag(view.get(), QPoint(400, 100), QPoint(0, 40), 8, 10, 1);
    QTRY_VERIFY(offset().y() > -1480 + 50);
    QVERIFY(view->isGliding());
    QTest::mousePress(view.get(), Qt::LeftButton, {}, QPoint(400, 300));
    QVERIFY(!view->isGliding());
    const QPointF stopped = offset();
    QVERIFY(stopped.y() < 0);
    QTest::mouseRelease(view.get(), Qt::LeftButton, {}, QPoint(400, 300));
    QVERIFY(!view->isGliding());
    QCOMPARE(offset(), stopped);
}

void TestZoomView::wheel_data()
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
    QTest::newRow("a mouse wheel notch zooms in one step")
        << false << none << Qt::NoScrollPhase << noPixels << QPoint(0, 120) << true << true << 2.5
        << noPan << true;
    QTest::newRow("a mouse wheel notch back zooms out one step")
        << false << none << Qt::NoScrollPhase << noPixels << QPoint(0, -120) << true << true << 1.6
        << noPan << true;
    QTest::newRow("a finer wheel zooms in proportion")
        << false << none << Qt::NoScrollPhase << noPixels << QPoint(0, 60) << true << true
        << 2 * std::sqrt(1.25) << noPan << true;
    QTest::newRow("a mouse wheel with a pixel delta still zooms (X11 with libinput)")
        << false << none << Qt::NoScrollPhase << QPoint(0, 15) << QPoint(0, 120) << true << true
        << 2.5 << noPan << true;
    QTest::newRow("touchpad scrolling pans by its pixel delta")
        << true << none << Qt::NoScrollPhase << QPoint(10, -20) << QPoint(24, -48) << true << true
        << 2.0 << QPointF(10, -20) << true;
    QTest::newRow("scrolling with a phase pans")
        << false << none << Qt::ScrollUpdate << QPoint(0, 30) << QPoint(0, 72) << true << true
        << 2.0 << QPointF(0, 30) << true;
    QTest::newRow("touchpad scrolling without a pixel delta pans by half the angle")
        << true << none << Qt::NoScrollPhase << noPixels << QPoint(0, 60) << true << true << 2.0
        << QPointF(0, 30) << true;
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

void TestZoomView::wheel()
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

    const QPointF start(-400, -300);
    view->controller()->setTransform(2.0, start);
    view->setZoomEnabled(zoomEnabled);
    view->setPanEnabled(panEnabled);
    const QPointF cursor(300, 200);
    const QPointF underCursor = view->mapToContent(cursor);

    const QPointingDevice *device =
        fromTouchpad ? touchpad : QPointingDevice::primaryPointingDevice();
    QCOMPARE(sendWheel(view.get(), cursor, pixelDelta, angleDelta, modifiers, phase, device),
             accepted);

    QCOMPARE(scale(), expectedScale);
    if (expectedScale != 2.0)
        QVERIFY(near(view->mapToContent(cursor), underCursor));
    else
        QCOMPARE(offset(), start + expectedPan);
}

void TestZoomView::wheelZoomsAboutTheCursorUpToTheMaximum()
{
    Reports reports(view.get());
    const QPointF cursor(200, 150);
    const QPointF underCursor = view->mapToContent(cursor);
    const QPointingDevice *mouse = QPointingDevice::primaryPointingDevice();
    for (int notch = 1; notch <= 10; ++notch) {
        QVERIFY(sendWheel(view.get(), cursor, {}, QPoint(0, 120), {}, Qt::NoScrollPhase, mouse));
        QCOMPARE(scale(), std::min(std::pow(ZoomView::wheelStep, notch), 5.0));
        QVERIFY(near(view->mapToContent(cursor), underCursor));
    }
    QCOMPARE(scale(), 5.0);

    QCOMPARE(reports.starts, QList<int>(10, 0));
    QCOMPARE(reports.updates.size(), 10);
    QCOMPARE(reports.updates.first().scale, ZoomView::wheelStep);
    QCOMPARE(reports.updates.first().focalPoint, cursor);
    QCOMPARE(reports.ends.size(), 10);
    for (const ZoomInteractionEnd &end : reports.ends) {
        QCOMPARE(end.pointerCount, 0);
        QCOMPARE(end.velocity, QPointF());
        QVERIFY2(end.scaleVelocity == 0.0, "a wheel step reports exactly 0.0");
    }
}

void TestZoomView::touchpadScrollIsOneInteraction()
{
    view->controller()->setTransform(2.0, QPointF(-400, -600));
    Reports reports(view.get());
    const QPointF cursor(400, 300);
    // 20 px every 10 ms: 2000 px/s downward.
    sendWheel(view.get(), cursor, {}, {}, {}, Qt::ScrollBegin, touchpad, 1000);
    for (int i = 1; i <= 8; ++i)
        sendWheel(view.get(), cursor, QPoint(0, 20), QPoint(0, 48), {}, Qt::ScrollUpdate, touchpad,
                  1000 + 10 * i);
    sendWheel(view.get(), cursor, {}, {}, {}, Qt::ScrollEnd, touchpad, 1081);

    QCOMPARE(offset(), QPointF(-400, -440));
    QCOMPARE(reports.starts, QList<int>{2});
    QCOMPARE(reports.updates.size(), 8);
    QCOMPARE(reports.updates.last().focalPointDelta, QPointF(0, 20));
    QCOMPARE(reports.ends.size(), 1);
    QCOMPARE(reports.ends.first().pointerCount, 2);
    QVERIFY2(reports.ends.first().velocity.y() > 1500, "a fast swipe reports its speed");
    QVERIFY(std::isnan(reports.ends.first().scaleVelocity));
}

void TestZoomView::touchpadScrollWithoutPhasesEndsAfterAPause()
{
    view->controller()->setTransform(2.0, QPointF(-400, -300));
    Reports reports(view.get());
    for (int i = 1; i <= 3; ++i)
        sendWheel(view.get(), QPointF(400, 300), QPoint(0, 5), QPoint(0, 12), {}, Qt::NoScrollPhase,
                  touchpad, 1000 + 10 * i);
    QCOMPARE(reports.starts, QList<int>{2});
    QCOMPARE(reports.updates.size(), 3);
    QVERIFY(reports.ends.isEmpty());
    QTRY_COMPARE(reports.ends.size(), 1);
    QCOMPARE(reports.ends.first().pointerCount, 2);
}

void TestZoomView::touchpadPinchZoomsAboutThePointer()
{
    Reports reports(view.get());
    const QPointF pointer(200, 450);
    const QPointF underPointer = view->mapToContent(pointer);
    sendNativeGesture(view.get(), Qt::BeginNativeGesture, pointer, 0, touchpad, 1000);
    sendNativeGesture(view.get(), Qt::ZoomNativeGesture, pointer, 0.25, touchpad, 1020);
    sendNativeGesture(view.get(), Qt::ZoomNativeGesture, pointer, 0.25, touchpad, 1040);
    sendNativeGesture(view.get(), Qt::EndNativeGesture, pointer, 0, touchpad, 1045);

    QCOMPARE(scale(), 1.5625);
    QVERIFY(near(view->mapToContent(pointer), underPointer));
    QCOMPARE(reports.starts, QList<int>{2});
    QCOMPARE(reports.ends.size(), 1);
    QCOMPARE(reports.ends.first().pointerCount, 2);
    QCOMPARE(reports.ends.first().velocity, QPointF());
    QVERIFY2(reports.ends.first().scaleVelocity > 0, "the pinch was widening");
}

void TestZoomView::pinchZoomsAboutItsFocalPoint()
{
    Reports reports(view.get());
    const QPointF focal(400, 300);
    const QPointF underFocal = view->mapToContent(focal);

    QTest::touchEvent(view.get(), touchScreen).press(0, {300, 300}).press(1, {500, 300});
    QTest::touchEvent(view.get(), touchScreen).move(0, {250, 300}).move(1, {550, 300});
    QTest::touchEvent(view.get(), touchScreen).move(0, {200, 300}).move(1, {600, 300});
    QTest::touchEvent(view.get(), touchScreen).release(0, {200, 300}).release(1, {600, 300});

    QCOMPARE(scale(), 2.0);
    QVERIFY(near(view->mapToContent(focal), underFocal));
    QCOMPARE(reports.starts, QList<int>{2});
    QVERIFY(!reports.updates.isEmpty());
    for (const ZoomInteractionUpdate &update : reports.updates)
        QCOMPARE(update.pointerCount, 2);
    QCOMPARE(reports.updates.last().scale, 2.0);
    QCOMPARE(reports.ends.size(), 1);
    QCOMPARE(reports.ends.first().pointerCount, 2);
    QVERIFY2(std::isfinite(reports.ends.first().scaleVelocity), "a pinch measures its scale");
    QVERIFY(reports.taps.isEmpty());
}

void TestZoomView::fingersComingAndGoingMoveNothing()
{
    view->controller()->setTransform(2.0, QPointF(-400, -300));
    Reports reports(view.get());

    // One sequence throughout, so that it remembers where the resting fingers are.
    auto touch = QTest::touchEvent(view.get(), touchScreen, false);
    touch.press(0, {300, 300}).commit();
    touch.stationary(0).press(1, {500, 300}).press(2, {400, 100}).commit();
    QCOMPARE(offset(), QPointF(-400, -300));
    QCOMPARE(scale(), 2.0);
    touch.stationary(0).stationary(1).release(2, {400, 100}).commit();
    QCOMPARE(offset(), QPointF(-400, -300));
    touch.move(0, {320, 310}).move(1, {520, 310}).commit();
    QCOMPARE(offset(), QPointF(-380, -290));
    touch.release(0, {320, 310}).stationary(1).commit();
    QCOMPARE(offset(), QPointF(-380, -290));
    touch.release(1, {520, 310}).commit();
    QCOMPARE(scale(), 2.0);

    QCOMPARE(reports.starts, QList<int>{1});
    QList<int> counts;
    for (const ZoomInteractionUpdate &update : reports.updates)
        counts.append(update.pointerCount);
    QCOMPARE(counts, (QList<int>{3, 2, 2, 1}));
    QCOMPARE(reports.ends.size(), 1);
    QCOMPARE(reports.ends.first().pointerCount, 3);
    QVERIFY(reports.taps.isEmpty());
}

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
Q_DECLARE_METATYPE(Gesture)

void TestZoomView::taps_data()
{
    QTest::addColumn<Gesture>("gesture");
    QTest::addColumn<int>("expectedTaps");
    QTest::addColumn<int>("expectedDoubleTaps");
    // A tap is no interaction: nothing starts, updates or ends for it.
    QTest::addColumn<int>("interactions");

    QTest::newRow("mouse click") << Gesture::MouseClick << 1 << 0 << 0;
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

void TestZoomView::taps()
{
    QFETCH(Gesture, gesture);
    QFETCH(int, expectedTaps);
    QFETCH(int, expectedDoubleTaps);
    QFETCH(int, interactions);

    Reports reports(view.get());
    const QPoint at(300, 200);
    switch (gesture) {
    case Gesture::MouseClick:
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, at);
        break;
    case Gesture::MouseJitter:
        drag(view.get(), at, QPoint(2, 1), 2, 10, 1);
        break;
    case Gesture::MouseDrag:
        drag(view.get(), at, QPoint(10, 0), 5, 10, 1);
        break;
    case Gesture::MouseDoubleClick:
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(view.get(), Qt::LeftButton, {}, at);
        break;
    case Gesture::TouchTap:
        QTest::touchEvent(view.get(), touchScreen).press(0, at);
        QTest::touchEvent(view.get(), touchScreen).release(0, at);
        break;
    case Gesture::TouchDoubleTap:
        for (int i = 0; i < 2; ++i) {
            QTest::touchEvent(view.get(), touchScreen).press(0, at);
            QTest::touchEvent(view.get(), touchScreen).release(0, at);
        }
        break;
    case Gesture::TouchDrag:
        QTest::touchEvent(view.get(), touchScreen).press(0, at);
        QTest::touchEvent(view.get(), touchScreen).move(0, at + QPoint(0, 60));
        QTest::touchEvent(view.get(), touchScreen).release(0, at + QPoint(0, 60));
        break;
    case Gesture::TwoFingerTap:
        QTest::touchEvent(view.get(), touchScreen).press(0, at).press(1, at + QPoint(100, 0));
        QTest::touchEvent(view.get(), touchScreen).release(0, at).release(1, at + QPoint(100, 0));
        break;
    case Gesture::SmartZoom:
        QFAIL("not a tap row");
    }
    QCOMPARE(reports.taps.size(), expectedTaps);
    if (expectedTaps > 0)
        QCOMPARE(reports.taps.first(), QPointF(at));
    QCOMPARE(reports.doubleTaps.size(), expectedDoubleTaps);
    QCOMPARE(reports.starts.size(), interactions);
    QCOMPARE(reports.ends.size(), interactions);
    if (interactions == 0)
        QVERIFY(reports.updates.isEmpty());
}

void TestZoomView::doubleTaps_data()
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

void TestZoomView::doubleTaps()
{
    QFETCH(Gesture, gesture);
    QFETCH(QPoint, secondAt);
    QFETCH(int, expected);

    QSignalSpy doubleTaps(view.get(), &ZoomView::doubleTapped);
    const QPoint at(300, 200);
    switch (gesture) {
    case Gesture::MouseDoubleClick:
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(view.get(), Qt::LeftButton, {}, at);
        break;
    case Gesture::TouchTap:
        QTest::touchEvent(view.get(), touchScreen).press(0, at);
        QTest::touchEvent(view.get(), touchScreen).release(0, at);
        QTest::touchEvent(view.get(), touchScreen).press(0, secondAt);
        QTest::touchEvent(view.get(), touchScreen).release(0, secondAt);
        break;
    case Gesture::TouchDrag:
        QTest::touchEvent(view.get(), touchScreen).press(0, at);
        QTest::touchEvent(view.get(), touchScreen).release(0, at);
        QTest::touchEvent(view.get(), touchScreen).press(0, at);
        QTest::touchEvent(view.get(), touchScreen).move(0, at + QPoint(0, 60));
        QTest::touchEvent(view.get(), touchScreen).release(0, at + QPoint(0, 60));
        break;
    case Gesture::TwoFingerTap:
        for (int i = 0; i < 2; ++i) {
            QTest::touchEvent(view.get(), touchScreen).press(0, at).press(1, at + QPoint(50, 0));
            QTest::touchEvent(view.get(), touchScreen)
                .release(0, at)
                .release(1, at + QPoint(50, 0));
        }
        break;
    case Gesture::SmartZoom:
        sendNativeGesture(view.get(), Qt::SmartZoomNativeGesture, at, 0,
                          QPointingDevice::primaryPointingDevice(), 0);
        break;
    default:
        QFAIL("not a double-tap row");
    }
    QCOMPARE(doubleTaps.size(), expected);
    if (expected > 0)
        QCOMPARE(doubleTaps.first().first().toPointF(), QPointF(at));
}

void TestZoomView::keyboardZoomsAboutTheCentre_data()
{
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<double>("expectedScale");

    QTest::newRow("+ zooms in one step") << QList<int>{Qt::Key_Plus} << 1.25;
    QTest::newRow("= zooms in, as + without Shift") << QList<int>{Qt::Key_Equal} << 1.25;
    QTest::newRow("- zooms out one step")
        << QList<int>{Qt::Key_Plus, Qt::Key_Plus, Qt::Key_Minus} << 1.25;
    QTest::newRow("0 returns to the fitted view")
        << QList<int>{Qt::Key_Plus, Qt::Key_Plus, Qt::Key_0} << 1.0;
}

void TestZoomView::keyboardZoomsAboutTheCentre()
{
    QFETCH(QList<int>, keys);
    QFETCH(double, expectedScale);

    view->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(view.get()));
    view->clearFocus();
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, QPoint(100, 100));
    QVERIFY2(view->hasFocus(), "a click gives the view the keyboard");

    Reports reports(view.get());
    const QPointF centre(400, 300);
    const QPointF underCentre = view->mapToContent(centre);
    for (int key : keys)
        QTest::keyClick(view.get(), Qt::Key(key));

    QCOMPARE(scale(), expectedScale);
    QVERIFY(near(view->mapToContent(centre), underCentre));
    QCOMPARE(reports.starts, QList<int>(keys.size(), 0));
    QCOMPARE(reports.ends.size(), keys.size());
    QCOMPARE(reports.ends.last().scaleVelocity, 0.0);
}

void TestZoomView::newControllerShowsItsTransform()
{
    const QPointingDevice *mouse = QPointingDevice::primaryPointingDevice();
    sendWheel(view.get(), QPointF(100, 100), {}, QPoint(0, 360), {}, Qt::NoScrollPhase, mouse);
    QVERIFY(scale() > 1.0);

    auto fresh = std::make_shared<ZoomController>();
    view->setController(fresh);
    QCOMPARE(view->controller(), fresh.get());
    QCOMPARE(fresh->scale(), 1.0);
    QCOMPARE(fresh->offset(), QPointF());
    QCOMPARE(QColor(grabbedPixel(view.get(), QPoint(700, 550))), QColor(Qt::yellow));

    auto zoomedIn = std::make_shared<ZoomController>();
    zoomedIn->setTransform(2.0, QPointF(-800, -600));
    view->setController(zoomedIn);
    QCOMPARE(zoomedIn->scale(), 2.0);
    QCOMPARE(zoomedIn->offset(), QPointF(-800, -600));
    QCOMPARE(QColor(grabbedPixel(view.get(), QPoint(100, 100))), QColor(Qt::yellow));

    // The old controller no longer moves the view.
    fresh->setTransform(3.0, QPointF());
    QCOMPARE(QColor(grabbedPixel(view.get(), QPoint(100, 100))), QColor(Qt::yellow));

    view->setController(nullptr);
    QCOMPARE(scale(), 1.0);
    QCOMPARE(QColor(grabbedPixel(view.get(), QPoint(100, 100))), QColor(Qt::red));
}

void TestZoomView::controllerGivenBeforeLayoutKeepsItsTransform()
{
    // A page built anew hands its view the controller before the view has a size.
    ZoomView fresh;
    fresh.setScaleRange(0.8, 5.0);
    fresh.setContent(new QuadrantContent);
    auto controller = std::make_shared<ZoomController>();
    controller->setTransform(3.0, QPointF(-100, -200));
    fresh.setController(controller);
    fresh.resize(800, 600);
    fresh.show();
    QVERIFY(QTest::qWaitForWindowExposed(&fresh));
    QCOMPARE(controller->scale(), 3.0);
    QCOMPARE(controller->offset(), QPointF(-100, -200));
}

void TestZoomView::keptFramesShowWhatAFreshPaintShows_data()
{
    QTest::addColumn<QStringList>("steps");

    QTest::newRow("the same frame again") << QStringList{"frame", "frame"};
    QTest::newRow("dragged by whole pixels, every way")
        << QStringList{"frame", "drag 7 3", "drag -12 5", "drag 0 -9", "drag 30 0"};
    QTest::newRow("dragged further than the view is wide")
        << QStringList{"frame", "drag 450 0", "drag -3 2"};
    QTest::newRow("a new picture while dragged")
        << QStringList{"frame", "drag 7 3", "picture", "frame", "drag 5 5"};
    QTest::newRow("zoomed again, then dragged") << QStringList{
        "frame", "drag 4 4", "zoom 2.2", "frame", "drag -6 1", "zoom 4.5", "drag 3 3"};
    QTest::newRow("resized while dragged")
        << QStringList{"frame", "drag 4 4", "resize", "drag 3 0"};
}

// Frames drawn from the one before, shifted, are the frames a fresh paint gives, pixel for
// pixel, whatever happened in between.
void TestZoomView::keptFramesShowWhatAFreshPaintShows()
{
    QFETCH(QStringList, steps);

    view.reset();
    MaskedPicture kept(true);
    MaskedPicture fresh(false);
    QVERIFY(QTest::qWaitForWindowExposed(&kept.view));
    QVERIFY(QTest::qWaitForWindowExposed(&fresh.view));
    QTRY_VERIFY(kept.overlay->isReady() && fresh.overlay->isReady());
    for (MaskedPicture *side : {&kept, &fresh}) {
        side->view.zoomTo(3.0, QPointF(130.5, 97.25));
        QTest::mousePress(&side->view, Qt::LeftButton, {}, QPoint(200, 150));
        QTest::mouseMove(&side->view, QPoint(200, 190));
    }
    QPoint at(200, 190);
    for (const QString &step : steps) {
        const QStringList words = step.split(u' ');
        for (MaskedPicture *side : {&kept, &fresh}) {
            if (words.first() == QLatin1String("drag"))
                QTest::mouseMove(&side->view,
                                 at + QPoint(words.at(1).toInt(), words.at(2).toInt()));
            else if (words.first() == QLatin1String("picture"))
                side->picture->setImage(finePicture(Qt::darkGreen));
            else if (words.first() == QLatin1String("zoom"))
                side->view.zoomTo(words.at(1).toDouble(), QPointF(180, 120));
            else if (words.first() == QLatin1String("resize"))
                side->view.resize(380, 310);
        }
        if (words.first() == QLatin1String("drag"))
            at += QPoint(words.at(1).toInt(), words.at(2).toInt());
        QCOMPARE(kept.view.controller()->offset(), fresh.view.controller()->offset());
        // Qt's smooth scaling steps through the source in fixed point from where each run of
        // pixels starts, so a strip painted into the kept frame may differ by a few steps of
        // a channel from the same pixels of a whole paint; anything misplaced or stale
        // differs by far more.
        const int difference = largestDifference(kept.frame(), fresh.frame());
        QVERIFY2(difference <= 4, qPrintable(step + u' ' + QString::number(difference)));
    }
    const auto *effect = qobject_cast<ZoomEffect *>(kept.overlay->graphicsEffect());
    QVERIFY(effect && effect->keepsFrames());
    for (MaskedPicture *side : {&kept, &fresh})
        QTest::mouseRelease(&side->view, Qt::LeftButton, {}, at);
}
QTEST_MAIN(TestZoomView)
#include "tst_zoomview.moc"
