#pragma once

#include "core/forecast/imagecache.h"
#include "core/net/httpclient.h"
#include "core/state/appstate.h"
#include "core/store/filewriter.h"
#include "fakemeteoservice.h"
#include "ui/common/firstframehold.h"
#include "ui/forecast/forecastview.h"
#include "ui/page/homepage.h"
#include "ui/page/pageframe.h"
#include "ui/page/scaffoldkey.h"

#include <QApplication>
#include <QMainWindow>
#include <QTest>
#include <optional>

// One window with its home page against a fresh fake service, put up the way the program does
// it, its frame registered with a key of its own.
struct HomeFixture
{
    // A fixed start, so the clock's readings are the same in every run.
    static constexpr qint64 startMicros = Q_INT64_C(1797458970000000);

    // A service address given replaces the fake's, for a service run elsewhere; time limits
    // given replace the client's, for a stalled answer that fails within a test.
    explicit HomeFixture(QSize size = QSize(1100, 760), bool configPresent = true,
                         const QString &serviceBaseUrl = {}, const HttpTimeLimits &times = {})
        : http({}, times)
    {
        ok = fake.listen();
        const QString baseUrl = serviceBaseUrl.isEmpty() ? fake.baseUrl() : serviceBaseUrl;
        state.setPictureUrlTemplate(MeteoService::pictureUrlTemplate(baseUrl));
        if (configPresent)
            state.setRemoteConfig({});
        window.resize(size);
        HomePageDependencies dependencies{
            .http = http,
            .state = state,
            .images = images,
            .writer = writer,
            .settings = ServiceSettings{.serviceBaseUrl = baseUrl,
                                        .serviceSiteName = QStringLiteral("meteo.pl")},
            .clock = [this] { return tick(); },
            .scaffoldKey = &key};
        dependencies.displayMetrics = [this](const QWidget &window) {
            DisplayMetrics metrics = displayMetricsOf(window);
            if (metrics.logicalDpi)
                *metrics.logicalDpi *= logicalDpiFactor;
            if (devicePixelRatio)
                metrics.devicePixelRatio = *devicePixelRatio;
            return metrics;
        };
        page = new MyHomePage(QStringLiteral("Прогноз погоды"), std::move(dependencies), &window);
        window.setCentralWidget(page);
    }

    void start()
    {
        firstframehold::hold();
        firstframehold::attach(&window);
        page->state().initState();
    }

    // Starts, and waits for the build that the program's version information brings a moment
    // later, and for the window to take the keyboard.
    bool settle()
    {
        start();
        return QTest::qWaitFor([this] { return home().buildCount() >= 2; }, 5000) &&
               QTest::qWaitForWindowActive(&window);
    }

    // Settles with the forecast area showing one thing: the picture, whole with its mask; the
    // spinner, its page held by the service; or the error mark, its page failing.
    bool settleShowing(ForecastView::Shown shown)
    {
        if (!ok)
            return false;
        FakeMeteoService::Fault fault;
        fault.status = shown == ForecastView::Shown::ErrorMark ? 500 : 200;
        fault.hold = shown == ForecastView::Shown::Spinner;
        fake.setFault(FakeMeteoService::Resource::Page, fault);
        return settle() && QTest::qWaitFor([this, shown] {
                   return view()->shown() == shown &&
                          (shown != ForecastView::Shown::Picture || view()->hasShownPicture());
               });
    }

    // Every reading of the clock is a second later, so that no two picture addresses of a test
    // share a download.
    qint64 tick()
    {
        nowMicros += 1'000'000;
        return nowMicros;
    }
    qint64 nowMs() const { return millisOf(nowMicros); }

    // A key pressed where the keyboard is, as the user presses it.
    static void pressKey(QKeyCombination keys)
    {
        QWidget *target = QApplication::focusWidget();
        if (!target)
            target = QApplication::activeWindow();
        QTest::keyClick(target, keys.key(), keys.keyboardModifiers());
    }

    MyHomePageState &home() const { return page->state(); }
    ForecastView *view() const { return home().forecastView(); }
    PageFrame *frame() const { return home().pageFrame(); }
    int pageRequests() const { return fake.requestCount(FakeMeteoService::Resource::Page); }

    bool ok = false;
    qint64 nowMicros = startMicros;
    // What the page finds its screen's DPI to be, as a factor of the real one, and its window's
    // scale where it is set: a stand-in for a move to another screen.
    qreal logicalDpiFactor = 1.0;
    std::optional<qreal> devicePixelRatio;
    // Outlives the page, whose saves it writes.
    FileWriter writer;
    FakeMeteoService fake;
    MyHttpOverrides http;
    AppState state;
    ImageCache images{http};
    ScaffoldKey key;
    QMainWindow window;
    MyHomePage *page = nullptr;
};
