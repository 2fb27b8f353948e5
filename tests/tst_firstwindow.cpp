// Where and how large the window opens on screens of every size, and when the place it had in an
// earlier run is still good.
#include "core/store/firstwindow.h"
#include "core/store/windowfit.h"

#include <QTest>

class TestFirstWindow final : public QObject
{
    Q_OBJECT

private slots:
    void opensFittingTheScreen_data();
    void opensFittingTheScreen();
    void rememberedPlaceMustBeOnAScreen_data();
    void rememberedPlaceMustBeOnAScreen();
};

void TestFirstWindow::opensFittingTheScreen_data()
{
    // The screen's free area in logical pixels, and where the window opens on it.
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("expected");

    QTest::newRow("full HD: the size the page is made for, centred")
        << QRect(0, 0, 1920, 1080) << QRect(410, 160, 1100, 760);
    QTest::newRow("nine tenths of the area hold it exactly")
        << QRect(0, 0, 1223, 845) << QRect(62, 43, 1100, 760);
    QTest::newRow("1280 x 800 at scale 2: the same shape in 90 % of 640 x 400")
        << QRect(0, 0, 640, 400) << QRect(59, 20, 521, 360);
    QTest::newRow("1280 x 800 under a top panel: too low by the panel")
        << QRect(0, 27, 1280, 773) << QRect(137, 66, 1005, 695);
    QTest::newRow("portrait screen: the width decides")
        << QRect(0, 0, 768, 1024) << QRect(38, 273, 691, 477);
    QTest::newRow("a screen right of the first: centred on its own area")
        << QRect(1920, 0, 1280, 1024) << QRect(2010, 132, 1100, 760);
    QTest::newRow("tiny screen: the page's minimum, its corner on the screen")
        << QRect(0, 0, 400, 300) << QRect(0, 0, 420, 320);
    QTest::newRow("tiny screen away from the origin keeps the corner on it")
        << QRect(-400, 100, 400, 300) << QRect(-400, 100, 420, 320);
    QTest::newRow("no screen known: the size the page is made for")
        << QRect() << QRect(0, 0, 1100, 760);
}

void TestFirstWindow::opensFittingTheScreen()
{
    QFETCH(QRect, available);
    QFETCH(QRect, expected);

    const QRect geometry = firstWindowGeometry(available, QSize(1100, 760), QSize(420, 320));
    QCOMPARE(geometry, expected);
    // Within a pixel of the page's own shape wherever it was made smaller, yet not below the
    // minimum.
    if (geometry.width() > 420 && geometry.height() > 320)
        QVERIFY(qAbs(geometry.width() * 760 - geometry.height() * 1100) < 1100);
}

void TestFirstWindow::rememberedPlaceMustBeOnAScreen_data()
{
    QTest::addColumn<QRect>("window");
    QTest::addColumn<QList<QRect>>("screens");
    QTest::addColumn<bool>("fits");

    const QRect fullHd(0, 0, 1920, 1040);
    const QRect right(1920, 0, 1280, 1024);
    QTest::newRow("inside the one screen") << QRect(100, 100, 1100, 760) << QList{fullHd} << true;
    QTest::newRow("on the second screen, which is still there")
        << QRect(2000, 100, 1000, 700) << QList{fullHd, right} << true;
    QTest::newRow("on the second screen, unplugged since")
        << QRect(2000, 100, 1000, 700) << QList{fullHd} << false;
    QTest::newRow("across two screens, half on the first, title on it")
        << QRect(1420, 100, 1000, 600) << QList{fullHd, right} << true;
    QTest::newRow("half of it past the right edge is still in reach")
        << QRect(1420, 100, 1000, 600) << QList{fullHd} << true;
    QTest::newRow("most of it past the right edge")
        << QRect(1520, 100, 1000, 600) << QList{fullHd} << false;
    QTest::newRow("its title above the top edge")
        << QRect(100, -10, 1000, 600) << QList{fullHd} << false;
    QTest::newRow("its title below the panel at the foot")
        << QRect(100, 1041, 1000, 600) << QList{fullHd} << false;
    QTest::newRow("larger than the screen after the resolution was lowered")
        << QRect(0, 0, 1920, 1040) << QList{QRect(0, 0, 1280, 720)} << false;
    QTest::newRow("a screen left of the first, at negative x")
        << QRect(-1200, 50, 1000, 700) << QList{QRect(-1280, 0, 1280, 1024), fullHd} << true;
    QTest::newRow("far out, where the arithmetic must not overflow")
        << QRect(99000, 99000, 99000, 99000) << QList{fullHd} << false;
    QTest::newRow("no size") << QRect(100, 100, 0, 0) << QList{fullHd} << false;
    QTest::newRow("no screen known") << QRect(100, 100, 1100, 760) << QList<QRect>{} << false;
}

void TestFirstWindow::rememberedPlaceMustBeOnAScreen()
{
    QFETCH(QRect, window);
    QFETCH(QList<QRect>, screens);
    QFETCH(bool, fits);

    QCOMPARE(fitsAScreen(window, screens), fits);
}

QTEST_GUILESS_MAIN(TestFirstWindow)
#include "tst_firstwindow.moc"
