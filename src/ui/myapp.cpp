#include "myapp.h"

#include "appstate.h"
#include "assets.h"
#include "firstframehold.h"
#include "global.h"
#include "homepage.h"
#include "imagecache.h"
#include "theme.h"

#include <QApplication>
#include <QIcon>
#include <QJsonDocument>
#include <QLocale>
#include <QMainWindow>
#include <QStringDecoder>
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
{}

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

    loadJSONData(http, settings.configBaseUrl, this,
                 [this](const QString &text) { processRemoteConfig(text); });
    loadCatalogue();

    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
        theme::apply(*app);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    mainWindow = std::make_unique<QMainWindow>();
    mainWindow->setWindowTitle(title());
    mainWindow->setWindowIcon(QIcon(assetPath(QStringLiteral("assets/images/app.png"))));
    mainWindow->resize(1100, 760);
    firstframehold::attach(mainWindow.get());
    page = new MyHomePage(title(), HomePageDependencies{http, state, images, settings},
                          mainWindow.get());
    mainWindow->setCentralWidget(page);
    page->state().initState();
}

void MyApp::loadCatalogue()
{
    readAsset(catalogueKey, this, [this](const std::optional<QByteArray> &bytes) {
        const auto report = [](const QString &reason) {
            debugPrintEx(QStringLiteral("<!> Cannot load %1: %2").arg(catalogueKey, reason));
        };
        if (!bytes) {
            report(QStringLiteral("the file cannot be read"));
            return;
        }
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString text = utf8.decode(*bytes);
        if (utf8.hasError()) {
            report(QStringLiteral("the file is not valid UTF-8"));
            return;
        }
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
        if (error.error != QJsonParseError::NoError) {
            report(error.errorString());
            return;
        }
        if (!document.isObject()) {
            report(QStringLiteral("the document is not a JSON object"));
            return;
        }
        state.citiesData = document.object();
    });
}

void MyApp::processRemoteConfig(const QString &text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    state.setRemoteConfig(document.isObject() ? document.object() : QJsonObject());
}
