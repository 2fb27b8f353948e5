// The program's start through MyApp: its two loads, the first window and the window as the last
// run left it, the remote configuration's picture override and update check, and the update
// notice.
#include "core/base/assetkeys.h"
#include "core/base/buildsettings.h"
#include "core/forecast/imagecache.h"
#include "core/net/httpclient.h"
#include "core/state/appstate.h"
#include "core/state/remoteconfig.h"
#include "core/store/firstwindow.h"
#include "core/store/initexts.h"
#include "core/store/windowstore.h"
#include "fakemeteoservice.h"
#include "framecounter.h"
#include "testsupport.h"
#include "ui/app/myapp.h"
#include "ui/common/firstframehold.h"
#include "ui/common/nextframe.h"
#include "ui/forecast/forecastview.h"
#include "ui/page/homepage.h"
#include "ui/page/noticearea.h"
#include "ui/page/pageframe.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMainWindow>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

using Resource = FakeMeteoService::Resource;
using Fault = FakeMeteoService::Fault;
using Shown = ForecastView::Shown;

// The notice, spelled by code points, so a lost symbol or a squeezed blank
// in the program's text shows.
const QString expectedNotice = QString::fromUcs4(U"\U0001F525\u0020\u0020\u0020") +
                               QStringLiteral("Вышла новая версия приложения!");

// Placeholders for addresses that only exist once the fake service listens.
const QByteArray overrideMark = "%OVERRIDE%";
const QString fakeServer = QStringLiteral("<fake>");
const QString refusingServer = QStringLiteral("<refusing>");

Fault faultWith(std::function<void(Fault &)> change)
{
    Fault fault;
    change(fault);
    return fault;
}

// The root application against a fake service, as the entry point puts it
// up, with a stand-in for the package information and an ear on its notice.
struct Root
{
    explicit Root(std::optional<QByteArray> config, bool withConfigServer = true)
    {
        ok = fake.listen();
        if (config)
            fake.setConfigDocument(config->replace(overrideMark, overrideTemplate().toUtf8()));
        state.setPictureUrlTemplate(builtInTemplate());
        configBaseUrl = withConfigServer ? fake.baseUrl() + u'/' : QString();
    }

    // The service's own template, and the override's: the same pictures,
    // told apart by a mark.
    QString builtInTemplate() const { return MeteoService::pictureUrlTemplate(fake.baseUrl()); }
    QString overrideTemplate() const { return builtInTemplate() + QStringLiteral("&via=config"); }

    // Builds the root with the settings made so far and runs it.
    void run()
    {
        RemoteConfigWiring wiring;
        wiring.fetchTimeout = fetchTimeout;
        wiring.packageInfo = [this](QObject *context, auto done) {
            ++packageInfoRequests;
            const auto deliver = [this, done](const std::optional<AppInfo> &info) {
                done(info);
                ++packageInfoDelivered;
            };
            if (realPackageInfo) {
                readPackageInfo(context, deliver);
                return;
            }
            std::optional<AppInfo> info;
            if (packageInfoAvailable) {
                info.emplace();
                info->buildNumber = installedBuild;
            }
            heldPackageInfo = [deliver, info] { deliver(info); };
            if (!holdPackageInfo)
                QTimer::singleShot(0, context, heldPackageInfo);
        };
        app =
            std::make_unique<MyApp>(http, state, images, writer,
                                    ServiceSettings{.serviceBaseUrl = fake.baseUrl(),
                                                    .configBaseUrl = configBaseUrl,
                                                    .serviceSiteName = QStringLiteral("meteo.pl")},
                                    std::move(wiring));
        notices = std::make_unique<QSignalSpy>(app->remoteConfiguration(),
                                               &RemoteConfig::updateNoticeDue);
        firstframehold::hold();
        app->run();
    }

    ForecastView *forecastView() const
    {
        return app && app->homePage() ? app->homePage()->state().forecastView() : nullptr;
    }
    bool showsPicture() const
    {
        return forecastView() && forecastView()->shown() == Shown::Picture;
    }

    QStringList pictureUrls() const
    {
        QStringList urls;
        for (const QUrl &url : fake.requestedUrls()) {
            if (FakeMeteoService::resourceOf(url.path()) == Resource::Picture)
                urls.append(url.toString());
        }
        return urls;
    }

    bool ok = false;
    FakeMeteoService fake;
    MyHttpOverrides http;
    AppState state;
    ImageCache images{http};
    FileWriter writer;
    QString configBaseUrl;
    std::chrono::milliseconds fetchTimeout = configFetchTimeout;
    bool realPackageInfo = false;
    QString installedBuild = QStringLiteral("12");
    bool packageInfoAvailable = true;
    bool holdPackageInfo = false;
    int packageInfoRequests = 0;
    int packageInfoDelivered = 0;
    std::function<void()> heldPackageInfo;
    std::unique_ptr<MyApp> app;
    // Each notice due: its text and its duration in milliseconds.
    std::unique_ptr<QSignalSpy> notices;
};

// Asks the window for a frame that repaints all of it: an update of the
// top-level widget alone paints nothing where opaque children cover it.
void repaintAll(QWidget *window)
{
    window->update();
    for (QWidget *widget : window->findChildren<QWidget *>())
        widget->update();
}

// Lets the window draw one more frame and the event loop come back, so that
// whatever waited for a frame has had its turn.
bool passFrame(QWidget *window)
{
    bool drawn = false;
    QObject context;
    runAfterNextFrame(window, &context, [&] { drawn = true; });
    repaintAll(window);
    const bool passed = QTest::qWaitFor([&] { return drawn; });
    settle();
    return passed;
}

// What stands where the window's file goes.
enum class Occupant { File, Folder, Fifo, LinkToFifo, LinkToNothing };

QString windowFile()
{
    return MyApp::preferencesFolder() + QStringLiteral("/window.ini");
}

// Where a link in the window file's place leads.
QString linkTarget()
{
    return MyApp::preferencesFolder() + QStringLiteral("/elsewhere.ini");
}

// Whatever the last case left in the window file's place, and where a link led.
void removeWindowFile()
{
    if (QFileInfo(windowFile()).isDir() && !QFileInfo(windowFile()).isSymLink())
        QDir(windowFile()).removeRecursively();
    else
        QFile::remove(windowFile());
    QFile::remove(linkTarget());
}

QByteArray windowFileBytes()
{
    QFile file(windowFile());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The window's file once the writer has told every save asked of it. Read while a save replaces
// it, the file would keep Windows from replacing it, and that save would fail.
QByteArray writtenWindowFile(const FileWriter &writer)
{
    if (!QTest::qWaitFor([&writer] { return !writer.writing(); }))
        return {};
    return windowFileBytes();
}

// Runs the root and waits for its window, up and shown as the user first sees it.
QMainWindow *shownWindow(Root &root)
{
    if (!root.ok)
        return nullptr;
    root.run();
    const bool shown =
        QTest::qWaitFor([&] { return root.app->window() && root.app->window()->isVisible(); });
    return shown ? root.app->window() : nullptr;
}

// Ctrl+S where the keyboard is, once the forecast shows, and the save dialog that it opens.
QFileDialog *openSaveDialog(const Root &root)
{
    if (!QTest::qWaitFor(
            [&] { return root.showsPicture() && root.forecastView()->hasShownPicture(); }) ||
        !QTest::qWaitForWindowActive(root.app->window()))
        return nullptr;
    QWidget *target = QApplication::focusWidget();
    QTest::keyClick(target ? target : root.app->window(), Qt::Key_S, Qt::ControlModifier);
    QFileDialog *dialog = nullptr;
    const bool open = QTest::qWaitFor([&] {
        dialog = root.app->window()->findChild<QFileDialog *>();
        return dialog && dialog->isVisible();
    });
    return open ? dialog : nullptr;
}

// Where the first-run rule puts the window on its screen.
QRect firstPlace(const QMainWindow &window)
{
    return firstWindowGeometry(window.screen()->availableGeometry(), QSize(1100, 760),
                               MyHomePage::minimumSize);
}

QStringList newUrlLines(const DebugCapture &log)
{
    return log.messages().filter(QRegularExpression(QStringLiteral("^New URL")));
}

} // namespace

class TestMyApp final : public QObject
{
    Q_OBJECT

private slots:
    // The saved location is read from Qt's test folder, never the user's.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    // Each case starts as a first run, and leaves no window file to the next.
    void init() { removeWindowFile(); }
    void cleanup() { removeWindowFile(); }

    void startsOnceWithItsTwoLoads();
    void firstWindowFitsItsScreen();
    void windowComesBackAsItWasLeft_data();
    void windowComesBackAsItWasLeft();
    void unusableWindowFileOpensAsAFirstWindow_data();
    void unusableWindowFileOpensAsAFirstWindow();
    void configurationFailureGivesAnEmptyOne_data();
    void configurationFailureGivesAnEmptyOne();
    void overrideRule_data();
    void overrideRule();
    void updateCheck_data();
    void updateCheck();
    void bakedBuildNumberIsTheInstalledOne_data();
    void bakedBuildNumberIsTheInstalledOne();
    void packageInformationUnavailableStopsTheProcessing();
    void overrideServesFromTheNextPictureUrl();
    void overrideThatIsNoWebAddressReadsNoFile();
    void overrideOfAnOddShapeIsLoggedAsOneShortLine_data();
    void overrideOfAnOddShapeIsLoggedAsOneShortLine();
    void noticeWaitsForAFrameAfterThePackageInformation();
    void noNoticeWithoutAFrame();
};

void TestMyApp::startsOnceWithItsTwoLoads()
{
    Root root(QByteArray(R"({"build": "7", "other": true})"));
    QVERIFY(root.ok);
    QVERIFY(MyApp::preferencesFolder().startsWith(
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)));
    DebugCapture log;
    root.run();
    root.app->run();
    // Built on the event loop, not during run().
    QVERIFY(!root.app->window());
    QTRY_VERIFY(root.app->window());
    QCOMPARE(root.app->window()->windowTitle(), QStringLiteral("Прогноз погоды"));
    QVERIFY(root.app->window()->isVisible());
    QVERIFY(!firstframehold::isHeld());
    // The program's picture, once the first frame is out.
    QTRY_COMPARE(root.app->window()->windowIcon().availableSizes(), QList<QSize>{QSize(256, 256)});

    QTRY_VERIFY(root.state.remoteConfig().has_value());
    QCOMPARE(root.state.remoteConfig()->value("build").toString(), QStringLiteral("7"));
    QTRY_VERIFY(root.state.citiesData.has_value());
    QVERIFY(root.state.citiesData->cities.has_value());
    QVERIFY(!root.state.citiesData->cities->isEmpty());
    // And beside the catalogue, the other names of its towns.
    QTRY_VERIFY(root.state.cityNames.value(QStringLiteral("Гомель")).contains(u"Homel"));
    // The page reads the saved location from the store the root made.
    QTRY_COMPARE(log.messages().filter(QStringLiteral("_loadPreferences(): ")).size(), 1);

    // Later builds of the page load neither again.
    const int pages = root.fake.requestCount(Resource::Page);
    root.app->window()->resize(700, 900);
    QTRY_VERIFY(root.fake.requestCount(Resource::Page) > pages);
    root.app->homePage()->state().markNeedsBuild();
    QTRY_VERIFY(root.fake.requestCount(Resource::Page) > pages + 1);
    root.app->homePage()->state().markNeedsBuild();
    QTRY_VERIFY(root.fake.requestCount(Resource::Page) > pages + 2);
    QCOMPARE(root.fake.requestCount(Resource::Config), 1);
    QVERIFY(root.fake.requestedUrls().contains(
        QUrl(root.fake.baseUrl() + QStringLiteral("/info.kestrund.nimbrel.json"))));
    QCOMPARE(root.packageInfoRequests, 1);
}

void TestMyApp::firstWindowFitsItsScreen()
{
    Root root(QByteArray("{}"));
    QVERIFY(root.ok);
    root.run();
    QTRY_VERIFY(root.app->window());
    const QMainWindow *window = root.app->window();
    QVERIFY(window->screen());
    const QRect available = window->screen()->availableGeometry();
    const QRect expected =
        firstWindowGeometry(available, QSize(1100, 760), MyHomePage::minimumSize);
    QCOMPARE(window->size(), expected.size());
    QCOMPARE(window->pos(), expected.topLeft());
    // Offscreen, the screen is 800 x 600: the window is smaller than the page is made for,
    // and all of it, the menu button too, is on the screen.
    QVERIFY(window->width() < 1100);
    QVERIFY(available.contains(window->frameGeometry()));
    const QToolButton *button = root.app->homePage()->state().menuButton();
    QVERIFY(available.contains(QRect(button->mapToGlobal(QPoint(0, 0)), button->size())));
}

void TestMyApp::windowComesBackAsItWasLeft_data()
{
    // Where the user left the window out of the maximised state, on the 800 x 600 offscreen
    // screen, and whether it was maximised.
    QTest::addColumn<QRect>("place");
    QTest::addColumn<bool>("maximized");

    QTest::newRow("moved and made smaller") << QRect(40, 30, 640, 480) << false;
    QTest::newRow("maximised, its place out of it kept too") << QRect(60, 50, 500, 400) << true;
}

void TestMyApp::windowComesBackAsItWasLeft()
{
    QFETCH(QRect, place);
    QFETCH(bool, maximized);

    QTemporaryDir saves;
    QVERIFY(saves.isValid());
    const QString picturePath = saves.filePath(QStringLiteral("прогноз.png"));
    {
        Root root(QByteArray("{}"));
        DebugCapture log;
        QMainWindow *window = shownWindow(root);
        QVERIFY(window);
        QVERIFY(window->geometry() != place);
        window->setGeometry(place);
        QTRY_COMPARE(window->geometry(), place);
        // Written once the window rests, before any close.
        QTRY_VERIFY(
            writtenWindowFile(root.writer).contains("width=" + QByteArray::number(place.width())));
        if (maximized) {
            window->showMaximized();
            QTRY_VERIFY(window->isMaximized());
            QCOMPARE(window->normalGeometry(), place);
        }

        QFileDialog *dialog = openSaveDialog(root);
        QVERIFY(dialog);
        dialog->selectFile(picturePath);
        QPushButton *saveButton = nullptr;
        for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
            if (button->text() == QStringLiteral("Сохранить"))
                saveButton = button;
        }
        QVERIFY(saveButton);
        QTest::mouseClick(saveButton, Qt::LeftButton);
        QTRY_VERIFY(!QImage(picturePath).isNull());
        // The folder of the save is kept once the picture is written.
        QTRY_COMPARE(
            readIniTexts(writtenWindowFile(root.writer)).value(QStringLiteral("saveFolder")),
            QDir(saves.path()).absolutePath());
        QVERIFY(window->close());
        QTRY_COMPARE(
            readIniTexts(writtenWindowFile(root.writer)).value(QStringLiteral("maximized")),
            maximized ? QStringLiteral("true") : QStringLiteral("false"));
        QVERIFY(log.messages().filter(QStringLiteral("<!>")).isEmpty());
    }

    Root root(QByteArray("{}"));
    DebugCapture log;
    QMainWindow *window = shownWindow(root);
    QVERIFY(window);
    QTRY_COMPARE(window->isMaximized(), maximized);
    QCOMPARE(window->normalGeometry(), place);
    if (!maximized)
        QCOMPARE(window->geometry(), place);
    // The save dialog starts where the last picture went.
    QFileDialog *dialog = openSaveDialog(root);
    QVERIFY(dialog);
    QCOMPARE(QFileInfo(dialog->selectedFiles().value(0)).absolutePath(),
             QDir(saves.path()).absolutePath());
    dialog->reject();
    QVERIFY(log.messages().filter(QStringLiteral("<!>")).isEmpty());
}

void TestMyApp::unusableWindowFileOpensAsAFirstWindow_data()
{
    QTest::addColumn<Occupant>("occupant");
    QTest::addColumn<QByteArray>("contents");
    // The one line that says why, its %1 the file's path; none for a place merely off the
    // screens, which is no fault of the file.
    QTest::addColumn<QString>("line");

    const auto placed = [](QByteArray place) {
        return "[General]\n" + place.replace(' ', '\n') + "\nmaximized=false\n";
    };
    const QString cannotUse = QStringLiteral("<!> Cannot use the window's place from %1: ");
    const QString cannotRead = QStringLiteral("<!> Cannot read the window's place from %1: ");
    const QString notANumber =
        cannotUse + "its place or size is not a number of pixels on a screen";

    QTest::newRow("on a screen unplugged since")
        << Occupant::File << placed("left=2000 top=100 width=600 height=400") << QString();
    QTest::newRow("most of it past the right edge")
        << Occupant::File << placed("left=520 top=100 width=600 height=400") << QString();
    QTest::newRow("its title above the screen")
        << Occupant::File << placed("left=100 top=-50 width=600 height=400") << QString();
    QTest::newRow("larger than the screen is now")
        << Occupant::File << placed("left=0 top=0 width=1600 height=1200") << QString();
    QTest::newRow("a width that is no number")
        << Occupant::File << placed("left=0 top=0 width=wide height=400") << notANumber;
    QTest::newRow("a negative height")
        << Occupant::File << placed("left=0 top=0 width=600 height=-400") << notANumber;
    QTest::newRow("a place far beyond any screen")
        << Occupant::File << placed("left=2147483647 top=0 width=600 height=400") << notANumber;
    QTest::newRow("a place without a size") << Occupant::File << placed("left=10 top=10")
                                            << cannotUse + "its place or size is incomplete";
    QTest::newRow("maximised neither true nor false")
        << Occupant::File << QByteArray("[General]\nmaximized=yes\n")
        << cannotUse + "its maximised state is neither true nor false";
    QTest::newRow("one byte past 16 KiB")
        << Occupant::File
        << placed("left=40 top=30 width=640 height=480").leftJustified(windowFileLimit + 1, ';')
        << cannotRead + "it holds more than 16384 bytes";
    QTest::newRow("a folder in its place")
        << Occupant::Folder << QByteArray() << cannotRead + "it is a folder, not a file";
    QTest::newRow("a FIFO in its place, refused without waiting for a writer")
        << Occupant::Fifo << QByteArray() << cannotRead + "it is not a regular file";
    QTest::newRow("a link to a FIFO")
        << Occupant::LinkToFifo << QByteArray() << cannotRead + "it is not a regular file";
    QTest::newRow("a link to nothing, through which the window's place would make a file")
        << Occupant::LinkToNothing << QByteArray()
        << cannotRead + "it is a link that leads to no file";
}

void TestMyApp::unusableWindowFileOpensAsAFirstWindow()
{
    QFETCH(Occupant, occupant);
    QFETCH(QByteArray, contents);
    QFETCH(QString, line);

    QVERIFY(QDir().mkpath(MyApp::preferencesFolder()));
    switch (occupant) {
    case Occupant::File: {
        QFile file(windowFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(contents), contents.size());
        break;
    }
    case Occupant::Folder:
        QVERIFY(QDir().mkpath(windowFile()));
        break;
    case Occupant::Fifo:
#ifdef Q_OS_UNIX
        QCOMPARE(::mkfifo(QFile::encodeName(windowFile()).constData(), 0600), 0);
        break;
#else
        QSKIP("No FIFOs here");
#endif
    case Occupant::LinkToFifo:
    case Occupant::LinkToNothing:
#ifdef Q_OS_UNIX
        if (occupant == Occupant::LinkToFifo)
            QCOMPARE(::mkfifo(QFile::encodeName(linkTarget()).constData(), 0600), 0);
        QCOMPARE(::symlink(QFile::encodeName(linkTarget()).constData(),
                           QFile::encodeName(windowFile()).constData()),
                 0);
        break;
#else
        QSKIP("Symbolic links need an administrator on Windows, and there are no FIFOs");
#endif
    }

    Root root(QByteArray("{}"));
    DebugCapture log;
    QMainWindow *window = shownWindow(root);
    QVERIFY(window);
    const QRect expected = firstPlace(*window);
    QCOMPARE(window->size(), expected.size());
    QCOMPARE(window->pos(), expected.topLeft());
    const QStringList said = line.isEmpty() ? QStringList() : QStringList{line.arg(windowFile())};
    QCOMPARE(log.messages().filter(QStringLiteral("<!>")), said);

    // A file that is no file of ours is left alone, and says nothing more; one that is, is
    // put right.
    QVERIFY(window->close());
    QCOMPARE(log.messages().filter(QStringLiteral("<!>")), said);
    if (occupant == Occupant::Folder) {
        QVERIFY(QFileInfo(windowFile()).isDir());
    } else if (occupant == Occupant::LinkToFifo || occupant == Occupant::LinkToNothing) {
        QCOMPARE(QFileInfo(windowFile()).symLinkTarget(), linkTarget());
        QCOMPARE(QFileInfo(linkTarget()).exists(), occupant == Occupant::LinkToFifo);
    } else if (line.contains(QStringLiteral("Cannot read")))
        QCOMPARE(QFileInfo(windowFile()).size(), contents.size());
    else
        QTRY_VERIFY2(writtenWindowFile(root.writer)
                         .contains("width=" + QByteArray::number(expected.width())),
                     windowFileBytes() + "\nexpected: " + QByteArray::number(expected.width()) +
                         "; writer busy: " + (root.writer.writing() ? "yes" : "no"));
}

void TestMyApp::configurationFailureGivesAnEmptyOne_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<std::optional<QByteArray>>("document");
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<int>("timeoutMs");

    // What a leak of the failed answer would act on: an override and a
    // newer build.
    const QByteArray tempting = R"({"update_url": "true", "url": "%OVERRIDE%", "build": "99"})";
    const std::optional<QByteArray> none;

    QTest::newRow("no configuration server") << QString() << none << Fault() << 5000;
    QTest::newRow("404: document missing") << fakeServer << none << Fault() << 5000;
    QTest::newRow("500 with a document for a body")
        << fakeServer << std::optional(tempting) << faultWith([&](Fault &f) {
               f.status = 500;
               f.body = tempting;
               f.contentType = "application/json";
           })
        << 5000;
    QTest::newRow("connection refused") << refusingServer << none << Fault() << 5000;
    QTest::newRow("silent past the timeout") << fakeServer << std::optional(tempting)
                                             << faultWith([](Fault &f) { f.hold = true; }) << 300;
    QTest::newRow("not JSON") << fakeServer << std::optional<QByteArray>("{build") << Fault()
                              << 5000;
    QTest::newRow("JSON, an array")
        << fakeServer << std::optional<QByteArray>("[" + tempting + "]") << Fault() << 5000;
    QTest::newRow("empty body") << fakeServer << std::optional(tempting)
                                << faultWith([](Fault &f) { f.body = QByteArray(); }) << 5000;
}

void TestMyApp::configurationFailureGivesAnEmptyOne()
{
    QFETCH(QString, base);
    QFETCH(std::optional<QByteArray>, document);
    QFETCH(Fault, fault);
    QFETCH(int, timeoutMs);

    Root root(document);
    QVERIFY(root.ok);
    if (fault.body)
        fault.body->replace(overrideMark, root.overrideTemplate().toUtf8());
    root.fake.setFault(Resource::Config, fault);
    if (base == refusingServer) {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        root.configBaseUrl = QStringLiteral("http://127.0.0.1:%1/").arg(probe.serverPort());
    } else if (base != fakeServer) {
        root.configBaseUrl = base;
    }
    root.fetchTimeout = std::chrono::milliseconds(timeoutMs);
    DebugCapture log;
    root.run();

    QTRY_VERIFY(root.state.remoteConfig().has_value());
    QVERIFY(root.state.remoteConfig()->isEmpty());
    // The check has had its frame.
    QTRY_COMPARE(root.packageInfoDelivered, 1);
    QVERIFY(passFrame(root.app->window()));

    QCOMPARE(root.state.pictureUrlTemplate(), root.builtInTemplate());
    QCOMPARE(root.notices->size(), 0);
    QCOMPARE(newUrlLines(log), QStringList());
    // The forecast comes all the same.
    QTRY_VERIFY(root.showsPicture());
}

void TestMyApp::overrideRule_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<bool>("overrides");

    // Each announces a newer build too: the update check runs either way.
    QTest::newRow("update_url \"true\" and a string url")
        << QByteArray(R"({"update_url": "true", "url": "%OVERRIDE%", "build": "13"})") << true;
    QTest::newRow("update_url the JSON boolean true")
        << QByteArray(R"({"update_url": true, "url": "%OVERRIDE%", "build": "13"})") << false;
    QTest::newRow("update_url \"True\"")
        << QByteArray(R"({"update_url": "True", "url": "%OVERRIDE%", "build": "13"})") << false;
    QTest::newRow("url missing") << QByteArray(R"({"update_url": "true", "build": "13"})") << false;
    QTest::newRow("url a number") << QByteArray(
                                         R"({"update_url": "true", "url": 7, "build": "13"})")
                                  << false;
    QTest::newRow("url an object")
        << QByteArray(R"({"update_url": "true", "url": {"u": "%OVERRIDE%"}, "build": "13"})")
        << false;
}

void TestMyApp::overrideRule()
{
    QFETCH(QByteArray, document);
    QFETCH(bool, overrides);

    Root root(document);
    QVERIFY(root.ok);
    DebugCapture log;
    root.run();
    QTRY_COMPARE(root.packageInfoDelivered, 1);
    QVERIFY(passFrame(root.app->window()));

    if (overrides) {
        QCOMPARE(root.state.pictureUrlTemplate(), root.overrideTemplate());
        QCOMPARE(newUrlLines(log),
                 QStringList{QStringLiteral("New URL: ") + root.overrideTemplate()});
    } else {
        QCOMPARE(root.state.pictureUrlTemplate(), root.builtInTemplate());
        QCOMPARE(newUrlLines(log), QStringList());
    }
    QCOMPARE(root.notices->size(), 1);
}

void TestMyApp::updateCheck_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("installed");
    QTest::addColumn<bool>("notice");

    QTest::newRow("build equal to the installed one")
        << QByteArray(R"({"build": "12"})") << "12" << false;
    QTest::newRow("build one greater") << QByteArray(R"({"build": "13"})") << "12" << true;
    QTest::newRow("build older") << QByteArray(R"({"build": "11"})") << "12" << false;
    QTest::newRow("build a JSON number") << QByteArray(R"({"build": 13})") << "12" << false;
    QTest::newRow("build with blanks around: an integer, compared")
        << QByteArray(R"({"build": " 13 "})") << "12" << true;
    QTest::newRow("build \"12a\"") << QByteArray(R"({"build": "12a"})") << "1" << false;
    QTest::newRow("build empty") << QByteArray(R"({"build": ""})") << "1" << false;
    QTest::newRow("build absent") << QByteArray(R"({"other": "13"})") << "1" << false;
    QTest::newRow("installed build unknown")
        << QByteArray(R"({"build": "13"})") << "Unknown" << false;
}

void TestMyApp::updateCheck()
{
    QFETCH(QByteArray, document);
    QFETCH(QString, installed);
    QFETCH(bool, notice);

    Root root(document);
    QVERIFY(root.ok);
    root.installedBuild = installed;
    root.run();
    QTRY_COMPARE(root.packageInfoDelivered, 1);
    QVERIFY(passFrame(root.app->window()));

    // What the page's own frame shows, through the key.
    const NoticeArea *shown = root.app->homePage()->state().pageFrame()->noticeArea();
    if (!notice) {
        QCOMPARE(root.notices->size(), 0);
        QVERIFY(!shown->isShowing());
        return;
    }
    QCOMPARE(root.notices->size(), 1);
    QCOMPARE(root.notices->first().at(0).toString(), expectedNotice);
    QCOMPARE(root.notices->first().at(1).toInt(), 4000);
    QVERIFY(shown->isShowing());
    QCOMPARE(shown->text(), expectedNotice);
    // Once for the run, however many frames and rebuilds follow.
    root.app->window()->resize(640, 900);
    root.app->homePage()->state().markNeedsBuild();
    QTRY_VERIFY(root.showsPicture());
    QVERIFY(passFrame(root.app->window()));
    QCOMPARE(root.notices->size(), 1);
}

void TestMyApp::bakedBuildNumberIsTheInstalledOne_data()
{
    QTest::addColumn<int>("ahead");
    QTest::addColumn<bool>("notice");
    QTest::newRow("the baked build itself") << 0 << false;
    QTest::newRow("one after the baked build") << 1 << true;
}

void TestMyApp::bakedBuildNumberIsTheInstalledOne()
{
    QFETCH(int, ahead);
    QFETCH(bool, notice);
    bool readable = false;
    const qint64 baked = QByteArray(buildsettings::buildNumber).toLongLong(&readable);
    QVERIFY(readable);

    Root root(QStringLiteral(R"({"build": "%1"})").arg(baked + ahead).toUtf8());
    QVERIFY(root.ok);
    root.realPackageInfo = true;
    root.run();
    QTRY_COMPARE(root.packageInfoDelivered, 1);
    QVERIFY(passFrame(root.app->window()));
    QCOMPARE(root.notices->size(), notice ? 1 : 0);
}

void TestMyApp::packageInformationUnavailableStopsTheProcessing()
{
    Root root(QByteArray(R"({"update_url": "true", "url": "%OVERRIDE%", "build": "13"})"));
    QVERIFY(root.ok);
    root.packageInfoAvailable = false;
    DebugCapture log;
    root.run();
    QTRY_COMPARE(root.packageInfoDelivered, 1);
    QVERIFY(passFrame(root.app->window()));

    // The document is kept, but neither acted upon nor checked.
    QCOMPARE(root.state.remoteConfig()->value("build").toString(), QStringLiteral("13"));
    QCOMPARE(root.state.pictureUrlTemplate(), root.builtInTemplate());
    QCOMPARE(newUrlLines(log), QStringList());
    QCOMPARE(root.notices->size(), 0);
}

void TestMyApp::overrideServesFromTheNextPictureUrl()
{
    Root root(QByteArray(R"({"update_url": "true", "url": "%OVERRIDE%"})"));
    QVERIFY(root.ok);
    root.fake.setFault(Resource::Config, faultWith([](Fault &f) { f.hold = true; }));
    DebugCapture log;
    root.run();

    // The start-up retrievals build their picture URLs while the document
    // is still on its way.
    QTRY_VERIFY(root.app->homePage() && root.app->homePage()->state().buildCount() >= 2);
    QTRY_VERIFY(root.forecastView() && !root.forecastView()->isPending());
    QVERIFY(!root.pictureUrls().isEmpty());
    QVERIFY(root.pictureUrls().first().startsWith(root.builtInTemplate().section(u'?', 0, 0)));
    const int builds = root.app->homePage()->state().buildCount();
    const int pages = root.fake.requestCount(Resource::Page);

    root.fake.releaseHeld(Resource::Config);
    QTRY_COMPARE(newUrlLines(log).size(), 1);
    QCOMPARE(root.state.pictureUrlTemplate(), root.overrideTemplate());
    // The override starts nothing of its own, and the built picture keeps
    // its address.
    settle();
    QCOMPARE(root.app->homePage()->state().buildCount(), builds);
    QCOMPARE(root.fake.requestCount(Resource::Page), pages);
    for (const QString &url : root.pictureUrls())
        QVERIFY2(!url.contains(QStringLiteral("via=config")), qPrintable(url));
    QTRY_VERIFY(root.showsPicture());

    // The next refresh takes the new address.
    root.app->homePage()->state().markNeedsBuild();
    QTRY_VERIFY(!root.pictureUrls().isEmpty() &&
                root.pictureUrls().last().contains(QStringLiteral("via=config")));
    QTRY_VERIFY(!root.forecastView()->isPending());
    QVERIFY(root.showsPicture());
}

void TestMyApp::overrideThatIsNoWebAddressReadsNoFile()
{
    // A picture that exists on the disk, named by a file URL.
    const QString picture = QCoreApplication::applicationDirPath() + u'/' + assetkeys::appPicture;
    QVERIFY(QFile::exists(picture));
    const QString url = QUrl::fromLocalFile(picture).toString();
    Root root(QStringLiteral(R"({"update_url": "true", "url": "%1"})").arg(url).toUtf8());
    QVERIFY(root.ok);
    DebugCapture log;
    root.run();
    QTRY_COMPARE(newUrlLines(log), QStringList{QStringLiteral("New URL: ") + url});

    root.app->homePage()->state().markNeedsBuild();
    QTRY_VERIFY(root.forecastView()->shown() == Shown::ErrorMark);
}

void TestMyApp::overrideOfAnOddShapeIsLoggedAsOneShortLine_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("logged");

    // Port 1 refuses at once: the picture fails without leaving the machine.
    const QString address = QStringLiteral("http://127.0.0.1:1/");
    QTest::newRow("CR and LF in the path: no forged line")
        << address + QStringLiteral("a\r\n[2030-01-01 00:00:00.000] <!> forged")
        << address + QStringLiteral("a\\r\\n[2030-01-01 00:00:00.000] <!> forged");
    const QString huge = address + QString(4089012 - address.size(), u'a');
    QTest::newRow("3.9 MiB: cut to 2000 characters")
        << huge << huge.left(2000) + QStringLiteral("…(4089012 characters)");
}

void TestMyApp::overrideOfAnOddShapeIsLoggedAsOneShortLine()
{
    QFETCH(QString, url);
    QFETCH(QString, logged);

    QJsonObject document{{"update_url", "true"}, {"url", url}};
    Root root(QJsonDocument(document).toJson(QJsonDocument::Compact));
    QVERIFY(root.ok);
    DebugCapture log;
    root.run();
    QTRY_COMPARE(newUrlLines(log).size(), 1);
    QVERIFY2(newUrlLines(log).first().size() < 2100,
             qPrintable(QString::number(newUrlLines(log).first().size())));
    QCOMPARE(newUrlLines(log).first(), QStringLiteral("New URL: ") + logged);
    QCOMPARE(root.state.pictureUrlTemplate(), url);

    // The next retrieval names the picture the same way.
    root.app->homePage()->state().markNeedsBuild();
    QTRY_VERIFY(log.messages().contains(QStringLiteral("-> getPage(forecast):  ") + logged));
    for (const QString &line : log.lines())
        QVERIFY2(line.startsWith(u'[') && line.size() < 2200, qPrintable(line.left(200)));
}

void TestMyApp::noticeWaitsForAFrameAfterThePackageInformation()
{
    Root root(QByteArray(R"({"build": "13"})"));
    QVERIFY(root.ok);
    root.holdPackageInfo = true;
    root.run();
    QTRY_COMPARE(root.packageInfoRequests, 1);
    QTRY_VERIFY(root.showsPicture());
    QVERIFY(passFrame(root.app->window()));
    QCOMPARE(root.notices->size(), 0);

    // The window is idle when the information comes: nothing draws, and
    // the check waits.
    FrameCounter frames(root.app->window());
    int paintsAtNotice = -1;
    QObject listener;
    QObject::connect(root.app->remoteConfiguration(), &RemoteConfig::updateNoticeDue, &listener,
                     [&] { paintsAtNotice = frames.paints; });
    root.heldPackageInfo();
    settle();
    QCOMPARE(root.packageInfoDelivered, 1);
    QCOMPARE(frames.requests, 0);
    QCOMPARE(frames.paints, 0);
    QCOMPARE(root.notices->size(), 0);

    // The next frame, whoever asks for it, brings the notice, after it.
    repaintAll(root.app->window());
    QTRY_COMPARE(root.notices->size(), 1);
    QVERIFY(paintsAtNotice > 0);
    QCOMPARE(root.notices->first().at(0).toString(), expectedNotice);
}

void TestMyApp::noNoticeWithoutAFrame()
{
    Root root(QByteArray(R"({"build": "13"})"));
    QVERIFY(root.ok);
    root.holdPackageInfo = true;
    QMainWindow *window = shownWindow(root);
    QVERIFY(window);
    QTRY_COMPARE(root.packageInfoRequests, 1);

    // The page goes, and its frame with it, before the notice is due: the frame is looked up
    // when the notice comes, not remembered from the build.
    delete root.app->homePage();
    QVERIFY(!root.app->homePage());
    root.heldPackageInfo();
    QVERIFY(passFrame(window));
    QCOMPARE(root.notices->size(), 1);
    QVERIFY(window->findChildren<NoticeArea *>().isEmpty());
}

QTEST_MAIN(TestMyApp)
#include "tst_myapp.moc"
