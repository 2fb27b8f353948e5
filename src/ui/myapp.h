#pragma once

#include "scaffoldkey.h"
#include "servicesettings.h"

#include <QObject>
#include <memory>

class AppState;
class ImageCache;
class MyHomePage;
class MyHttpOverrides;
class QMainWindow;

// The root of the program: title, theme, locale, the two loads at start and
// the window with its only page. Built once per run.
class MyApp final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MyApp)

public:
    MyApp(MyHttpOverrides &http, AppState &state, ImageCache &images, ServiceSettings settings,
          QObject *parent = nullptr);
    ~MyApp() override;

    // Attaches the root and schedules its build on the event loop.
    void run();

    QMainWindow *window() const { return mainWindow.get(); }
    MyHomePage *homePage() const { return page; }
    // Where the home page registers its frame.
    const ScaffoldKey &frameKey() const { return scaffoldKey; }

    static QString title() { return QStringLiteral("Прогноз погоды"); }

private:
    void build();
    void loadCatalogue();
    void processRemoteConfig(const QString &text);

    MyHttpOverrides &http;
    AppState &state;
    ImageCache &images;
    const ServiceSettings settings;
    ScaffoldKey scaffoldKey;
    std::unique_ptr<QMainWindow> mainWindow;
    MyHomePage *page = nullptr;
    bool built = false;
};
