#pragma once

#include "appstate.h"
#include "fakemeteoservice.h"
#include "firstframehold.h"
#include "homepage.h"
#include "httpclient.h"
#include "imagecache.h"
#include "pageframe.h"
#include "scaffoldkey.h"

#include <QMainWindow>
#include <QTest>

// One window with its home page against a fresh fake service, put up the way the program does
// it, its frame registered with a key of its own.
struct HomeFixture
{
    explicit HomeFixture(QSize size = QSize(1100, 760))
    {
        ok = fake.listen();
        state.pictureUrlTemplate = MeteoService::pictureUrlTemplate(fake.baseUrl());
        state.setRemoteConfig({});
        window.resize(size);
        HomePageDependencies dependencies{
            http, state, images, ServiceSettings{fake.baseUrl(), {}, QStringLiteral("meteo.pl")}};
        dependencies.scaffoldKey = &key;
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

    MyHomePageState &home() const { return page->state(); }
    PageFrame *frame() const { return home().pageFrame(); }
    int pageRequests() const { return fake.requestCount(FakeMeteoService::Resource::Page); }

    bool ok = false;
    FakeMeteoService fake;
    MyHttpOverrides http;
    AppState state;
    ImageCache images{http};
    ScaffoldKey key;
    QMainWindow window;
    MyHomePage *page = nullptr;
};
