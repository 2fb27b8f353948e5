#include "appstate.h"
#include "fakemeteoservice.h"
#include "firstframehold.h"
#include "homepage.h"
#include "httpclient.h"
#include "imagecache.h"
#include "myapp.h"
#include "testsupport.h"

#include <QMainWindow>
#include <QStandardPaths>
#include <QTest>

namespace {

using Resource = FakeMeteoService::Resource;

// The root application against a fake service, as the entry point puts it up.
struct Root
{
    explicit Root(std::optional<QByteArray> config, bool withConfigServer = true)
    {
        ok = fake.listen();
        if (config)
            fake.setConfigDocument(*config);
        state.pictureUrlTemplate = MeteoService::pictureUrlTemplate(fake.baseUrl());
        app = std::make_unique<MyApp>(
            http, state, images,
            ServiceSettings{fake.baseUrl(), withConfigServer ? fake.baseUrl() + u'/' : QString(),
                            QStringLiteral("meteo.pl")});
    }

    bool ok = false;
    FakeMeteoService fake;
    MyHttpOverrides http;
    AppState state;
    ImageCache images{http};
    std::unique_ptr<MyApp> app;
};

} // namespace

class TestMyApp final : public QObject
{
    Q_OBJECT

private slots:
    // The saved location is read from Qt's test folder, never the user's.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void startsOnceWithItsTwoLoads();
    void configurationFailureGivesAnEmptyOne_data();
    void configurationFailureGivesAnEmptyOne();
};

void TestMyApp::startsOnceWithItsTwoLoads()
{
    Root root(QByteArray(R"({"build": "7", "other": true})"));
    QVERIFY(root.ok);
    QVERIFY(MyApp::preferencesFolder().startsWith(
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)));
    DebugCapture log;
    firstframehold::hold();
    root.app->run();
    root.app->run();
    // Built on the event loop, not during run().
    QVERIFY(!root.app->window());
    QTRY_VERIFY(root.app->window());
    QCOMPARE(root.app->window()->windowTitle(), QStringLiteral("Прогноз погоды"));
    QVERIFY(root.app->window()->isVisible());
    QVERIFY(!firstframehold::isHeld());

    QTRY_VERIFY(root.state.remoteConfig().has_value());
    QCOMPARE(root.state.remoteConfig()->value("build").toString(), QStringLiteral("7"));
    QTRY_VERIFY(root.state.citiesData.has_value());
    QVERIFY(root.state.citiesData->cities.has_value());
    QVERIFY(!root.state.citiesData->cities->isEmpty());
    // The page reads the saved location from the store the root made.
    QTRY_COMPARE(log.messages().filter(QStringLiteral("_loadPreferences(): ")).size(), 1);

    // Later builds of the page load neither again.
    const int pages = root.fake.requestCount(Resource::Page);
    root.app->window()->resize(700, 900);
    QTRY_VERIFY(root.fake.requestCount(Resource::Page) > pages);
    root.app->homePage()->state().markNeedsBuild();
    QTRY_VERIFY(root.fake.requestCount(Resource::Page) > pages + 1);
    QCOMPARE(root.fake.requestCount(Resource::Config), 1);
    QVERIFY(root.fake.requestedUrls().contains(
        QUrl(root.fake.baseUrl() + QStringLiteral("/info.kestrund.nimbrel.json"))));
}

void TestMyApp::configurationFailureGivesAnEmptyOne_data()
{
    QTest::addColumn<std::optional<QByteArray>>("document");
    QTest::addColumn<bool>("withServer");

    QTest::newRow("no configuration server") << std::optional<QByteArray>() << false;
    QTest::newRow("document missing: 404") << std::optional<QByteArray>() << true;
    QTest::newRow("not JSON") << std::optional<QByteArray>("{build") << true;
    QTest::newRow("JSON, not an object") << std::optional<QByteArray>("[1, 2]") << true;
}

void TestMyApp::configurationFailureGivesAnEmptyOne()
{
    QFETCH(std::optional<QByteArray>, document);
    QFETCH(bool, withServer);
    Root root(document, withServer);
    QVERIFY(root.ok);
    firstframehold::hold();
    root.app->run();
    QTRY_VERIFY(root.state.remoteConfig().has_value());
    QVERIFY(root.state.remoteConfig()->isEmpty());
    // The forecast comes all the same.
    QTRY_VERIFY(root.fake.requestCount(Resource::Picture) > 0);
}

QTEST_MAIN(TestMyApp)
#include "tst_myapp.moc"
