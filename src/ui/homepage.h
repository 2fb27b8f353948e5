#pragma once

#include "clock.h"
#include "meteoservice.h"
#include "networkpicture.h"
#include "packageinfo.h"
#include "servicesettings.h"

#include <QImage>
#include <QWidget>
#include <functional>
#include <memory>

class AppState;
struct CityEntry;
class ForecastView;
class ImageCache;
class MyHomePageState;
class MyHttpOverrides;
class Preferences;
class QLabel;
class QToolButton;
class Retrieval;
class ZoomController;
class ZoomView;

struct HomePageDependencies
{
    MyHttpOverrides &http;
    AppState &state;
    ImageCache &images;
    ServiceSettings settings;
    Clock clock = systemClockMicros;
    // Where the location is kept between runs; none: it is not kept.
    Preferences *preferences = nullptr;
};

// The window's content: the header with the city, the forecast area and,
// in a landscape window, the legend pane; a round menu button floats over
// the bottom right corner.
class MyHomePage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MyHomePage)

public:
    MyHomePage(QString title, HomePageDependencies dependencies, QWidget *parent = nullptr);
    ~MyHomePage() override;

    const QString &title() const { return pageTitle; }
    MyHomePageState &state() const { return *pageState; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    const QString pageTitle;
    std::unique_ptr<MyHomePageState> pageState;
};

// The page's data and every operation of the page, its menu and dialogs.
class MyHomePageState final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MyHomePageState)

public:
    MyHomePageState(MyHomePage &page, HomePageDependencies dependencies);
    ~MyHomePageState() override;

    // The first showing: starts the reads, watches the lifecycle, lets the
    // first frame through, then builds.
    void initState();

    // Schedules one build on the next turn of the event loop; several marks
    // before it runs give one build.
    void markNeedsBuild();
    // Runs the step at once, then marks the page.
    void setState(const std::function<void()> &step);

    // Makes the entry the current location, all three values from it, and
    // saves it.
    void chooseCity(const CityEntry &entry);

    // The initial one has no address and can never be loaded.
    NetworkPictureRef forecastPicture = std::make_shared<NetworkPicture>(QString());
    QImage legendPicture;
    bool isLandscape = false;
    // Whether the user hid the legend pane with a double tap.
    bool spareFlag = false;
    qint64 lastLoadMs = 0;
    qint64 elapsedMs = 0;
    AppInfo appInfo;

    ForecastView *forecastView() const { return resultView; }
    ZoomView *legendPane() const { return legend; }
    QLabel *header() const { return headerLine; }
    QToolButton *menuButton() const { return menu; }
    int buildCount() const { return builds; }

private:
    friend class MyHomePage;
    friend class TestHomePage;

    void build();
    ForecastView *forecast();
    std::shared_ptr<Retrieval> getPage();
    void initPackageInfo();
    void loadPreferences();
    void savePreferences();
    void didChangeAppLifecycleState(Qt::ApplicationState state);
    void reload();
    void menuMain();
    void toggleLegend();
    void layOutMenuButton();

    MyHomePage &page;
    AppState &appState;
    ImageCache &images;
    Clock clock;
    Preferences *preferences;
    MeteoService meteoService;

    QWidget *body;
    ZoomView *legend;
    QWidget *forecastColumn;
    QLabel *headerLine;
    ForecastView *resultView = nullptr;
    bool resultViewLandscape = false;
    QToolButton *menu;

    bool buildScheduled = false;
    QSize builtWindowSize;
    int builds = 0;
};
