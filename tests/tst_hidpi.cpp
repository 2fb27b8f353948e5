#include "core/forecast/sizedpicture.h"
#include "testsupport.h"
#include "ui/common/theme.h"
#include "ui/forecast/indicators.h"
#include "ui/picture/pictureview.h"
#include "ui/zoom/zoomview.h"

#include <QTest>

// Run once per device pixel ratio: the suite starts it with QT_SCALE_FACTOR at 1, 1.25, 1.5
// and 2. What is painted must be painted at the screen's own resolution, not drawn at one
// and stretched.
class TestHiDpi final : public QObject
{
    Q_OBJECT

private slots:
    void indicatorsArePaintedAtTheScreensResolution_data();
    void indicatorsArePaintedAtTheScreensResolution();
    void legendIsDecodedAtTheScreensResolution();
};

namespace {

double expectedRatio()
{
    return qEnvironmentVariableIsSet("QT_SCALE_FACTOR")
               ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble()
               : 1.0;
}

// Pixels between fully clear and fully covered along the middle row, from the left edge to
// the middle: one or two where an edge is antialiased at this resolution, more where a
// picture of lower resolution was stretched.
int softEdgePixels(const QImage &image)
{
    int soft = 0;
    const int y = image.height() / 2;
    for (int x = 0; x < image.width() / 4; ++x) {
        const int alpha = qAlpha(image.pixel(x, y));
        soft += alpha > 0 && alpha < 255;
    }
    return soft;
}

} // namespace

void TestHiDpi::indicatorsArePaintedAtTheScreensResolution_data()
{
    QTest::addColumn<bool>("errorMark");
    QTest::newRow("error mark") << true;
    QTest::newRow("spinner") << false;
}

void TestHiDpi::indicatorsArePaintedAtTheScreensResolution()
{
    QFETCH(bool, errorMark);
    const double ratio = expectedRatio();
    QWidget window;
    window.resize(200, 200);
    QWidget *indicator = errorMark ? static_cast<QWidget *>(new ErrorMark(&window))
                                   : static_cast<QWidget *>(new Spinner(&window));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.devicePixelRatio(), ratio);

    const QPixmap pixmap = indicator->grab();
    QCOMPARE(pixmap.devicePixelRatio(), ratio);
    QCOMPARE(pixmap.size(), (QSizeF(indicator->size()) * ratio).toSize());
    if (!errorMark)
        return;
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    QVERIFY2(softEdgePixels(image) <= 2, qPrintable(QString::number(softEdgePixels(image))));
    // The disc is white where the mark leaves it, and the mark is red on it.
    QCOMPARE(image.pixel(image.width() / 2, int(image.height() * 4.5 / 24)),
             QColor::fromRgba(theme::errorDisc).rgba());
    QCOMPARE(image.pixel(image.width() / 2, image.height() * 10 / 24),
             QColor::fromRgba(theme::errorRed).rgba());
}

void TestHiDpi::legendIsDecodedAtTheScreensResolution()
{
    ZoomView view;
    view.resize(200, 470);
    auto *picture = new PictureView;
    view.setContent(picture);
    picture->setSizedPicture(SizedPicture(shippedLegendBytes()));
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTRY_COMPARE(picture->image().size(), (QSizeF(200, 470) * expectedRatio()).toSize());
}

QTEST_MAIN(TestHiDpi)
#include "tst_hidpi.moc"
