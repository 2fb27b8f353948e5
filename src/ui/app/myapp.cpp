// The program's start: the remote configuration and catalogue loads, theme, locale, the window
// with its page, and the update notice shown through the scaffold key.
#include "ui/app/myapp.h"

#include "core/base/assetkeys.h"
#include "core/base/assets.h"
#include "core/base/global.h"
#include "core/catalogue/catalogue.h"
#include "core/catalogue/citynames.h"
#include "core/forecast/imagecache.h"
#include "core/state/appstate.h"
#include "core/store/firstwindow.h"
#include "core/store/preferences.h"
#include "ui/app/windowmemory.h"
#include "ui/common/firstframehold.h"
#include "ui/common/nextframe.h"
#include "ui/common/theme.h"
#include "ui/forecast/forecastcommands.h"
#include "ui/page/homepage.h"
#include "ui/page/pageframe.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QLocale>
#include <QMainWindow>
#include <QPixmap>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>

namespace {

// A shipped file the program goes on without.
void logUnusable(const QString &key, const QString &error)
{
    debugPrintEx(QStringLiteral("<!> Cannot load %1: %2").arg(key, loggedValue(error)));
}

} // namespace

MyApp::MyApp(MyHttpOverrides &http, AppState &state, ImageCache &images, FileWriter &writer,
             ServiceSettings settings, RemoteConfigWiring remoteConfigWiring, QObject *parent)
    : QObject(parent)
    , http(http)
    , state(state)
    , images(images)
    , writer(writer)
    , settings(std::move(settings))
    , preferences(std::make_unique<Preferences>(preferencesFolder(), writer))
    , windowMemory(std::make_unique<WindowMemory>(preferencesFolder(), writer))
{
    remoteConfigWiring.afterNextFrame = [this](QObject *context, std::function<void()> check) {
        runAfterNextFrame(mainWindow.get(), context, std::move(check));
    };
    remoteConfig = std::make_unique<RemoteConfig>(http, this->settings.configBaseUrl, state,
                                                  std::move(remoteConfigWiring));
}

MyApp::~MyApp() = default;

void MyApp::run()
{
    QTimer::singleShot(0, this, &MyApp::build);
}

void MyApp::build()
{
    if (built)
        return;
    built = true;

    connect(remoteConfig.get(), &RemoteConfig::updateNoticeDue, this, &MyApp::showUpdateNotice);
    remoteConfig->load();
    loadCatalogue();

    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
        theme::apply(*app);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    mainWindow = std::make_unique<QMainWindow>();
    mainWindow->setWindowTitle(title());
    // After the first frame: reading the picture and handing it to the window system would
    // otherwise hold the frame back, and no one sees a title bar's icon come a moment late.
    runAfterNextFrame(mainWindow.get(), mainWindow.get(), [window = mainWindow.get()] {
        // Named as what it is, the picture is read without asking every image plugin about it.
        const QImage icon(assetPath(assetkeys::appPicture), "png");
        if (!icon.isNull())
            window->setWindowIcon(QIcon(QPixmap::fromImage(icon)));
    });
    // The size the page is laid out for, smaller on a screen that has no room for it.
    const QScreen *screen = mainWindow->screen();
    windowMemory->restore(*mainWindow,
                          firstWindowGeometry(screen ? screen->availableGeometry() : QRect(),
                                              MyHomePage::preferredSize, MyHomePage::minimumSize));
    firstframehold::attach(mainWindow.get());
    HomePageDependencies dependencies{.http = http,
                                      .state = state,
                                      .images = images,
                                      .writer = writer,
                                      .settings = settings,
                                      .scaffoldKey = &scaffoldKey,
                                      .preferences = preferences.get()};
    page = new MyHomePage(title(), std::move(dependencies), mainWindow.get());
    mainWindow->setCentralWidget(page);
    ForecastCommands *commands = page->state().forecastCommands();
    commands->setSaveFolder(windowMemory->saveFolder());
    connect(commands, &ForecastCommands::pictureSaved, windowMemory.get(),
            &WindowMemory::rememberSaveFolder);
    page->state().initState();
}

MyHomePage *MyApp::homePage() const
{
    return page;
}

void MyApp::showUpdateNotice(const QString &text, int durationMs)
{
    if (PageFrame *frame = scaffoldKey.currentFrame())
        frame->showNotice(text, durationMs);
}

QString MyApp::preferencesFolder()
{
    // The generic folder, not the per-application one, so that every build
    // of the program finds the same location whatever its executable's name.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/meteogram");
}

void MyApp::loadCatalogue()
{
    readAsset(assetkeys::catalogue, this, [this](const std::optional<QByteArray> &bytes) {
        CatalogueReading reading = decodeCatalogue(bytes);
        if (!reading.document) {
            logUnusable(assetkeys::catalogue, reading.error);
            return;
        }
        state.citiesData = std::move(reading.document);
    });
    // Apart from the catalogue, so that a fault in the other names costs the list those names
    // and nothing else.
    readAsset(assetkeys::cityNames, this, [this](const std::optional<QByteArray> &bytes) {
        CityNamesReading reading = decodeCityNames(bytes);
        if (!reading.names) {
            logUnusable(assetkeys::cityNames, reading.error);
            return;
        }
        if (reading.leftOut > 0)
            debugPrintEx(QStringLiteral("<!> %1: %2 towns' names left out: not a list of texts")
                             .arg(assetkeys::cityNames)
                             .arg(reading.leftOut));
        state.cityNames = std::move(*reading.names);
    });
}
