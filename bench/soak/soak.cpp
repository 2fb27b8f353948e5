// The soak test: a storm of rebuilds against the fake service, checking that nothing stays behind.

// Drives retrievals as a storm of resizes would, one rebuild every few
// milliseconds, against the fake service running as a process of its own, so
// that the memory and the descriptors counted here are the program's alone.
// It takes its baseline after the first hundred retrievals, once the pool,
// the decoders and the picture cache are in use, and checks through the
// storm and after it that nothing stays behind: resident memory grown by
// less than 4 MiB, no more descriptors than before, the picture cache within
// its bound, no reply and no retrieval alive, and one more retrieval showing
// the picture within a second.
//
// Four milliseconds between rebuilds is already faster than any screen
// repaints a window being resized. A rebuild on every turn of the event loop
// would start retrievals faster than any service answers them: thousands
// would wait at once, and the heap they leave behind, freed but still
// resident, is what would be measured.
//
// With --stalls the service never answers one page request in ten. Those
// retrievals stay open, each with its connection, until the client's bound on
// sockets makes the oldest of them give way to newer ones; the others must
// all come through beside them, and the last retrieval too.
//
//     soak [--retrievals N] [--idle-ms MS] [--interval-ms MS] [--stalls]
#include "core/forecast/imagecache.h"
#include "core/forecast/meteoservice.h"
#include "core/forecast/retrieval.h"
#include "core/net/httpclient.h"
#include "core/net/httpexchange.h"
#include "core/state/appstate.h"

#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <unistd.h>
#include <vector>

namespace {

constexpr double mib = 1024.0 * 1024.0;
constexpr qint64 growthLimit = 4 * 1024 * 1024;
// A request the service holds keeps its connection, the socket's buffers and
// the retrieval waiting on it, until the soak ends.
constexpr qint64 heldRequestAllowance = 32 * 1024;
constexpr int warmRetrievals = 100;
constexpr int heldEvery = 10;
// Whatever the pool opens beside the connections of the requests in flight.
constexpr int descriptorSlack = 8;
constexpr int readingsInStorm = 10;
// A machine shared with other work may pause for seconds; a client that is
// stuck never moves again.
constexpr int stuckMs = 10000;
// How long nothing may end before the retrievals still alive count as held ones.
constexpr int quietMs = 300;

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

// Where the soak's own messages and Qt's go, once the program's diagnostic
// lines (three a retrieval) are sent nowhere: they would bury the summary.
FILE *messages = stderr;

void keepOnlyQtMessages()
{
    const int copy = dup(STDERR_FILENO);
    const int nowhere = open("/dev/null", O_WRONLY);
    if (copy < 0 || nowhere < 0)
        return;
    messages = fdopen(copy, "w");
    dup2(nowhere, STDERR_FILENO);
    close(nowhere);
    qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext &context, const QString &message) {
            std::fprintf(messages, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
            std::fflush(messages);
        });
}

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

// Starts the fake service beside the soak and hands back its address. Its
// output, a few lines a request, goes to a file, so that none of it passes
// through the soak's memory.
std::optional<QString> startFakeService(QProcess &fake, const QString &logFile,
                                        const QStringList &options)
{
    fake.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/fake-meteo-service"));
    fake.setArguments(QStringList{QStringLiteral("--port"), QStringLiteral("0")} + options);
    fake.setStandardInputFile(QProcess::nullDevice());
    fake.setStandardOutputFile(logFile);
    fake.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    fake.start();
    QFile log(logFile);
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 10000 && fake.state() != QProcess::NotRunning) {
        // It writes its port once it listens.
        if (log.isOpen() || log.open(QIODevice::ReadOnly)) {
            const QByteArray line = log.readLine();
            if (line.endsWith('\n'))
                return QStringLiteral("http://127.0.0.1:%1").arg(line.trimmed().toUInt());
            log.seek(0);
        }
        QThread::msleep(20);
    }
    return std::nullopt;
}

struct PageFields final : QObject
{
    NetworkPictureRef forecastPicture = std::make_shared<NetworkPicture>(QString());
    qint64 lastLoadMs = 0;
};

// What became of the retrievals started so far, counted as their signals
// come, so that the soak itself keeps nothing for each of them.
struct Tally
{
    int started = 0;
    int finished = 0;
    int failed = 0;
    // Held retrievals whose request gave way to a newer retrieval's.
    int gaveWay = 0;
    int destroyed = 0;
    // The most that were waiting for an answer at once, besides the held ones.
    int peakInFlight = 0;
};

struct Reading
{
    int retrievals = 0;
    // Waiting for an answer, besides the held ones: each may have a connection open.
    int inFlight = 0;
    int descriptors = 0;
    qint64 resident = 0;
};

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption count("retrievals", "How many retrievals (2000, 1000 with --stalls).",
                                   "N");
    const QCommandLineOption idle("idle-ms", "How long to idle afterwards.", "MS", "3000");
    const QCommandLineOption interval("interval-ms", "Time between two rebuilds of the storm.",
                                      "MS", "4");
    const QCommandLineOption stalls("stalls", "The service never answers one page request in ten.");
    parser.addOptions({count, idle, interval, stalls});
    parser.process(app);
    const bool stalling = parser.isSet(stalls);
    const int retrievals =
        std::max(warmRetrievals + 1, parser.value(count).isEmpty() ? (stalling ? 1000 : 2000)
                                                                   : parser.value(count).toInt());
    const int idleMs = parser.value(idle).toInt();
    const int intervalMs = parser.value(interval).toInt();

    QTemporaryDir dir;
    QProcess fake;
    const std::optional<QString> baseUrl =
        startFakeService(fake, dir.filePath(QStringLiteral("fake.log")),
                         stalling ? QStringList{QStringLiteral("--hold-every"),
                                                QStringLiteral("page=%1").arg(heldEvery)}
                                  : QStringList{});
    if (!baseUrl) {
        fake.kill();
        fake.waitForFinished();
        QFile log(dir.filePath(QStringLiteral("fake.log")));
        log.open(QIODevice::ReadOnly);
        std::fprintf(stderr, "%s\nsoak: the fake service did not start\n",
                     log.readAll().constData());
        return 2;
    }
    keepOnlyQtMessages();
    const auto stop = [&fake](int status) {
        fake.kill();
        fake.waitForFinished();
        return status;
    };

    // Declared before the program's objects: a retrieval still open when
    // they go tells its end here.
    Tally tally;
    std::optional<RetrievalResult> last;
    MyHttpOverrides http;
    AppState state;
    state.setPictureUrlTemplate(MeteoService::pictureUrlTemplate(*baseUrl));
    ImageCache images(http);
    ForecastRetriever retriever(http, *baseUrl, state, images);
    PageFields page;

    // The service numbers page requests as they come, one a retrieval.
    const auto heldOf = [&](int started) { return stalling ? started / heldEvery : 0; };
    const auto startOne = [&] {
        std::shared_ptr<Retrieval> retrieval =
            retriever.retrieve(&page, page.forecastPicture, page.lastLoadMs);
        ++tally.started;
        QObject::connect(retrieval.get(), &Retrieval::finished, &page,
                         [&](const RetrievalResult &result) {
                             ++tally.finished;
                             // A superseded retrieval that made room for newer ones, or whose
                             // picture's decoding gave way to a newer one's, as a storm faster
                             // than the service makes some do.
                             if (result.error == QLatin1String(gaveWayToNewerRetrieval) ||
                                 result.error == QLatin1String(decodeGivenUpForNewerRetrieval))
                                 ++tally.gaveWay;
                             else
                                 tally.failed += result.failed() ? 1 : 0;
                         });
        QObject::connect(retrieval.get(), &QObject::destroyed, &page, [&] { ++tally.destroyed; });
        return retrieval;
    };
    const auto settle = [&](int ms) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    // Waits for every retrieval that the service answers.
    const auto drain = [&] {
        QElapsedTimer still;
        still.start();
        int seen = tally.finished;
        while (true) {
            // Held retrievals that gave way have ended too, so once any has, only a quiet
            // while tells that the rest are all held.
            const int alive = tally.started - tally.finished;
            if (alive == heldOf(tally.started) ||
                (tally.gaveWay > 0 && alive < heldOf(tally.started) && still.elapsed() > quietMs))
                return true;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
            if (tally.finished != seen) {
                seen = tally.finished;
                still.restart();
            } else if (still.elapsed() > stuckMs) {
                return false;
            }
        }
    };
    std::vector<Reading> readings;
    const auto inFlight = [&] {
        return std::max(0, tally.started - tally.finished - heldOf(tally.started));
    };
    const auto read = [&] {
        readings.push_back(Reading{.retrievals = tally.started,
                                   .inFlight = inFlight(),
                                   .descriptors = int(openDescriptors().size()),
                                   .resident = residentBytes()});
    };
    const auto storm = [&](int until, int readEvery) {
        QTimer turn;
        turn.setTimerType(Qt::PreciseTimer);
        turn.setInterval(intervalMs);
        QObject::connect(&turn, &QTimer::timeout, &page, [&] {
            startOne();
            tally.peakInFlight = std::max(tally.peakInFlight, inFlight());
            if (readEvery > 0 && tally.started % readEvery == 0)
                read();
            if (tally.started == until)
                turn.stop();
        });
        turn.start();
        while (turn.isActive())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    };
    storm(warmRetrievals, 0);
    if (!drain()) {
        std::printf("retrievals:              %d started, %d finished (%d failed), %d held by "
                    "the service: the others stuck before the first reading\n",
                    tally.started, tally.finished, tally.failed, heldOf(tally.started));
        std::printf("soak: FAILED\n");
        return stop(1);
    }
    settle(200);
    const int heldBefore = heldOf(tally.started);
    const qint64 rssBefore = residentBytes();
    const QMap<QString, QString> fdsBefore = openDescriptors();

    QElapsedTimer clock;
    clock.start();
    storm(retrievals, std::max(1, (retrievals - warmRetrievals) / readingsInStorm));
    const bool drained = drain();
    const qint64 stormMs = clock.elapsed();
    settle(idleMs);
    // The requests the service holds keep their connections until the soak
    // ends; the service sees every other close on its own time.
    const int held = heldOf(tally.started) - heldBefore;
    QElapsedTimer extra;
    extra.start();
    while (openDescriptors().size() > fdsBefore.size() + held && extra.elapsed() < 10000)
        settle(100);
    const qint64 extraMs = extra.elapsed();
    const QMap<QString, QString> fdsAfter = openDescriptors();
    const qint64 rssAfter = residentBytes();
    // Each request in flight is an exchange owned by the object waiting for it.
    const int replies = int(page.findChildren<HttpExchange *>().size() +
                            images.findChildren<HttpExchange *>().size());
    const Tally stormTally = tally;

    // The next page request must not be one the service holds.
    if (heldOf(tally.started + 1) > heldOf(tally.started)) {
        startOne();
        drain();
    }
    QElapsedTimer lastClock;
    lastClock.start();
    QObject::connect(startOne().get(), &Retrieval::finished, &page,
                     [&](const RetrievalResult &result) { last = result; });
    while (!last && lastClock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const qint64 lastMs = lastClock.elapsed();
    const bool lastShown = last && !last->failed() && last->width > 0 && lastMs < 1000;

    const int alive = stormTally.started - stormTally.finished;
    const bool retrievalsOk = drained && stormTally.failed == 0 &&
                              // Only the retrievals the service holds live on.
                              alive <= heldOf(stormTally.started) &&
                              stormTally.destroyed == stormTally.finished && replies <= alive;
    const qint64 bound = images.bounds().maxBytes;
    const bool cacheOk = images.bytes() <= bound && images.count() <= images.bounds().maxCount &&
                         images.loading() == 0;
    const auto memoryLimit = [&](int started) {
        return growthLimit + (heldOf(started) - heldBefore) * heldRequestAllowance;
    };
    const auto readingOk = [&](const Reading &reading) {
        return reading.descriptors <= fdsBefore.size() + heldOf(reading.retrievals) - heldBefore +
                                          reading.inFlight + descriptorSlack &&
               (!memoryTells || reading.resident - rssBefore < memoryLimit(reading.retrievals));
    };
    const bool readingsOk = std::all_of(readings.cbegin(), readings.cend(), readingOk);
    const bool fdsOk = fdsAfter.size() <= fdsBefore.size() + held;
    const bool memoryOk = !memoryTells || rssAfter - rssBefore < memoryLimit(stormTally.started);

    std::printf("retrievals:              %d, one every %d ms, %lld ms from retrieval %d on (%d "
                "finished, %d failed, %d held by the service, %d gave way to newer ones)\n",
                stormTally.started, intervalMs, stormMs, warmRetrievals, stormTally.finished,
                stormTally.failed, heldOf(stormTally.started), stormTally.gaveWay);
    std::printf("in flight at once:       %d at most\n", stormTally.peakInFlight);
    std::printf("retrievals alive:        %d\n", stormTally.started - stormTally.destroyed);
    std::printf("requests alive:          %d\n", replies);
    std::printf("picture cache:           %d pictures, %.1f MiB (bound %d pictures, %.1f MiB), "
                "%d loading\n",
                images.count(), images.bytes() / mib, images.bounds().maxCount, bound / mib,
                images.loading());
    std::printf("through the storm:       retrievals, in flight, descriptors, resident memory\n");
    for (const Reading &reading : readings)
        std::printf("                         %6d %5d %5d %8.1f MiB%s\n", reading.retrievals,
                    reading.inFlight, reading.descriptors, reading.resident / mib,
                    readingOk(reading) ? "" : "  past its limit");
    std::printf("open descriptors:        %d after retrieval %d, %d after the storm, %d of them "
                "held by the service (%lld ms past the idle time)\n",
                int(fdsBefore.size()), warmRetrievals, int(fdsAfter.size()), held, extraMs);
    for (auto fd = fdsAfter.cbegin(); fd != fdsAfter.cend() && !fdsOk; ++fd) {
        if (fdsBefore.value(fd.key()) != fd.value())
            std::printf("                         %s -> %s\n", qPrintable(fd.key()),
                        qPrintable(fd.value()));
    }
    std::printf("resident memory:         %.1f MiB after retrieval %d, %.1f MiB after the storm "
                "(%+.1f MiB, limit +%.1f MiB)\n",
                rssBefore / mib, warmRetrievals, rssAfter / mib, (rssAfter - rssBefore) / mib,
                memoryLimit(stormTally.started) / mib);
    if (!memoryTells)
        std::printf("                         (not checked under AddressSanitizer)\n");
    std::printf("one more retrieval:      %s in %lld ms\n",
                !last            ? "no answer"
                : last->failed() ? qPrintable(last->error)
                                 : qPrintable(QStringLiteral("%1 px wide").arg(last->width)),
                lastMs);

    const bool ok = retrievalsOk && cacheOk && readingsOk && fdsOk && memoryOk && lastShown;
    std::printf("%s\n", ok ? "soak: nothing left behind" : "soak: FAILED");
    return stop(ok ? 0 : 1);
}
