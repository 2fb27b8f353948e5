// How long the forecast with its mask takes to paint through a zoom view: still, panned, zoomed.
#include "core/base/assetkeys.h"
#include "ui/picture/blended.h"
#include "ui/picture/pictureview.h"
#include "ui/zoom/zoomview.h"

#include <QPainter>
#include <QPainterPath>
#include <QSignalSpy>
#include <QTest>
#include <cmath>

namespace {

// A stand-in for the forecast picture: the service's 540 x 660 size, with the fine lines,
// curves and small text that make smooth scaling work.
QImage meteogramLikePicture()
{
    QImage picture(540, 660, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int panel = 0; panel < 6; ++panel) {
        const QRectF box(40, 20 + panel * 105, 480, 90);
        painter.fillRect(box, QColor(235, 242, 250));
        painter.setPen(QColor(190, 190, 190));
        for (int hour = 0; hour <= 48; hour += 3)
            painter.drawLine(QPointF(box.left() + box.width() * hour / 48, box.top()),
                             QPointF(box.left() + box.width() * hour / 48, box.bottom()));
        QPainterPath curve;
        for (int x = 0; x <= 480; x += 4) {
            const double y = box.center().y() + 30 * std::sin((x + panel * 40) / 37.0);
            if (x == 0)
                curve.moveTo(box.left() + x, y);
            else
                curve.lineTo(box.left() + x, y);
        }
        painter.setPen(QPen(QColor(200, 40, 40), 1.5));
        painter.drawPath(curve);
        painter.setPen(Qt::black);
        painter.drawText(QPointF(4, box.center().y()), QString::number(panel * 10));
    }
    return picture;
}

// The view as the forecast view puts it together: the picture view under the overlay with the
// shipped mask, in a zoom view that paints every frame afresh, drawn at a display's pixel ratio
// into an image of device pixels as the window's backing store is.
struct Scene
{
    Scene(QSize devicePixels, double zoom, double ratio)
    {
        view.setScaleRange(0.8, 5.0);
        view.setPanEnabled(true);
        auto *picture = new PictureView;
        picture->setImage(meteogramLikePicture());
        overlay = new BlendModeWidget(assetkeys::mask540, picture);
        view.setContent(overlay);
        frame = QImage(devicePixels, QImage::Format_ARGB32_Premultiplied);
        frame.setDevicePixelRatio(ratio);
        view.resize(frame.deviceIndependentSize().toSize());
        centre = QPointF(view.width() / 2.0, view.height() / 2.0);
        view.show();
        exposed = QTest::qWaitForWindowExposed(&view);
        QSignalSpy maskReady(overlay, &BlendModeWidget::maskReady);
        masked = overlay->isReady() || maskReady.wait();
        view.zoomTo(zoom, centre);
        // The first paints also start the painter's caches and the pool's threads; left in,
        // they would be the whole of a one-iteration result.
        view.render(&frame);
        view.render(&frame);
    }

    bool ready() const
    {
        return exposed && masked && view.size() * frame.devicePixelRatio() == frame.size();
    }
    // The picture, not only the window's background under it.
    bool painted() const
    {
        const QColor centre = frame.pixelColor(frame.rect().center());
        return centre.alpha() == 255 && centre != view.palette().color(QPalette::Window);
    }

    ZoomView view;
    BlendModeWidget *overlay = nullptr;
    QPointF centre;
    QImage frame;
    bool exposed = false;
    bool masked = false;
};

} // namespace

class TestZoomBenchmark final : public QObject
{
    Q_OBJECT

private slots:
    void paint_data() { sizesAndScales(); }
    void paint();
    void panFrame_data() { sizesAndScales(); }
    void panFrame();
    void zoomFrame_data() { sizesAndScales(); }
    void zoomFrame();

private:
    static void sizesAndScales();
};

void TestZoomBenchmark::sizesAndScales()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<double>("zoom");
    QTest::addColumn<double>("ratio");

    // The display's size in device pixels, the zoom from fitted to the most, and the display's
    // scale, which changes how many logical pixels the view has but not how many it paints.
    for (const QSize size : {QSize(1920, 1080), QSize(3840, 2160)}) {
        for (const double zoom : {1.0, 5.0}) {
            for (const double ratio : {1.0, 1.5, 2.0}) {
                const QString name = QStringLiteral("%1 x %2, %3, dpr %4")
                                         .arg(size.width())
                                         .arg(size.height())
                                         .arg(zoom == 1.0 ? QStringLiteral("fitted")
                                                          : QStringLiteral("zoomed %1x").arg(zoom))
                                         .arg(ratio);
                QTest::newRow(qPrintable(name)) << size << zoom << ratio;
            }
        }
    }
}

// One paint of the whole view at rest, as when something over it goes away.
void TestZoomBenchmark::paint()
{
    QFETCH(QSize, size);
    QFETCH(double, zoom);
    QFETCH(double, ratio);

    Scene scene(size, zoom, ratio);
    QVERIFY(scene.ready());
    QCOMPARE(scene.view.mapToContent(scene.centre), scene.centre);
    QBENCHMARK
    {
        scene.view.render(&scene.frame);
    }
    QVERIFY(scene.painted());
}

// One frame of a mouse drag: the view moves a few pixels, then paints. Fitted, there is
// nothing to pan and the frame is the same again.
void TestZoomBenchmark::panFrame()
{
    QFETCH(QSize, size);
    QFETCH(double, zoom);
    QFETCH(double, ratio);

    Scene scene(size, zoom, ratio);
    QVERIFY(scene.ready());
    const QPoint start = scene.centre.toPoint();
    QTest::mousePress(&scene.view, Qt::LeftButton, {}, start);
    // Past the distance that makes a press a drag.
    QTest::mouseMove(&scene.view, start + QPoint(0, 40));
    scene.view.render(&scene.frame);
    int step = 0;
    QBENCHMARK
    {
        // Back and forth, so the picture never reaches an edge.
        const QPoint offset = (++step % 2) ? QPoint(6, 44) : QPoint(0, 40);
        QTest::mouseMove(&scene.view, start + offset);
        scene.view.render(&scene.frame);
    }
    QTest::mouseRelease(&scene.view, Qt::LeftButton, {}, start + QPoint(0, 40));
    QVERIFY(scene.painted());
}

// One frame of a zoom: the scale changes, so every pixel is painted afresh. Fitted, the zoom
// goes in a little, since it cannot go out.
void TestZoomBenchmark::zoomFrame()
{
    QFETCH(QSize, size);
    QFETCH(double, zoom);
    QFETCH(double, ratio);

    Scene scene(size, zoom, ratio);
    QVERIFY(scene.ready());
    const double other = zoom < scene.view.maximumScale() ? zoom * 1.02 : zoom * 0.98;
    int step = 0;
    QBENCHMARK
    {
        scene.view.zoomTo((++step % 2) ? other : zoom, scene.centre);
        scene.view.render(&scene.frame);
    }
    QVERIFY(scene.painted());
}

QTEST_MAIN(TestZoomBenchmark)
#include "tst_zoombenchmark.moc"
