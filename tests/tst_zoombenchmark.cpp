// How long the forecast with its mask takes to paint through a zoom view: still, panned, zoomed.
#include "assets.h"
#include "blended.h"
#include "zoomview.h"

#include <QPainter>
#include <QPainterPath>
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

// Paints what the forecast view shows: the picture stretched to its box with smooth
// filtering, and the shipped mask over it.
class PictureContent final : public QWidget
{
public:
    PictureContent(QImage picture, QImage mask)
        : picture(std::move(picture))
        , mask(std::move(mask))
    {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(rect(), picture);
        BlendModePainter(mask).paint(painter, QSizeF(size()));
    }

private:
    QImage picture;
    QImage mask;
};

// A view of the given size showing the meteogram stand-in under its mask, zoomed about its
// centre, painted once.
struct Scene
{
    Scene(QSize size, double zoom)
        : centre(size.width() / 2.0, size.height() / 2.0)
    {
        view.setScaleRange(0.8, 5.0);
        view.setKeepsFrames(true);
        mask = QImage(assetPath(QStringLiteral("assets/images/mgram_mask_540.png")));
        view.setContent(new PictureContent(meteogramLikePicture(), mask));
        view.resize(size);
        view.show();
        exposed = QTest::qWaitForWindowExposed(&view);
        view.zoomTo(zoom, centre);
        frame = QImage(view.size(), QImage::Format_ARGB32_Premultiplied);
        // The first paints also start the painter's caches and its scaling threads and make
        // the view's kept frame, which a frame during a pan finds there; left in, they would
        // be the whole of a one-iteration result.
        view.render(&frame);
        view.render(&frame);
    }

    bool ready() const { return exposed && !mask.isNull(); }
    bool painted() const { return frame.pixelColor(centre.toPoint()) != QColor(Qt::transparent); }

    ZoomView view;
    QImage mask;
    QPointF centre;
    QImage frame;
    bool exposed = false;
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

    QTest::newRow("1920 x 1080, fitted, scale 1") << QSize(1920, 1080) << 1.0;
    QTest::newRow("1920 x 1080, zoomed, scale 5") << QSize(1920, 1080) << 5.0;
    QTest::newRow("3840 x 2160, fitted, scale 1") << QSize(3840, 2160) << 1.0;
    QTest::newRow("3840 x 2160, zoomed, scale 5") << QSize(3840, 2160) << 5.0;
}

// One paint of the whole view again, as when something over it goes away.
void TestZoomBenchmark::paint()
{
    QFETCH(QSize, size);
    QFETCH(double, zoom);

    Scene scene(size, zoom);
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

    Scene scene(size, zoom);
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

// One frame of a zoom: the scale changes, so every pixel is painted afresh.
void TestZoomBenchmark::zoomFrame()
{
    QFETCH(QSize, size);
    QFETCH(double, zoom);

    Scene scene(size, zoom);
    QVERIFY(scene.ready());
    int step = 0;
    QBENCHMARK
    {
        scene.view.zoomTo((++step % 2) ? zoom * 0.98 : zoom, scene.centre);
        scene.view.render(&scene.frame);
    }
    QVERIFY(scene.painted());
}

QTEST_MAIN(TestZoomBenchmark)
#include "tst_zoombenchmark.moc"
