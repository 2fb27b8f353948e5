// The page frame: its notices, its one dialog with the keyboard kept inside, the card's bounds and
// looks, and the scaffold key that reaches it.
#include "ui/dialogs/dialoghost.h"
#include "ui/page/noticearea.h"
#include "ui/page/pageframe.h"
#include "ui/page/scaffoldkey.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A page body that counts the presses that reach it, with a field to type into.
class Body final : public QWidget
{
public:
    Body()
        : field(new QLineEdit(this))
    {
        // The field leaves the page's corner and its lower part free, so a click at (5, 5) or on
        // the bottom edge lands on the body itself and is counted, not swallowed by the field.
        field->setGeometry(10, 10, 200, 30);
    }

    QLineEdit *field;
    int presses = 0;

protected:
    // The base class is not called, so the press stays accepted and ends here, counted once.
    void mousePressEvent(QMouseEvent *) override { ++presses; }
};

// A dialog content of a fixed size hint, whose height does not shrink, as a column of lines.
class Sized final : public QWidget
{
public:
    explicit Sized(QSize hint)
        : hint(hint)
    {}
    QSize sizeHint() const override { return hint; }
    // A least width of 0 lets the card make the content narrower, while the full height as the
    // least one leaves scrolling as the way to fit a lower card: a hint of 300 x 5000 gives a
    // minimum of 0 x 5000.
    QSize minimumSizeHint() const override { return {0, hint.height()}; }

private:
    QSize hint;
};

// A content with a plain label and two buttons.
QWidget *twoButtons()
{
    // Made without a parent, for openDialog() to take over. The order in which the buttons are
    // made is also their Tab order and the order findChildren() lists them in, and the focus tests
    // count on both.
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->addWidget(new QLabel(QStringLiteral("Текст"), content));
    layout->addWidget(new QPushButton(QStringLiteral("Первая"), content));
    layout->addWidget(new QPushButton(QStringLiteral("Вторая"), content));
    return content;
}

// A window that is all page frame, with the body above.
struct Framed
{
    // Shows the window without waiting for it, so a test calls ready() before it sends keys or
    // clicks.
    explicit Framed(QSize size = QSize(800, 600))
    {
        auto *layout = new QVBoxLayout(&window);
        // With no margins the frame fills the window, so a position in the frame is the same
        // position in the window, and geometries can be handed to click() as they are.
        layout->setContentsMargins(0, 0, 0, 0);
        frame = new PageFrame(&window);
        layout->addWidget(frame);
        body = new Body;
        frame->setBody(body);
        frame->setFloatingButton(QIcon(), QStringLiteral("Меню"));
        window.resize(size);
        window.show();
    }

    bool ready()
    {
        // Activation comes first, because an inactive window has no focus widget and the wait for
        // the field would run out. The field is then where the keyboard should return after a
        // dialog closes.
        if (!QTest::qWaitForWindowActive(&window))
            return false;
        body->field->setFocus();
        return QTest::qWaitFor([this] { return QApplication::focusWidget() == body->field; });
    }

    // Through the window, so the click lands where a user's would.
    void click(QPoint at, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseClick(window.windowHandle(), button, {}, at);
    }

    NoticeArea *notice() const { return frame->noticeArea(); }
    bool noticeIsIn() const
    {
        // isShowing() is true as soon as the notice is asked for, while it still slides, so its
        // full height must be in view too. Tests that click on the notice wait for this.
        return notice()->isShowing() && notice()->visibleHeight() == notice()->height();
    }

    QWidget window;
    PageFrame *frame = nullptr;
    Body *body = nullptr;
};

void pressKey(Qt::Key key)
{
    // The focus widget is looked up at each press, so after a Tab the next key goes to the widget
    // that Tab led to.
    QTest::keyClick(QApplication::focusWidget(), key);
}

} // namespace

// Apart from the scaffold key's test, each slot builds its own Framed window, so no notice, dialog
// or focus is carried from one test or data row to the next.
class TestPageFrame final : public QObject
{
    Q_OBJECT

private slots:
    void keyHoldsNoFrameUntilOneIsAttached();
    void noticeShowsForItsDurationThenGoes();
    void newNoticeReplacesTheOneShowing();
    void pageTakesInputWhileANoticeShows();
    void noticeStaysUnderAnOpenDialog();
    void dialogCloses_data();
    void dialogCloses();
    void dialogsNeverStack();
    void keyboardStaysInTheDialog();
    void contentNamesItsFirstFocus();
    void dialogWithNothingToFocusStillHearsEsc();
    void pageShortcutsWaitWhileADialogIsOpen();
    void cardIsBoundedByTheWindow_data();
    void cardIsBoundedByTheWindow();
    void cardFollowsTheWindowAndItsContent();
    void cardLooks_data();
    void cardLooks();
};

void TestPageFrame::keyHoldsNoFrameUntilOneIsAttached()
{
    ScaffoldKey key;
    QCOMPARE(key.currentFrame(), nullptr);
    PageFrame first;
    key.attach(&first);
    QCOMPARE(key.currentFrame(), &first);
    {
        // The second frame takes the first one's place in the key and dies at the end of this
        // block while still attached. The key must then hold nothing, and not fall back to the
        // first, which is still alive.
        PageFrame second;
        key.attach(&second);
        QCOMPARE(key.currentFrame(), &second);
    }
    // The frame it knew is gone: none, never a dangling one.
    QCOMPARE(key.currentFrame(), nullptr);
    key.attach(&first);
    key.attach(nullptr);
    QCOMPARE(key.currentFrame(), nullptr);
}

void TestPageFrame::noticeShowsForItsDurationThenGoes()
{
    Framed framed;
    QVERIFY(framed.ready());
    QToolButton *button = framed.frame->floatingButton();
    const int buttonRestsAt = button->y();
    // The button rests one margin above the bottom edge of the window, 600 high; the notice lifts
    // it from there and must give it back.
    QCOMPARE(buttonRestsAt, 600 - PageFrame::floatingButtonMargin - PageFrame::floatingButtonSize);

    constexpr int durationMs = 600;
    // Started before the notice is asked for, so the time measured is never shorter than the time
    // it was up, and the lower bound below cannot fail by a late start.
    QElapsedTimer shown;
    shown.start();
    framed.frame->showNotice(QStringLiteral("🔥   Вышла новая версия приложения!"), durationMs);
    QVERIFY(framed.notice()->isShowing());
    QCOMPARE(framed.notice()->text(), QStringLiteral("🔥   Вышла новая версия приложения!"));

    QTRY_VERIFY(framed.noticeIsIn());
    // Along the bottom edge, over the body's full width, with the button lifted above it.
    QCOMPARE(framed.notice()->geometry().bottom(), framed.frame->height() - 1);
    QCOMPARE(framed.notice()->width(), framed.frame->width());
    // bottom() is the last row inside a rectangle, so being less than the notice's y() means that
    // the two share no row.
    QVERIFY(button->geometry().bottom() < framed.notice()->y());
    QVERIFY(framed.notice()->height() >= 48);

    QTRY_VERIFY_WITH_TIMEOUT(!framed.notice()->isShowing(), 5000);
    // The slide is not taken out of the duration: the notice may be gone no sooner than 600 ms
    // plus one slide after the call. The upper bound is just the five seconds of the wait above.
    QVERIFY2(shown.elapsed() >= durationMs + NoticeArea::slideMs, "it stayed its full duration");
    QVERIFY(!framed.notice()->isVisible());
    // A notice that has gone is emptied as well as hidden, so no old text is left in it.
    QCOMPARE(framed.notice()->text(), QString());
    QCOMPARE(button->y(), buttonRestsAt);
}

void TestPageFrame::newNoticeReplacesTheOneShowing()
{
    Framed framed;
    QVERIFY(framed.ready());
    framed.frame->showNotice(QStringLiteral("первое"), 60000);
    // Waits until the first notice is fully in, so the second one replaces a notice at rest.
    QTRY_VERIFY(framed.noticeIsIn());

    framed.frame->showNotice(QStringLiteral("второе"), 300);
    QCOMPARE(framed.notice()->text(), QStringLiteral("второе"));
    // One area with one label, and the new text at once: the second notice takes over the place of
    // the first and is neither stacked on it nor queued behind it.
    QCOMPARE(framed.frame->findChildren<NoticeArea *>().size(), 1);
    const QList<QLabel *> labels = framed.notice()->findChildren<QLabel *>();
    QCOMPARE(labels.size(), 1);
    QCOMPARE(labels.constFirst()->text(), QStringLiteral("второе"));
    // The second one's duration counts, not the first one's minute.
    QTRY_VERIFY_WITH_TIMEOUT(!framed.notice()->isShowing(), 5000);
}

void TestPageFrame::pageTakesInputWhileANoticeShows()
{
    Framed framed;
    QVERIFY(framed.ready());
    QSignalSpy buttonClicks(framed.frame, &PageFrame::floatingButtonClicked);
    framed.frame->showNotice(QStringLiteral("Заметка"), 60000);
    QTRY_VERIFY(framed.noticeIsIn());

    // The keyboard stayed where it was.
    QCOMPARE(QApplication::focusWidget(), framed.body->field);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("abc"));
    QCOMPARE(framed.body->field->text(), QStringLiteral("abc"));
    // A click on the notice reaches the page beneath it.
    framed.click(framed.notice()->geometry().center());
    QCOMPARE(framed.body->presses, 1);
    // The button stays reachable above it.
    framed.click(framed.frame->floatingButton()->geometry().center());
    QCOMPARE(buttonClicks.size(), 1);
    // Neither the click on the notice nor the one on the button sent it away.
    QVERIFY(framed.notice()->isShowing());
}

void TestPageFrame::noticeStaysUnderAnOpenDialog()
{
    Framed framed;
    QVERIFY(framed.ready());
    framed.frame->openDialog(new Sized(QSize(300, 200)));
    framed.frame->showNotice(QStringLiteral("Заметка"), 60000);
    QTRY_VERIFY(framed.noticeIsIn());
    // The barrier covers it: a click there closes the dialog and reaches nothing else.
    framed.click(framed.notice()->geometry().center());
    // That the dialog closed also shows that the point lay on the barrier, since a click on the
    // card would have left it open.
    QVERIFY(!framed.frame->dialog());
    QCOMPARE(framed.body->presses, 0);
}

void TestPageFrame::dialogCloses_data()
{
    // The action is matched by name in the chain of ifs in dialogCloses(). A name that is not
    // found there falls through to the last branch, the click on the content's button.
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("closes");

    QTest::newRow("click on the barrier") << "barrier" << true;
    QTest::newRow("click on the card's padding") << "card" << false;
    QTest::newRow("click on a plain label in the card") << "label" << false;
    QTest::newRow("press on the barrier, release on the card") << "barrier-to-card" << false;
    QTest::newRow("press on the card, release on the barrier") << "card-to-barrier" << false;
    QTest::newRow("right click on the barrier") << "right" << false;
    QTest::newRow("Esc on a button") << "esc" << true;
    QTest::newRow("a button of the content only closes when it says so") << "button" << false;
}

void TestPageFrame::dialogCloses()
{
    QFETCH(QString, action);
    QFETCH(bool, closes);

    Framed framed;
    QVERIFY(framed.ready());
    QSignalSpy closed(framed.frame, &PageFrame::dialogClosed);
    QWidget *content = twoButtons();
    framed.frame->openDialog(content);
    // Opening is done when the call returns: the dialog, the card's geometry and the focus are all
    // read without letting the event loop turn.
    QCOMPARE(framed.frame->dialog(), content);
    // Becomes null when the content is deleted, which is how the end of the test sees it go.
    QPointer<QWidget> alive(content);
    const QRect card = framed.frame->dialogHost()->card()->geometry();
    const QPoint barrier(5, 5);
    // Four pixels in from the left edge, halfway down: on the card, but beside its content.
    const QPoint padding = card.topLeft() + QPoint(4, card.height() / 2);
    QWidget *label = content->findChild<QLabel *>();
    QWidget *button = content->findChild<QPushButton *>();
    QCOMPARE(QApplication::focusWidget(), button);

    QWindow *window = framed.window.windowHandle();
    if (action == QLatin1String("barrier")) {
        framed.click(barrier);
    } else if (action == QLatin1String("card")) {
        framed.click(padding);
    } else if (action == QLatin1String("label")) {
        framed.click(label->mapTo(&framed.window, label->rect().center()));
    } else if (action == QLatin1String("barrier-to-card")) {
        // Qt gives the release to the widget that took the press, wherever the pointer is by then.
        // The barrier therefore hears of a release that lies on the card, and must not take the
        // pair for a click.
        QTest::mousePress(window, Qt::LeftButton, {}, barrier);
        QTest::mouseMove(window, padding);
        QTest::mouseRelease(window, Qt::LeftButton, {}, padding);
    } else if (action == QLatin1String("card-to-barrier")) {
        QTest::mousePress(window, Qt::LeftButton, {}, padding);
        QTest::mouseMove(window, barrier);
        QTest::mouseRelease(window, Qt::LeftButton, {}, barrier);
    } else if (action == QLatin1String("right")) {
        framed.click(barrier, Qt::RightButton);
    } else if (action == QLatin1String("esc")) {
        pressKey(Qt::Key_Escape);
    } else {
        framed.click(button->mapTo(&framed.window, button->rect().center()));
    }

    QCOMPARE(closed.size(), closes ? 1 : 0);
    QCOMPARE(framed.frame->dialog() == nullptr, closes);
    QCOMPARE(framed.frame->dialogHost()->isVisible(), !closes);
    // Modal: the page beneath heard nothing.
    QCOMPARE(framed.body->presses, 0);
    // The content's end is waited for, not expected at once: Esc arrives through a button of the
    // content, which must outlive the handling of its own key.
    if (closes)
        QTRY_VERIFY(!alive);
}

void TestPageFrame::dialogsNeverStack()
{
    Framed framed;
    QVERIFY(framed.ready());
    QSignalSpy opened(framed.frame, &PageFrame::dialogOpened);
    QSignalSpy closed(framed.frame, &PageFrame::dialogClosed);
    // Closing with nothing open is allowed and tells nobody.
    framed.frame->closeDialog();
    QCOMPARE(closed.size(), 0);

    QPointer<QWidget> first = twoButtons();
    framed.frame->openDialog(first);
    QPointer<QWidget> second = new Sized(QSize(200, 100));
    framed.frame->openDialog(second);
    // Opening over an open dialog closes that one first: two openings and one closing by now, with
    // the second content in place.
    QCOMPARE(opened.size(), 2);
    QCOMPARE(closed.size(), 1);
    QCOMPARE(framed.frame->dialog(), second.data());
    QTRY_VERIFY(!first);
    // Counted only after the first content is gone, so a card on its way out is not taken for a
    // second one. One direct child means that the old card went with its content.
    QList<QWidget *> cards;
    for (QWidget *child :
         framed.frame->dialogHost()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        cards.append(child);
    QCOMPARE(cards.size(), 1);
    QVERIFY(cards.constFirst()->isAncestorOf(second));

    framed.frame->closeDialog();
    framed.frame->closeDialog();
    // The second of the two calls finds nothing to close, so the total is one signal for each
    // dialog.
    QCOMPARE(closed.size(), 2);
    QTRY_VERIFY(!second);
}

void TestPageFrame::keyboardStaysInTheDialog()
{
    Framed framed;
    QVERIFY(framed.ready());
    QWidget *content = twoButtons();
    const QList<QPushButton *> buttons = content->findChildren<QPushButton *>();
    QCOMPARE(buttons.size(), 2);

    framed.frame->openDialog(content);
    QCOMPARE(QApplication::focusWidget(), buttons.at(0));
    // Tab goes round the dialog's own buttons, never out to the page or its menu button.
    const QList<Qt::Key> keys{Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Backtab,
                              Qt::Key_Backtab};
    // Indexes into the buttons, starting from button 0: Tab goes to 1, round to 0 and to 1 again,
    // then Backtab goes to 0 and round to 1. Both ends are thus passed in both directions.
    const QList<int> expected{1, 0, 1, 0, 1};
    for (int step = 0; step < keys.size(); ++step) {
        pressKey(keys.at(step));
        QCOMPARE(QApplication::focusWidget(), buttons.at(expected.at(step)));
    }
    framed.frame->closeDialog();
    QCOMPARE(QApplication::focusWidget(), framed.body->field);
}

void TestPageFrame::contentNamesItsFirstFocus()
{
    Framed framed;
    QVERIFY(framed.ready());
    // The second button is named, though the first comes before it in the Tab order.
    QWidget *content = twoButtons();
    QPushButton *second = content->findChildren<QPushButton *>().at(1);
    // The content's focus proxy is how it names the widget to start on. It has to be set before
    // opening, because the focus is given during openDialog().
    content->setFocusProxy(second);
    framed.frame->openDialog(content);
    QCOMPARE(QApplication::focusWidget(), second);
    pressKey(Qt::Key_Return);
    // Return goes to the button that has the keyboard, and does not close the dialog by itself.
    QVERIFY(framed.frame->dialog());

    // A named widget that cannot take the keyboard is passed over.
    content = twoButtons();
    const QList<QPushButton *> buttons = content->findChildren<QPushButton *>();
    // Disabled before the dialog opens, so the named button cannot take the focus and the first
    // one in the Tab order gets it. This dialog also replaces the one above, which was left open.
    buttons.at(1)->setEnabled(false);
    content->setFocusProxy(buttons.at(1));
    framed.frame->openDialog(content);
    QCOMPARE(QApplication::focusWidget(), buttons.at(0));
}

void TestPageFrame::dialogWithNothingToFocusStillHearsEsc()
{
    Framed framed;
    QVERIFY(framed.ready());
    // A plain label takes no keyboard focus, so the dialog's own widgets must hold it. Were it
    // left on the page, Esc would go to the field there.
    framed.frame->openDialog(new QLabel(QStringLiteral("Только текст")));
    QWidget *focus = QApplication::focusWidget();
    QVERIFY(focus);
    QVERIFY(framed.frame->dialogHost()->isAncestorOf(focus));
    // Tab finds nothing to go to and stays put.
    pressKey(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), focus);
    pressKey(Qt::Key_Escape);
    QVERIFY(!framed.frame->dialog());
    QCOMPARE(QApplication::focusWidget(), framed.body->field);
}

void TestPageFrame::pageShortcutsWaitWhileADialogIsOpen()
{
    Framed framed;
    QVERIFY(framed.ready());
    // The shortcut belongs to the window, and the dialog is a part of that same window, so Qt
    // alone would let F5 through while the dialog has the keyboard.
    QShortcut shortcut(QKeySequence(Qt::Key_F5), &framed.window);
    QSignalSpy activated(&shortcut, &QShortcut::activated);

    framed.frame->openDialog(twoButtons());
    pressKey(Qt::Key_F5);
    QCOMPARE(activated.size(), 0);
    QVERIFY(framed.frame->dialog());

    framed.frame->closeDialog();
    pressKey(Qt::Key_F5);
    // Exactly one: the shortcut works again, and the press made during the dialog is not made up
    // for later.
    QCOMPARE(activated.size(), 1);
}

void TestPageFrame::cardIsBoundedByTheWindow_data()
{
    QTest::addColumn<QSize>("hint");
    QTest::addColumn<bool>("legendLook");
    QTest::addColumn<QSize>("card");
    // Whether the card scrolls the content, with its bar beside it.
    QTest::addColumn<bool>("scrolls");

    constexpr int padding = DialogHost::themedPadding;
    // The most a card may take: the window of 800 x 600 less the inset on both sides.
    const int roomWidth = 800 - 2 * DialogHost::insetX;
    const int roomHeight = 600 - 2 * DialogHost::insetY;
    QTest::newRow("small content gets the theme's least width")
        << QSize(100, 50) << false << QSize(DialogHost::themedMinimumWidth, 50 + 2 * padding)
        << false;
    QTest::newRow("content of its own size")
        << QSize(400, 300) << false << QSize(400 + 2 * padding, 300 + 2 * padding) << false;
    QTest::newRow("tall content stops at the window's height and scrolls")
        << QSize(300, 5000) << false << QSize(300 + 2 * padding, roomHeight) << true;
    // Only the width is cut, as Sized allows any width; the height keeps its own 100 and the
    // padding, so nothing has to scroll.
    QTest::newRow("wide content stops at the window's width")
        << QSize(5000, 100) << false << QSize(roomWidth, 100 + 2 * padding) << false;
    // A legend of 560 x 1320 fills the height in its own shape.
    const int legendHeight = roomHeight - 10;
    // The 10 is the 5 pixels kept on each side of the content. Were the room 520 high, the content
    // would get 510, its width 510 * 560 / 1320 = 216, and the card would be 226 x 520.
    QTest::newRow("shape kept, as tall as the window allows")
        << QSize(560, 1320) << true << QSize(qRound(legendHeight * 560.0 / 1320) + 10, roomHeight)
        << false;
    QTest::newRow("shape kept, as wide as the window allows")
        << QSize(1320, 560) << true
        << QSize(roomWidth, qRound((roomWidth - 10) * 560.0 / 1320) + 10) << false;
    // A square grows until the height, the shorter side of the room, stops it.
    QTest::newRow("a small shape grows too")
        << QSize(10, 10) << true << QSize(roomHeight, roomHeight) << false;
}

void TestPageFrame::cardIsBoundedByTheWindow()
{
    QFETCH(QSize, hint);
    QFETCH(bool, legendLook);
    QFETCH(QSize, card);
    QFETCH(bool, scrolls);

    Framed framed;
    QVERIFY(framed.ready());
    DialogOptions options;
    if (legendLook) {
        // The 5 is the space between the card's edge and its content, from which the expected
        // sizes get their 10.
        options.look = DialogOptions::Look{QColor(0xFFFDF9EE), 5, Qt::black, 0};
        options.fillKeepingAspect = true;
    }
    framed.frame->openDialog(new Sized(hint), options);
    const QRect geometry = framed.frame->dialogHost()->card()->geometry();
    QScrollArea *scroller = framed.frame->dialogHost()->scrollArea();
    // Only the themed card puts its content in a scroll area; with the other look the pointer is
    // null, which the branches below allow for.
    QCOMPARE(!scroller, legendLook);
    if (scrolls) {
        QTRY_VERIFY(scroller->verticalScrollBar()->isVisible());
        QVERIFY(scroller->verticalScrollBar()->maximum() > 0);
        // The bar stands beside the content and takes no width from it, so the card grows by the
        // bar. Its width depends on the style, so it is read here and kept out of the table.
        card.rwidth() += scroller->verticalScrollBar()->width();
    } else if (scroller) {
        // The bar of an earlier, narrower pass may still show until the scroll
        // area has had the card's last resize (on Windows it has not yet here).
        QTRY_VERIFY(!scroller->verticalScrollBar()->isVisible());
    }
    QVERIFY2(qAbs(geometry.width() - card.width()) <= 1,
             qPrintable(QString::number(geometry.width())));
    QCOMPARE(geometry.height(), card.height());
    // In the middle of the window.
    QVERIFY(qAbs(geometry.center().x() - 400) <= 1);
    // center() rounds down to a whole pixel, 399 for a span of 0 to 799, hence the slack of one.
    QVERIFY(qAbs(geometry.center().y() - 300) <= 1);
}

void TestPageFrame::cardFollowsTheWindowAndItsContent()
{
    Framed framed;
    QVERIFY(framed.ready());
    // Taller than either window size, so the card's height is set by the window alone: after the
    // resize it is 400 less both insets.
    auto *content = new Sized(QSize(300, 5000));
    framed.frame->openDialog(content);
    framed.window.resize(900, 400);
    QTRY_COMPARE(framed.frame->dialogHost()->card()->height(), 400 - 2 * DialogHost::insetY);
    QVERIFY(qAbs(framed.frame->dialogHost()->card()->geometry().center().x() - 450) <= 1);

    // A content that asks for another size gets it.
    auto *grown = new Sized(QSize(500, 100));
    framed.frame->openDialog(grown);
    // The hint stays at 500 x 100, but an explicit minimum wins over it, so the card must come to
    // 200 and its padding.
    grown->setMinimumHeight(200);
    grown->updateGeometry();
    QTRY_COMPARE(framed.frame->dialogHost()->card()->height(), 200 + 2 * DialogHost::themedPadding);
}

void TestPageFrame::cardLooks_data()
{
    QTest::addColumn<bool>("legendLook");
    QTest::newRow("the theme's rounded tonal card") << false;
    QTest::newRow("a square card with a line inside its edge") << true;
}

void TestPageFrame::cardLooks()
{
    QFETCH(bool, legendLook);

    Framed framed;
    QVERIFY(framed.ready());
    DialogOptions options;
    if (legendLook)
        options.look = DialogOptions::Look{QColor(0xFFFDF9EE), 5, Qt::black, 0};
    framed.frame->openDialog(new Sized(QSize(300, 200)), options);
    DialogHost *host = framed.frame->dialogHost();
    // The card's geometry is in the host's coordinates, and so are the pixels read below, one to
    // each unit of the widget.
    const QImage shot = host->grab().toImage();
    const QRect card = host->card()->geometry();
    const QRgb barrier = shot.pixel(5, 5);
    // Just under the top edge but halfway along it, away from the rounded corners.
    const QPoint inside = card.topLeft() + QPoint(card.width() / 2, 2);

    if (legendLook) {
        for (const QPoint &edge : {card.topLeft(), card.topRight(), card.bottomLeft(),
                                   card.bottomRight(), QPoint(card.left(), card.center().y())})
            QCOMPARE(shot.pixel(edge), qRgb(0, 0, 0));
        // One step in from the corner the fill has begun: the line is one pixel wide and the
        // corner is square. Four pixels in is still the margin, as the content starts at 5.
        QCOMPARE(shot.pixel(card.topLeft() + QPoint(1, 1)), 0xFFFDF9EEu);
        QCOMPARE(shot.pixel(card.topLeft() + QPoint(4, card.height() / 2)), 0xFFFDF9EEu);
        QCOMPARE(host->card()->layout()->contentsMargins(), QMargins(5, 5, 5, 5));
    } else {
        const QRgb surface = DialogHost::themedSurface(framed.frame->palette()).rgb();
        QCOMPARE(shot.pixel(inside), surface);
        // Rounded: the very corner is the barrier's.
        QCOMPARE(shot.pixel(card.topLeft()), barrier);
        QCOMPARE(shot.pixel(card.bottomRight()), barrier);
        QCOMPARE(host->card()->layout()->contentsMargins(),
                 QMargins(DialogHost::themedPadding, DialogHost::themedPadding,
                          DialogHost::themedPadding, DialogHost::themedPadding));
    }
    // The barrier darkens what lies beneath to a little under half.
    const QColor beneath = framed.window.palette().color(QPalette::Window);
    // 0x8A is 138, so black of that opacity leaves 117 parts of 255: a channel of 240 becomes 240
    // * 117 / 255 = 110. The slack of 2 is for rounding.
    QVERIFY(qAbs(qRed(barrier) - beneath.red() * (255 - 0x8A) / 255) <= 2);
    QVERIFY(qAbs(qBlue(barrier) - beneath.blue() * (255 - 0x8A) / 255) <= 2);
}

QTEST_MAIN(TestPageFrame)
#include "tst_pageframe.moc"
