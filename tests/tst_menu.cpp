// The main menu: each command closes it and runs once, its title, texts and keyboard, what an
// open dialog covers, and the frame reached through the scaffold key.
#include "core/zoom/zoomcontroller.h"
#include "homefixture.h"
#include "ui/common/theme.h"
#include "ui/dialogs/aboutdialog.h"
#include "ui/dialogs/dialoghost.h"
#include "ui/dialogs/mainmenu.h"
#include "ui/dialogs/menulabel.h"
#include "ui/zoom/zoomview.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QToolButton>

namespace {

// What the frame's dialog host did, in order: "open <content class>" and "closed".
class DialogLog final : public QObject
{
public:
    // Records what the frame reports from now on, so a test makes it once the page has settled and
    // before it opens anything. Each connection has this object as its context, so it ends when
    // the log is destroyed.
    explicit DialogLog(PageFrame *frame)
    {
        // The class name is taken while the content is still alive. Only text is kept, so the log
        // stays readable after the dialog has been deleted.
        connect(frame, &PageFrame::dialogOpened, this, [this](QWidget *content) {
            events.append(QStringLiteral("open ") +
                          QString::fromLatin1(content->metaObject()->className()));
        });
        connect(frame, &PageFrame::dialogClosed, this,
                [this] { events.append(QStringLiteral("closed")); });
    }

    QStringList events;
};

// Has to match the text that DialogLog builds, word for word, as the tests compare whole lists of
// events.
const QString openMenu = QStringLiteral("open MainMenu");
const QString closed = QStringLiteral("closed");

// Null both when no dialog is open and when the open one is not the menu, since qobject_cast
// passes null through. Callers that use the result directly rely on the menu being open.
MainMenu *openedMenu(const HomeFixture &home)
{
    return qobject_cast<MainMenu *>(home.frame()->dialog());
}

// The home page settled: both start-up retrievals asked for their pages.
bool settled(HomeFixture &home)
{
    // The checks run in this order and stop at the first failure. Waiting for both requests
    // matters because tests take pageRequests() as their starting number: a start-up request
    // arriving later would look like one caused by a command.
    return home.ok && home.settle() && QTest::qWaitFor([&] { return home.pageRequests() == 2; });
}

void pressKey(Qt::Key key)
{
    // Looked up anew for each key, so keys follow the focus into a dialog and back. The active
    // window stands in when no widget has the focus.
    QWidget *target = QApplication::focusWidget();
    if (!target)
        target = QApplication::activeWindow();
    QTest::keyClick(target, key);
}

} // namespace

// Each test builds its own HomeFixture, and those that count rebuilds or requests compare with
// numbers read after the page has started, not with zero.
class TestMenu final : public QObject
{
    Q_OBJECT

private slots:
    // Checked before each row, so that a hold left by one row can't disturb the next.
    void init() { QVERIFY(!firstframehold::isHeld()); }

    void commandClosesTheMenuThenRunsOneOperation_data();
    void commandClosesTheMenuThenRunsOneOperation();
    void closingRunsNothing_data();
    void closingRunsNothing();
    void titleIsTheCityAtEachOpening();
    void commandsReadAsTheyAre();
    void leadingCellsAreBlank();
    void keyboardDrivesTheMenu_data();
    void keyboardDrivesTheMenu();
    void openDialogCoversTheMenuButtonAndShortcuts();
    void aboutShowsTheVersionKnownWhenItOpens();
    void legendStartsUnzoomedAtEachOpening();
    void frameIsFoundThroughItsKey();
};

void TestMenu::commandClosesTheMenuThenRunsOneOperation_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("opens");
    QTest::addColumn<int>("rebuilds");

    // The row number is the place in MainMenu::commands(), from 0 for the city choice to 4 for the
    // About box. A change in the menu's order has to be carried over here and to the other tests
    // that use these numbers.
    QTest::newRow("city choice opens the city list") << 0 << "open CitySelectionDialog" << 0;
    QTest::newRow("legend") << 1 << "open LegendDialog" << 0;
    // An empty text means that nothing opens after the menu has closed, so only two events are
    // expected.
    QTest::newRow("refresh rebuilds once, opens nothing") << 2 << QString() << 1;
    QTest::newRow("gestures help") << 3 << "open GesturesHelp" << 0;
    QTest::newRow("about") << 4 << "open AboutDialog" << 0;
}

void TestMenu::commandClosesTheMenuThenRunsOneOperation()
{
    QFETCH(int, row);
    QFETCH(QString, opens);
    QFETCH(int, rebuilds);

    HomeFixture home;
    QVERIFY(settled(home));
    DialogLog log(home.frame());
    const int builds = home.home().buildCount();
    const int requests = home.pageRequests();

    QTest::mouseClick(home.home().menuButton(), Qt::LeftButton);
    MainMenu *menu = openedMenu(home);
    QVERIFY(menu);
    // Becomes null when the menu is deleted, which a plain pointer could not show.
    QPointer<MainMenu> menuAlive(menu);
    QTest::mouseClick(menu->commands().at(row), Qt::LeftButton);

    QStringList expected{openMenu, closed};
    if (!opens.isEmpty())
        expected.append(opens);
    // Compared straight after the click, so both the closing and the opening must happen within
    // it, and in that order. For the gestures help the list is "open MainMenu", "closed", "open
    // GesturesHelp".
    QCOMPARE(log.events, expected);
    // Waited for, as the menu may outlive the click on its own command and be deleted only once
    // events run.
    QTRY_VERIFY(!menuAlive);
    QTRY_COMPARE(home.home().buildCount(), builds + rebuilds);
    // One rebuild goes with exactly one page request, so the same number serves both counts.
    QTRY_COMPARE(home.pageRequests(), requests + rebuilds);
    // Nothing more follows.
    QTest::qWait(0);
    QCoreApplication::processEvents();
    QCOMPARE(home.home().buildCount(), builds + rebuilds);
    QCOMPARE(home.pageRequests(), requests + rebuilds);
    QCOMPARE(log.events, expected);
}

void TestMenu::closingRunsNothing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("ОК") << "ok";
    QTest::newRow("Esc") << "esc";
    QTest::newRow("click on the barrier") << "barrier";
}

void TestMenu::closingRunsNothing()
{
    QFETCH(QString, how);

    HomeFixture home;
    QVERIFY(settled(home));
    DialogLog log(home.frame());
    const int builds = home.home().buildCount();
    const int requests = home.pageRequests();

    QTest::mouseClick(home.home().menuButton(), Qt::LeftButton);
    // Held through a QPointer from the start, as the test asks below whether the menu has been
    // deleted.
    QPointer<MainMenu> menu = openedMenu(home);
    QVERIFY(menu);
    if (how == QLatin1String("ok")) {
        QTest::mouseClick(menu->okButton(), Qt::LeftButton);
    } else if (how == QLatin1String("esc")) {
        pressKey(Qt::Key_Escape);
    } else {
        // Through the window, so the click lands where a user's would.
        QTest::mouseClick(home.window.windowHandle(), Qt::LeftButton, {}, QPoint(10, 10));
    }

    QCOMPARE(log.events, (QStringList{openMenu, closed}));
    // The frame must let go of the dialog at once, though the menu itself may be deleted a little
    // later.
    QVERIFY(!home.frame()->dialog());
    QTRY_VERIFY(!menu);
    QCoreApplication::processEvents();
    QCOMPARE(home.home().buildCount(), builds);
    QCOMPARE(home.pageRequests(), requests);
}

void TestMenu::titleIsTheCityAtEachOpening()
{
    HomeFixture home;
    QVERIFY(settled(home));
    QTest::mouseClick(home.home().menuButton(), Qt::LeftButton);
    QCOMPARE(openedMenu(home)->title()->text(), QStringLiteral("Калининград"));
    // The mask leaves the vertical alignment out, so only the horizontal part is compared.
    QCOMPARE(openedMenu(home)->title()->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
    QTest::mouseClick(openedMenu(home)->okButton(), Qt::LeftButton);

    // The city changes while no menu is open, so the new title shows that the menu reads the city
    // when it opens and doesn't keep the first one.
    home.home().chooseCity(CityEntry{.name = QStringLiteral("Минск"),
                                     .row = QStringLiteral("286"),
                                     .col = QStringLiteral("341")});
    QTest::mouseClick(home.home().menuButton(), Qt::LeftButton);
    QCOMPARE(openedMenu(home)->title()->text(), QStringLiteral("Минск"));
}

void TestMenu::commandsReadAsTheyAre()
{
    HomeFixture home;
    QVERIFY(settled(home));
    QTest::mouseClick(home.home().menuButton(), Qt::LeftButton);
    MainMenu *menu = openedMenu(home);
    QVERIFY(menu);

    // The leading space is part of the visible text. The accessible names are compared without it
    // further down.
    const QStringList labels{" Выбрать город", " Показать легенду", " Обновить прогноз",
                             " Справка по жестам", " О программе"};
    QStringList texts;
    QStringList names;
    for (MenuLabel *command : menu->commands()) {
        texts.append(command->text());
        names.append(command->accessibleName());
        // As laid out in the card, not only as asked for: a wide card does not stretch it.
        QCOMPARE(command->size(), QSize(200, 30));
        QCOMPARE(command->font().weight(), QFont::Bold);
        // Solid strokes of the bold text are the labels' blue, on nothing of their own.
        const QImage grab = command->grab().toImage();
        bool blue = false;
        // Looks for a single pixel of exactly this colour and stops at the first. Smoothed edges
        // are blended and would not match, which is why only a solid stroke counts.
        for (int y = 0; y < grab.height() && !blue; ++y)
            for (int x = 0; x < grab.width() && !blue; ++x)
                blue = grab.pixel(x, y) == theme::labelBlue;
        QVERIFY2(blue, qPrintable(command->text()));
    }
    QCOMPARE(texts, labels);
    QStringList trimmed;
    for (const QString &label : labels)
        trimmed.append(label.trimmed());
    QCOMPARE(names, trimmed);

    // Cyrillic О and К, not the Latin letters of the other dialogs.
    QCOMPARE(menu->okButton()->text(), QString::fromUtf16(u"\u041E\u041A"));
    QVERIFY(menu->okButton()->text() != QLatin1String("OK"));
    QCOMPARE(menu->okButton()->accessibleName(), menu->okButton()->text());
    QCOMPARE(home.home().menuButton()->accessibleName(), QStringLiteral("Меню"));
    QCOMPARE(home.home().menuButton()->toolTip(), QStringLiteral("Меню"));
    // "ОК" sits on the right.
    const QWidget *card = home.frame()->dialogHost()->card();
    // The point at x = width is the button's right edge. Mapped to the card, it must lie one
    // padding in from the card's own right edge.
    QCOMPARE(menu->okButton()->mapTo(card, QPoint(menu->okButton()->width(), 0)).x(),
             card->width() - DialogHost::themedPadding);
}

void TestMenu::leadingCellsAreBlank()
{
    HomeFixture home;
    QVERIFY(settled(home));
    QTest::mouseClick(home.home().menuButton(), Qt::LeftButton);
    MainMenu *menu = openedMenu(home);
    QVERIFY(menu);
    DialogHost *host = home.frame()->dialogHost();
    // One picture of the whole host, card included, serves all the rows, so the cells are seen as
    // drawn in place.
    const QImage shot = host->grab().toImage();
    // The reference colour is taken 20 pixels in from the card's corner, which has to stay bare
    // surface. The card's geometry is in its parent's coordinates, so this also relies on the card
    // lying directly in the host.
    const QRgb surface = shot.pixel(host->card()->geometry().topLeft() + QPoint(20, 20));

    QCOMPARE(menu->leadingCells().size(), 5);
    for (int row = 0; row < 5; ++row) {
        const QWidget *cell = menu->leadingCells().at(row);
        QCOMPARE(cell->height(), 32);
        // An icon's room in the first four rows, an empty box in the last.
        QCOMPARE(cell->width(), row < 4 ? 24 : 0);
        QVERIFY(cell->children().isEmpty());
        const QRect area(cell->mapTo(host, QPoint()), cell->size());
        // QRect's bottom() and right() are the last pixels inside, hence <=. The last cell has
        // width 0, so its right() is left() - 1 and the inner loop never runs.
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                QVERIFY2(shot.pixel(x, y) == surface, qPrintable(QString::number(row)));
    }
}

void TestMenu::keyboardDrivesTheMenu_data()
{
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<int>("rebuilds");

    const QString help = QStringLiteral("open GesturesHelp");
    // The menu opens on command 0, and two Downs lead to 2, the refresh.
    QTest::newRow("F10 Down Down Enter refreshes")
        << QList<int>{Qt::Key_F10, Qt::Key_Down, Qt::Key_Down, Qt::Key_Return}
        << QStringList{openMenu, closed} << 1;
    // From command 0 the first Up goes round to 4 and the second to 3, the gestures help. This row
    // also covers Key_Enter, the keypad's key, where the others use Key_Return.
    QTest::newRow("Menu key, Up goes round to the last")
        << QList<int>{Qt::Key_Menu, Qt::Key_Up, Qt::Key_Up, Qt::Key_Enter}
        << QStringList{openMenu, closed, help} << 0;
    // Up goes to 4, then the four Downs go to 0, 1, 2 and 3, the gestures help.
    QTest::newRow("Down from the last goes round to the first")
        << QList<int>{Qt::Key_F10,  Qt::Key_Up,   Qt::Key_Down,  Qt::Key_Down,
                      Qt::Key_Down, Qt::Key_Down, Qt::Key_Return}
        << QStringList{openMenu, closed, help} << 0;
    QTest::newRow("Esc closes") << QList<int>{Qt::Key_F10, Qt::Key_Down, Qt::Key_Escape}
                                << QStringList{openMenu, closed} << 0;
    QTest::newRow("F10 in an open menu opens no second one")
        << QList<int>{Qt::Key_F10, Qt::Key_F10, Qt::Key_Escape} << QStringList{openMenu, closed}
        << 0;
    // The fourth event is the help closing. The menu that led to it was closed before and must not
    // come back.
    QTest::newRow("Esc in the help that a command opened closes it alone")
        << QList<int>{Qt::Key_F10, Qt::Key_Up, Qt::Key_Up, Qt::Key_Return, Qt::Key_Escape}
        << QStringList{openMenu, closed, help, closed} << 0;
}

void TestMenu::keyboardDrivesTheMenu()
{
    QFETCH(QList<int>, keys);
    QFETCH(QStringList, events);
    QFETCH(int, rebuilds);

    HomeFixture home;
    QVERIFY(settled(home));
    DialogLog log(home.frame());
    const int builds = home.home().buildCount();
    const int requests = home.pageRequests();
    // Where the keyboard was before the menu.
    QWidget *before = home.home().legendPane();
    // The keyboard is put on a known widget first, so the end of the test can tell whether closing
    // the dialog gave it back.
    before->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), before);

    for (const int key : keys) {
        pressKey(Qt::Key(key));
        // Runs for the second F10 as well: the menu must still be there, with its first command
        // still focused.
        if (key == Qt::Key_F10 || key == Qt::Key_Menu) {
            MainMenu *menu = openedMenu(home);
            QVERIFY(menu);
            // The first command takes the keyboard.
            QCOMPARE(QApplication::focusWidget(), menu->commands().constFirst());
        }
    }
    QCOMPARE(log.events, events);
    QTRY_COMPARE(home.home().buildCount(), builds + rebuilds);
    QTRY_COMPARE(home.pageRequests() - requests, rebuilds);
    // In the rows that end with the help open, the keyboard belongs to that dialog, so there is
    // nothing to compare.
    if (!home.frame()->dialog()) {
        // The keyboard went back to the page.
        QCOMPARE(QApplication::focusWidget(), before);
    }
}

void TestMenu::openDialogCoversTheMenuButtonAndShortcuts()
{
    HomeFixture home;
    QVERIFY(settled(home));
    DialogLog log(home.frame());
    const int builds = home.home().buildCount();

    QTest::mouseClick(home.home().menuButton(), Qt::LeftButton);
    QTest::mouseClick(openedMenu(home)->commands().at(4), Qt::LeftButton);
    QCOMPARE(log.events, (QStringList{openMenu, closed, "open AboutDialog"}));

    // F5 and F10 belong to the dialog now.
    pressKey(Qt::Key_F5);
    pressKey(Qt::Key_F10);
    QCOMPARE(log.events.size(), 3);
    QVERIFY(qobject_cast<AboutDialog *>(home.frame()->dialog()));

    // A click where the menu button is lands on the barrier: the About box closes and no menu
    // opens over it.
    QToolButton *button = home.home().menuButton();
    // The middle of the button in window coordinates. A click sent to the button widget itself
    // would reach it even under the barrier, so the test has to click through the window.
    const QPoint onButton = button->mapTo(&home.window, button->rect().center());
    QTest::mouseClick(home.window.windowHandle(), Qt::LeftButton, {}, onButton);
    QCOMPARE(log.events, (QStringList{openMenu, closed, "open AboutDialog", closed}));
    QVERIFY(!home.frame()->dialogHost()->isVisible());
    QCoreApplication::processEvents();
    // Also shows that the F5 pressed over the About box brought no refresh, even after pending
    // events.
    QCOMPARE(home.home().buildCount(), builds);

    // With the dialog gone the page's keys work again.
    pressKey(Qt::Key_F5);
    QTRY_COMPARE(home.home().buildCount(), builds + 1);
    // The same point now opens the menu, which proves that the earlier click was really aimed at
    // the button and was stopped by the barrier.
    QTest::mouseClick(home.window.windowHandle(), Qt::LeftButton, {}, onButton);
    QCOMPARE(log.events.constLast(), openMenu);
}

void TestMenu::aboutShowsTheVersionKnownWhenItOpens()
{
    HomeFixture home;
    QVERIFY(home.ok);
    // Only started, not settled: the About box has to open while the version is still unknown.
    home.start();
    // Before the version information arrives.
    QCOMPARE(home.home().buildCount(), 1);
    QTest::mouseClick(home.home().menuButton(), Qt::LeftButton);
    QTest::mouseClick(openedMenu(home)->commands().at(4), Qt::LeftButton);
    auto *about = qobject_cast<AboutDialog *>(home.frame()->dialog());
    QVERIFY(about);
    QVERIFY(about->textLabel()->text().split(u'\n').contains(QStringLiteral("Версия Unknown")));

    // It stays as it was built; the next opening reads the version that came meanwhile.
    QTRY_COMPARE(home.home().buildCount(), 2);
    QVERIFY(about->textLabel()->text().contains(QStringLiteral("Версия Unknown")));
    QTest::mouseClick(about->okButton(), Qt::LeftButton);
    QTest::mouseClick(home.home().menuButton(), Qt::LeftButton);
    QTest::mouseClick(openedMenu(home)->commands().at(4), Qt::LeftButton);
    // Fetched again because the first box was closed, and the old pointer must not be used any
    // more.
    about = qobject_cast<AboutDialog *>(home.frame()->dialog());
    QVERIFY(about);
    // value() gives an empty string for a line that isn't there, so a shorter text fails the
    // comparison instead of crashing. METEOGRAM_VERSION has to be a plain string literal, as it is
    // joined to the text when compiled.
    QCOMPARE(about->textLabel()->text().split(u'\n').value(4),
             QStringLiteral("Версия " METEOGRAM_VERSION));
    QCOMPARE(about->textLabel()->text().split(u'\n').value(2),
             QStringLiteral("по данным сайта meteo.pl"));
}

void TestMenu::legendStartsUnzoomedAtEachOpening()
{
    HomeFixture home;
    QVERIFY(settled(home));
    // The page's own legend pane keeps its zoom: the dialog's is its own.
    home.home().legendPane()->controller()->setTransform(1.5, QPointF());

    // The first pass leaves the dialog's legend at 1.8. The second shows that this is forgotten
    // and the next opening starts at 1.0 again.
    for (int opening = 0; opening < 2; ++opening) {
        QTest::mouseClick(home.home().menuButton(), Qt::LeftButton);
        QTest::mouseClick(openedMenu(home)->commands().at(1), Qt::LeftButton);
        auto *legend = home.frame()->dialog()->findChild<ZoomView *>();
        QVERIFY(legend);
        QCOMPARE(legend->controller()->scale(), 1.0);
        QCOMPARE(legend->controller()->offset(), QPointF());
        QVERIFY(legend->controller() != home.home().legendPane()->controller());
        legend->zoomTo(1.8, QPointF(10, 10));
        QCOMPARE(legend->controller()->scale(), 1.8);
        // The dialog has to go before the next pass, which starts again from the page's menu
        // button.
        home.frame()->closeDialog();
    }
    // Still 1.5 after the dialog's legend was zoomed twice, so the zoom doesn't pass the other way
    // either.
    QCOMPARE(home.home().legendPane()->controller()->scale(), 1.5);
}

void TestMenu::frameIsFoundThroughItsKey()
{
    HomeFixture home;
    QVERIFY(home.frame());
    QCOMPARE(home.key.currentFrame(), home.frame());
    // A page that is gone leaves no frame behind.
    delete home.page;
    QCOMPARE(home.key.currentFrame(), nullptr);
}

QTEST_MAIN(TestMenu)
#include "tst_menu.moc"
