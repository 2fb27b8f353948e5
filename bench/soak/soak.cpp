// Drives retrievals as a storm of resizes would, one rebuild per turn of the
// event loop, against the fake service, then idles and checks that nothing
// stayed behind: the picture cache within its bound, no reply and no
// retrieval alive, as many open descriptors as before, and resident memory
// grown by less than the cache's bound plus 20 MB.
//
//     soak [--retrievals N] [--idle-ms MS]
#include "appstate.h"
#include "fakemeteoservice.h"
#include "httpclient.h"
#include "imagecache.h"
#include "meteoservice.h"
#include "retrieval.h"

#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QMap>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {

qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toLongLong() * sysconf(_SC_PAGESIZE);
}

// Every open descriptor with what it refers to, so that a failure can say
// what stayed open.
QMap<QString, QString> openDescriptors()
{
    QMap<QString, QString> open;
    const QDir dir(QStringLiteral("/proc/self/fd"));
    for (const QString &fd : dir.entryList(QDir::Files | QDir::System)) {
        char target[256] = {};
        const ssize_t length =
            readlink(QFile::encodeName(dir.filePath(fd)).constData(), target, sizeof target - 1);
        open.insert(fd, QString::fromLocal8Bit(target, std::max<ssize_t>(length, 0)));
    }
    return open;
}

struct PageFields final : QObject
{
    NetworkPictureRef forecastPicture = std::make_shared<NetworkPicture>(QString());
    qint64 lastLoadMs = 0;
};

constexpr double mib = 1024.0 * 1024.0;

// AddressSanitizer keeps freed memory in quarantine (256 MB by default), so
// resident memory says nothing about leaks there; its leak check does.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool memoryTells = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool memoryTells = false;
#else
constexpr bool memoryTells = true;
#endif
#else
constexpr bool memoryTells = true;
#endif

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption count("retrievals", "How many retrievals.", "N", "2000");
    const QCommandLineOption idle("idle-ms", "How long to idle afterwards.", "MS", "3000");
    parser.addOptions({count, idle});
    parser.process(app);
    const int retrievals = parser.value(count).toInt();
    const int idleMs = parser.value(idle).toInt();

    FakeMeteoService fake;
    if (!fake.listen()) {
        std::fprintf(stderr, "soak: the fake service cannot listen\n");
        return 2;
    }
    MyHttpOverrides http;
    AppState state;
    state.pictureUrlTemplate = MeteoService::pictureUrlTemplate(fake.baseUrl());
    ImageCache images(http);
    ForecastRetriever retriever(http, fake.baseUrl(), state, images);
    PageFields page;

    // One retrieval first, so the connection pool, the fonts of the fake's
    // drawing and the decoders are there before the first reading.
    std::vector<std::weak_ptr<Retrieval>> started;
    int finished = 0;
    int failed = 0;
    const auto startOne = [&] {
        const std::shared_ptr<Retrieval> retrieval =
            retriever.retrieve(&page, page.forecastPicture, page.lastLoadMs);
        QObject::connect(retrieval.get(), &Retrieval::finished, &page,
                         [&](const RetrievalResult &result) {
                             ++finished;
                             failed += result.failed() ? 1 : 0;
                         });
        started.push_back(retrieval);
    };
    startOne();
    while (finished < 1)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    const auto settle = [&](int ms) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    // The pool keeps idle connections (at most six per host, for two minutes)
    // and its own thread by design; letting them go before each count leaves
    // only what stayed behind by mistake.
    const auto dropIdleConnections = [&] {
        for (QNetworkAccessManager *pool : app.findChildren<QNetworkAccessManager *>())
            pool->clearConnectionCache();
    };
    dropIdleConnections();
    settle(200);
    const qint64 rssBefore = residentBytes();
    const QMap<QString, QString> fdsBefore = openDescriptors();

    QElapsedTimer storm;
    storm.start();
    int issued = 0;
    QTimer turn;
    turn.setInterval(0);
    QObject::connect(&turn, &QTimer::timeout, &page, [&] {
        startOne();
        if (++issued == retrievals)
            turn.stop();
    });
    turn.start();
    while (finished < retrievals + 1 && storm.elapsed() < 600000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    const qint64 stormMs = storm.elapsed();
    settle(idleMs);
    dropIdleConnections();
    // The fake service sees the closes on its own time: a busy machine may
    // need longer.
    QElapsedTimer extra;
    extra.start();
    while (openDescriptors().size() > fdsBefore.size() && extra.elapsed() < 10000)
        settle(100);
    const qint64 extraMs = extra.elapsed();

    int alive = 0;
    for (const auto &retrieval : started)
        alive += retrieval.expired() ? 0 : 1;
    const int replies = int(app.findChildren<QNetworkReply *>().size());
    const qint64 rssAfter = residentBytes();
    const QMap<QString, QString> fdsAfter = openDescriptors();
    const qint64 bound = images.bounds().maxBytes;

    std::printf("retrievals:              %d in %lld ms (%d finished, %d failed)\n", retrievals,
                stormMs, finished - 1, failed);
    std::printf("picture cache:           %d pictures, %.1f MiB (bound %d pictures, %.1f MiB), "
                "%d loading\n",
                images.count(), images.bytes() / mib, images.bounds().maxCount, bound / mib,
                images.loading());
    std::printf("replies alive:           %d\n", replies);
    std::printf("retrievals alive:        %d\n", alive);
    std::printf("open descriptors:        %d before, %d after (%lld ms past the idle time)\n",
                int(fdsBefore.size()), int(fdsAfter.size()), extraMs);
    for (auto fd = fdsAfter.cbegin(); fd != fdsAfter.cend(); ++fd) {
        if (fdsBefore.value(fd.key()) != fd.value())
            std::printf("                         %s -> %s\n", qPrintable(fd.key()),
                        qPrintable(fd.value()));
    }
    std::printf("resident memory:         %.1f MiB before, %.1f MiB after (+%.1f MiB, "
                "limit +%.1f MiB)\n",
                rssBefore / mib, rssAfter / mib, (rssAfter - rssBefore) / mib,
                (bound + 20 * 1024 * 1024) / mib);
    if (!memoryTells)
        std::printf("                         (not checked under AddressSanitizer)\n");

    const bool ok = finished == retrievals + 1 && images.bytes() <= bound &&
                    images.count() <= images.bounds().maxCount && images.loading() == 0 &&
                    replies == 0 && alive == 0 && fdsAfter.size() <= fdsBefore.size() &&
                    (!memoryTells || rssAfter - rssBefore < bound + 20 * 1024 * 1024);
    std::printf("%s\n", ok ? "soak: nothing left behind" : "soak: FAILED");
    return ok ? 0 : 1;
}
