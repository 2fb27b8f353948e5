// The mask overlay: where the mask covers the picture, nothing shown while it loads or when it
// cannot be read, repaints, and masks read once a run.
#include "core/base/assets.h"
#include "core/forecast/maskcache.h"
#include "ui/picture/blended.h"

#include <QDir>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

namespace {

// Writes a one-colour mask beside the test program, where assets are read.
QString writeMask(const QString &name, QSize size, QColor colour)
{
    // The key doubles as the path under the asset root, so the name must carry an image suffix:
    // QImage::save() picks the format from it, as with blue.png.
    const QString key = QStringLiteral("testdata/") + name;
    // QImage::save() does not create missing folders, so the folder has to exist before the mask
    // is written.
    QDir().mkpath(QFileInfo(assetPath(key)).path());
    QImage mask(size, QImage::Format_ARGB32);
    mask.fill(colour);
    mask.save(assetPath(key));
    return key;
}

// A child that fills itself with one colour.
class Solid final : public QWidget
{
public:
    explicit Solid(QColor colour)
        : colour(colour)
    {}

protected:
    // The temporary painter lives until the end of the statement, so painting has ended before
    // paintEvent() returns.
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), colour); }

private:
    QColor colour;
};

// Counts the paint events a widget gets.
class PaintCounter final : public QObject
{
public:
    // Set back to zero by the test once earlier paints have been delivered, so that it counts only
    // what follows.
    int paints = 0;

protected:
    // Counts and passes on: returning false lets the watched widget still handle its event, so
    // counting does not stop it from painting.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

} // namespace

// Tests BlendModePainter on plain images and BlendModeWidget as a real window. Reading a mask
// takes turns of the event loop, so the widget tests wait for maskReady and do not expect a mask
// right after construction.
class TestBlended final : public QObject
{
    Q_OBJECT

private slots:
    void maskCoversTheLowerPart_data();
    void maskCoversTheLowerPart();
    void nothingShowsWhileTheMaskLoads();
    void unreadableMaskLeavesTheOverlayEmpty_data();
    void unreadableMaskLeavesTheOverlayEmpty();
    void replacedPainterAloneDoesNotRepaint();
    void drawsLikeTheWholeMask_data();
    void drawsLikeTheWholeMask();
    void cachedMaskIsReadOncePerRun();
    void unreadableMaskIsTriedAgain();
};

void TestBlended::maskCoversTheLowerPart_data()
{
    QTest::addColumn<QSize>("area");
    QTest::addColumn<QSize>("maskSize");
    // First row of the covered part, which is the area's height divided by 6.4: 640 gives 100, 320
    // gives 50 and 64 gives 10. The heights are chosen so that the edge falls between two pixel
    // rows.
    QTest::addColumn<int>("top");

    QTest::newRow("540 x 640 area from y 100") << QSize(540, 640) << QSize(540, 557) << 100;
    QTest::newRow("mask of another aspect is stretched") << QSize(300, 320) << QSize(3, 1) << 50;
    QTest::newRow("one-pixel mask fills the lower part") << QSize(64, 64) << QSize(1, 1) << 10;
}

void TestBlended::maskCoversTheLowerPart()
{
    QFETCH(QSize, area);
    QFETCH(QSize, maskSize);
    QFETCH(int, top);

    QImage mask(maskSize, QImage::Format_ARGB32);
    mask.fill(Qt::red);
    QImage canvas(area, QImage::Format_ARGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    BlendModePainter(mask).paint(painter, QSizeF(area));
    painter.end();

    const int right = area.width() - 1;
    const int bottom = area.height() - 1;
    // The rows just above and just below the edge are compared, and row top itself is left out.
    // For the 64 x 64 area, row 9 must still be white and row 11 red, and the red must reach the
    // last row and both sides.
    QCOMPARE(QColor(canvas.pixel(0, top - 1)), QColor(Qt::white));
    QCOMPARE(QColor(canvas.pixel(right, top - 1)), QColor(Qt::white));
    QCOMPARE(QColor(canvas.pixel(0, top + 1)), QColor(Qt::red));
    QCOMPARE(QColor(canvas.pixel(right, bottom)), QColor(Qt::red));
    QCOMPARE(QColor(canvas.pixel(area.width() / 2, bottom)), QColor(Qt::red));
}

void TestBlended::nothingShowsWhileTheMaskLoads()
{
    const QString key = writeMask(QStringLiteral("blue.png"), QSize(10, 10), Qt::blue);
    auto *child = new Solid(Qt::green);
    BlendModeWidget overlay(key, child);
    // The spy is connected before the event loop gets a turn, so the signal cannot slip past it.
    QSignalSpy ready(&overlay, &BlendModeWidget::maskReady);
    overlay.resize(540, 640);
    overlay.show();
    // The mask is read later, never while the overlay is made.
    QVERIFY(!overlay.isReady());
    // Showing the overlay must not show its child yet: without the mask the child would appear
    // uncovered for a moment.
    QVERIFY(!child->isVisible());
    QVERIFY(ready.wait());
    QVERIFY(child->isVisible());
    QCOMPARE(child->size(), overlay.size());
    const QImage shot = overlay.grab().toImage();
    // In a 640 high overlay the mask starts at 640 / 6.4 = 100, so row 90 shows the child's green
    // and row 110 the mask's blue.
    QCOMPARE(QColor(shot.pixel(10, 90)), QColor(Qt::green));
    QCOMPARE(QColor(shot.pixel(10, 110)), QColor(Qt::blue));
}

void TestBlended::unreadableMaskLeavesTheOverlayEmpty_data()
{
    QTest::addColumn<QString>("key");
    QTest::newRow("missing file") << "testdata/no-such-mask.png";
    QTest::newRow("bytes that are not a picture") << "testdata/not-a-picture.png";
}

void TestBlended::unreadableMaskLeavesTheOverlayEmpty()
{
    QFETCH(QString, key);
    QDir().mkpath(QFileInfo(assetPath(key)).path());
    // Only the second row gets a file. It is closed at the end of this block, which flushes the
    // bytes before the overlay tries to read them.
    if (key.contains(QLatin1String("not-a-picture"))) {
        QFile file(assetPath(key));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a picture");
    }
    auto *child = new Solid(Qt::green);
    BlendModeWidget overlay(key, child);
    overlay.resize(100, 100);
    overlay.show();
    QVERIFY(QTest::qWaitForWindowExposed(&overlay));
    // The wait for exposure has already run the event loop, so a mask accepted during it would
    // show in isReady() and the child's visibility, not in this spy.
    QSignalSpy ready(&overlay, &BlendModeWidget::maskReady);
    QVERIFY(!ready.wait(300));
    QVERIFY(!overlay.isReady());
    QVERIFY(!child->isVisible());
}

void TestBlended::replacedPainterAloneDoesNotRepaint()
{
    const QString key = writeMask(QStringLiteral("red.png"), QSize(4, 4), Qt::red);
    BlendModeWidget overlay(key, new Solid(Qt::green));
    QSignalSpy ready(&overlay, &BlendModeWidget::maskReady);
    overlay.resize(200, 200);
    overlay.show();
    QVERIFY(QTest::qWaitForWindowExposed(&overlay));
    // The signal may have come during the wait for exposure. Waiting again would then time out, as
    // no second signal is due.
    QVERIFY(ready.count() == 1 || ready.wait());
    // The layer that draws the mask has no accessor used here, so it is found as the descendant
    // widget that is not the overlay's child.
    QWidget *layer = nullptr;
    for (QWidget *candidate : overlay.findChildren<QWidget *>()) {
        if (candidate != overlay.child())
            layer = candidate;
    }
    QVERIFY(layer);
    PaintCounter counter;
    layer->installEventFilter(&counter);
    // A forced repaint first proves that the counter sees this layer's paint events. Without it,
    // the zero expected below could come from watching the wrong widget. Events still pending are
    // then delivered before the count is reset.
    layer->update();
    QTRY_VERIFY(counter.paints > 0);
    QCoreApplication::processEvents();
    counter.paints = 0;

    QImage green(4, 4, QImage::Format_ARGB32);
    green.fill(Qt::green);
    overlay.setForegroundPainter(std::make_unique<BlendModePainter>(green));
    // Two turns deliver any update the replacement could have asked for.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCOMPARE(counter.paints, 0);
    // Anything else that repaints it shows the new painter.
    layer->update();
    QTRY_COMPARE(counter.paints, 1);
    // Reads the colour from the painter's kept rows, not from the screen.
    QCOMPARE(overlay.foregroundPainter()->maskPicture().band().pixelColor(0, 0), QColor(Qt::green));
}

void TestBlended::drawsLikeTheWholeMask_data()
{
    QTest::addColumn<QImage>("mask");
    QTest::addColumn<QSize>("area");
    // The rows of the mask that are kept.
    QTest::addColumn<int>("keptRows");

    QImage clear(540, 557, QImage::Format_ARGB32_Premultiplied);
    clear.fill(Qt::transparent);
    // The images share their pixels until one is written to, so drawing the band leaves clear
    // untouched.
    QImage band = clear;
    // Rows 200 to 229 are painted, 30 in all, with an alpha that changes along each row. The
    // expected 34 kept rows are these and four clear ones beside them, which count because smooth
    // scaling mixes neighbouring rows.
    for (int y = 200; y < 230; ++y)
        for (int x = 0; x < band.width(); ++x)
            band.setPixelColor(x, y, QColor(200, 30, 30, (x * 7 + y) % 256));
    // With something visible in row 0 and in row 556 nothing can be trimmed, so the clear rows
    // between them stay and all 557 are kept.
    QImage edges = clear;
    edges.fill(Qt::transparent);
    for (int x = 0; x < edges.width(); ++x) {
        edges.setPixelColor(x, 0, QColor(0, 0, 255, 128));
        edges.setPixelColor(x, edges.height() - 1, QColor(0, 255, 0, 255));
    }
    QImage opaque(540, 557, QImage::Format_ARGB32);
    opaque.fill(QColor(10, 120, 10));

    QTest::newRow("wholly clear mask skipped but drawn nowhere") << clear << QSize(540, 640) << 0;
    // 731 / 6.4 is 114.21875, so the mask's upper edge falls inside a pixel row and a rounding
    // error in placing the band would show.
    QTest::newRow("band placed and scaled as in the whole mask") << band << QSize(1100, 731) << 34;
    QTest::newRow("band in an odd scale") << band << QSize(333, 777) << 34;
    QTest::newRow("visible first and last rows kept") << edges << QSize(700, 900) << 557;
    QTest::newRow("opaque mask drawn whole") << opaque << QSize(540, 640) << 557;
}

// Drawing only the visible rows of the mask must give exactly the pixels of a draw of the
// whole mask.
void TestBlended::drawsLikeTheWholeMask()
{
    QFETCH(QImage, mask);
    QFETCH(QSize, area);
    QFETCH(int, keptRows);

    // The background changes from pixel to pixel, so the comparison also covers how translucent
    // mask pixels blend with what lies below.
    QImage below(area, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < area.height(); ++y)
        for (int x = 0; x < area.width(); ++x)
            below.setPixel(x, y, qRgb(x % 256, y % 256, (x + y) % 256));

    QImage drawn = below;
    QPainter painter(&drawn);
    const BlendModePainter maskPainter(mask);
    // Clear rows above and below are not kept for the run.
    QCOMPARE(maskPainter.maskPicture().band().height(), keptRows);
    // The size stays that of the whole mask even when no row is kept, since the band's place and
    // scale are worked out from it.
    QCOMPARE(maskPainter.maskPicture().size(), mask.size());
    maskPainter.paint(painter, QSizeF(area));
    painter.end();

    QImage expected = below;
    QPainter reference(&expected);
    // Only the reference painter is given this hint, so paint() must turn on smooth scaling itself
    // to match.
    reference.setRenderHint(QPainter::SmoothPixmapTransform);
    reference.drawImage(
        QRectF(QPointF(0, area.height() / 6.4), QPointF(area.width(), area.height())), mask,
        QRectF(mask.rect()));
    reference.end();

    QCOMPARE(drawn, expected);
}

// A refresh makes a new overlay: with the view's cache it shows the mask
// decoded for the first one, without the file, and still not while it is made.
void TestBlended::cachedMaskIsReadOncePerRun()
{
    const QString key = writeMask(QStringLiteral("cached.png"), QSize(10, 10), Qt::blue);
    // Declared before the overlays that hold its address, so it is destroyed after them.
    MaskCache masks;
    {
        BlendModeWidget first(key, new Solid(Qt::green), nullptr, &masks);
        QSignalSpy ready(&first, &BlendModeWidget::maskReady);
        QVERIFY(ready.wait());
    }
    // The first overlay is gone and now the file too, so the second can get its mask only from the
    // cache.
    QVERIFY(QFile::remove(assetPath(key)));
    auto *child = new Solid(Qt::green);
    BlendModeWidget second(key, child, nullptr, &masks);
    QSignalSpy ready(&second, &BlendModeWidget::maskReady);
    second.resize(540, 640);
    second.show();
    // Even a cached mask is announced from the event loop, which leaves the caller time to connect
    // to maskReady after construction.
    QVERIFY(!second.isReady());
    QVERIFY(!child->isVisible());
    QVERIFY(ready.wait());
    const QImage shot = second.grab().toImage();
    QCOMPARE(QColor(shot.pixel(10, 90)), QColor(Qt::green));
    QCOMPARE(QColor(shot.pixel(10, 110)), QColor(Qt::blue));
}

// A mask that could not be read is not remembered as missing.
void TestBlended::unreadableMaskIsTriedAgain()
{
    const QString key = QStringLiteral("testdata/late.png");
    // Clears what an earlier run may have left. The result is ignored because the file is usually
    // absent.
    QFile::remove(assetPath(key));
    MaskCache masks;
    {
        BlendModeWidget first(key, new Solid(Qt::green), nullptr, &masks);
        QSignalSpy ready(&first, &BlendModeWidget::maskReady);
        QVERIFY(!ready.wait(300));
        // A failed read must leave no entry under the key, or the second overlay would not look at
        // the file written below.
        QVERIFY(!masks.contains(key));
    }
    writeMask(QStringLiteral("late.png"), QSize(4, 4), Qt::red);
    BlendModeWidget second(key, new Solid(Qt::green), nullptr, &masks);
    QSignalSpy ready(&second, &BlendModeWidget::maskReady);
    QVERIFY(ready.wait());
    QCOMPARE(second.foregroundPainter()->maskPicture().band().pixelColor(0, 0), QColor(Qt::red));
}

// Widgets need a QApplication, which this form of the macro creates.
QTEST_MAIN(TestBlended)
#include "tst_blended.moc"
