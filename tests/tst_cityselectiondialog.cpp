// The city selection dialog by itself: its entries, height and scrolling, clicks, keyboard,
// typing to find a city, and the mark on the current one.
#include "core/catalogue/cityorder.h"
#include "testsupport.h"
#include "ui/common/theme.h"
#include "ui/dialogs/cityselectiondialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

namespace {

CityEntry city(const QString &name, const QString &row = QStringLiteral("1"),
               const QString &col = QStringLiteral("2"))
{
    return CityEntry{.name = name,
                     .row = row,
                     .col = col,
                     .textForm =
                         QStringLiteral("{name: %1, row: %2, col: %3}").arg(name, row, col)};
}

// Forty cities, "Город 01" to "Город 40", already in order.
QList<CityEntry> manyCities()
{
    QList<CityEntry> cities;
    for (int i = 1; i <= 40; ++i)
        cities.append(city(QStringLiteral("Город %1").arg(i, 2, 10, QLatin1Char('0'))));
    return cities;
}

// Shown in a window of its own, active, as a host would put it up.
bool showActive(CitySelectionDialog &dialog, int maximumHeight = QWIDGETSIZE_MAX)
{
    dialog.setMaximumHeight(maximumHeight);
    dialog.resize(dialog.sizeHint());
    dialog.show();
    dialog.activateWindow();
    return QTest::qWaitForWindowActive(&dialog);
}

// Types the text a character at a time into whatever has the focus, as a
// quick burst; Cyrillic too, which QTest::keyClicks cannot type.
void typeText(const QString &text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown, QString(c),
                            Qt::NoModifier);
}

// Presses the named key where the keyboard is, with the text the key types.
void pressKey(const QString &name)
{
    const QMap<QString, Qt::Key> named{{"Up", Qt::Key_Up},
                                       {"Down", Qt::Key_Down},
                                       {"Home", Qt::Key_Home},
                                       {"End", Qt::Key_End},
                                       {"PageUp", Qt::Key_PageUp},
                                       {"PageDown", Qt::Key_PageDown},
                                       {"Backspace", Qt::Key_Backspace},
                                       {"Enter", Qt::Key_Return},
                                       {"KeypadEnter", Qt::Key_Enter},
                                       {"Space", Qt::Key_Space}};
    QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), named.value(name),
                        name == QLatin1String("Space") ? QStringLiteral(" ") : QString(),
                        Qt::NoModifier);
}

// Whether the whole widget lies inside the list's visible part.
bool inView(const CitySelectionDialog &dialog, const QWidget *widget)
{
    const QWidget *viewport = dialog.scrollArea()->viewport();
    const QRect area(widget->mapTo(viewport, QPoint(0, 0)), widget->size());
    return viewport->rect().contains(area);
}

} // namespace

class TestCitySelectionDialog final : public QObject
{
    Q_OBJECT

private slots:
    void oneEntryPerCityWithItsLine();
    void okComesAfterAGapAndScrollsWithTheList();
    void withNothingToListOnlyOkIsShown();
    void heightFollowsTheContentUpToTheHostsLimit();
    void clickChoosesThatEntryThenCloses();
    void okAndEscapeCloseWithoutAChoice_data();
    void okAndEscapeCloseWithoutAChoice();
    void keyboardMovesTheFocus_data();
    void keyboardMovesTheFocus();
    void aMissChoosesNothingUntilItIsTakenBack_data();
    void aMissChoosesNothingUntilItIsTakenBack();
    void typedTextShowsWhileItCounts();
    void theKeysOwnTimesDecideWhenTheTypingPaused_data();
    void theKeysOwnTimesDecideWhenTheTypingPaused();
    void opensAtTheTopWithTheCurrentCityMarked_data();
    void opensAtTheTopWithTheCurrentCityMarked();
    void tabGoesBetweenTheListAndOk();
    void everyOpeningShowsTheSameSortedList();
};

void TestCitySelectionDialog::oneEntryPerCityWithItsLine()
{
    const QList<CityEntry> cities{CityEntry{.name = "Гусев",
                                            .row = "339",
                                            .col = "267",
                                            .textForm = "{col: 267, name: Гусев, row: 339}"},
                                  CityEntry{.name = "Калининград",
                                            .row = "339",
                                            .col = "241",
                                            .textForm = "{name: Калининград, row: 339, col: 241}"}};
    DebugCapture log;
    CitySelectionDialog dialog(cities, QStringLiteral("Калининград"));
    // Straight to the output, no time stamp, members as the catalogue wrote them.
    QCOMPARE(log.lines(), QStringList({" List<dynamic> [...] = {col: 267, name: Гусев, row: 339}",
                                       " List<dynamic> [...] = {name: Калининград, row: 339, col: "
                                       "241}"}));
    QVERIFY(showActive(dialog));
    // Showing, moving and resizing build nothing again.
    dialog.resize(dialog.width() + 10, dialog.height() + 10);
    QCOMPARE(log.lines().size(), 2);

    for (qsizetype i = 0; i < cities.size(); ++i) {
        QAbstractButton *entry = dialog.entryButton(i);
        QVERIFY(entry);
        QCOMPARE(entry->text(), u' ' + cities.at(i).name);
        QCOMPARE(entry->accessibleName(), cities.at(i).name);
        QCOMPARE(entry->size(), QSize(250, int(theme::menuHeight)));
        QCOMPARE(entry->font().weight(), QFont::Bold);
        QVERIFY(!entry->autoFillBackground());
    }
    QVERIFY(!dialog.entryButton(2));
}

void TestCitySelectionDialog::okComesAfterAGapAndScrollsWithTheList()
{
    CitySelectionDialog dialog(manyCities(), QString());
    QVERIFY(showActive(dialog, 300));
    QPushButton *ok = dialog.okButton();
    QCOMPARE(ok->text(), QStringLiteral("OK"));
    QWidget *column = dialog.scrollArea()->widget();
    QCOMPARE(ok->parentWidget(), column);
    const QRect last = dialog.entryButton(39)->geometry();
    QCOMPARE(ok->geometry().top() - last.bottom() - 1, 30);
    QCOMPARE(ok->geometry().right(), last.right());
    QVERIFY(ok->width() < last.width());

    // Reached at the end of the list.
    QVERIFY(!inView(dialog, ok));
    QScrollBar *bar = dialog.scrollArea()->verticalScrollBar();
    bar->setValue(bar->maximum());
    QVERIFY(inView(dialog, ok));
}

void TestCitySelectionDialog::withNothingToListOnlyOkIsShown()
{
    DebugCapture log;
    CitySelectionDialog dialog({}, QStringLiteral("Калининград"));
    QSignalSpy chosen(&dialog, &CitySelectionDialog::citySelected);
    QSignalSpy closed(&dialog, &CitySelectionDialog::closeRequested);
    QVERIFY(showActive(dialog));
    QVERIFY(log.lines().isEmpty());
    QVERIFY(!dialog.entryButton(0));
    QCOMPARE(dialog.markedIndex(), -1);
    QCOMPARE(dialog.focusWidget(), dialog.okButton());
    QVERIFY(!dialog.scrollArea()->verticalScrollBar()->isVisible());
    // Keys meant for the list do nothing harmful.
    QTest::keyClick(dialog.okButton(), Qt::Key_Down);
    typeText(QStringLiteral("гу"));
    QTest::keyClick(dialog.okButton(), Qt::Key_Return);
    QCOMPARE(closed.size(), 1);
    QCOMPARE(chosen.size(), 0);
}

void TestCitySelectionDialog::heightFollowsTheContentUpToTheHostsLimit()
{
    const QList<CityEntry> few{city("Гусев"), city("Советск")};
    CitySelectionDialog small(few, QString());
    QVERIFY(showActive(small, 600));
    const int content = small.scrollArea()->widget()->sizeHint().height();
    QCOMPARE(small.sizeHint().height(), content);
    QVERIFY(content >= 2 * 30 + 30 + small.okButton()->height());
    QVERIFY(content < 600);
    QVERIFY(!small.scrollArea()->verticalScrollBar()->isVisible());

    CitySelectionDialog tall(manyCities(), QString());
    QVERIFY(showActive(tall, 300));
    QCOMPARE(tall.sizeHint().height(), 300);
    QCOMPARE(tall.height(), 300);
    QScrollBar *bar = tall.scrollArea()->verticalScrollBar();
    // Shown at rest, not only while scrolling.
    QTRY_VERIFY(bar->isVisible());
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), 0);
    // The bar takes its own room beside the 250 wide column.
    QVERIFY(tall.sizeHint().width() >= 250 + bar->sizeHint().width());
    QCOMPARE(tall.scrollArea()->viewport()->width(), 250);
}

void TestCitySelectionDialog::clickChoosesThatEntryThenCloses()
{
    const QList<CityEntry> cities{city("Гусев", "339", "267"), city("Советск", "326", "262")};
    CitySelectionDialog dialog(cities, QString());
    QStringList order;
    connect(&dialog, &CitySelectionDialog::citySelected, &dialog,
            [&order](const CityEntry &entry) { order.append(entry.name); });
    connect(&dialog, &CitySelectionDialog::closeRequested, &dialog,
            [&order] { order.append(QStringLiteral("close")); });
    QSignalSpy chosen(&dialog, &CitySelectionDialog::citySelected);
    QVERIFY(showActive(dialog));
    // Anywhere in the area, far from the text.
    QTest::mouseClick(dialog.entryButton(1), Qt::LeftButton, {}, QPoint(240, 28));
    QCOMPARE(order, QStringList({"Советск", "close"}));
    QCOMPARE(chosen.first().first().value<CityEntry>(), cities.at(1));
}

void TestCitySelectionDialog::okAndEscapeCloseWithoutAChoice_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("OK clicked") << "click OK";
    QTest::newRow("OK pressed with Enter") << "Enter on OK";
    QTest::newRow("Esc in the list") << "Esc on an entry";
    QTest::newRow("Esc on OK") << "Esc on OK";
}

void TestCitySelectionDialog::okAndEscapeCloseWithoutAChoice()
{
    QFETCH(QString, how);
    CitySelectionDialog dialog({city("Гусев"), city("Советск")}, QStringLiteral("Гусев"));
    QSignalSpy chosen(&dialog, &CitySelectionDialog::citySelected);
    QSignalSpy closed(&dialog, &CitySelectionDialog::closeRequested);
    QVERIFY(showActive(dialog));
    if (how == QLatin1String("click OK")) {
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    } else if (how == QLatin1String("Enter on OK")) {
        dialog.okButton()->setFocus();
        QTest::keyClick(dialog.okButton(), Qt::Key_Return);
    } else if (how == QLatin1String("Esc on an entry")) {
        QTest::keyClick(dialog.entryButton(1), Qt::Key_Escape);
    } else {
        dialog.okButton()->setFocus();
        QTest::keyClick(dialog.okButton(), Qt::Key_Escape);
    }
    QCOMPARE(closed.size(), 1);
    QCOMPARE(chosen.size(), 0);
}

void TestCitySelectionDialog::keyboardMovesTheFocus_data()
{
    // Keys: a key name, or "type:<text>".
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<int>("focused");

    QTest::newRow("opens on the first city") << QStringList() << 0;
    QTest::newRow("Down moves one") << QStringList{"Down", "Down"} << 2;
    QTest::newRow("Up at the top stays") << QStringList{"Up"} << 0;
    QTest::newRow("Down at the bottom stays") << QStringList{"End", "Down"} << 39;
    QTest::newRow("Home after End") << QStringList{"End", "Home"} << 0;
    QTest::newRow("Page Down moves by a page, not to the end") << QStringList{"PageDown"} << 9;
    QTest::newRow("Page Up from the end") << QStringList{"End", "PageUp"} << 30;
    QTest::newRow("typing finds the first that begins with it")
        << QStringList{"type:Город 2"} << 19;
    QTest::newRow("typing ignores case") << QStringList{"type:гОРОД 3"} << 29;
    QTest::newRow("a blank after letters is part of the name, not a press")
        << QStringList{"type:Город 1"} << 9;
    QTest::newRow("typing finds a name holding it when none begins with it")
        << QStringList{"type:од 2"} << 19;
    QTest::newRow("Backspace takes back the last letter typed")
        << QStringList{"type:Город 3", "Backspace", "type:1"} << 9;
}

void TestCitySelectionDialog::keyboardMovesTheFocus()
{
    QFETCH(QStringList, keys);
    QFETCH(int, focused);

    CitySelectionDialog dialog(manyCities(), QString());
    QSignalSpy chosen(&dialog, &CitySelectionDialog::citySelected);
    QSignalSpy closed(&dialog, &CitySelectionDialog::closeRequested);
    // Ten entries in view: a page is nine.
    QVERIFY(showActive(dialog, 300));
    QCOMPARE(dialog.scrollArea()->viewport()->height(), 300);
    for (const QString &key : keys) {
        QVERIFY(QApplication::focusWidget());
        if (key.startsWith(QLatin1String("type:")))
            typeText(key.mid(5));
        else
            pressKey(key);
    }
    QCOMPARE(dialog.currentIndex(), focused);
    QCOMPARE(QApplication::focusWidget(), dialog.entryButton(focused));
    QVERIFY(dialog.entryButton(focused)->hasFocus());
    QVERIFY(inView(dialog, dialog.entryButton(focused)));
    QCOMPARE(closed.size(), 0);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(chosen.size(), 1);
    QCOMPARE(chosen.first().first().value<CityEntry>(), dialog.cities().at(focused));
    QCOMPARE(closed.size(), 1);
}

void TestCitySelectionDialog::aMissChoosesNothingUntilItIsTakenBack_data()
{
    // Keys: a key name, "type:<text>", or "pause" for the wait until the typing counts no more;
    // the entry the keyboard is on at the end; the entry chosen, -1 for none.
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<int>("focused");
    QTest::addColumn<int>("chosen");

    QTest::newRow("a miss leaves the keyboard where it was, and Enter does not take that city")
        << QStringList{"Down", "type:Я", "Enter"} << 1 << -1;
    QTest::newRow("nor does the keypad's Enter") << QStringList{"type:Я", "KeypadEnter"} << 0 << -1;
    QTest::newRow("Space after a miss is one more letter, not a press")
        << QStringList{"type:Я", "Space", "Enter"} << 0 << -1;
    QTest::newRow("a letter past a match is a miss: the matched city is not taken")
        << QStringList{"type:Город 3x", "Enter"} << 29 << -1;
    QTest::newRow("Backspace back to a match lets Enter choose it")
        << QStringList{"type:Город 3x", "Backspace", "Enter"} << 29 << 29;
    QTest::newRow("the miss taken back whole lets Enter choose where the keyboard is")
        << QStringList{"Down", "type:Я", "Backspace", "Enter"} << 1 << 1;
    QTest::newRow("after the pause the miss counts no more and Enter chooses")
        << QStringList{"Down", "type:Я", "pause", "Enter"} << 1 << 1;
}

void TestCitySelectionDialog::aMissChoosesNothingUntilItIsTakenBack()
{
    QFETCH(QStringList, keys);
    QFETCH(int, focused);
    QFETCH(int, chosen);

    CitySelectionDialog dialog(manyCities(), QString());
    QSignalSpy choices(&dialog, &CitySelectionDialog::citySelected);
    QSignalSpy closed(&dialog, &CitySelectionDialog::closeRequested);
    QVERIFY(showActive(dialog, 300));
    for (const QString &key : keys) {
        if (key.startsWith(QLatin1String("type:")))
            typeText(key.mid(5));
        else if (key == QLatin1String("pause"))
            QTRY_VERIFY(!dialog.typedText()->isVisible());
        else
            pressKey(key);
    }

    QCOMPARE(dialog.currentIndex(), focused);
    QCOMPARE(choices.size(), chosen >= 0 ? 1 : 0);
    QCOMPARE(closed.size(), chosen >= 0 ? 1 : 0);
    if (chosen >= 0) {
        QCOMPARE(choices.first().first().value<CityEntry>(), dialog.cities().at(chosen));
    } else {
        // Still open to a correction: the miss shows, the keyboard on its entry.
        QVERIFY(dialog.typedMatchesNothing());
        QVERIFY(dialog.typedText()->isVisible());
        QCOMPARE(QApplication::focusWidget(), dialog.entryButton(focused));
    }
}

void TestCitySelectionDialog::typedTextShowsWhileItCounts()
{
    CitySelectionDialog dialog(manyCities(), QString());
    QVERIFY(showActive(dialog, 300));
    QLabel *typed = dialog.typedText();
    QVERIFY(!typed->isVisible());
    typeText(QStringLiteral("гор"));
    QVERIFY(typed->isVisible());
    QCOMPARE(typed->text(), QStringLiteral("гор"));
    // In the list's top right corner, over the list and clear of its bar.
    const QRect viewport(dialog.scrollArea()->viewport()->mapTo(&dialog, QPoint()),
                         dialog.scrollArea()->viewport()->size());
    QVERIFY(viewport.contains(typed->geometry()));
    QVERIFY(typed->geometry().right() > viewport.center().x());
    QVERIFY(typed->geometry().top() < viewport.top() + 10);

    // Once the typing counts no more, the text goes and the next key starts afresh.
    QTRY_VERIFY(!typed->isVisible());
    typeText(QStringLiteral("Город 3"));
    QCOMPARE(typed->text(), QStringLiteral("Город 3"));
    QCOMPARE(dialog.currentIndex(), 29);
}

void TestCitySelectionDialog::theKeysOwnTimesDecideWhenTheTypingPaused_data()
{
    // Keys: "<ms>:<text>" types the text a letter per 40 ms from that time of the window
    // system's clock, "<ms>:Enter" presses Enter then, and "timer" waits until the pause's timer
    // has hidden the typed text, as on a machine too busy to read the keys in time.
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("chosen");

    QTest::newRow("a burst read after the timer ran goes on")
        << QStringList{"1000:Город", "timer", "1200: 3"} << "Город 3" << -1;
    QTest::newRow("a pause between the keys' times starts afresh before the timer runs")
        << QStringList{"1000:Я", "2500:Город 3"} << "Город 3" << -1;
    QTest::newRow("Enter pressed right after a miss is refused, however late it is read")
        << QStringList{"1000:Город 3x", "timer", "1300:Enter"} << "Город 3x" << -1;
    QTest::newRow("Enter pressed after a pause chooses, however soon it is read")
        << QStringList{"1000:Город 3x", "2500:Enter"} << QString() << 29;
}

void TestCitySelectionDialog::theKeysOwnTimesDecideWhenTheTypingPaused()
{
    QFETCH(QStringList, keys);
    QFETCH(QString, shown);
    QFETCH(int, chosen);

    CitySelectionDialog dialog(manyCities(), QString());
    QSignalSpy choices(&dialog, &CitySelectionDialog::citySelected);
    QVERIFY(showActive(dialog, 300));
    const auto press = [](ulong time, Qt::Key key, const QString &text) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
        event.setTimestamp(time);
        QApplication::sendEvent(QApplication::focusWidget(), &event);
    };
    for (const QString &key : keys) {
        if (key == QLatin1String("timer")) {
            QTRY_VERIFY(!dialog.typedText()->isVisible());
            continue;
        }
        const qsizetype colon = key.indexOf(u':');
        ulong time = key.left(colon).toULong();
        const QString text = key.mid(colon + 1);
        if (text == QLatin1String("Enter")) {
            press(time, Qt::Key_Return, QString());
            continue;
        }
        for (const QChar c : text) {
            press(time, Qt::Key_unknown, QString(c));
            time += 40;
        }
    }

    QCOMPARE(choices.size(), chosen >= 0 ? 1 : 0);
    if (chosen >= 0) {
        QCOMPARE(choices.first().first().value<CityEntry>(), dialog.cities().at(chosen));
    } else {
        QVERIFY(dialog.typedText()->isVisible());
        QCOMPARE(dialog.typedText()->text(), shown);
    }
}

void TestCitySelectionDialog::opensAtTheTopWithTheCurrentCityMarked_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<int>("marked");

    QTest::newRow("near the top") << "Город 03" << 2;
    QTest::newRow("far down: marked, not scrolled to") << "Город 33" << 32;
    QTest::newRow("the last one") << "Город 40" << 39;
    QTest::newRow("not in the catalogue: nothing marked") << "Москва" << -1;
}

void TestCitySelectionDialog::opensAtTheTopWithTheCurrentCityMarked()
{
    QFETCH(QString, current);
    QFETCH(int, marked);

    CitySelectionDialog dialog(manyCities(), current);
    QVERIFY(showActive(dialog, 300));
    QCOMPARE(dialog.markedIndex(), marked);
    QCOMPARE(dialog.focusProxy(), dialog.entryButton(0));
    QCOMPARE(QApplication::focusWidget(), dialog.entryButton(0));
    QCOMPARE(dialog.scrollArea()->verticalScrollBar()->value(), 0);
    if (marked >= 0)
        QVERIFY(!dialog.entryButton(marked)->accessibleDescription().isEmpty());
    QVERIFY(dialog.entryButton(marked == 0 ? 1 : 0)->accessibleDescription().isEmpty());
}

void TestCitySelectionDialog::tabGoesBetweenTheListAndOk()
{
    CitySelectionDialog dialog(manyCities(), QStringLiteral("Город 05"));
    QVERIFY(showActive(dialog, 300));
    QTest::keyClick(dialog.entryButton(0), Qt::Key_Down);
    QTest::keyClick(dialog.entryButton(1), Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), dialog.entryButton(2));
    QTest::keyClick(dialog.entryButton(2), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), dialog.okButton());
    QVERIFY(inView(dialog, dialog.okButton()));
    // Back to the city the keyboard left.
    QTest::keyClick(dialog.okButton(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), dialog.entryButton(2));
    QTest::keyClick(dialog.entryButton(2), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), dialog.okButton());
}

void TestCitySelectionDialog::everyOpeningShowsTheSameSortedList()
{
    std::optional<CitiesData> data = decodeCatalogue(QStringLiteral(R"({"cities": [
        {"col": "262", "name": "Советск", "row": "326"},
        {"name": "Ёлкино", "row": "1", "col": "1"},
        {"name": "калининград", "row": "2", "col": "2"},
        {"name": "Zelenogradsk", "row": "330", "col": "239"},
        {"name": "Калининград", "row": "339", "col": "241"},
        {"row": "330", "name": "Светлогорск", "col": "234"}]})")
                                                         .toUtf8())
                                         .document;
    QVERIFY(data);
    const QStringList sorted{
        " List<dynamic> [...] = {name: Zelenogradsk, row: 330, col: 239}",
        " List<dynamic> [...] = {name: калининград, row: 2, col: 2}",
        " List<dynamic> [...] = {name: Калининград, row: 339, col: 241}",
        " List<dynamic> [...] = {row: 330, name: Светлогорск, col: 234}",
        " List<dynamic> [...] = {col: 262, name: Советск, row: 326}",
        " List<dynamic> [...] = {name: Ёлкино, row: 1, col: 1}",
    };
    for (int opening = 1; opening <= 3; ++opening) {
        DebugCapture log;
        CitySelectionDialog dialog(citiesForSelection(data), QStringLiteral("Калининград"));
        QCOMPARE(log.lines(), sorted);
        QCOMPARE(dialog.markedIndex(), 2);
    }
}

QTEST_MAIN(TestCitySelectionDialog)
#include "tst_cityselectiondialog.moc"
