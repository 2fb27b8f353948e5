#include "appstate.h"
#include "buildsettings.h"
#include "firstframehold.h"
#include "httpclient.h"
#include "imagecache.h"
#include "meteoservice.h"
#include "myapp.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // Before anything can make an HTTP client.
    MyHttpOverrides httpOverrides;
    MyHttpOverrides::install(&httpOverrides);

    QApplication app(argc, argv);

    firstframehold::hold();

    AppState &state = AppState::instance();
    state.pictureUrlTemplate = MeteoService::pictureUrlTemplate(buildsettings::serviceBaseUrl);
    MyApp myApp(httpOverrides, state, ImageCache::instance(),
                ServiceSettings{QString::fromUtf8(buildsettings::serviceBaseUrl),
                                QString::fromUtf8(buildsettings::configBaseUrl),
                                QString::fromUtf8(buildsettings::serviceSiteName)});
    myApp.run();
    return app.exec();
}
