// The fake service's synthetic meteogram: its size, its stretched frames, and its weather by cell
// and run.
#include "meteogramdrawing.h"
#include "meteogramstyle.h"

#include <QBuffer>
#include <QImage>
#include <QTest>
#include <cmath>

class TestMeteogramDrawing final : public QObject
{
    Q_OBJECT

private slots:
    void pictureHasTheRequestedSize_data();
    void pictureHasTheRequestedSize();
    void framesStretchWithThePicture_data();
    void framesStretchWithThePicture();
    void weatherDependsOnCellAndRun_data();
    void weatherDependsOnCellAndRun();
};

void TestMeteogramDrawing::pictureHasTheRequestedSize_data()
{
    QTest::addColumn<QSize>("requested");
    QTest::addColumn<QSize>("expected");

    QTest::newRow("the service's usual size") << QSize(540, 660) << QSize(540, 660);
    QTest::newRow("the wide picture") << QSize(630, 660) << QSize(630, 660);
    QTest::newRow("an odd width") << QSize(541, 660) << QSize(541, 660);
    QTest::newRow("the taller pictures of later years") << QSize(540, 780) << QSize(540, 780);
    QTest::newRow("too small for text") << QSize(30, 40) << QSize(30, 40);
    QTest::newRow("zero is clamped") << QSize(0, 0) << QSize(1, 1);
    QTest::newRow("negative is clamped") << QSize(-5, 660) << QSize(1, 660);
}

void TestMeteogramDrawing::pictureHasTheRequestedSize()
{
    QFETCH(QSize, requested);
    QFETCH(QSize, expected);
    MeteogramRequest request;
    request.width = requested.width();
    request.height = requested.height();
    QCOMPARE(drawMeteogram(request).size(), expected);

    // The service sends it as PNG: it must survive the round trip.
    QByteArray png;
    QBuffer buffer(&png);
    QVERIFY(buffer.open(QIODevice::WriteOnly));
    QVERIFY(drawMeteogram(request).save(&buffer, "PNG"));
    QCOMPARE(QImage::fromData(png, "PNG").size(), expected);
}

void TestMeteogramDrawing::framesStretchWithThePicture_data()
{
    QTest::addColumn<QSize>("size");

    QTest::newRow("540 x 660") << QSize(540, 660);
    QTest::newRow("taller: panels lower down") << QSize(540, 780);
    QTest::newRow("wider: frame reaches further right") << QSize(630, 660);
}

// The legend beside the picture lines its rows up with these frames.
void TestMeteogramDrawing::framesStretchWithThePicture()
{
    QFETCH(QSize, size);
    MeteogramRequest request;
    request.width = size.width();
    request.height = size.height();
    const QImage image = drawMeteogram(request);
    const double sx = double(size.width()) / meteogram::baseWidth;
    const double sy = double(size.height()) / meteogram::baseHeight;
    const auto isFrame = [&](double x, int y) {
        return image.pixel(int(x * sx), y) == qRgb(0, 0, 0);
    };
    for (const meteogram::Band band :
         {meteogram::temperaturePanel, meteogram::precipitationPanel, meteogram::pressurePanel,
          meteogram::windPanel, meteogram::arrowPanel, meteogram::cloudBasePanel,
          meteogram::cloudCoverPanel}) {
        for (const int edge : {band.top, band.bottom}) {
            const int y = int(std::round(edge * sy));
            // Three places along the line, so one curve crossing it proves nothing.
            int found = -1;
            for (int dy : {0, -1, 1}) {
                if (isFrame(100, y + dy) && isFrame(250, y + dy) && isFrame(400, y + dy))
                    found = y + dy;
            }
            QVERIFY2(found >= 0, qPrintable(QStringLiteral("no frame line near y %1").arg(y)));
        }
        const int middle = int(std::round((band.top + band.bottom) / 2.0 * sy));
        QCOMPARE(image.pixel(int(std::round(meteogram::frameRight * sx)), middle), qRgb(0, 0, 0));
    }
}

void TestMeteogramDrawing::weatherDependsOnCellAndRun_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("col");
    QTest::addColumn<QString>("stamp");
    QTest::addColumn<bool>("different");

    QTest::newRow("the same request draws the same picture") << 339 << 241 << "2026121606" << false;
    QTest::newRow("another row") << 340 << 241 << "2026121606" << true;
    QTest::newRow("another column") << 339 << 242 << "2026121606" << true;
    QTest::newRow("another city") << 351 << 355 << "2026121606" << true;
    QTest::newRow("another run") << 339 << 241 << "2026121612" << true;
}

void TestMeteogramDrawing::weatherDependsOnCellAndRun()
{
    QFETCH(int, row);
    QFETCH(int, col);
    QFETCH(QString, stamp);
    QFETCH(bool, different);
    const QImage first = drawMeteogram(MeteogramRequest{339, 241, "2026121606", 540, 660});
    const QImage second = drawMeteogram(MeteogramRequest{row, col, stamp, 540, 660});
    QCOMPARE(first != second, different);
}

QTEST_MAIN(TestMeteogramDrawing)
#include "tst_meteogramdrawing.moc"
