// The program's entry: the heap policy, the application, the HTTP client factory, the file
// writer, the shared state and picture cache, and MyApp started with the settings fixed when the
// program was built; at the end, the saves asked for before it reach the disk.
#include "core/base/buildsettings.h"
#include "core/base/heappolicy.h"
#include "core/forecast/imagecache.h"
#include "core/forecast/meteoservice.h"
#include "core/net/httpclient.h"
#include "core/state/appstate.h"
#include "core/store/filewriter.h"
#include "ui/app/myapp.h"
#include "ui/common/firstframehold.h"

#include <QApplication>
#include <QSslCertificate>

namespace {

// Only the benchmark's build names a certificate: every other build trusts the system's
// authorities alone.
QList<QSslCertificate> alsoTrusted()
{
    if constexpr (sizeof(buildsettings::alsoTrustedCertificate) > 1)
        return QSslCertificate::fromPath(QString::fromUtf8(buildsettings::alsoTrustedCertificate));
    return {};
}

} // namespace

int main(int argc, char *argv[])
{
    keepLargeBlocksOutOfTheHeap();

    QApplication app(argc, argv);
    // Lets a Wayland compositor match the window with the launcher entry and its icon.
    QGuiApplication::setDesktopFileName(QString::fromUtf8(buildsettings::appId));

    // The one factory of every HTTP client, there before anything can make one. Not before the
    // application object: the first secure request loads Qt's TLS plugin, which is looked for
    // beside the program only once the application knows where that is.
    MyHttpOverrides httpOverrides(alsoTrusted());

    firstframehold::hold();

    // Writes every file the program keeps on a thread of its own, so that a slow disk never
    // holds the window; joined below with a bound, while the application object is still there.
    FileWriter writer;

    // What the whole process shares lives as long as the application object and goes first: the
    // picture cache's decoding thread too, which the cache waits for, with a bound, as it goes.
    AppState state(MeteoService::pictureUrlTemplate(buildsettings::serviceBaseUrl));
    ImageCache images(httpOverrides);
    MyApp myApp(
        httpOverrides, state, images, writer,
        ServiceSettings{.serviceBaseUrl = QString::fromUtf8(buildsettings::serviceBaseUrl),
                        .configBaseUrl = QString::fromUtf8(buildsettings::configBaseUrl),
                        .serviceSiteName = QString::fromUtf8(buildsettings::serviceSiteName)});
    myApp.run();
    const int status = app.exec();
    // The window's place, written as it closed, and any save still on its way reach the disk
    // while those who asked for them are there to log a failure; the end waits a few seconds at
    // most for a disk that holds them.
    writer.finish(FileWriter::exitBound);
    return status;
}
