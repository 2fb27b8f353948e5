/*
 * Builds the main window and its page once the event loop turns, after starting two loads: the
 * remote configuration and the city catalogue. Both hand their results to callbacks that write
 * into the shared application state, which the page is given by reference too. The page's own
 * start comes last, when the window has its size and content.
 */
#include "myapp.h"

#include "appstate.h"
#include "assets.h"
#include "catalogue.h"
#include "firstframehold.h"
#include "global.h"
#include "homepage.h"
#include "imagecache.h"
#include "preferences.h"
#include "theme.h"

#include <QApplication>
#include <QIcon>
#include <QJsonDocument>
#include <QLocale>
#include <QMainWindow>
#include <QStandardPaths>
#include <QTimer>

namespace {

const QString catalogueKey = QStringLiteral("assets/cities.json");

} // namespace

MyApp::MyApp(MyHttpOverrides &http, AppState &state, ImageCache &images, ServiceSettings settings,
             QObject *parent)
    : QObject(parent)
    , http(http)
    , state(state)
    , images(images)
    , settings(std::move(settings))
    , preferences(std::make_unique<Preferences>(preferencesFolder()))
{}

// Defined here because the header only forward-declares Preferences and QMainWindow, and
// unique_ptr needs the complete types to delete them.
MyApp::~MyApp() = default;

void MyApp::run()
{
    QTimer::singleShot(0, this, &MyApp::build);
}

void MyApp::build()
{
    // Repeated run() calls each queue a build; only the first may create the window.
    if (built)
        return;
    built = true;

    loadJSONData(http, settings.configBaseUrl, this,
                 [this](const QString &text) { processRemoteConfig(text); });
    loadCatalogue();

    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
        theme::apply(*app);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    mainWindow = std::make_unique<QMainWindow>();
    mainWindow->setWindowTitle(title());
    mainWindow->setWindowIcon(QIcon(assetPath(QStringLiteral("assets/images/app.png"))));
    // The page's first build compares these sides: 1100 > 760 starts it in landscape, with the
    // legend pane.
    mainWindow->resize(1100, 760);
    // Must precede initState(), which releases the hold.
    firstframehold::attach(mainWindow.get());
    page = new MyHomePage(
        title(),
        HomePageDependencies{http, state, images, settings, systemClockMicros, preferences.get()},
        mainWindow.get());
    mainWindow->setCentralWidget(page);
    page->state().initState();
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
    readAsset(catalogueKey, this, [this](const std::optional<QByteArray> &bytes) {
        CatalogueReading reading = decodeCatalogue(bytes);
        // On failure citiesData keeps what it had.
        if (!reading.document) {
            debugPrintEx(QStringLiteral("<!> Cannot load %1: %2").arg(catalogueKey, reading.error));
            return;
        }
        state.citiesData = std::move(reading.document);
    });
}

void MyApp::processRemoteConfig(const QString &text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    // Malformed text or a non-object such as [1] passes on an empty configuration.
    state.setRemoteConfig(document.isObject() ? document.object() : QJsonObject());
}
