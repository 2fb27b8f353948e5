// The zoom and pan arithmetic: fitting, zooming about a point, panning, bounds and resizing.
#include "core/zoom/zoomtransform.h"

#include <QTest>
#include <cmath>

// The forecast picture's sizes: the service's picture stretched into a full-HD window.
static const QSizeF picture(540, 660);
static const QSizeF fullHd(1920, 1080);
// Most rows use this as both the view and the content size. The fitted picture then fills the view
// exactly, and at scale s the offset ranges over [-800(s - 1), 0] x [-600(s - 1), 0].
static const QSizeF view(800, 600);

class TestZoomTransform final : public QObject
{
    Q_OBJECT

private slots:
    void fit_data();
    void fit();
    void zoom_data();
    void zoom();
    void pan_data();
    void pan();
    void setTransformIsBounded_data();
    void setTransformIsBounded();
    void resize_data();
    void resize();
};

static bool fuzzyEqual(QPointF a, QPointF b)
{
    return std::abs(a.x() - b.x()) < 1e-6 && std::abs(a.y() - b.y()) < 1e-6;
}

// Comparing opposite corners covers the position and the size together.
static bool fuzzyEqual(const QRectF &a, const QRectF &b)
{
    return fuzzyEqual(a.topLeft(), b.topLeft()) && fuzzyEqual(a.bottomRight(), b.bottomRight());
}

void TestZoomTransform::fit_data()
{
    QTest::addColumn<QSizeF>("viewSize");
    QTest::addColumn<QSizeF>("contentSize");
    QTest::addColumn<QRectF>("expected");

    QTest::newRow("content of the view's size fills it") << view << view << QRectF(0, 0, 800, 600);
    // Height is the tighter side here: 1080 / 660 is less than 1920 / 540. The picture becomes
    // about 883.6 px wide, which leaves a margin of about 518.2 px on either side.
    const double fittedWidth = 540 * 1080 / 660.0;
    QTest::newRow("taller content is centred across")
        << fullHd << picture << QRectF((1920 - fittedWidth) / 2, 0, fittedWidth, 1080);
    // The width decides: 400 / 800 = 0.5, so the height becomes 100 and the margin above is (400 -
    // 100) / 2 = 150.
    QTest::newRow("wider content is centred down")
        << QSizeF(400, 400) << QSizeF(800, 200) << QRectF(0, 150, 400, 100);
    QTest::newRow("zero-size view shows nothing") << QSizeF(0, 0) << view << QRectF();
    // One side of zero is enough to leave nothing to show. The result is an empty rectangle at the
    // origin and not the outcome of a division by zero.
    QTest::newRow("zero-height view shows nothing") << QSizeF(800, 0) << view << QRectF();
    QTest::newRow("zero-size content shows nothing") << view << QSizeF(0, 0) << QRectF();
}

void TestZoomTransform::fit()
{
    QFETCH(QSizeF, viewSize);
    QFETCH(QSizeF, contentSize);
    QFETCH(QRectF, expected);

    ZoomTransform transform(viewSize, contentSize);
    // The scale is relative to the fitted size, so it is 1.0 however much the content was shrunk
    // or stretched to fit.
    QCOMPARE(transform.scale(), 1.0);
    QVERIFY2(fuzzyEqual(transform.contentRect(), expected),
             qPrintable(QStringLiteral("shown at %1,%2 %3x%4")
                            .arg(transform.contentRect().x())
                            .arg(transform.contentRect().y())
                            .arg(transform.contentRect().width())
                            .arg(transform.contentRect().height())));
    QVERIFY(!transform.canPan());
}

// Unless a limit applies, the new offset is to - (from - offset) * factor. The scale is limited
// first and the offset is then held at the edges for the scale that was really reached.
void TestZoomTransform::zoom_data()
{
    QTest::addColumn<QSizeF>("viewSize");
    QTest::addColumn<QSizeF>("contentSize");
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<double>("startScale");
    QTest::addColumn<QPointF>("startOffset");
    QTest::addColumn<double>("factor");
    QTest::addColumn<QPointF>("from");
    QTest::addColumn<QPointF>("to");
    QTest::addColumn<double>("expectedScale");
    QTest::addColumn<QPointF>("expectedOffset");

    const QPointF origin;
    const QPointF centre(400, 300);
    const QPointF nearTopLeft(200, 150);
    QTest::newRow("about the centre") << view << view << 0.8 << 5.0 << 1.0 << origin << 2.0
                                      << centre << centre << 2.0 << QPointF(-400, -300);
    QTest::newRow("about a point off the centre keeps it in place")
        << view << view << 0.8 << 5.0 << 1.0 << origin << 2.0 << nearTopLeft << nearTopLeft << 2.0
        << QPointF(-200, -150);
    QTest::newRow("about the top-left corner")
        << view << view << 0.8 << 5.0 << 1.0 << origin << 3.0 << origin << origin << 3.0 << origin;
    // 200 - (200 + 400) * 1.5 = -700 across and 150 - (150 + 300) * 1.5 = -525 down.
    QTest::newRow("zoomed in further about a point")
        << view << view << 0.8 << 5.0 << 2.0 << QPointF(-400, -300) << 1.5 << nearTopLeft
        << nearTopLeft << 3.0 << QPointF(-700, -525);
    QTest::newRow("stops at the maximum")
        << view << view << 0.8 << 5.0 << 4.0 << origin << 10.0 << origin << origin << 5.0 << origin;
    // 2.0 * 0.1 would be 0.2. The fitted size is the floor even when the given minimum is lower,
    // so that the content cannot become smaller than the view allows it to be.
    QTest::newRow("out below the fitted size stops at it despite a minimum of 0.8")
        << view << view << 0.8 << 5.0 << 2.0 << QPointF(-400, -300) << 0.1 << centre << centre
        << 1.0 << origin;
    // Zooming about the origin alone would give (-600, -450). At scale 1.5 the offset may only go
    // down to (-400, -300), beyond which empty space would show at the right and bottom.
    QTest::newRow("out near the bottom-right corner is held at the edges")
        << view << view << 0.8 << 5.0 << 2.0 << QPointF(-800, -600) << 0.75 << origin << origin
        << 1.5 << QPointF(-400, -300);
    QTest::newRow("a minimum above the fitted size holds")
        << view << view << 1.5 << 5.0 << 2.0 << QPointF(-400, -300) << 0.5 << centre << centre
        << 1.5 << QPointF(-200, -150);
    // The fitted size wins over the maximum too: with a maximum of 0.8 the scale stays at 1.0.
    QTest::newRow("a maximum below the fitted size allows no zoom")
        << view << view << 0.5 << 0.8 << 1.0 << origin << 2.0 << centre << centre << 1.0 << origin;
    // With a factor of 1.0 the step is a pure move by to - from, here (50, -20).
    QTest::newRow("a pinch step carries the content point along")
        << view << view << 0.8 << 5.0 << 2.0 << QPointF(-400, -300) << 1.0 << QPointF(400, 300)
        << QPointF(450, 280) << 2.0 << QPointF(-350, -320);
    // The content point under `from` has to end up under `to`: 150 - 100 * 2 = -50 and 100 - 100 *
    // 2 = -100.
    QTest::newRow("a pinch step zooms about where the fingers went")
        << view << view << 0.8 << 5.0 << 1.0 << origin << 2.0 << QPointF(100, 100)
        << QPointF(150, 100) << 2.0 << QPointF(-50, -100);
    const double fittedWidth = 540 * 1080 / 660.0;
    // At scale 2 the content is about 1767 px wide, still less than 1920, so it is centred with
    // about 76 px on either side and the point at x = 100 is not held. Down the view it is taller
    // than the window and does follow the point: 540 - 540 * 2 = -540.
    QTest::newRow("narrow content stays centred across until it is wider than the view")
        << fullHd << picture << 0.8 << 5.0 << 1.0 << QPointF((1920 - fittedWidth) / 2, 0) << 2.0
        << QPointF(100, 540) << QPointF(100, 540) << 2.0
        << QPointF((1920 - 2 * fittedWidth) / 2, -540);
    QTest::newRow("zero-size view does nothing")
        << QSizeF(0, 0) << view << 0.8 << 5.0 << 1.0 << origin << 2.0 << centre << centre << 1.0
        << origin;
    QTest::newRow("zero-size content does nothing")
        << view << QSizeF(0, 0) << 0.8 << 5.0 << 1.0 << origin << 2.0 << centre << centre << 1.0
        << origin;
    QTest::newRow("a factor that is not a number does nothing")
        << view << view << 0.8 << 5.0 << 2.0 << QPointF(-400, -300) << std::nan("") << centre
        << centre << 2.0 << QPointF(-400, -300);
}

void TestZoomTransform::zoom()
{
    QFETCH(QSizeF, viewSize);
    QFETCH(QSizeF, contentSize);
    QFETCH(double, minimum);
    QFETCH(double, maximum);
    QFETCH(double, startScale);
    QFETCH(QPointF, startOffset);
    QFETCH(double, factor);
    QFETCH(QPointF, from);
    QFETCH(QPointF, to);
    QFETCH(double, expectedScale);
    QFETCH(QPointF, expectedOffset);

    ZoomTransform transform(viewSize, contentSize);
    transform.setScaleRange(minimum, maximum);
    transform.setTransform(startScale, startOffset);
    // The start has to be taken as given. If it were bounded to something else, the row would test
    // a different step from the one it describes.
    QCOMPARE(transform.scale(), startScale);
    QVERIFY(fuzzyEqual(transform.offset(), startOffset));
    const QPointF contentUnderFrom = transform.mapToContent(from);

    transform.zoomAndMove(factor, from, to);

    QCOMPARE(transform.scale(), expectedScale);
    QVERIFY2(fuzzyEqual(transform.offset(), expectedOffset),
             qPrintable(QStringLiteral("offset %1,%2")
                            .arg(transform.offset().x())
                            .arg(transform.offset().y())));
    // Unless an edge or a limit stopped it, the content point the step started under is
    // under where it ended.
    const bool limited =
        expectedScale != startScale * factor || transform.mapFromContent(contentUnderFrom) != to;
    if (!transform.isEmpty() && !limited)
        QVERIFY(fuzzyEqual(transform.mapToContent(to), contentUnderFrom));
}

void TestZoomTransform::pan_data()
{
    QTest::addColumn<QPointF>("delta");
    QTest::addColumn<QPointF>("expectedOffset");

    // Zoomed 2x into an 800x600 view: the offset may range over [-800, 0] x [-600, 0].
    QTest::newRow("within the edges moves freely") << QPointF(50, -30) << QPointF(-350, -330);
    QTest::newRow("right stops at the left edge") << QPointF(1000, 0) << QPointF(0, -300);
    QTest::newRow("left stops at the right edge") << QPointF(-1000, 0) << QPointF(-800, -300);
    QTest::newRow("down stops at the top edge") << QPointF(0, 1000) << QPointF(-400, 0);
    QTest::newRow("up stops at the bottom edge") << QPointF(0, -1000) << QPointF(-400, -600);
    QTest::newRow("top-left corner") << QPointF(1000, 1000) << QPointF(0, 0);
    QTest::newRow("top-right corner") << QPointF(-1000, 1000) << QPointF(-800, 0);
    QTest::newRow("bottom-left corner") << QPointF(1000, -1000) << QPointF(0, -600);
    QTest::newRow("bottom-right corner") << QPointF(-1000, -1000) << QPointF(-800, -600);
    QTest::newRow("exactly to the edge") << QPointF(400, 300) << QPointF(0, 0);
    // Only x is not a number, but the valid 10 in y is not applied either: the step is refused as
    // a whole.
    QTest::newRow("not a number does nothing") << QPointF(std::nan(""), 10) << QPointF(-400, -300);
}

void TestZoomTransform::pan()
{
    QFETCH(QPointF, delta);
    QFETCH(QPointF, expectedOffset);

    ZoomTransform transform(view, view);
    transform.setScaleRange(0.8, 5.0);
    transform.setTransform(2.0, QPointF(-400, -300));
    QVERIFY(transform.canPan());
    transform.pan(delta);
    QCOMPARE(transform.offset(), expectedOffset);
    QCOMPARE(transform.scale(), 2.0);

    // Fitted, nothing can move.
    ZoomTransform fitted(view, view);
    // At the fitted size the allowed range shrinks to the single offset (0, 0), so every delta of
    // the rows has to leave it there.
    fitted.setScaleRange(0.8, 5.0);
    fitted.pan(delta);
    QCOMPARE(fitted.offset(), QPointF());
}

void TestZoomTransform::setTransformIsBounded_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<QPointF>("offset");
    QTest::addColumn<double>("expectedScale");
    QTest::addColumn<QPointF>("expectedOffset");

    QTest::newRow("within the limits is kept")
        << 2.0 << QPointF(-100, -50) << 2.0 << QPointF(-100, -50);
    QTest::newRow("above the maximum") << 9.0 << QPointF(0, 0) << 5.0 << QPointF(0, 0);
    // Held at 1.0, not at the minimum of 0.8, and at 1.0 the only offset left is (0, 0).
    QTest::newRow("below the fitted size") << 0.5 << QPointF(100, 100) << 1.0 << QPointF(0, 0);
    // Each axis is bounded by itself: 100 goes back to 0 across, and -900 to -600 down.
    QTest::newRow("an offset past the edges")
        << 2.0 << QPointF(100, -900) << 2.0 << QPointF(0, -600);
    // Both unusable scales leave the new transform at its initial 1.0.
    QTest::newRow("a scale that is not a number is ignored")
        << std::nan("") << QPointF(0, 0) << 1.0 << QPointF(0, 0);
    QTest::newRow("a zero scale is ignored") << 0.0 << QPointF(0, 0) << 1.0 << QPointF(0, 0);
}

void TestZoomTransform::setTransformIsBounded()
{
    QFETCH(double, scale);
    QFETCH(QPointF, offset);
    QFETCH(double, expectedScale);
    QFETCH(QPointF, expectedOffset);

    ZoomTransform transform(view, view);
    transform.setScaleRange(0.8, 5.0);
    transform.setTransform(scale, offset);
    QCOMPARE(transform.scale(), expectedScale);
    QCOMPARE(transform.offset(), expectedOffset);
}

// The new offset is half the new view size minus the content fraction times the new scaled content
// size. Shrinking gives 200 - 0.375 * 800 = -100, growing gives 800 - 0.375 * 3200 = -400.
void TestZoomTransform::resize_data()
{
    QTest::addColumn<QSizeF>("startSize");
    QTest::addColumn<double>("startScale");
    QTest::addColumn<QPointF>("startOffset");
    QTest::addColumn<QSizeF>("newSize");
    QTest::addColumn<QPointF>("expectedOffset");

    // At 2x in 800x600, offset (-200, -150) puts content point (0.375, 0.375) at the centre.
    QTest::newRow("shrinking keeps the content point at the centre")
        << view << 2.0 << QPointF(-200, -150) << QSizeF(400, 300) << QPointF(-100, -75);
    QTest::newRow("growing keeps the content point at the centre")
        << view << 2.0 << QPointF(-200, -150) << QSizeF(1600, 1200) << QPointF(-400, -300);
    QTest::newRow("fitted stays fitted")
        << view << 1.0 << QPointF() << QSizeF(1000, 700) << QPointF();
    // With no earlier size there is no centre to keep, so the offset is used unchanged. A default
    // QSizeF is -1 x -1, not zero, and has to count as no size as well.
    QTest::newRow("from no size the stored transform is taken as it is")
        << QSizeF() << 2.0 << QPointF(-300, -100) << view << QPointF(-300, -100);
    QTest::newRow("from no size the stored transform is bounded")
        << QSizeF() << 2.0 << QPointF(300, -1000) << view << QPointF(0, -600);
    // Scale and offset survive while there is no size, so a later resize can start from them as
    // the two rows above do.
    QTest::newRow("to no size keeps the transform for later")
        << view << 2.0 << QPointF(-200, -150) << QSizeF() << QPointF(-200, -150);
}

void TestZoomTransform::resize()
{
    QFETCH(QSizeF, startSize);
    QFETCH(double, startScale);
    QFETCH(QPointF, startOffset);
    QFETCH(QSizeF, newSize);
    QFETCH(QPointF, expectedOffset);

    ZoomTransform transform(startSize, startSize);
    transform.setScaleRange(0.8, 5.0);
    // With an empty start size this stores the values without bounding them, as there are no edges
    // yet; the resize that follows does it.
    transform.setTransform(startScale, startOffset);
    transform.resize(newSize, newSize);
    // A resize never touches the scale in these rows, as it is relative to the fitted size, which
    // changes along with the view.
    QCOMPARE(transform.scale(), startScale);
    QVERIFY2(fuzzyEqual(transform.offset(), expectedOffset),
             qPrintable(QStringLiteral("offset %1,%2")
                            .arg(transform.offset().x())
                            .arg(transform.offset().y())));
}

// This is arithmetic only, so a core application is enough and the test runs without a display.
QTEST_GUILESS_MAIN(TestZoomTransform)
#include "tst_zoomtransform.moc"
