// The zoom view with real content: zoomed painting, repaints, input to the recogniser, cursors,
// controllers and kept frames.
#include "core/zoom/zoomcontroller.h"
#include "pixeldifference.h"
#include "ui/picture/blended.h"
#include "ui/picture/pictureview.h"
#include "ui/zoom/zoomeffect.h"
#include "ui/zoom/zoomview.h"
#include "zoomreports.h"

#include <QPainter>
#include <QPointingDevice>
#include <QScreen>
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
    // Assigning a new colour repaints nothing by itself; whoever changes it must also call
    // update().
    QColor bottomRight = Qt::yellow;

protected:
    // The right and lower quadrants take what the halving leaves over, so an odd size has no
    // uncovered strip. The band is painted last, over the upper quadrants, and covers rows 20 to
    // 23 at any size; scaled 2x as a whole it lands on rows 40 to 47.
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

// grab() paints the widget afresh, so the result doesn't depend on pending updates. The position
// counts image pixels, which equal widget coordinates at a device pixel ratio of 1.
QRgb grabbedPixel(QWidget *widget, QPoint at)
{
    return widget->grab().toImage().pixel(at);
}

// What is on the screen, not a fresh rendering: the window's backing store.
QRgb screenPixel(QWidget *window, QPoint at)
{
    // An update() reaches the backing store only through the event loop, so callers poll this with
    // QTRY_COMPARE instead of reading it once.
    return window->screen()->grabWindow(window->winId()).toImage().pixel(at);
}

// Delivers the event synchronously: the handlers have run by the time this returns, and the result
// tells whether the event was left accepted.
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
    // The 2 is the finger count. The same point serves as local and scene position, which holds
    // only for a widget that is its own window.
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
    // A new QImage starts with undefined pixels, so the gradient has to cover the whole picture
    // before anything is drawn on it.
    painter.fillRect(picture.rect(), gradient);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(ink, 1.3));
    // Thirty lines, from x = 5 to x = 266, each leaning 40 px to the right over the height, so
    // they cross the pixel grid at a different fraction from row to row.
    for (int x = 5; x < 270; x += 9)
        painter.drawLine(QPointF(x, 0), QPointF(x + 40, 330));
    painter.drawEllipse(QRectF(30.5, 60.25, 200, 140));
    return picture;
}

// The forecast's make-up: a picture with a mask over it.
struct MaskedPicture
{
    // Two instances differ only in keepFrames, which makes their frames comparable. The window is
    // shown but not waited for, and the overlay may not be ready yet: callers must wait for both
    // before they compare.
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
        // Sized in device pixels: a 400 x 300 view at ratio 2 needs 800 x 600. The ratio set on
        // the image then lets render() go on working in widget coordinates.
        QImage image(view.size() * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        // Clears the undefined pixels, so that areas the view leaves unpainted compare equal
        // between two images.
        image.fill(Qt::transparent);
        view.render(&image);
        return image;
    }

    ZoomView view;
    // These two only give access to content already handed to the view; nothing in this struct
    // deletes them.
    PictureView *picture = nullptr;
    BlendModeWidget *overlay = nullptr;
};

} // namespace

// Each data row gets a new view and content from init(), so no zoom, controller or colour carries
// over from one row to the next. Only the touch device lives for the whole run.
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
    void inputReachesTheRecogniser_data();
    void inputReachesTheRecogniser();
    void cursorShowsWhatTheMouseCanMove();
    void newControllerShowsItsTransform();
    void controllerGivenBeforeLayoutKeepsItsTransform();
    void keptFramesShowWhatAFreshPaintShows_data();
    void keptFramesShowWhatAFreshPaintShows();

private:
    // Both ask the view for its controller on each call, so they stay right after a test has
    // swapped controllers.
    QPointF offset() const { return view->controller()->offset(); }
    double scale() const { return view->controller()->scale(); }

    std::unique_ptr<ZoomView> view;
    QuadrantContent *content = nullptr;
    QPointingDevice *touchScreen = nullptr;
};

void TestZoomView::initTestCase()
{
    touchScreen = QTest::createTouchDevice();
}

void TestZoomView::init()
{
    view = std::make_unique<ZoomView>();
    // The 5x rows sit exactly on the upper limit; a smaller one would break their scale check.
    view->setScaleRange(0.8, 5.0);
    content = new QuadrantContent;
    view->setContent(content);
    // The probes in the tests count on this size: the quadrants meet at (400, 300), and at 2x one
    // quadrant exactly fills the view.
    view->resize(800, 600);
    view->show();
    // Screen grabs and window activation need a window that is really up. If this fails, Qt Test
    // skips the test function for that row.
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

    // A content point p appears at p * zoom + offset, where offset = anchor * (1 - zoom) keeps the
    // anchor in place. When fitted, the offset is zero whatever the anchor.
    const QPointF topLeft(0, 0);
    QTest::newRow("fitted: top-left quadrant")
        << 1.0 << topLeft << QPoint(200, 150) << QColor(Qt::red);
    QTest::newRow("fitted: bottom-right quadrant")
        << 1.0 << topLeft << QPoint(600, 450) << QColor(Qt::yellow);
    QTest::newRow("fitted: the band where the content put it")
        << 1.0 << topLeft << QPoint(100, 22) << QColor(Qt::black);
    // The probe shows content point (350, 275), still inside the red quadrant; fitted, the same
    // probe would be yellow.
    QTest::newRow("2x about the top-left: its quadrant fills the view")
        << 2.0 << topLeft << QPoint(700, 550) << QColor(Qt::red);
    // Row 45 shows content row 22.5, in the middle of the band.
    QTest::newRow("2x: the band is twice as far down")
        << 2.0 << topLeft << QPoint(100, 45) << QColor(Qt::black);
    QTest::newRow("2x: the band is not where a bigger layout would put it")
        << 2.0 << topLeft << QPoint(100, 22) << QColor(Qt::red);
    // The offset is (-800, -600), so the probe shows content point (450, 350).
    QTest::newRow("2x about the bottom-right")
        << 2.0 << QPointF(800, 600) << QPoint(100, 100) << QColor(Qt::yellow);
    // The offset is (-1600, -1200), so the probe shows content point (398, 298), two pixels short
    // of the centre on both axes. The next row probes (402, 302), so an error of a few content
    // pixels would change a colour.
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
    // Zooming must leave the content's own size alone; a resized content would lay itself out
    // again.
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
    // Waits for the old colour first, so that the cyan seen later can only come from the update
    // and not from a late first paint.
    QTRY_COMPARE(QColor(screenPixel(view.get(), probe)), QColor(Qt::yellow));
    content->bottomRight = Qt::cyan;
    // The rectangle is in content coordinates. At 2x about the bottom-right it covers the entire
    // view, so passing it on unscaled would leave the probe at (100, 100) yellow.
    content->update(QRect(400, 300, 400, 300));
    QTRY_COMPARE(QColor(screenPixel(view.get(), probe)), QColor(Qt::cyan));
}

enum class Input {
    MouseDrag,
    RightButtonDrag,
    MouseDoubleClick,
    Wheel,
    TouchPinch,
    TouchpadPinch,
    KeyAfterClick,
    HiddenMidDrag,
};
Q_DECLARE_METATYPE(Input)

void TestZoomView::inputReachesTheRecogniser_data()
{
    QTest::addColumn<Input>("input");
    // The numbers that came with interactionStarted, in order: 1 for a drag, 2 for a pinch, 0 for
    // the wheel and the keyboard. An empty list means that no interaction may start.
    QTest::addColumn<QList<int>>("starts");
    QTest::addColumn<int>("ends");
    QTest::addColumn<int>("taps");
    QTest::addColumn<int>("doubleTaps");
    // Whether the scale or the offset differs afterwards from the transform set before the input.
    QTest::addColumn<bool>("moves");

    QTest::newRow("a mouse drag pans") << Input::MouseDrag << QList<int>{1} << 1 << 0 << 0 << true;
    QTest::newRow("a right-button drag is left to the widget")
        << Input::RightButtonDrag << QList<int>() << 0 << 0 << 0 << false;
    QTest::newRow("a double click is a tap and a double tap")
        << Input::MouseDoubleClick << QList<int>() << 0 << 1 << 1 << false;
    QTest::newRow("a wheel notch zooms") << Input::Wheel << QList<int>{0} << 1 << 0 << 0 << true;
    QTest::newRow("a touch pinch zooms")
        << Input::TouchPinch << QList<int>{2} << 1 << 0 << 0 << true;
    QTest::newRow("a touchpad pinch zooms")
        << Input::TouchpadPinch << QList<int>{2} << 1 << 0 << 0 << true;
    QTest::newRow("a click gives the view the keyboard")
        << Input::KeyAfterClick << QList<int>{0} << 1 << 1 << 0 << true;
    // No release is ever sent here, so the one expected end has to come from the hiding itself.
    QTest::newRow("hiding the view ends a drag")
        << Input::HiddenMidDrag << QList<int>{1} << 1 << 0 << 0 << true;
}

// The view hands each kind of event on, and the recogniser's reports come out of the view.
void TestZoomView::inputReachesTheRecogniser()
{
    QFETCH(Input, input);
    QFETCH(QList<int>, starts);
    QFETCH(int, ends);
    QFETCH(int, taps);
    QFETCH(int, doubleTaps);
    QFETCH(bool, moves);

    // Centres the content at 2x, where the offset can run from -800 to 0 across and from -600 to 0
    // down. A drag thus has room in every direction; fitted, there would be nothing to pan.
    view->controller()->setTransform(2.0, QPointF(-400, -300));
    // Connected after the transform is set, so it records only what the input causes.
    ZoomReports reports(view.get());
    const QPoint at(400, 300);
    switch (input) {
    case Input::MouseDrag:
        QTest::mousePress(view.get(), Qt::LeftButton, {}, at);
        QTest::mouseMove(view.get(), at + QPoint(0, 40), 10);
        QTest::mouseRelease(view.get(), Qt::LeftButton, {}, at + QPoint(0, 40), 100);
        break;
    case Input::RightButtonDrag:
        QTest::mousePress(view.get(), Qt::RightButton, {}, at);
        QTest::mouseMove(view.get(), at + QPoint(0, 40), 10);
        QTest::mouseRelease(view.get(), Qt::RightButton, {}, at + QPoint(0, 40), 100);
        break;
    case Input::MouseDoubleClick:
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(view.get(), Qt::LeftButton, {}, at);
        break;
    case Input::Wheel:
        // An angle delta of 120 is one notch of an ordinary wheel, which has neither pixel deltas
        // nor scroll phases.
        QVERIFY(sendWheel(view.get(), at, {}, QPoint(0, 120), {}, Qt::NoScrollPhase,
                          QPointingDevice::primaryPointingDevice()));
        break;
    case Input::TouchPinch:
        // Each statement sends one event carrying both fingers, when its temporary is destroyed.
        // The fingers go from 200 to 300 px apart about an unchanged midpoint, a factor of 1.5.
        QTest::touchEvent(view.get(), touchScreen).press(0, {300, 300}).press(1, {500, 300});
        QTest::touchEvent(view.get(), touchScreen).move(0, {250, 300}).move(1, {550, 300});
        QTest::touchEvent(view.get(), touchScreen).release(0, {250, 300}).release(1, {550, 300});
        break;
    case Input::TouchpadPinch:
        // The begin and end events frame the gesture; the value counts only in the zoom event,
        // where 0.25 means a quarter larger.
        for (const Qt::NativeGestureType type :
             {Qt::BeginNativeGesture, Qt::ZoomNativeGesture, Qt::EndNativeGesture})
            sendNativeGesture(view.get(), type, at, 0.25, QPointingDevice::primaryPointingDevice(),
                              1000);
        break;
    case Input::KeyAfterClick:
        // hasFocus() is true only in an active window. Focus is then cleared, so that it can come
        // from the click alone and not from the activation.
        view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        view->clearFocus();
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, at);
        QVERIFY(view->hasFocus());
        QTest::keyClick(view.get(), Qt::Key_Plus);
        break;
    case Input::HiddenMidDrag:
        QTest::mousePress(view.get(), Qt::LeftButton, {}, at);
        QTest::mouseMove(view.get(), at + QPoint(0, 40), 10);
        view->hide();
        break;
    }
    QCOMPARE(reports.starts, starts);
    QCOMPARE(reports.ends.size(), ends);
    QCOMPARE(reports.taps.size(), taps);
    QCOMPARE(reports.doubleTaps.size(), doubleTaps);
    // Either change counts: a pan alters only the offset, while a zoom alters the scale.
    const bool moved = scale() != 2.0 || offset() != QPointF(-400, -300);
    QCOMPARE(moved, moves);
}

void TestZoomView::cursorShowsWhatTheMouseCanMove()
{
    // Fitted, there is nothing to move: no hand.
    QCOMPARE(view->cursor().shape(), Qt::ArrowCursor);
    // Zoomed in at the top-left corner: a drag down and to the right meets the edges and moves
    // nothing, yet the hand holds the content while the button is down.
    view->controller()->setTransform(2.0, QPointF());
    QCOMPARE(view->cursor().shape(), Qt::OpenHandCursor);
    QTest::mousePress(view.get(), Qt::LeftButton, {}, QPoint(400, 300));
    QTest::mouseMove(view.get(), QPoint(440, 340), 10);
    QCOMPARE(view->cursor().shape(), Qt::ClosedHandCursor);
    QTest::mouseRelease(view.get(), Qt::LeftButton, {}, QPoint(440, 340), 100);
    QCOMPARE(view->cursor().shape(), Qt::OpenHandCursor);
    // Following the drag would have made the offset positive and uncovered the left and top edges,
    // so it has to stay at zero.
    QCOMPARE(offset(), QPointF());
    // The content is still at 2x here, so the arrow comes from panning being off, not from a lack
    // of room.
    view->setPanEnabled(false);
    QCOMPARE(view->cursor().shape(), Qt::ArrowCursor);
}

void TestZoomView::newControllerShowsItsTransform()
{
    const QPointingDevice *mouse = QPointingDevice::primaryPointingDevice();
    // Three notches, to give the first controller a zoom that must not leak into the next one.
    sendWheel(view.get(), QPointF(100, 100), {}, QPoint(0, 360), {}, Qt::NoScrollPhase, mouse);
    QVERIFY(scale() > 1.0);

    auto fresh = std::make_shared<ZoomController>();
    view->setController(fresh);
    QCOMPARE(view->controller(), fresh.get());
    QCOMPARE(fresh->scale(), 1.0);
    QCOMPARE(fresh->offset(), QPointF());
    QCOMPARE(QColor(grabbedPixel(view.get(), QPoint(700, 550))), QColor(Qt::yellow));

    auto zoomedIn = std::make_shared<ZoomController>();
    // This transform shows just the bottom-right quarter, so (100, 100) turns yellow where a
    // fitted view has red.
    zoomedIn->setTransform(2.0, QPointF(-800, -600));
    view->setController(zoomedIn);
    QCOMPARE(zoomedIn->scale(), 2.0);
    QCOMPARE(zoomedIn->offset(), QPointF(-800, -600));
    QCOMPARE(QColor(grabbedPixel(view.get(), QPoint(100, 100))), QColor(Qt::yellow));

    // The old controller no longer moves the view.
    fresh->setTransform(3.0, QPointF());
    // Had the view still followed the old controller, 3x from the corner would show content point
    // (33, 33) here, which is red. The test's own shared pointer keeps that controller alive for
    // this check.
    QCOMPARE(QColor(grabbedPixel(view.get(), QPoint(100, 100))), QColor(Qt::yellow));

    // After a null controller the view must still have one to offer, at scale 1, since scale()
    // reads through it.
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
    // The offset is within bounds for 800 x 600 at 3x, but limits worked out from a smaller,
    // earlier size could pull it in. Hence the check only after the view has been resized and
    // shown.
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
    // Each step is a word with its arguments, split at spaces. "frame" matches no action and so
    // only compares, as every other step also does once it has acted.
    QTest::addColumn<QStringList>("steps");

    QTest::newRow("the same frame again") << QStringList{"frame", "frame"};
    QTest::newRow("dragged by whole pixels, every way")
        << QStringList{"frame", "drag 7 3", "drag -12 5", "drag 0 -9", "drag 30 0"};
    QTest::newRow("dragged further than the view is wide")
        << QStringList{"frame", "drag 450 0", "drag -3 2"};
    // The kept frame still holds the red lines when the picture turns green, so reusing it would
    // show at once.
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

    // The view from init() isn't used here; cleanup() can reset the empty pointer again without
    // harm.
    view.reset();
    MaskedPicture kept(true);
    MaskedPicture fresh(false);
    QVERIFY(QTest::qWaitForWindowExposed(&kept.view));
    QVERIFY(QTest::qWaitForWindowExposed(&fresh.view));
    // The overlay becomes ready in its own time, and frames taken before both sides are ready
    // would not be comparable.
    QTRY_VERIFY(kept.overlay->isReady() && fresh.overlay->isReady());
    for (MaskedPicture *side : {&kept, &fresh}) {
        // The fractional anchor gives a fractional offset, (-261, -194.5), so the picture doesn't
        // sit on whole pixels while the drags move it by whole ones.
        side->view.zoomTo(3.0, QPointF(130.5, 97.25));
        // The button stays down through all the steps, so every "drag" continues one and the same
        // drag, even across a zoom or a resize.
        QTest::mousePress(&side->view, Qt::LeftButton, {}, QPoint(200, 150));
        QTest::mouseMove(&side->view, QPoint(200, 190));
    }
    // The pointer's position so far. It advances only after both sides have moved, so both get the
    // same point: "drag 7 3" sends (207, 193) to each.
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
        // Checked before the pixels: if the views stood at different offsets, a difference between
        // the frames would say nothing about kept frames.
        QCOMPARE(kept.view.controller()->offset(), fresh.view.controller()->offset());
        // Qt's smooth scaling steps through the source in fixed point from where each run of
        // pixels starts, so a strip painted into the kept frame may differ by a few steps of
        // a channel from the same pixels of a whole paint; anything misplaced or stale
        // differs by far more.
        const int difference = largestDifference(kept.frame(), fresh.frame());
        QVERIFY2(difference <= 4, qPrintable(step + u' ' + QString::number(difference)));
    }
    // Proves that the kept side really ran with kept frames. Without this the comparison would
    // also pass if both sides simply painted afresh.
    const auto *effect = qobject_cast<ZoomEffect *>(kept.overlay->graphicsEffect());
    QVERIFY(effect && effect->keepsFrames());
    for (MaskedPicture *side : {&kept, &fresh})
        QTest::mouseRelease(&side->view, Qt::LeftButton, {}, at);
}
// The test class with its Q_OBJECT is declared in this source file, so the moc output has to be
// included here, after the class.
QTEST_MAIN(TestZoomView)
#include "tst_zoomview.moc"
