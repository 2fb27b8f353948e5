// The window's keys: each command's keys, the promised ones and the platform's standard ones;
// closing over any dialog; the picture's keys wherever the page's focus is; and the menu button's
// own keys.
#include "core/catalogue/catalogue.h"
#include "core/zoom/zoomcontroller.h"
#include "homefixture.h"
#include "testsupport.h"
#include "ui/forecast/forecastview.h"
#include "ui/page/windowactions.h"
#include "ui/zoom/zoomview.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <QToolButton>

namespace {

using Shown = ForecastView::Shown;
using Keys = QList<QKeyCombination>;

// The keys go one at a time and in order, so a later key acts on what an earlier one opened: F10
// then Return opens the menu and runs its first command.
void pressKeys(const Keys &keys)
{
    for (const QKeyCombination key : keys)
        HomeFixture::pressKey(key);
}

// Settled with the picture showing, and a catalogue for the city list.
bool showsPicture(HomeFixture &home)
{
    // Set before the page settles, so that a row which goes on to the city list already finds a
    // catalogue of one city.
    home.state.citiesData =
        decodeCatalogue(
            QByteArray(R"({"cities": [{"name": "Калининград", "row": "339", "col": "241"}]})"))
            .document;
    // Callers wrap the result in QVERIFY, so a test stops here instead of sending keys to a page
    // that has no picture.
    return home.settleShowing(Shown::Picture);
}

// Gives the open dialog's class as text, so that a data row can name the dialog it expects with a
// plain string. An empty string means that no dialog is open.
QString dialogClass(const HomeFixture &home)
{
    const QWidget *dialog = home.frame()->dialog();
    return dialog ? QString::fromLatin1(dialog->metaObject()->className()) : QString();
}

} // namespace

// Each test builds its own HomeFixture, so no focus, zoom or open dialog passes from one row to
// the next. Qt Test calls a slot whose name ends in _data once to fill the table, then runs the
// slot without that ending for each row.
class TestKeys final : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each row, outside any fixture. A hold left over from an earlier row fails here,
    // and Qt Test then skips the row's body, so the cause isn't mistaken for a key that does
    // nothing.
    void init() { QVERIFY(!firstframehold::isHeld()); }

    void commandKeysRunTheirCommand_data();
    void commandKeysRunTheirCommand();
    void closingKeysCloseTheWindowOverAnyDialog_data();
    void closingKeysCloseTheWindowOverAnyDialog();
    void f1OpensTheGesturesHelpWhenNoDialogIs_data();
    void f1OpensTheGesturesHelpWhenNoDialogIs();
    void pictureKeysWhereverTheFocusIsOnThePage_data();
    void pictureKeysWhereverTheFocusIsOnThePage();
    void menuButtonKeepsItsOwnKeys_data();
    void menuButtonKeepsItsOwnKeys();
    void pictureKeysDoNothingWithoutAPicture();
    void menuKeysAsThePlatformSendsThem_data();
    void menuKeysAsThePlatformSendsThem();
};

void TestKeys::commandKeysRunTheirCommand_data()
{
    // Where the keyboard is: on the picture, or in the legend pane after a click on it; the keys
    // that open a dialog first, if any; the command's key; the dialog open after it, if any; and
    // how many rebuilds it brought.
    QTest::addColumn<bool>("inLegendPane");
    QTest::addColumn<Keys>("before");
    QTest::addColumn<QKeyCombination>("key");
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<int>("rebuilds");

    const QKeyCombination ctrlR(Qt::ControlModifier, Qt::Key_R);
    // Five commands in two places give ten rows. The place is part of the row's name, which keeps
    // the names apart.
    for (const bool inLegendPane : {false, true}) {
        const char *where = inLegendPane ? "in the legend pane" : "on the picture";
        // The return type is written out because the lambda would otherwise return QTestData by
        // value, and that type can't be copied. The reference lets the values after it fill the
        // row just added.
        const auto row = [where](const char *what) -> QTestData & {
            return QTest::addRow("%s %s", what, where);
        };
        row("F5 refreshes") << inLegendPane << Keys{} << QKeyCombination(Qt::Key_F5) << QString()
                            << 1;
        row("Ctrl+R refreshes") << inLegendPane << Keys{} << ctrlR << QString() << 1;
        row("F1 opens the gestures help")
            << inLegendPane << Keys{} << QKeyCombination(Qt::Key_F1) << "GesturesHelp" << 0;
        row("F10 opens the menu") << inLegendPane << Keys{} << QKeyCombination(Qt::Key_F10)
                                  << "MainMenu" << 0;
        row("the Menu key opens the menu")
            << inLegendPane << Keys{} << QKeyCombination(Qt::Key_Menu) << "MainMenu" << 0;
    }
    // The platform's own keys for the commands work beside the promised ones.
    for (const QKeySequence &keys : QKeySequence::keyBindings(QKeySequence::Refresh)) {
        QTest::addRow("%s, the platform's Refresh, refreshes", qPrintable(keys.toString()))
            << false << Keys{} << keys[0] << QString() << 1;
    }
    for (const QKeySequence &keys : QKeySequence::keyBindings(QKeySequence::HelpContents)) {
        QTest::addRow("%s, the platform's HelpContents, opens the gestures help",
                      qPrintable(keys.toString()))
            << false << Keys{} << keys[0] << "GesturesHelp" << 0;
    }
    // A dialog keeps every key but the closing ones to itself.
    QTest::newRow("Ctrl+R over the gestures help does nothing")
        << false << Keys{Qt::Key_F1} << ctrlR << "GesturesHelp" << 0;
    // F10 opens the menu and Return runs its first command, the city list. F1 must then leave that
    // list open, not put the help in its place.
    QTest::newRow("F1 over the city list does nothing")
        << false << Keys{Qt::Key_F10, Qt::Key_Return} << QKeyCombination(Qt::Key_F1)
        << "CitySelectionDialog" << 0;
}

void TestKeys::commandKeysRunTheirCommand()
{
    QFETCH(bool, inLegendPane);
    QFETCH(Keys, before);
    QFETCH(QKeyCombination, key);
    QFETCH(QString, dialog);
    QFETCH(int, rebuilds);

    HomeFixture home;
    QVERIFY(showsPicture(home));
    if (inLegendPane) {
        home.home().legendPane()->setFocus();
        // Focus may arrive only after events are handled, so the test waits for it. Otherwise the
        // keys could still go to the picture and the row would test the wrong place.
        QTRY_COMPARE(QApplication::focusWidget(), home.home().legendPane());
    }
    pressKeys(before);
    // Read after the opening keys, so that only rebuilds brought by the key under test are
    // counted.
    const int builds = home.home().buildCount();

    HomeFixture::pressKey(key);
    // Checked with no waiting: a dialog has to open within the key press itself, while a rebuild
    // is given time below.
    QCOMPARE(dialogClass(home), dialog);
    // The wait ends as soon as the number matches, which for a row with 0 rebuilds is at once. The
    // second comparison, after pending events have run, catches a rebuild too many.
    QTRY_COMPARE(home.home().buildCount(), builds + rebuilds);
    QCoreApplication::processEvents();
    QCOMPARE(home.home().buildCount(), builds + rebuilds);
}

void TestKeys::closingKeysCloseTheWindowOverAnyDialog_data()
{
    // The keys that open a dialog first, if any, and the one that closes the window.
    QTest::addColumn<Keys>("before");
    QTest::addColumn<QKeyCombination>("closing");

    const QKeyCombination ctrlQ(Qt::ControlModifier, Qt::Key_Q);
    const QKeyCombination ctrlW(Qt::ControlModifier, Qt::Key_W);
    QTest::newRow("Ctrl+Q on the page") << Keys{} << ctrlQ;
    QTest::newRow("Ctrl+W on the page") << Keys{} << ctrlW;
    // Tab opens nothing; it only moves the keyboard from the picture to the menu button.
    QTest::newRow("Ctrl+W from the menu button") << Keys{Qt::Key_Tab} << ctrlW;
    QTest::newRow("Ctrl+Q over the menu") << Keys{Qt::Key_F10} << ctrlQ;
    QTest::newRow("Ctrl+W over the city list, which takes typed letters")
        << Keys{Qt::Key_F10, Qt::Key_Return} << ctrlW;
    // Down moves from the first command to the second, the legend, and Return runs it.
    QTest::newRow("Ctrl+Q over the legend")
        << Keys{Qt::Key_F10, Qt::Key_Down, Qt::Key_Return} << ctrlQ;
    QTest::newRow("Ctrl+W over the gestures help") << Keys{Qt::Key_F1} << ctrlW;
    // Windows has no standard Quit, and a Close of Ctrl+F4 as well as Ctrl+W.
    for (const auto standard : {QKeySequence::Quit, QKeySequence::Close}) {
        // A standard key with no binding on the platform adds no row. One that equals a key above
        // only repeats that check under another name.
        for (const QKeySequence &keys : QKeySequence::keyBindings(standard)) {
            QTest::addRow("%s, the platform's %s, over the menu", qPrintable(keys.toString()),
                          standard == QKeySequence::Quit ? "Quit" : "Close")
                << Keys{Qt::Key_F10} << keys[0];
        }
    }
}

void TestKeys::closingKeysCloseTheWindowOverAnyDialog()
{
    QFETCH(Keys, before);
    QFETCH(QKeyCombination, closing);

    HomeFixture home;
    QVERIFY(showsPicture(home));
    pressKeys(before);
    // Works out from the first key whether a dialog should be open. No keys, or Tab, give false;
    // F10 then Return gives true. The empty check has to come first, as constFirst() needs an
    // element. A new row that starts with another key that opens nothing must be added to this
    // condition.
    const bool dialog = !before.isEmpty() && before.constFirst().key() != Qt::Key_Tab;
    QCOMPARE(home.frame()->dialog() != nullptr, dialog);
    // Shows that the opening keys did not close the window, so the check after the closing key
    // proves that this key did it.
    QVERIFY(home.window.isVisible());

    HomeFixture::pressKey(closing);
    QVERIFY(!home.window.isVisible());
}

void TestKeys::f1OpensTheGesturesHelpWhenNoDialogIs_data()
{
    QTest::addColumn<Keys>("before");
    QTest::addColumn<QString>("dialog");

    QTest::newRow("from the picture") << Keys{} << "GesturesHelp";
    QTest::newRow("from the menu button") << Keys{Qt::Key_Tab} << "GesturesHelp";
    QTest::newRow("not over the menu") << Keys{Qt::Key_F10} << "MainMenu";
    // Up from the first command goes round to the last one, the About box, and Return opens it.
    QTest::newRow("not over the About box")
        << Keys{Qt::Key_F10, Qt::Key_Up, Qt::Key_Return} << "AboutDialog";
    // Escape leaves the page without a dialog, so the second F1 has to open the help afresh.
    QTest::newRow("again after the help closed")
        << Keys{Qt::Key_F1, Qt::Key_Escape} << "GesturesHelp";
}

void TestKeys::f1OpensTheGesturesHelpWhenNoDialogIs()
{
    QFETCH(Keys, before);
    QFETCH(QString, dialog);

    HomeFixture home;
    QVERIFY(showsPicture(home));
    pressKeys(before);
    HomeFixture::pressKey(Qt::Key_F1);
    // For the rows where a dialog is already open, the class must still be that of the earlier
    // dialog. For the others an empty string would mean that F1 was lost.
    QCOMPARE(dialogClass(home), dialog);
}

void TestKeys::pictureKeysWhereverTheFocusIsOnThePage_data()
{
    // Where the keyboard is when the keys come: "picture", "menu button", "legend pane" or
    // "gestures help" (a dialog over the page).
    QTest::addColumn<QString>("focus");
    QTest::addColumn<Keys>("keys");
    QTest::addColumn<double>("pictureScale");
    QTest::addColumn<bool>("pictureMoved");
    QTest::addColumn<double>("legendScale");

    // One step of + multiplies the scale by 1.25. It also shifts the picture's offset, so the row
    // expects a move as well.
    QTest::newRow("+ zooms the picture from the menu button")
        << "menu button" << Keys{Qt::Key_Plus} << 1.25 << true << 1.0;
    QTest::newRow("- after + from the menu button comes back")
        << "menu button" << Keys{Qt::Key_Plus, Qt::Key_Minus} << 1.0 << false << 1.0;
    QTest::newRow("0 from the menu button returns to the fitted view")
        << "menu button" << Keys{Qt::Key_Plus, Qt::Key_Plus, Qt::Key_0} << 1.0 << false << 1.0;
    // Two steps give 1.25 × 1.25 = 1.5625. Right then changes the offset and must leave the scale
    // as it is.
    QTest::newRow("Right from the menu button pans the zoomed picture")
        << "menu button" << Keys{Qt::Key_Plus, Qt::Key_Plus, Qt::Key_Right} << 1.5625 << true
        << 1.0;
    QTest::newRow("arrows from the menu button leave a fitted picture in place")
        << "menu button" << Keys{Qt::Key_Left, Qt::Key_Up} << 1.0 << false << 1.0;
    QTest::newRow("+ on the picture itself zooms it once")
        << "picture" << Keys{Qt::Key_Plus} << 1.25 << true << 1.0;
    QTest::newRow("0 on the picture itself returns")
        << "picture" << Keys{Qt::Key_Plus, Qt::Key_0} << 1.0 << false << 1.0;
    QTest::newRow("+ in the legend pane zooms the legend, not the picture")
        << "legend pane" << Keys{Qt::Key_Plus} << 1.0 << false << 1.25;
    QTest::newRow("keys over a dialog leave the picture alone")
        << "gestures help" << Keys{Qt::Key_Plus, Qt::Key_Right} << 1.0 << false << 1.0;
}

void TestKeys::pictureKeysWhereverTheFocusIsOnThePage()
{
    QFETCH(QString, focus);
    QFETCH(Keys, keys);
    QFETCH(double, pictureScale);
    QFETCH(bool, pictureMoved);
    QFETCH(double, legendScale);

    HomeFixture home;
    QVERIFY(showsPicture(home));
    QVERIFY(home.home().legendPane()->isVisible());
    // "picture" has no branch of its own: the keyboard is there once the page has settled.
    if (focus == QLatin1String("menu button")) {
        HomeFixture::pressKey(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), home.home().menuButton());
    } else if (focus == QLatin1String("legend pane")) {
        home.home().legendPane()->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), home.home().legendPane());
    } else if (focus == QLatin1String("gestures help")) {
        HomeFixture::pressKey(Qt::Key_F1);
        QCOMPARE(dialogClass(home), QStringLiteral("GesturesHelp"));
    }
    // Read after the branches above, so it is the widget each row starts from, the dialog's own in
    // the last row.
    QWidget *focused = QApplication::focusWidget();
    const ZoomController *picture = home.view()->zoomView()->controller();
    // The fitted offset is read, not taken to be zero, and later offsets are compared with it.
    const QPointF fitted = picture->offset();
    // Starts after the keys that set up the focus, so only messages from the keys under test are
    // looked at.
    DebugCapture log;

    pressKeys(keys);
    // The tolerance allows for rounding, as when a + is undone by a -.
    QVERIFY(qAbs(picture->scale() - pictureScale) < 1e-9);
    QCOMPARE(picture->offset() != fitted, pictureMoved);
    QVERIFY(qAbs(home.home().legendPane()->controller()->scale() - legendScale) < 1e-9);
    // The keyboard stays where it was, and a key step is no swipe.
    QCOMPARE(QApplication::focusWidget(), focused);
    QCOMPARE(log.messages().filter(QStringLiteral(">>> ")), QStringList());
}

void TestKeys::menuButtonKeepsItsOwnKeys_data()
{
    QTest::addColumn<QKeyCombination>("key");
    QTest::newRow("Space") << QKeyCombination(Qt::Key_Space);
    QTest::newRow("Enter") << QKeyCombination(Qt::Key_Return);
}

// Space and Enter belong to a focused button. The picture's keys work from that button too, so
// this checks that they leave these two alone.
void TestKeys::menuButtonKeepsItsOwnKeys()
{
    QFETCH(QKeyCombination, key);

    HomeFixture home;
    QVERIFY(showsPicture(home));
    HomeFixture::pressKey(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), home.home().menuButton());
    const QPointF fitted = home.view()->zoomView()->controller()->offset();
    HomeFixture::pressKey(key);
    QTRY_COMPARE(dialogClass(home), QStringLiteral("MainMenu"));
    // Scale and offset as they were show that the key was not taken for the picture as well.
    QCOMPARE(home.view()->zoomView()->controller()->scale(), 1.0);
    QCOMPARE(home.view()->zoomView()->controller()->offset(), fitted);
}

void TestKeys::pictureKeysDoNothingWithoutAPicture()
{
    HomeFixture home;
    QVERIFY(home.settleShowing(Shown::ErrorMark));
    HomeFixture::pressKey(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), home.home().menuButton());
    DebugCapture log;
    const int builds = home.home().buildCount();

    // One key of each kind: zoom in, pan, return to fitted, zoom out.
    pressKeys({Qt::Key_Plus, Qt::Key_Right, Qt::Key_0, Qt::Key_Minus});
    QCOMPARE(home.view()->shown(), Shown::ErrorMark);
    // There is no zoom view while the error mark shows, so whatever handles these keys has to cope
    // with a null one.
    QCOMPARE(home.view()->zoomView(), nullptr);
    QCOMPARE(QApplication::focusWidget(), home.home().menuButton());
    QCOMPARE(log.messages().filter(QStringLiteral(">>> ")), QStringList());
    QCoreApplication::processEvents();
    QCOMPARE(home.home().buildCount(), builds);

    // Nothing was kept for the picture that comes next: it shows fitted.
    home.fake.clearFaults();
    HomeFixture::pressKey(Qt::Key_F5);
    QTRY_VERIFY(home.view()->hasShownPicture());
    // Had the + pressed earlier been kept, the scale here would be 1.25.
    QCOMPARE(home.view()->zoomView()->controller()->scale(), 1.0);
}

void TestKeys::menuKeysAsThePlatformSendsThem_data()
{
    // Where the keyboard is (Tabs from the picture), the key, and what opens: a dialog of the
    // window, or the picture's right-click menu.
    QTest::addColumn<int>("tabs");
    QTest::addColumn<QKeyCombination>("key");
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<bool>("pictureMenu");

    const QKeyCombination menuKey(Qt::Key_Menu);
    const QKeyCombination shiftF10(Qt::ShiftModifier, Qt::Key_F10);
    QTest::newRow("the Menu key on the picture opens the main menu")
        << 0 << menuKey << "MainMenu" << false;
    QTest::newRow("the Menu key on the menu button opens the main menu")
        << 1 << menuKey << "MainMenu" << false;
    QTest::newRow("Shift+F10 on the picture opens its right-click menu")
        << 0 << shiftF10 << QString() << true;
    QTest::newRow("Shift+F10 on the menu button opens the picture's right-click menu")
        << 1 << shiftF10 << QString() << true;
}

// X11 sends the Menu key, and Windows both keys, with a context menu asked for by the keyboard,
// which reaches the widget that has the keyboard before the key does.
void TestKeys::menuKeysAsThePlatformSendsThem()
{
    QFETCH(int, tabs);
    QFETCH(QKeyCombination, key);
    QFETCH(QString, dialog);
    QFETCH(bool, pictureMenu);

    HomeFixture home;
    QVERIFY(showsPicture(home));
    // No Tab leaves the keyboard on the picture; one Tab takes it to the menu button.
    for (int i = 0; i < tabs; ++i)
        HomeFixture::pressKey(Qt::Key_Tab);
    QWidget *target = QApplication::focusWidget();
    QVERIFY(target);
    // The position is the middle of the focused widget, given both in its own coordinates and in
    // those of the screen, as the event needs both.
    QContextMenuEvent fromKeyboard(QContextMenuEvent::Keyboard, target->rect().center(),
                                   target->mapToGlobal(target->rect().center()),
                                   key.keyboardModifiers());
    // sendEvent delivers at once and doesn't take ownership, so the event can live on the stack.
    // postEvent would delete it later.
    QApplication::sendEvent(target, &fromKeyboard);
    // Sent even when the event above has already opened something, so a key that would open a
    // second menu or dialog is caught.
    HomeFixture::pressKey(key);

    QTRY_COMPARE(dialogClass(home), dialog);
    QMenu *menu = home.home().windowActions()->forecastMenu();
    QTRY_COMPARE(menu->isVisible(), pictureMenu);
    QCoreApplication::processEvents();
    // Checked again after pending events, so that neither menu may follow the other late.
    QCOMPARE(dialogClass(home), dialog);
    QCOMPARE(menu->isVisible(), pictureMenu);
    if (pictureMenu) {
        // In the middle of the forecast, where the keyboard's place on the page is.
        const QRect forecast(home.view()->mapToGlobal(QPoint()), home.view()->size());
        QVERIFY(forecast.contains(menu->geometry().topLeft()));
        // An open popup takes mouse and keyboard input, so it is closed before the fixture goes.
        menu->close();
    }
}

// Makes the QApplication that widgets need and runs the slots. The .moc file is included below
// because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestKeys)
#include "tst_keys.moc"
