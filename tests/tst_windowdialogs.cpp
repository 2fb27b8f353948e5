// The menu, the city list and the information dialogs as a user meets them: in the whole
// program's window, opened through the menu, driven by keys sent where the keyboard is and by
// clicks on the window.

#include "core/catalogue/cityorder.h"
#include "core/forecast/imagecache.h"
#include "core/net/httpclient.h"
#include "core/state/appstate.h"
#include "core/store/initexts.h"
#include "fakemeteoservice.h"
#include "testsupport.h"
#include "ui/app/myapp.h"
#include "ui/common/firstframehold.h"
#include "ui/common/theme.h"
#include "ui/dialogs/aboutdialog.h"
#include "ui/dialogs/cityselectiondialog.h"
#include "ui/dialogs/dialoghost.h"
#include "ui/dialogs/gestureshelp.h"
#include "ui/dialogs/legenddialog.h"
#include "ui/dialogs/mainmenu.h"
#include "ui/dialogs/menulabel.h"
#include "ui/page/homepage.h"
#include "ui/page/pageframe.h"
#include "ui/zoom/zoomview.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTest>
#include <QToolButton>
#include <algorithm>

namespace {

// The program as the entry point puts it up, against a fake service, with the shipped catalogue
// and the saved location in Qt's test folder.
struct Program
{
    Program()
    {
        ok = fake.listen();
        state.setPictureUrlTemplate(MeteoService::pictureUrlTemplate(fake.baseUrl()));
        app =
            std::make_unique<MyApp>(http, state, images, writer,
                                    ServiceSettings{.serviceBaseUrl = fake.baseUrl(),
                                                    .serviceSiteName = QStringLiteral("meteo.pl")});
        firstframehold::hold();
        app->run();
    }

    // Up, with its catalogue, its towns' other names and its saved location read, and the window
    // holding the keyboard.
    bool settle()
    {
        return ok && QTest::qWaitFor([this] {
                   return app->window() && state.citiesData && !state.cityNames.isEmpty() &&
                          !log.messages().filter(QStringLiteral("_loadPreferences(): ")).isEmpty();
               }) &&
               QTest::qWaitForWindowActive(app->window());
    }

    PageFrame *frame() const { return app->homePage()->state().pageFrame(); }
    template<typename Content> Content *dialog() const
    {
        return qobject_cast<Content *>(frame()->dialog());
    }
    QStringList saves() const
    {
        return log.messages().filter(QRegularExpression(QStringLiteral("^_savePreferences\\(\\)")));
    }
    // The location as the saved file holds it, in the form of the save's line.
    QString savedFile() const
    {
        QFile file(MyApp::preferencesFolder() + QStringLiteral("/location.ini"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QMap<QString, QString> texts = readIniTexts(file.readAll());
        return QStringLiteral("_savePreferences(): %1, %2, %3")
            .arg(texts.value(QStringLiteral("city")), texts.value(QStringLiteral("row")),
                 texts.value(QStringLiteral("col")));
    }

    // A click where a user would click: on the window, at a point of the widget.
    void click(QWidget *widget, QPoint at) const
    {
        QTest::mouseClick(app->window()->windowHandle(), Qt::LeftButton, {},
                          widget->mapTo(app->window(), at));
    }

    DebugCapture log;
    bool ok = false;
    FakeMeteoService fake;
    MyHttpOverrides http;
    AppState state;
    ImageCache images{http};
    FileWriter writer;
    std::unique_ptr<MyApp> app;
};

void pressKey(Qt::Key key, const QString &text = {})
{
    QWidget *target = QApplication::focusWidget();
    QVERIFY(target);
    QTest::sendKeyEvent(QTest::Click, target, key, text, Qt::NoModifier);
}

// F10, then Enter on the menu's first command.
CitySelectionDialog *openListByKeys(const Program &program)
{
    pressKey(Qt::Key_F10);
    if (!program.dialog<MainMenu>())
        return nullptr;
    pressKey(Qt::Key_Return);
    return program.dialog<CitySelectionDialog>();
}

QString saveLine(const CityEntry &city)
{
    return QStringLiteral("_savePreferences(): %1, %2, %3").arg(city.name, city.row, city.col);
}

// The entry whose row holds the point of the list's visible part.
qsizetype entryAt(const CitySelectionDialog &list, QPoint inViewport)
{
    const QWidget *viewport = list.scrollArea()->viewport();
    for (qsizetype i = 0; list.entryButton(i); ++i) {
        const QWidget *entry = list.entryButton(i);
        if (QRect(entry->mapTo(viewport, QPoint()), entry->size()).contains(inViewport))
            return i;
    }
    return -1;
}

} // namespace

class TestWindowDialogs final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    // Every run starts with nothing saved.
    void init()
    {
        QFile::remove(MyApp::preferencesFolder() + QStringLiteral("/location.ini"));
        QFile::remove(MyApp::preferencesFolder() + QStringLiteral("/window.ini"));
    }

    void listOpensAtTheTopWithTheKeyboardOnTheFirstCity();
    void keysChooseOrClose_data();
    void keysChooseOrClose();
    void typingFindsACity_data();
    void typingFindsACity();
    void typedNameChoosesItsTown_data();
    void typedNameChoosesItsTown();
    void clickOnAPartlyShownRowChoosesIt_data();
    void clickOnAPartlyShownRowChoosesIt();
    void menuShowsTheKeyboardWhenAKeyOpenedIt_data();
    void menuShowsTheKeyboardWhenAKeyOpenedIt();
    void informationDialogsTakeTheKeyboard_data();
    void informationDialogsTakeTheKeyboard();
    void everyDialogFitsTheWindow_data();
    void everyDialogFitsTheWindow();
};

void TestWindowDialogs::listOpensAtTheTopWithTheKeyboardOnTheFirstCity()
{
    Program program;
    QVERIFY(program.settle());
    CitySelectionDialog *list = openListByKeys(program);
    QVERIFY(list);
    QCOMPARE(QApplication::focusWidget(), list->entryButton(0));
    QScrollBar *bar = list->scrollArea()->verticalScrollBar();
    QCOMPARE(bar->value(), 0);
    // The current city is marked, and the list scrolls with its bar beside the entries, not
    // over their right edge where the mark is drawn.
    QVERIFY(list->markedIndex() >= 0);
    QTRY_VERIFY(bar->isVisible());
    QCOMPARE(list->scrollArea()->viewport()->width(), list->entryButton(0)->width());

    // The card is no taller than the window, and the list scrolls inside it.
    const QRect card = program.frame()->dialogHost()->card()->geometry();
    QVERIFY(program.frame()->rect().contains(card));
    QVERIFY(bar->maximum() > 0);
}

void TestWindowDialogs::keysChooseOrClose_data()
{
    // Keys: a key name, or "type:<text>"; the chosen entry in the sorted list, the last for -2,
    // none for -1.
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<int>("chosen");

    QTest::newRow("Enter chooses the first city") << QStringList{"Enter"} << 0;
    QTest::newRow("Space chooses the first city") << QStringList{"Space"} << 0;
    QTest::newRow("Down, Enter chooses the second") << QStringList{"Down", "Enter"} << 1;
    QTest::newRow("Up at the top stays on the first") << QStringList{"Up", "Enter"} << 0;
    QTest::newRow("End, Enter chooses the last") << QStringList{"End", "Enter"} << -2;
    QTest::newRow("Home after End") << QStringList{"End", "Home", "Enter"} << 0;
    QTest::newRow("Page Down, Page Up come back")
        << QStringList{"PageDown", "PageUp", "Enter"} << 0;
    QTest::newRow("typing goes to the city") << QStringList{"type:бал", "Enter"} << 1;
    QTest::newRow("Esc closes and chooses nothing") << QStringList{"Esc"} << -1;
    QTest::newRow("Tab, Enter is OK: nothing chosen") << QStringList{"Tab", "Enter"} << -1;
}

void TestWindowDialogs::keysChooseOrClose()
{
    QFETCH(QStringList, keys);
    QFETCH(int, chosen);

    Program program;
    QVERIFY(program.settle());
    const QList<CityEntry> cities = citiesForSelection(program.state.citiesData);
    QVERIFY(cities.size() > 20);
    QVERIFY(openListByKeys(program));

    const QMap<QString, Qt::Key> named{{"Enter", Qt::Key_Return},  {"Space", Qt::Key_Space},
                                       {"Up", Qt::Key_Up},         {"Down", Qt::Key_Down},
                                       {"Home", Qt::Key_Home},     {"End", Qt::Key_End},
                                       {"Esc", Qt::Key_Escape},    {"PageDown", Qt::Key_PageDown},
                                       {"PageUp", Qt::Key_PageUp}, {"Tab", Qt::Key_Tab}};
    for (const QString &key : keys) {
        if (key.startsWith(QLatin1String("type:"))) {
            for (const QChar c : key.mid(5))
                pressKey(Qt::Key_unknown, QString(c));
        } else {
            pressKey(named.value(key), key == QLatin1String("Space") ? QStringLiteral(" ") : "");
        }
    }

    QVERIFY(!program.frame()->dialog());
    if (chosen == -1) {
        QVERIFY(handleQueued());
        QCOMPARE(program.saves(), QStringList());
        return;
    }
    const CityEntry &city = chosen == -2 ? cities.constLast() : cities.at(chosen);
    QTRY_COMPARE(program.saves(), QStringList{saveLine(city)});
    QTRY_COMPARE(program.savedFile(), saveLine(city));
    QCOMPARE(program.state.location().cityName, city.name);
    QVERIFY(program.app->homePage()->state().header()->text().endsWith(city.name));
}

void TestWindowDialogs::typingFindsACity_data()
{
    // Typed a character at a time, "\b" for Backspace; the city the keyboard is then on, the
    // first of the list when empty, and the one Enter saves once any miss is taken back; whether
    // the typed text shows that it matches nothing.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("city");
    QTest::addColumn<bool>("unmatched");

    QTest::newRow("the start of a name") << "гродн"
                                         << "Гродно" << false;
    QTest::newRow("held in the middle when no name begins with it") << "Подл"
                                                                    << "Бяла-Подляска" << false;
    QTest::newRow("е typed for ё") << "Зелена"
                                   << "Зелёна-Гура" << false;
    QTest::newRow("Latin letters") << "Minsk"
                                   << "Минск" << false;
    QTest::newRow("Latin, ь left out") << "Gdansk"
                                       << "Гданьск" << false;
    QTest::newRow("an added town, told from its namesake by its region")
        << "Svetlogorsk ("
        << "Светлогорск (Гомельская обл.)" << false;
    QTest::newRow("a letter that matches nothing leaves the keyboard on the last match, and "
                  "Enter does not take it")
        << "Minskq"
        << "Минск" << true;
    QTest::newRow("Backspace takes back the letter that matched nothing") << "Minskq\b"
                                                                          << "Минск" << false;
    QTest::newRow("nothing matched at all: the keyboard stays on the first city, not taken")
        << "qq"
        << "" << true;
}

void TestWindowDialogs::typingFindsACity()
{
    QFETCH(QString, typed);
    QFETCH(QString, city);
    QFETCH(bool, unmatched);

    Program program;
    QVERIFY(program.settle());
    const QList<CityEntry> cities = citiesForSelection(program.state.citiesData);
    CitySelectionDialog *list = openListByKeys(program);
    QVERIFY(list);
    for (const QChar c : typed) {
        if (c == u'\b')
            pressKey(Qt::Key_Backspace);
        else
            pressKey(Qt::Key_unknown, QString(c));
    }

    const auto found = std::find_if(cities.cbegin(), cities.cend(),
                                    [&](const CityEntry &entry) { return entry.name == city; });
    const qsizetype index = city.isEmpty() ? 0 : found - cities.cbegin();
    QVERIFY2(index < cities.size(), qPrintable(city));
    QCOMPARE(QApplication::focusWidget(), list->entryButton(index));
    QLabel *shown = list->typedText();
    QVERIFY(shown->isVisible());
    QCOMPARE(shown->text(), QString(typed).remove(QRegularExpression(QStringLiteral(".\\x08"))));
    QCOMPARE(list->typedMatchesNothing(), unmatched);
    // The label's own background, beside the text.
    const QColor background = shown->grab().toImage().pixelColor(2, shown->height() / 2);
    QCOMPARE(background.rgb(),
             QColor::fromRgb(unmatched ? theme::errorRed : theme::labelBlue).rgb());

    pressKey(Qt::Key_Return);
    if (unmatched) {
        // A typo takes no city: the list stays open with the miss showing, until Backspace takes
        // the miss back.
        QCOMPARE(program.frame()->dialog(), list);
        QVERIFY(shown->isVisible());
        while (list->typedMatchesNothing())
            pressKey(Qt::Key_Backspace);
        QCOMPARE(QApplication::focusWidget(), list->entryButton(index));
        pressKey(Qt::Key_Return);
    }
    QVERIFY(!program.frame()->dialog());
    QTRY_COMPARE(program.saves(), QStringList{saveLine(cities.at(index))});
    QTRY_COMPARE(program.savedFile(), saveLine(cities.at(index)));
    QCOMPARE(program.state.location().cityName, cities.at(index).name);
}

void TestWindowDialogs::typedNameChoosesItsTown_data()
{
    // Keys: "type:<text>", typed a character at a time, or a key name, or "pause" for the wait
    // until the typing counts no more; the town saved at the end, none when empty.
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("saved");

    QTest::newRow("a Belarusian town's English name, not Ченстохова that holds хо")
        << QStringList{"type:Homel", "Enter"} << "Гомель";
    QTest::newRow("a Polish town's own name, not Бяла-Подляска")
        << QStringList{"type:Białystok", "Enter"} << "Белосток";
    QTest::newRow("the same typed without its marks")
        << QStringList{"type:bialystok", "Enter"} << "Белосток";
    QTest::newRow("a Belarusian English form, not Мальборк")
        << QStringList{"type:Mahilyow", "Enter"} << "Могилёв";
    QTest::newRow("a Belarusian town's own Latin name")
        << QStringList{"type:Hrodna", "Enter"} << "Гродно";
    QTest::newRow("the capital's Polish name")
        << QStringList{"type:Warszawa", "Enter"} << "Варшава";
    QTest::newRow("the capital's English name, small")
        << QStringList{"type:warsaw", "Enter"} << "Варшава";
    QTest::newRow("a Polish name with its mark")
        << QStringList{"type:Gdańsk", "Enter"} << "Гданьск";
    QTest::newRow("a former German name, not Кобрин")
        << QStringList{"type:Königsberg", "Enter"} << "Калининград";
    QTest::newRow("a miss chooses nothing, and the list stays open")
        << QStringList{"type:Homle", "Enter"} << "";
    QTest::newRow("a miss taken back with Backspace, then Enter takes the town it found")
        << QStringList{"type:Homle", "Enter", "Backspace", "Backspace", "Enter"} << "Гомель";
    QTest::newRow("a miss left for the typing's pause, then Enter takes the town it found")
        << QStringList{"type:Homle", "Enter", "pause", "Enter"} << "Гомель";
}

void TestWindowDialogs::typedNameChoosesItsTown()
{
    QFETCH(QStringList, keys);
    QFETCH(QString, saved);

    Program program;
    QVERIFY(program.settle());
    const QList<CityEntry> cities = citiesForSelection(program.state.citiesData);
    CitySelectionDialog *list = openListByKeys(program);
    QVERIFY(list);
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const QString &key = keys.at(i);
        if (key.startsWith(QLatin1String("type:"))) {
            for (const QChar c : key.mid(5))
                pressKey(Qt::Key_unknown, QString(c));
        } else if (key == QLatin1String("pause")) {
            QTRY_VERIFY_WITH_TIMEOUT(!list->typedText()->isVisible(), 5000);
        } else {
            pressKey(key == QLatin1String("Enter") ? Qt::Key_Return : Qt::Key_Backspace);
        }
        // An Enter before the last is refused: the list stays open on the miss.
        if (key == QLatin1String("Enter") && i + 1 < keys.size()) {
            QCOMPARE(program.frame()->dialog(), list);
            QVERIFY(list->typedMatchesNothing());
        }
    }

    if (saved.isEmpty()) {
        // Enter chooses at once and the choice closes the list: open, it has chosen nothing.
        QCOMPARE(program.frame()->dialog(), list);
        QVERIFY(list->typedMatchesNothing());
        QCOMPARE(program.saves(), QStringList());
        return;
    }
    QVERIFY(!program.frame()->dialog());
    const auto city = std::find_if(cities.cbegin(), cities.cend(),
                                   [&](const CityEntry &entry) { return entry.name == saved; });
    QVERIFY2(city != cities.cend(), qPrintable(saved));
    QTRY_COMPARE(program.saves(), QStringList{saveLine(*city)});
    QTRY_COMPARE(program.savedFile(), saveLine(*city));
}

void TestWindowDialogs::clickOnAPartlyShownRowChoosesIt_data()
{
    // Where the list is scrolled to, in parts of a row; which visible row is clicked.
    QTest::addColumn<double>("scrolledRows");
    QTest::addColumn<bool>("bottom");

    QTest::newRow("the row half shown at the bottom at opening") << 0.0 << true;
    QTest::newRow("the row half shown at the top") << 2.5 << false;
    QTest::newRow("the row half shown at the bottom, scrolled") << 2.5 << true;
    QTest::newRow("the first row, fully shown") << 0.0 << false;
}

void TestWindowDialogs::clickOnAPartlyShownRowChoosesIt()
{
    QFETCH(double, scrolledRows);
    QFETCH(bool, bottom);

    Program program;
    QVERIFY(program.settle());
    const QList<CityEntry> cities = citiesForSelection(program.state.citiesData);
    QTest::mouseClick(program.app->homePage()->state().menuButton(), Qt::LeftButton);
    MainMenu *menu = program.dialog<MainMenu>();
    QVERIFY(menu);
    program.click(menu->commands().constFirst(), QPoint(20, 15));
    CitySelectionDialog *list = program.dialog<CitySelectionDialog>();
    QVERIFY(list);

    const int rowHeight = list->entryButton(0)->height();
    list->scrollArea()->verticalScrollBar()->setValue(qRound(scrolledRows * rowHeight));
    const QWidget *viewport = list->scrollArea()->viewport();
    // Three pixels inside the list's visible edge.
    const QPoint at(40, bottom ? viewport->height() - 3 : 3);
    const qsizetype index = entryAt(*list, at);
    QVERIFY(index >= 0);
    program.click(list->scrollArea()->viewport(), at);

    QVERIFY(!program.frame()->dialog());
    QTRY_COMPARE(program.saves(), QStringList{saveLine(cities.at(index))});
    QTRY_COMPARE(program.savedFile(), saveLine(cities.at(index)));
}

void TestWindowDialogs::menuShowsTheKeyboardWhenAKeyOpenedIt_data()
{
    // What opens the menu: the keys pressed, or a click on the menu button for none.
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<bool>("shown");

    QTest::newRow("F10, the first key of the session") << QList<int>{Qt::Key_F10} << true;
    QTest::newRow("the Menu key, the first of the session") << QList<int>{Qt::Key_Menu} << true;
    QTest::newRow("F10 after a Tab") << QList<int>{Qt::Key_Tab, Qt::Key_F10} << true;
    QTest::newRow("a click on the menu button marks nothing") << QList<int>{} << false;
}

void TestWindowDialogs::menuShowsTheKeyboardWhenAKeyOpenedIt()
{
    QFETCH(QList<int>, keys);
    QFETCH(bool, shown);

    Program program;
    QVERIFY(program.settle());
    for (const int key : keys)
        pressKey(Qt::Key(key));
    if (keys.isEmpty()) {
        QTest::mouseClick(program.app->homePage()->state().menuButton(), Qt::LeftButton);
        // Away from the commands, so that no hover tints one.
        QTest::mouseMove(program.app->window(), QPoint(1, 1));
    }
    MainMenu *menu = program.dialog<MainMenu>();
    QVERIFY(menu);
    const QList<MenuLabel *> commands = menu->commands();
    QCOMPARE(QApplication::focusWidget(), commands.constFirst());

    // The first command against the second, where neither has text: a wash on the first alone
    // marks the keyboard.
    const QImage first = commands.at(0)->grab().toImage();
    const QImage second = commands.at(1)->grab().toImage();
    QCOMPARE(first.size(), second.size());
    const QPoint blank(first.width() - 3, first.height() / 2);
    QCOMPARE(first.pixel(blank) != second.pixel(blank), shown);
}

void TestWindowDialogs::informationDialogsTakeTheKeyboard_data()
{
    // The menu's command, by how many Downs from the first; the widget that gets the keyboard;
    // the window's size.
    QTest::addColumn<int>("downs");
    QTest::addColumn<QString>("focused");
    QTest::addColumn<QSize>("window");

    for (const QSize window : {QSize(1100, 760), MyHomePage::minimumSize}) {
        const QByteArray size =
            QByteArray::number(window.width()) + 'x' + QByteArray::number(window.height()) + ": ";
        QTest::newRow(size + "legend: its zoomable view") << 1 << "legend" << window;
        QTest::newRow(size + "gestures help: its OK, in view") << 3 << "help" << window;
        QTest::newRow(size + "About box: its OK, in view") << 4 << "about" << window;
    }
}

void TestWindowDialogs::informationDialogsTakeTheKeyboard()
{
    QFETCH(int, downs);
    QFETCH(QString, focused);
    QFETCH(QSize, window);

    Program program;
    QVERIFY(program.settle());
    program.app->window()->resize(window);
    QTRY_COMPARE(program.app->window()->size(), window);
    pressKey(Qt::Key_F10);
    MainMenu *menu = program.dialog<MainMenu>();
    QVERIFY(menu);
    QCOMPARE(QApplication::focusWidget(), menu->commands().constFirst());
    for (int i = 0; i < downs; ++i)
        pressKey(Qt::Key_Down);
    pressKey(Qt::Key_Return);

    QWidget *expected = nullptr;
    if (focused == QLatin1String("legend")) {
        auto *legend = program.dialog<LegendDialog>();
        expected = legend ? legend->zoomView() : nullptr;
    } else if (focused == QLatin1String("help")) {
        auto *help = program.dialog<GesturesHelp>();
        expected = help ? help->okButton() : nullptr;
    } else {
        auto *about = program.dialog<AboutDialog>();
        expected = about ? about->okButton() : nullptr;
    }
    QVERIFY(expected);
    QCOMPARE(QApplication::focusWidget(), expected);
    // All of it where the user sees it, not below the fold of a dialog taller than the window.
    DialogHost *host = program.frame()->dialogHost();
    const QWidget *shown = host->scrollArea() ? host->scrollArea()->viewport() : host->card();
    const QRect room(shown->mapTo(host, QPoint()), shown->size());
    QVERIFY(room.contains(QRect(expected->mapTo(host, QPoint()), expected->size())));
    pressKey(Qt::Key_Escape);
    QVERIFY(!program.frame()->dialog());
}

void TestWindowDialogs::everyDialogFitsTheWindow_data()
{
    // The menu itself for -1, else the menu's command by how many Downs from the first.
    QTest::addColumn<QSize>("window");
    QTest::addColumn<int>("downs");

    for (const QSize window : {MyHomePage::minimumSize, QSize(1100, 760)}) {
        const QByteArray size =
            QByteArray::number(window.width()) + 'x' + QByteArray::number(window.height()) + ": ";
        QTest::newRow(size + "menu") << window << -1;
        QTest::newRow(size + "city list") << window << 0;
        QTest::newRow(size + "legend") << window << 1;
        QTest::newRow(size + "gestures help") << window << 3;
        QTest::newRow(size + "About box") << window << 4;
    }
}

void TestWindowDialogs::everyDialogFitsTheWindow()
{
    QFETCH(QSize, window);
    QFETCH(int, downs);

    Program program;
    QVERIFY(program.settle());
    program.app->window()->resize(window);
    QTRY_COMPARE(program.app->window()->size(), window);
    pressKey(Qt::Key_F10);
    if (downs >= 0) {
        for (int i = 0; i < downs; ++i)
            pressKey(Qt::Key_Down);
        pressKey(Qt::Key_Return);
    }
    QWidget *content = program.frame()->dialog();
    QVERIFY(content);
    DialogHost *host = program.frame()->dialogHost();
    QVERIFY(program.frame()->rect().contains(host->card()->geometry()));

    // Where the content shows: the card's scrolling, or the whole card.
    QWidget *shown = host->card();
    if (QScrollArea *scroller = host->scrollArea()) {
        shown = scroller->viewport();
        const QScrollBar *bar = scroller->verticalScrollBar();
        QTRY_VERIFY(bar->isVisible() == (content->height() > shown->height()));
    }
    // No text runs past the right edge or is cut off at its foot: it wraps instead.
    const QRect room(shown->mapTo(host, QPoint()), shown->size());
    for (const QLabel *label : content->findChildren<QLabel *>()) {
        if (!label->isVisible() || label->text().isEmpty())
            continue;
        const QRect area(label->mapTo(host, QPoint()), label->size());
        QVERIFY2(area.right() <= room.right(), qPrintable(label->text()));
        const int needed = label->hasHeightForWidth() ? label->heightForWidth(label->width())
                                                      : label->sizeHint().height();
        QVERIFY2(label->height() >= needed, qPrintable(label->text()));
    }
}

QTEST_MAIN(TestWindowDialogs)
#include "tst_windowdialogs.moc"
