// The home page: MyHomePage is the window's content widget, MyHomePageState the QObject with its
// data and operations. Its build updates the existing widgets and starts a retrieval (getPage:
// service page, then picture); spareFlag says that a double tap hid the legend pane.
#pragma once

#include "core/base/clock.h"
#include "core/base/packageinfo.h"
#include "core/base/servicesettings.h"
#include "core/forecast/networkpicture.h"
#include "core/forecast/retrieval.h"
#include "core/forecast/sizedpicture.h"
#include "core/store/savedlocation.h"

#include <QImage>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class AppState;
struct CityEntry;
class FileWriter;
class ForecastCommands;
class ForecastView;
class ImageCache;
class MyHomePageState;
class MyHttpOverrides;
class PageFrame;
class PictureView;
class Preferences;
class QLabel;
class QScreen;
class QToolButton;
class ScaffoldKey;
class WindowActions;
class ZoomController;
class ZoomView;

// What a page is laid out for on its window's screen; none for the DPI while the window has no
// screen.
struct DisplayMetrics
{
    qreal devicePixelRatio = 0;
    std::optional<qreal> logicalDpi;
};
using DisplayMetricsReader = std::function<DisplayMetrics(const QWidget &window)>;
DisplayMetrics displayMetricsOf(const QWidget &window);

struct HomePageDependencies
{
    MyHttpOverrides &http;
    AppState &state;
    ImageCache &images;
    // Writes the pictures saved, and outlives the page.
    FileWriter &writer;
    ServiceSettings settings;
    Clock clock = systemClockMicros;
    // Where the page registers its frame for code outside it; none when null.
    ScaffoldKey *scaffoldKey = nullptr;
    // Where the location is kept between runs; none: it is not kept.
    Preferences *preferences = nullptr;
    // Where the page learns its window's scale and DPI.
    DisplayMetricsReader displayMetrics = displayMetricsOf;
};

// The window's content: the header with the city, the forecast area and,
// in a landscape window, the legend pane; a round menu button floats over
// the bottom right corner.
class MyHomePage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MyHomePage)

public:
    // The smallest page on which the header, the picture and the menu button all still fit.
    static constexpr QSize minimumSize{420, 320};
    // The size the page is laid out for, where the screen has room for it.
    static constexpr QSize preferredSize{1100, 760};

    MyHomePage(QString title, HomePageDependencies dependencies, QWidget *parent = nullptr);
    ~MyHomePage() override;

    const QString &title() const { return pageTitle; }
    MyHomePageState &state() const { return *pageState; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    // A new window size rebuilds the page, which costs a retrieval and resets both zooms.
    void resizeEvent(QResizeEvent *event) override;
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
    bool event(QEvent *event) override;
#endif

private:
    // Hands the key to the forecast view, for the picture it shows.
    void routeToPicture(QKeyEvent *event);

    const QString pageTitle;
    std::unique_ptr<MyHomePageState> pageState;
    // A key handed to the picture is coming back up through the page.
    bool routingKey = false;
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
    // before it runs give one build. A build is not cheap: it starts a
    // retrieval of the forecast and resets the zoom of the picture and of the
    // legend pane.
    void markNeedsBuild();
    // Runs the step at once, then marks the page, with all that a build costs.
    void setState(const std::function<void()> &step);

    // Makes the entry the current location, all three values from it, and
    // saves it.
    void chooseCity(const CityEntry &entry);
    // A fresh retrieval, as F5 and the menu's command ask for: a rebuild.
    void reload();
    // The application became active, inactive, hidden or suspended: a return to the program
    // refreshes a forecast that is more than a minute old.
    void didChangeAppLifecycleState(Qt::ApplicationState state);
    // Rebuilds when the window's size really changed since the last build; the first build is
    // made by the first showing, with the size it found.
    void checkWindowSize();
    // Rebuilds when the window's scale or logical DPI really changed since the last build.
    void checkDisplayMetrics();

    // What the menus and the keys offer, run by the page's WindowActions: each builds its dialog
    // and hands it to the page's frame. Opened from the keyboard, the menu shows where the
    // keyboard is, as after a Tab.
    void openMenuFromKeyboard();
    void selectCity();
    void msgLegend(PageFrame &context);
    // The gestures help.
    void showInfo();
    void showAbout();

    // The initial one has no address and can never be loaded.
    NetworkPictureRef forecastPicture = std::make_shared<NetworkPicture>(QString());
    SizedPicture legendPicture;
    bool isLandscape = false;
    // Whether the user hid the legend pane with a double tap.
    bool spareFlag = false;
    qint64 lastLoadMs = 0;
    qint64 elapsedMs = 0;
    AppInfo appInfo;

    // The page's parts, top to bottom, then the frame that holds them.
    QLabel *header() const { return headerLine; }
    ZoomView *legendPane() const { return legend; }
    ForecastView *forecastView() const { return resultView; }
    QToolButton *menuButton() const;
    PageFrame *pageFrame() const { return frame; }
    // What carries out the page's commands.
    ForecastCommands *forecastCommands() const { return commands; }
    WindowActions *windowActions() const { return actions; }
    int buildCount() const { return builds; }

private:
    // The page's widgets, made and set up in this order by the constructor.
    void layOutPage(ScaffoldKey *scaffoldKey);
    void setUpBody();
    PictureView *setUpLegendPane();
    void setUpHeader();
    void setUpMenuButton();
    // Made once; shown again at every build.
    void readLegendPicture(PictureView *legendView);

    void build();
    ForecastView *forecast();
    // The header's and the picture's tooltips and descriptions: the city, and what the forecast
    // area says of what it shows.
    void describeForecast();
    std::shared_ptr<Retrieval> getPage();
    void initPackageInfo();
    void toggleLegend();
    // Rebuilds when the window's screen, or its scale or logical DPI, really changed.
    void watchDisplayMetrics();
    void followScreen(QScreen *screen);
    // The main menu, as the menu button opens it; a command chosen in it runs its action.
    void menuMain(PageFrame &context);

    MyHomePage &page;
    AppState &appState;
    ImageCache &images;
    Clock clock;
    SavedLocation savedLocation;
    DisplayMetricsReader displayMetrics;
    ForecastRetriever retriever;
    const QString serviceSiteName;

    PageFrame *frame;
    QWidget *body;
    ZoomView *legend;
    QWidget *forecastColumn;
    QLabel *headerLine;
    ForecastView *resultView = nullptr;
    bool resultViewLandscape = false;
    ForecastCommands *commands;
    WindowActions *actions = nullptr;

    // The page is active from its first showing: the window's first activation
    // is no return to it.
    Qt::ApplicationState lifecycleState = Qt::ApplicationActive;
    bool buildScheduled = false;
    QSize builtWindowSize;
    qreal builtDevicePixelRatio = 0;
    qreal builtLogicalDpi = 0;
    QMetaObject::Connection screenDpiWatch;
    int builds = 0;
};
