#pragma once

#include "global.h"
#include "packageinfo.h"
#include "remoteconfig.h"
#include "scaffoldkey.h"
#include "servicesettings.h"

#include <QObject>
#include <chrono>
#include <memory>

class AppState;
class ImageCache;
class MyHomePage;
class MyHttpOverrides;
class Preferences;
class QMainWindow;

// What the remote configuration's processing reaches outside the program's
// own state; tests stand in for each part.
struct RemoteConfigWiring
{
    // Where the installed build number comes from.
    PackageInfoReader packageInfo = readPackageInfo;
    // How long the configuration server may stay silent.
    std::chrono::milliseconds fetchTimeout = configFetchTimeout;
    // Shows the new-version notice; unset, none is shown.
    NoticeSink notice;
};

// The root of the program: title, theme, locale, the two loads at start and
// the window with its only page. Built once per run.
class MyApp final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MyApp)

public:
    MyApp(MyHttpOverrides &http, AppState &state, ImageCache &images, ServiceSettings settings,
          RemoteConfigWiring remoteConfigWiring = {}, QObject *parent = nullptr);
    ~MyApp() override;

    // Attaches the root and schedules its build on the event loop.
    void run();

    QMainWindow *window() const { return mainWindow.get(); }
    MyHomePage *homePage() const { return page; }

    static QString title() { return QStringLiteral("Прогноз погоды"); }
    // The user's own folder for the saved location.
    static QString preferencesFolder();

private:
    void build();
    void loadCatalogue();
    void processRemoteConfig(const QString &text);
    void packageInfoArrived(const QJsonObject &config, const AppInfo &info);
    void checkForUpdate(const QJsonObject &config, const QString &installedBuild);

    MyHttpOverrides &http;
    AppState &state;
    ImageCache &images;
    const ServiceSettings settings;
    RemoteConfigWiring remoteConfigWiring;
    ScaffoldKey scaffoldKey;
    // Outlives the page, which hands it requests until it goes.
    std::unique_ptr<Preferences> preferences;
    std::unique_ptr<QMainWindow> mainWindow;
    MyHomePage *page = nullptr;
    bool built = false;
};
