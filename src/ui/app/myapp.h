#pragma once

#include "core/base/packageinfo.h"
#include "core/base/servicesettings.h"
#include "core/state/remoteconfig.h"
#include "ui/page/scaffoldkey.h"

#include <QObject>
#include <QPointer>
#include <memory>

class AppState;
class FileWriter;
class ImageCache;
class MyHomePage;
class MyHttpOverrides;
class Preferences;
class QMainWindow;
class WindowMemory;

// The root of the program: title, theme, locale, the two loads at start and
// the window with its only page. Built once per run.
class MyApp final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MyApp)

public:
    // writer writes every file the program keeps, and outlives the root.
    MyApp(MyHttpOverrides &http, AppState &state, ImageCache &images, FileWriter &writer,
          ServiceSettings settings, RemoteConfigWiring remoteConfigWiring = {},
          QObject *parent = nullptr);
    ~MyApp() override;

    // Attaches the root and schedules its build on the event loop.
    void run();

    QMainWindow *window() const { return mainWindow.get(); }
    // Null before the build and once the page is gone.
    MyHomePage *homePage() const;
    // Emits the new-version notice when it is due.
    RemoteConfig *remoteConfiguration() const { return remoteConfig.get(); }

    static QString title() { return QStringLiteral("Прогноз погоды"); }
    // The user's own folder for the saved location and the window's file.
    static QString preferencesFolder();

private slots:
    // On the frame the page has registered by the time the notice is due; no frame, no notice.
    void showUpdateNotice(const QString &text, int durationMs);

private:
    void build();
    // The catalogue, and apart from it the other names of its towns.
    void loadCatalogue();

    MyHttpOverrides &http;
    AppState &state;
    ImageCache &images;
    FileWriter &writer;
    const ServiceSettings settings;
    ScaffoldKey scaffoldKey;
    std::unique_ptr<RemoteConfig> remoteConfig;
    // Outlives the page, which hands it requests until it goes.
    std::unique_ptr<Preferences> preferences;
    // Outlives the window, which it follows until it goes.
    std::unique_ptr<WindowMemory> windowMemory;
    std::unique_ptr<QMainWindow> mainWindow;
    QPointer<MyHomePage> page;
    bool built = false;
};
