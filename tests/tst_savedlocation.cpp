// The saved location across runs of the page: read back at start, saved after each choice, and a
// store that cannot be opened or written.
#include "core/catalogue/cityorder.h"
#include "core/forecast/imagecache.h"
#include "core/net/httpclient.h"
#include "core/state/appstate.h"
#include "core/store/filewriter.h"
#include "core/store/initexts.h"
#include "core/store/preferences.h"
#include "fakemeteoservice.h"
#include "testsupport.h"
#include "ui/common/firstframehold.h"
#include "ui/dialogs/cityselectiondialog.h"
#include "ui/dialogs/mainmenu.h"
#include "ui/dialogs/menulabel.h"
#include "ui/page/homepage.h"
#include "ui/page/pageframe.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrlQuery>

namespace {

using Resource = FakeMeteoService::Resource;

const CityEntry gusev{.name = QStringLiteral("Гусев"),
                      .row = QStringLiteral("339"),
                      .col = QStringLiteral("267"),
                      .textForm = QStringLiteral("{name: Гусев, row: 339, col: 267}")};

// One run of the program's page: a window with its home page against the
// fake service, keeping its location in the given folder.
struct Run
{
    explicit Run(const QString &folder)
        : preferences(folder, writer)
    {
        ok = fake.listen();
        state.setPictureUrlTemplate(MeteoService::pictureUrlTemplate(fake.baseUrl()));
        state.setRemoteConfig({});
        window.resize(1100, 760);
        page = new MyHomePage(
            QStringLiteral("Прогноз погоды"),
            HomePageDependencies{.http = http,
                                 .state = state,
                                 .images = images,
                                 .writer = writer,
                                 .settings = ServiceSettings{.serviceBaseUrl = fake.baseUrl()},
                                 .preferences = &preferences},
            &window);
        window.setCentralWidget(page);
        // The builds as they come, and how many there were when the load
        // wrote its line.
        setDebugSink([this](const QString &line) {
            lines.append(line);
            if (line.contains(QLatin1String("] _loadPreferences(): ")))
                buildsAtLoad = home().buildCount();
        });
    }
    ~Run() { setDebugSink({}); }

    void start()
    {
        firstframehold::hold();
        firstframehold::attach(&window);
        home().initState();
    }

    MyHomePageState &home() const { return page->state(); }

    QStringList messages(const QString &prefix) const
    {
        QStringList found;
        for (const QString &line : lines) {
            const qsizetype at = line.indexOf(QLatin1String("] ") + prefix);
            if (line.startsWith(u'[') && at >= 0)
                found.append(line.mid(at + 2));
        }
        return found;
    }

    // Page requests for the grid cell, so far.
    int requestsFor(const QString &row, const QString &col) const
    {
        int count = 0;
        for (const QUrl &url : fake.requestedUrls()) {
            const QUrlQuery query(url);
            if (FakeMeteoService::resourceOf(url.path()) == Resource::Page &&
                query.queryItemValue(QStringLiteral("row")) == row &&
                query.queryItemValue(QStringLiteral("col")) == col)
                ++count;
        }
        return count;
    }

    QString header() const { return home().header()->text(); }

    bool ok = false;
    FakeMeteoService fake;
    MyHttpOverrides http;
    AppState state;
    ImageCache images{http};
    FileWriter writer;
    Preferences preferences;
    QMainWindow window;
    MyHomePage *page = nullptr;
    QStringList lines;
    int buildsAtLoad = -1;
};

const QString headerPrefix = QStringLiteral("Прогноз погоды на 48 часов для г. ");

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return QDir().mkpath(QFileInfo(path).path()) && file.open(QIODevice::WriteOnly) &&
           file.write(bytes) == bytes.size();
}

// The city, row and column that the saved file holds; none without a file.
QStringList savedIn(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QMap<QString, QString> texts = readIniTexts(file.readAll());
    return {texts.value(QStringLiteral("city")), texts.value(QStringLiteral("row")),
            texts.value(QStringLiteral("col"))};
}

} // namespace

class TestSavedLocation final : public QObject
{
    Q_OBJECT

private slots:
    void init() { QVERIFY(!firstframehold::isHeld()); }

    void firstRunKeepsTheDefaultAndStillRebuilds();
    void storedValuesApplyEachByItself_data();
    void storedValuesApplyEachByItself();
    void aChoiceIsSavedAndComesBackAtTheNextRun();
    void choosingTheCurrentCityStillSavesAndRetrieves();
    void aChoiceDoesNotWaitForASlowDisk();
    void storeThatCannotBeOpenedChangesNothing();
    void aChoiceThatCannotBeWrittenStillTakesEffect_data();
    void aChoiceThatCannotBeWrittenStillTakesEffect();
    void theListChangesTheLocationOnlyByAChoice_data();
    void theListChangesTheLocationOnlyByAChoice();
};

void TestSavedLocation::firstRunKeepsTheDefaultAndStillRebuilds()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Run run(dir.path());
    QVERIFY(run.ok);
    run.start();
    // The first build does not wait for the store.
    QCOMPARE(run.home().buildCount(), 1);
    QVERIFY(run.messages("_loadPreferences").isEmpty());

    QTRY_COMPARE(run.messages("_loadPreferences"),
                 QStringList{"_loadPreferences(): null, null, null"});
    QTRY_VERIFY(run.home().buildCount() > run.buildsAtLoad);
    QCOMPARE(run.state.location().cityName, QStringLiteral("Калининград"));
    QCOMPARE(run.state.location().gridRow, QStringLiteral("339"));
    QCOMPARE(run.state.location().gridCol, QStringLiteral("241"));
    QCOMPARE(run.header(), headerPrefix + QStringLiteral("Калининград"));
    // Loading writes nothing.
    QVERIFY(run.messages("_savePreferences").isEmpty());
    QVERIFY(!QFile::exists(run.preferences.filePath()));
}

void TestSavedLocation::storedValuesApplyEachByItself_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("location");
    QTest::addColumn<QString>("line");

    QTest::newRow("all three") << QByteArray("[General]\ncity=Гусев\nrow=339\ncol=267\n")
                               << QStringList{"Гусев", "339", "267"}
                               << "_loadPreferences(): Гусев, 339, 267";
    QTest::newRow("only the city: the cell stays")
        << QByteArray("[General]\ncity=Гусев\n") << QStringList{"Гусев", "339", "241"}
        << "_loadPreferences(): Гусев, null, null";
    QTest::newRow("only the column")
        << QByteArray("[General]\ncol=250\n") << QStringList{"Калининград", "339", "250"}
        << "_loadPreferences(): null, null, 250";
    QTest::newRow("values of another type count as missing")
        << QByteArray("[General]\ncity=Гусев\nrow=1, 2\ncol=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)\n")
        << QStringList{"Гусев", "339", "241"} << "_loadPreferences(): Гусев, null, null";
    QTest::newRow("texts as stored, not checked")
        << QByteArray("[General]\ncity=\nrow=abc\ncol=\" 7 \"\n") << QStringList{"", "abc", " 7 "}
        << "_loadPreferences(): , abc,  7 ";
    QTest::newRow("a line break in a stored city stays inside the line")
        << QByteArray("[General]\ncity=a\\nb\nrow=339\ncol=241\n")
        << QStringList{"a\nb", "339", "241"} << "_loadPreferences(): a\\nb, 339, 241";
}

void TestSavedLocation::storedValuesApplyEachByItself()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, location);
    QFETCH(QString, line);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Run run(dir.path());
    QVERIFY(run.ok);
    QVERIFY(writeFile(run.preferences.filePath(), file));
    run.start();
    QTRY_COMPARE(run.messages("_loadPreferences"), QStringList{line});
    QCOMPARE(QStringList({run.state.location().cityName, run.state.location().gridRow,
                          run.state.location().gridCol}),
             location);
    // The rebuild after the load shows it and fetches its forecast.
    QTRY_VERIFY(run.home().buildCount() > run.buildsAtLoad);
    QCOMPARE(run.header(), headerPrefix + location.at(0));
    QTRY_VERIFY(run.requestsFor(location.at(1), location.at(2)) > 0);
}

void TestSavedLocation::aChoiceIsSavedAndComesBackAtTheNextRun()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.path() + QStringLiteral("/meteogram");
    {
        Run first(folder);
        QVERIFY(first.ok);
        first.start();
        QTRY_COMPARE(first.messages("_loadPreferences").size(), 1);
        QTRY_VERIFY(first.home().buildCount() > first.buildsAtLoad);
        const int builds = first.home().buildCount();

        first.home().chooseCity(gusev);
        // In effect at once, before it is saved.
        QCOMPARE(first.state.location().cityName, gusev.name);
        QCOMPARE(first.state.location().gridRow, gusev.row);
        QCOMPARE(first.state.location().gridCol, gusev.col);
        QTRY_COMPARE(first.home().buildCount(), builds + 1);
        QCOMPARE(first.header(), headerPrefix + gusev.name);
        QTRY_COMPARE(first.requestsFor("339", "267"), 1);
        QTRY_COMPARE(first.messages("_savePreferences"),
                     QStringList{"_savePreferences(): Гусев, 339, 267"});
        QTRY_COMPARE(savedIn(first.preferences.filePath()), (QStringList{"Гусев", "339", "267"}));
    }

    Run next(folder);
    QVERIFY(next.ok);
    next.start();
    // The first build of a run is always for the default.
    QCOMPARE(next.header(), headerPrefix + QStringLiteral("Калининград"));
    QTRY_COMPARE(next.messages("_loadPreferences"),
                 QStringList{"_loadPreferences(): Гусев, 339, 267"});
    QTRY_VERIFY(next.home().buildCount() > next.buildsAtLoad);
    QCOMPARE(next.header(), headerPrefix + gusev.name);
    QTRY_COMPARE(next.requestsFor("339", "267"), 1);
    QVERIFY(next.messages("_savePreferences").isEmpty());
}

void TestSavedLocation::choosingTheCurrentCityStillSavesAndRetrieves()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Run run(dir.path());
    QVERIFY(run.ok);
    run.start();
    QTRY_VERIFY(run.home().buildCount() > run.buildsAtLoad && run.buildsAtLoad > 0);
    QTRY_VERIFY(run.fake.requestCount(Resource::Picture) > 0);
    const int requests = run.requestsFor("339", "241");

    run.home().chooseCity(CityEntry{.name = "Калининград", .row = "339", .col = "241"});
    QTRY_COMPARE(run.requestsFor("339", "241"), requests + 1);
    QTRY_COMPARE(run.messages("_savePreferences"),
                 QStringList{"_savePreferences(): Калининград, 339, 241"});
    QTRY_COMPARE(savedIn(run.preferences.filePath()), (QStringList{"Калининград", "339", "241"}));
}

void TestSavedLocation::aChoiceDoesNotWaitForASlowDisk()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Run run(dir.path());
    QVERIFY(run.ok);
    run.start();
    QTRY_VERIFY(run.home().buildCount() > run.buildsAtLoad && run.buildsAtLoad > 0);

    WriterHold disk(run.writer);
    run.home().chooseCity(gusev);
    // The page goes on with the choice while the disk holds its save: it shows the city and
    // asks for its forecast, with the save's line logged as it was asked for.
    QTRY_COMPARE(run.requestsFor("339", "267"), 1);
    QCOMPARE(run.header(), headerPrefix + gusev.name);
    QCOMPARE(run.messages("_savePreferences"), QStringList{"_savePreferences(): Гусев, 339, 267"});
    QCOMPARE(savedIn(run.preferences.filePath()), QStringList());

    disk.release();
    QTRY_COMPARE(savedIn(run.preferences.filePath()), (QStringList{"Гусев", "339", "267"}));
    QCOMPARE(run.messages("<!>"), QStringList());
}

void TestSavedLocation::storeThatCannotBeOpenedChangesNothing()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.path() + QStringLiteral("/meteogram");
    QVERIFY(writeFile(folder, "a file where the folder should be"));
    Run run(folder);
    QVERIFY(run.ok);
    run.start();
    // The version information brings its build; the store brings none.
    QTRY_COMPARE(run.home().buildCount(), 2);
    QTRY_VERIFY(run.fake.requestCount(Resource::Picture) > 0);
    QCoreApplication::processEvents();
    QCOMPARE(run.home().buildCount(), 2);
    QVERIFY(run.messages("_loadPreferences").isEmpty());

    // A choice still takes effect for this run; nothing is saved or shown.
    run.home().chooseCity(gusev);
    QTRY_COMPARE(run.requestsFor("339", "267"), 1);
    QCOMPARE(run.header(), headerPrefix + gusev.name);
    QCoreApplication::processEvents();
    QVERIFY(run.messages("_savePreferences").isEmpty());
    // Only the store says that it could not be opened.
    QCOMPARE(run.messages("<!>"),
             QStringList{"<!> Cannot read the location from " + run.preferences.filePath() +
                         ": its folder's name is taken by a file"});
}

void TestSavedLocation::aChoiceThatCannotBeWrittenStillTakesEffect_data()
{
    QTest::addColumn<bool>("readOnly");
    QTest::newRow("the folder taken away, a file in its place") << false;
    QTest::newRow("the folder made read-only") << true;
}

void TestSavedLocation::aChoiceThatCannotBeWrittenStillTakesEffect()
{
    QFETCH(bool, readOnly);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.path() + QStringLiteral("/meteogram");
    QVERIFY(QDir().mkpath(folder));
    Run run(folder);
    QVERIFY(run.ok);
    run.start();
    QTRY_COMPARE(run.messages("_loadPreferences").size(), 1);
    QTRY_VERIFY(run.home().buildCount() > run.buildsAtLoad);
    // So that the folder can be cleared away whatever the outcome.
    const auto writable = qScopeGuard([&folder] {
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner);
    });
    if (readOnly) {
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        QFile probe(folder + QStringLiteral("/probe"));
        if (probe.open(QIODevice::WriteOnly)) {
            probe.remove();
            QSKIP("This user writes into read-only folders");
        }
    } else {
        QVERIFY(QDir(folder).removeRecursively());
        QVERIFY(writeFile(folder, "a file where the folder was"));
    }

    for (const CityEntry &city : {gusev, CityEntry{.name = QStringLiteral("Советск"),
                                         .row = QStringLiteral("326"),
                                         .col = QStringLiteral("262")}}) {
        run.home().chooseCity(city);
        QCOMPARE(run.state.location().cityName, city.name);
        QTRY_COMPARE(run.header(), headerPrefix + city.name);
        QTRY_COMPARE(run.requestsFor(city.row, city.col), 1);
    }
    QTRY_COMPARE(run.messages("_savePreferences"),
                 QStringList({"_savePreferences(): Гусев, 339, 267",
                              "_savePreferences(): Советск, 326, 262"}));
    QTRY_VERIFY(run.messages("<!> Cannot save the location").size() >= 1);
}

void TestSavedLocation::theListChangesTheLocationOnlyByAChoice_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("chosen");

    QTest::newRow("OK") << "OK" << false;
    QTest::newRow("Esc") << "Esc" << false;
    QTest::newRow("closed from outside") << "outside" << false;
    QTest::newRow("a tap on a city") << "tap" << true;
}

void TestSavedLocation::theListChangesTheLocationOnlyByAChoice()
{
    QFETCH(QString, how);
    QFETCH(bool, chosen);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Run run(dir.path());
    QVERIFY(run.ok);
    run.state.citiesData = decodeCatalogue(QStringLiteral(R"({"cities": [
        {"col": "262", "row": "326", "name": "Советск"},
        {"name": "Гусев", "col": "267", "row": "339"},
        {"name": "Неполный", "row": "1"}]})")
                                               .toUtf8())
                               .document;
    run.start();
    QTRY_VERIFY(run.home().buildCount() > run.buildsAtLoad && run.buildsAtLoad > 0);
    const int builds = run.home().buildCount();
    run.lines.clear();

    // Through the menu, as a user opens it.
    QVERIFY(QTest::qWaitForWindowExposed(&run.window));
    QTest::mouseClick(run.home().menuButton(), Qt::LeftButton);
    auto *menu = qobject_cast<MainMenu *>(run.home().pageFrame()->dialog());
    QVERIFY(menu);
    run.lines.clear();
    QTest::mouseClick(menu->commands().at(0), Qt::LeftButton);
    auto *list = qobject_cast<CitySelectionDialog *>(run.home().pageFrame()->dialog());
    QVERIFY(list);
    const QStringList built = run.lines;
    QCOMPARE(built.size(), 3);
    QVERIFY(built.at(0).startsWith(u'['));
    QVERIFY(built.at(0).endsWith("] <!> City list: 1 of 3 catalogue entries left out: not an "
                                 "object with a text \"name\", \"row\" and \"col\""));
    QCOMPARE(built.mid(1),
             QStringList({" List<dynamic> [...] = {name: Гусев, col: 267, row: 339}",
                          " List<dynamic> [...] = {col: 262, row: 326, name: Советск}"}));

    QPointer<CitySelectionDialog> open(list);
    if (how == QLatin1String("OK"))
        QTest::mouseClick(list->okButton(), Qt::LeftButton);
    else if (how == QLatin1String("Esc"))
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    else if (how == QLatin1String("outside"))
        QTest::mouseClick(run.window.windowHandle(), Qt::LeftButton, {}, QPoint(5, 5));
    else
        QTest::mouseClick(list->entryButton(1), Qt::LeftButton);
    QTRY_VERIFY(!open);
    QVERIFY(!run.home().pageFrame()->dialog());

    QCOMPARE(run.state.location().cityName,
             chosen ? QStringLiteral("Советск") : QStringLiteral("Калининград"));
    QCOMPARE(run.state.location().gridRow, chosen ? QStringLiteral("326") : QStringLiteral("339"));
    QCOMPARE(run.state.location().gridCol, chosen ? QStringLiteral("262") : QStringLiteral("241"));
    if (chosen) {
        QTRY_COMPARE(run.messages("_savePreferences"),
                     QStringList{"_savePreferences(): Советск, 326, 262"});
        QTRY_COMPARE(savedIn(run.preferences.filePath()), (QStringList{"Советск", "326", "262"}));
        QTRY_COMPARE(run.requestsFor("326", "262"), 1);
        QCOMPARE(run.header(), headerPrefix + QStringLiteral("Советск"));
    } else {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(run.home().buildCount(), builds);
        QVERIFY(run.messages("_savePreferences").isEmpty());
        QVERIFY(!QFile::exists(run.preferences.filePath()));
    }
}

QTEST_MAIN(TestSavedLocation)
#include "tst_savedlocation.moc"
