#pragma once

#include "clock.h"
#include "meteoservice.h"
#include "servicesettings.h"

#include <QWidget>

class AppState;
class MyHttpOverrides;
class MyHomePageState;
class QLabel;

struct HomePageDependencies
{
    MyHttpOverrides &http;
    AppState &state;
    ServiceSettings settings;
    Clock clock = systemClockMicros;
};

// The window's content: the header with the city, the forecast area and,
// in a landscape window, the legend pane.
class MyHomePage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MyHomePage)

public:
    MyHomePage(QString title, HomePageDependencies dependencies, QWidget *parent = nullptr);
    ~MyHomePage() override;

    const QString &title() const { return pageTitle; }
    MyHomePageState &state() const { return *pageState; }

private:
    const QString pageTitle;
    std::unique_ptr<MyHomePageState> pageState;
};

// The page's data and every operation of the page.
class MyHomePageState final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MyHomePageState)

public:
    MyHomePageState(MyHomePage &page, HomePageDependencies dependencies);
    ~MyHomePageState() override;

    // Schedules one build on the next turn of the event loop.
    void markNeedsBuild();

private:
    friend class MyHomePage;

    void initState();
    void build();
    void forecast();
    void getPage();

    MyHomePage &page;
    AppState &appState;
    MeteoService meteoService;
    QLabel *header = nullptr;
    bool buildScheduled = false;
};
