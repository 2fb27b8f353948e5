// Running code after a window's next frame: which paints count, and what drops the callback.
#include "framecounter.h"
#include "ui/common/nextframe.h"

#include <QLabel>
#include <QTest>

namespace {

// A shown window with a child that can be asked to repaint, idle.
struct Window
{
    explicit Window(bool show = true)
    {
        window->resize(240, 120);
        if (show)
            shown = showAndSettle();
    }

    bool showAndSettle()
    {
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            return false;
        settle();
        return true;
    }

    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QLabel *child = new QLabel(QStringLiteral("x"), window.get());
    bool shown = false;
};

} // namespace

class TestNextFrame final : public QObject
{
    Q_OBJECT

private slots:
    void waitsForTheNextFrameAndAsksForNone();
    void paintsThatReachNoScreenDoNotCount();
    void firstFrameOfAWindowCounts();
    void droppedWithItsContextOrWindow_data();
    void droppedWithItsContextOrWindow();
    void callbackMayEndItsContext();
};

void TestNextFrame::waitsForTheNextFrameAndAsksForNone()
{
    Window w;
    QVERIFY(w.shown);
    FrameCounter frames(w.window.get());
    QObject context;
    int runs = 0;
    int paintsAtRun = -1;
    runAfterNextFrame(w.window.get(), &context, [&] {
        ++runs;
        paintsAtRun = frames.paints;
    });

    settle();
    QCOMPARE(frames.requests, 0);
    QCOMPARE(frames.paints, 0);
    QCOMPARE(runs, 0);

    // Somebody else's repaint is the frame it waited for.
    w.child->update();
    QTRY_COMPARE(runs, 1);
    QVERIFY(paintsAtRun > 0);

    // Once only.
    w.child->setText(QStringLiteral("y"));
    w.window->resize(300, 160);
    QTRY_VERIFY(frames.paints > paintsAtRun);
    settle();
    QCOMPARE(runs, 1);
}

void TestNextFrame::paintsThatReachNoScreenDoNotCount()
{
    Window w;
    Window other;
    QVERIFY(w.shown && other.shown);
    FrameCounter frames(w.window.get());
    QObject context;
    int runs = 0;
    runAfterNextFrame(w.window.get(), &context, [&] { ++runs; });

    // A picture of the window paints its widgets, but not on the screen.
    QVERIFY(!w.window->grab().isNull());
    QVERIFY(frames.paints > 0);
    // Another window's frame is not this one's.
    other.child->update();
    // A hidden window takes the request, but draws nothing.
    w.window->hide();
    w.child->update();
    settle();
    QCOMPARE(runs, 0);

    QVERIFY(w.showAndSettle());
    QTRY_COMPARE(runs, 1);
}

void TestNextFrame::firstFrameOfAWindowCounts()
{
    // Registered through one of its widgets before the platform window exists.
    Window w(false);
    QObject context;
    int runs = 0;
    runAfterNextFrame(w.child, &context, [&] { ++runs; });
    settle();
    QCOMPARE(runs, 0);
    QVERIFY(w.showAndSettle());
    QTRY_COMPARE(runs, 1);
}

void TestNextFrame::droppedWithItsContextOrWindow_data()
{
    QTest::addColumn<bool>("contextGoes");
    QTest::newRow("context goes before the frame") << true;
    QTest::newRow("window goes before the frame") << false;
}

void TestNextFrame::droppedWithItsContextOrWindow()
{
    QFETCH(bool, contextGoes);
    Window w;
    QVERIFY(w.shown);
    auto context = std::make_unique<QObject>();
    int runs = 0;
    runAfterNextFrame(w.window.get(), context.get(), [&] { ++runs; });

    if (contextGoes) {
        context.reset();
        FrameCounter frames(w.window.get());
        w.child->update();
        QTRY_VERIFY(frames.paints > 0);
    } else {
        w.window.reset();
        // A new window in the old one's place is not the one it waited for.
        Window next;
        QVERIFY(next.shown);
        next.child->update();
    }
    settle();
    QCOMPARE(runs, 0);
}

void TestNextFrame::callbackMayEndItsContext()
{
    Window w;
    QVERIFY(w.shown);
    auto *context = new QObject;
    QPointer<QObject> watch(context);
    int runs = 0;
    runAfterNextFrame(w.window.get(), context, [&] {
        ++runs;
        delete context;
    });
    w.child->update();
    QTRY_COMPARE(runs, 1);
    QVERIFY(watch.isNull());
    settle();
    QCOMPARE(runs, 1);
}

QTEST_MAIN(TestNextFrame)
#include "tst_nextframe.moc"
