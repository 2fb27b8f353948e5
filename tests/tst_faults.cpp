// Every input the program reads from outside, served broken in every way we
// know of: each row names the fault and what the program makes of it.
#include "core/catalogue/catalogue.h"
#include "core/catalogue/cityorder.h"
#include "core/catalogue/citysearch.h"
#include "core/forecast/imagecache.h"
#include "core/forecast/meteoservice.h"
#include "core/forecast/retrieval.h"
#include "core/net/httpclient.h"
#include "core/net/httpresponsereader.h"
#include "core/state/appstate.h"
#include "core/state/remoteconfig.h"
#include "core/store/filewriter.h"
#include "core/store/preferences.h"
#include "deeppng.h"
#include "fakemeteoservice.h"
#include "retrievalfixture.h"
#include "serviceprocess.h"
#include "testsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QProcess>
#include <QSet>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtEndian>

using namespace std::chrono_literals;

namespace {

using Resource = FakeMeteoService::Resource;
using Fault = FakeMeteoService::Fault;

QByteArray pngOfSize(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return pngOf(image);
}

// 64 MiB of zeros in about 64 KiB: past every body cap, and past 40-fold.
const QByteArray &gzipBomb()
{
    static const QByteArray bomb = gzipOf(QByteArray(64 * 1024 * 1024, '\0'));
    return bomb;
}

// The page with its own run stamp as a real service writes it.
QByteArray pageWithStamp(const QByteArray &stamp)
{
    return "<script language='JavaScript'>var UM_SYYYY=\"" + stamp.left(4) + "\";var UM_SMM=\"" +
           stamp.mid(4, 2) + "\";var UM_SDD=\"" + stamp.mid(6, 2) + "\";var UM_SST=\"" +
           stamp.mid(8, 2) + "\";</script>\n<html></html>";
}

// A GIF of two 1 x 1 frames: red, then blue.
QByteArray twoFrameGif()
{
    QByteArray gif("GIF89a\x01\x00\x01\x00\x80\x00\x00", 13);
    gif += QByteArray("\xff\x00\x00\x00\x00\xff", 6); // red, blue
    gif += QByteArray("!\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
    const QByteArray control("!\xf9\x04\x00\x0a\x00\x00\x00", 8);
    const QByteArray image("\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00", 10);
    gif += control + image + QByteArray("\x02\x02\x44\x01\x00", 5);
    gif += control + image + QByteArray("\x02\x02\x4c\x01\x00", 5);
    gif += ';';
    return gif;
}

// The process's resident memory, where the system tells it (Linux).
std::optional<qint64> residentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return std::nullopt;
}

// The highest resident memory seen while it lives, read every few milliseconds.
class ResidentPeak final
{
public:
    ResidentPeak()
        : peak(residentBytes())
    {
        QObject::connect(&timer, &QTimer::timeout, &timer, [this] {
            if (const auto now = residentBytes(); now && peak)
                peak = std::max(*peak, *now);
        });
        timer.start(5);
    }
    std::optional<qint64> bytes() const { return peak; }

private:
    std::optional<qint64> peak;
    QTimer timer;
};

// What one load of the picture loader came to: the width shown, 0 for the error mark, how long it
// took, and the resident bytes before it, at its peak and after it (-1 where the system does not
// tell them).
struct PictureLoad
{
    int width = -1;
    qint64 ms = 0;
    qint64 before = -1;
    qint64 peak = -1;
    qint64 after = -1;
};

// The pictures in the files loaded one after another by the picture loader, in a process of its
// own, whose peak is theirs alone; nothing when it does not finish.
std::optional<QList<PictureLoad>> picturesLoadedApart(const QStringList &files)
{
    QProcess loader;
    loader.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    loader.start(siblingProgram(QStringLiteral("picture-loader")), files);
    if (!loader.waitForStarted())
        return std::nullopt;
    if (!QTest::qWaitFor([&loader] { return loader.state() == QProcess::NotRunning; }, 120000)) {
        loader.kill();
        loader.waitForFinished();
        return std::nullopt;
    }
    if (loader.exitStatus() != QProcess::NormalExit || loader.exitCode() != 0)
        return std::nullopt;
    QList<PictureLoad> loads;
    for (const QByteArray &line : loader.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() == 5) {
            loads.append({.width = fields[0].toInt(),
                          .ms = fields[1].toLongLong(),
                          .before = fields[2].toLongLong(),
                          .peak = fields[3].toLongLong(),
                          .after = fields[4].toLongLong()});
        }
    }
    return loads;
}

// Notes each key it is sent, as a window's thread would handle it.
class KeyNotes final : public QObject
{
public:
    explicit KeyNotes(QStringList &notes)
        : notes(notes)
    {}

protected:
    bool event(QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return QObject::event(event);
        notes.append(QStringLiteral("key"));
        return true;
    }

private:
    QStringList &notes;
};

// The text the configuration's fetch from that address hands on, or nothing while it has handed on
// none after the wait; a text that comes later finds nothing of this call.
std::optional<QString> fetchedConfig(MyHttpOverrides &http, const QString &configBaseUrl,
                                     int waitMs = 20000,
                                     std::chrono::milliseconds transferTimeout = configFetchTimeout,
                                     std::chrono::milliseconds deadline = configFetchDeadline)
{
    QObject context;
    std::optional<QString> text;
    loadJSONData(
        http, configBaseUrl, &context, [&text](const QString &t) { text = t; }, transferTimeout,
        deadline);
    (void)QTest::qWaitFor([&text] { return text.has_value(); }, waitMs);
    return text;
}

// The transport faults, each served to one resource.
enum class Transport {
    Refused,
    NameDoesNotResolve,
    NeverAnswered,
    CutMidHeaders,
    CutMidBody,
    UnsizedThenClosed,
    UnsizedThenReset,
    DripOfOneByteASecond,
    RedirectLoop,
    MovedOnTheSameServer,
    GzipBomb,
    GzipThatExpandsModestly,
    GzipOfTwoMembers,
    RawDeflate,
    CodingNone,
    StatusOutsideHttp,
    Oversized,
    NegativeChunkSize,
};

// How a retrieval or a configuration fetch comes out under a fault.
enum class Outcome {
    Fails,
    Pending,
    PreviousPicture,
    Succeeds,
};

const char *outcomeName(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Fails:
        return "fails";
    case Outcome::Pending:
        return "still pending";
    case Outcome::PreviousPicture:
        return "the previous picture";
    case Outcome::Succeeds:
        break;
    }
    return "read";
}

// The run the page names once its fault is served, newer than the one already shown.
constexpr char newerStamp[] = "2026121612";

// The configuration the service holds while a transport fault is served to it.
const QByteArray transportConfig = R"({"update_url": "true", "url": "x", "build": "7"})";

// What the resource serves when nothing is wrong with it, as the faults that only encode it
// otherwise send it. The picture has a width of its own, which tells that it was read.
QByteArray servedBody(Resource resource)
{
    if (resource == Resource::Page)
        return pageWithStamp(newerStamp);
    if (resource == Resource::Picture)
        return pngOfSize(630, 660);
    return transportConfig;
}

Fault faultFor(Transport transport, Resource resource)
{
    Fault fault;
    switch (transport) {
    case Transport::NeverAnswered:
        fault.hold = true;
        break;
    case Transport::CutMidHeaders:
        fault.cutMidHeaders = true;
        break;
    case Transport::CutMidBody:
        fault.cutMidBody = true;
        break;
    case Transport::UnsizedThenClosed:
        fault.unsized = true;
        break;
    case Transport::UnsizedThenReset:
        fault.unsized = true;
        fault.resetAtEnd = true;
        break;
    case Transport::DripOfOneByteASecond:
        fault.dripMs = 1000;
        break;
    case Transport::RedirectLoop:
        fault.status = 302;
        fault.headers = {resource == Resource::Config ? "Location: /info.kestrund.nimbrel.json"
                         : resource == Resource::Page ? "Location: /um/php/meteorogram_map_um.php"
                                                      : "Location: /um/metco/mgram_pict.php"};
        break;
    case Transport::MovedOnTheSameServer:
        fault.status = 301;
        fault.headers = {resource == Resource::Config
                             ? "Location: /moved/info.kestrund.nimbrel.json"
                         : resource == Resource::Page
                             ? "Location: /moved/um/php/meteorogram_map_um.php?ntype=0u"
                             : "Location: /moved/um/metco/mgram_pict.php?fdate=2026121606"};
        break;
    case Transport::GzipBomb:
        fault.body = gzipBomb();
        fault.headers = {"Content-Encoding: gzip"};
        break;
    case Transport::GzipThatExpandsModestly:
        fault.body = gzipOf(servedBody(resource));
        fault.headers = {"Content-Encoding: gzip"};
        break;
    case Transport::GzipOfTwoMembers: {
        // Split where a reader that stops after the first member still finds a date, a wrong one.
        const QByteArray body = servedBody(resource);
        const qsizetype split =
            resource == Resource::Page ? body.indexOf("var UM_SDD") : body.size() / 2;
        fault.body = gzipOf(body.left(split)) + gzipOf(body.mid(split));
        fault.headers = {"Content-Encoding: gzip"};
        break;
    }
    case Transport::RawDeflate:
        fault.body = rawDeflateOf(servedBody(resource));
        fault.headers = {"Content-Encoding: deflate"};
        break;
    case Transport::CodingNone:
        fault.body = servedBody(resource);
        fault.headers = {"Content-Encoding: none"};
        break;
    case Transport::StatusOutsideHttp:
        fault.status = 99;
        break;
    case Transport::Oversized:
        fault.bodyBytes =
            resource == Resource::Picture ? qint64(256) * 1024 * 1024 : 64 * 1024 * 1024;
        break;
    case Transport::NegativeChunkSize:
        fault.badChunks = FakeMeteoService::BadChunks::NegativeSize;
        break;
    case Transport::Refused:
    case Transport::NameDoesNotResolve:
        break;
    }
    return fault;
}

// Every request meets the fault (a request on a kept connection that closes
// before an answer goes once more), except a redirect's target.
void setFaultFor(FakeMeteoService &fake, Transport transport, Resource resource, const Fault &fault)
{
    if (transport == Transport::MovedOnTheSameServer)
        fake.pushFault(resource, fault);
    else
        fake.setFault(resource, fault);
}

} // namespace

class TestFaults final : public QObject
{
    Q_OBJECT

private slots:
    void transport_data();
    void transport();
    void stalledRequestsHoldBackNoOther_data();
    void stalledRequestsHoldBackNoOther();
    void endlessAnswersCloseAtTheirLimit_data();
    void endlessAnswersCloseAtTheirLimit();
    void headersMustComeInTime();
    void malformedChunksFail_data();
    void malformedChunksFail();
    void silenceEndsARequest_data();
    void silenceEndsARequest();
    void secureChannelTrustsOnlyWhatTheFactoryTrusts();
    void theSystemsAuthoritiesAreAskedByDefault_data();
    void theSystemsAuthoritiesAreAskedByDefault();
    void secureToPlainRedirectIsNotFollowed();
    void pictures_data();
    void pictures();
    void hostilePicturesStayWithinTheirBounds_data();
    void hostilePicturesStayWithinTheirBounds();
    void theWindowAnswersKeysWhileAPictureDecodes();
    void pictureAddressesThatAreNotOnTheWeb_data();
    void pictureAddressesThatAreNotOnTheWeb();
    void pageText_data();
    void pageText();
    void configDocuments_data();
    void configDocuments();
    void catalogueEntriesOfAWrongShape_data();
    void catalogueEntriesOfAWrongShape();
    void catalogueOfTenThousandEntriesOpensWhole();
    void catalogueNestedTooDeep();
    void saveKilledMidwayLeavesOneWholeLocation();
};

void TestFaults::transport_data()
{
    QTest::addColumn<Resource>("resource");
    QTest::addColumn<Transport>("transport");
    QTest::addColumn<Outcome>("outcome");

    // Each fault and what it comes to on the page's, the picture's and the configuration's path,
    // where it is served there. A retrieval waits out a page or a picture that is held or
    // dripped; the configuration's fetch ends such a one at its own timeout or deadline.
    using enum Outcome;
    constexpr std::optional<Outcome> notServed;
    struct TransportRow
    {
        const char *fault;
        Transport transport;
        std::optional<Outcome> page, picture, config;
    };
    const TransportRow rows[] = {
        {"connection refused", Transport::Refused, Fails, Fails, Fails},
        {"name does not resolve", Transport::NameDoesNotResolve, Fails, Fails, Fails},
        {"accepted, never answered", Transport::NeverAnswered, Pending, Pending, Fails},
        {"cut mid-headers", Transport::CutMidHeaders, Fails, Fails, Fails},
        {"cut mid-body", Transport::CutMidBody, Fails, Fails, Fails},
        // Only the end of the connection ends a body without a length: an orderly close ends
        // it whole, a reset does not (curl's error 56), however much of it came.
        {"no length, then closed", Transport::UnsizedThenClosed, Succeeds, Succeeds, Succeeds},
        {"no length, then reset", Transport::UnsizedThenReset, Fails, Fails, Fails},
        {"drip of one byte a second", Transport::DripOfOneByteASecond, Pending, Pending, Fails},
        // The page's 3xx is an answer, though not a 200 one.
        {"redirect loop", Transport::RedirectLoop, PreviousPicture, Fails, Fails},
        {"301 to another path on the same server, followed", Transport::MovedOnTheSameServer,
         Succeeds, Succeeds, Succeeds},
        {"gzip that expands 1000-fold", Transport::GzipBomb, Fails, Fails, Fails},
        {"gzip that expands modestly", Transport::GzipThatExpandsModestly, Succeeds, Succeeds,
         Succeeds},
        {"gzip of two members, to the end", Transport::GzipOfTwoMembers, Succeeds, notServed,
         notServed},
        {"deflate without the zlib wrapper", Transport::RawDeflate, Succeeds, notServed, notServed},
        // Sent by some servers for a body they did not encode.
        {"content coding none", Transport::CodingNone, Succeeds, Succeeds, Succeeds},
        {"status 099, no status at all", Transport::StatusOutsideHttp, Fails, notServed, notServed},
        {"body of 64 MB, of 256 MB for the picture", Transport::Oversized, Fails, Fails, Fails},
    };
    const struct
    {
        Resource resource;
        const char *name;
        std::optional<Outcome> TransportRow::*outcome;
    } paths[] = {{Resource::Page, "page", &TransportRow::page},
                 {Resource::Picture, "picture", &TransportRow::picture},
                 {Resource::Config, "configuration", &TransportRow::config}};
    for (const auto &path : paths) {
        for (const TransportRow &row : rows) {
            if (const std::optional<Outcome> outcome = row.*path.outcome) {
                QTest::addRow("%s: %s: %s", path.name, row.fault, outcomeName(*outcome))
                    << path.resource << row.transport << *outcome;
            }
        }
    }
}

// The fault served to one resource, the request that meets it, and the next request, once the
// fault is gone, which brings the resource again.
void TestFaults::transport()
{
    QFETCH(Resource, resource);
    QFETCH(Transport, transport);
    QFETCH(Outcome, outcome);
    if (transport == Transport::UnsizedThenReset && resource != Resource::Config &&
        runningUnderWine())
        QSKIP("Under Wine the reset reaches only the receive that Qt makes: the connection's "
              "second descriptor then finds an orderly end");
    FakeMeteoService fake;
    QVERIFY(fake.listen());
    fake.setConfigDocument(transportConfig);
    MyHttpOverrides http;
    Retrievals r(http, fake.baseUrl());
    QString configBase = fake.baseUrl() + u'/';
    // Sends the resource's requests to a service at that address from now on.
    const auto serveFrom = [&](const QString &baseUrl) {
        if (resource == Resource::Page)
            r.serviceAt(baseUrl);
        else if (resource == Resource::Picture)
            r.state.setPictureUrlTemplate(MeteoService::pictureUrlTemplate(baseUrl));
        else
            configBase = baseUrl + u'/';
    };
    if (resource == Resource::Page) {
        // A forecast already on screen, as after any earlier refresh; the page then names a
        // newer run.
        const auto first = Retrievals::finished(r.start());
        QVERIFY(first && !first->failed());
        fake.setStamp(QString::fromLatin1(newerStamp));
    }
    const NetworkPictureRef previous = r.forecastPicture();
    const QString previousDate = r.state.forecastAddress().forecastDate;

    const quint16 port = fake.port();
    // The page comes from a server that stays, the picture from one that has gone.
    const bool pictureServerGone = transport == Transport::Refused && resource == Resource::Picture;
    if (pictureServerGone) {
        FakeMeteoService gone;
        QVERIFY(gone.listen());
        serveFrom(gone.baseUrl());
    } else if (transport == Transport::Refused) {
        fake.close();
    }
    if (transport == Transport::NameDoesNotResolve)
        serveFrom(QStringLiteral("http://meteo.invalid"));
    setFaultFor(fake, transport, resource, faultFor(transport, resource));

    // The request as the program makes it: the page and the picture by a retrieval of the
    // forecast, the configuration by its fetch, with the fetch's own limits shortened to 1.5 s
    // of silence, longer than the drip's pause, and 3 s in all.
    DebugCapture log;
    std::optional<RetrievalResult> result;
    std::optional<QString> text;
    QElapsedTimer clock;
    clock.start();
    if (resource == Resource::Config) {
        text = fetchedConfig(http, configBase, 20000, 1500ms, 3000ms);
        QVERIFY(text);
    } else {
        result = Retrievals::finished(r.start(), outcome == Outcome::Pending ? 1500 : 20000);
    }

    switch (outcome) {
    case Outcome::Pending:
        QVERIFY2(!result, "still pending");
        if (resource == Resource::Page)
            QCOMPARE(r.forecastPicture(), previous);
        break;
    case Outcome::Fails:
        if (resource == Resource::Config) {
            // The program goes on as with no configuration at all.
            QCOMPARE(*text, QStringLiteral("{}"));
            if (transport == Transport::DripOfOneByteASecond)
                QVERIFY2(clock.elapsed() >= 2500,
                         "a drip keeps the transfer alive; the deadline ends it");
            break;
        }
        QVERIFY(result);
        QVERIFY(result->failed());
        if (transport == Transport::UnsizedThenReset) {
            // For the reset, not for a body that does not read.
            QCOMPARE(result->error,
                     QStringLiteral("The connection was reset before the answer ended"));
            QCOMPARE(result->reason.kind, FailureReason::Kind::NoConnection);
        }
        if (resource == Resource::Picture) {
            // Nothing of the broken answer stays in the cache.
            QCOMPARE(r.images.count(), 0);
            break;
        }
        QVERIFY2(log.messages().value(0).startsWith(QStringLiteral("-> getPage(mainpage):  ")),
                 qPrintable(log.messages().join(u'\n')));
        QVERIFY2(
            log.messages().value(1).startsWith(QStringLiteral("<!> Error during HTTP request: ")),
            qPrintable(log.messages().join(u'\n')));
        QCOMPARE(r.forecastPicture(), previous);
        QCOMPARE(r.state.forecastAddress().forecastDate, previousDate);
        break;
    case Outcome::PreviousPicture:
        QVERIFY(result);
        QCOMPARE(result->picture, previous);
        QCOMPARE(result->width, 540);
        break;
    case Outcome::Succeeds:
        if (resource == Resource::Config) {
            QCOMPARE(*text, QString::fromUtf8(transportConfig));
            break;
        }
        QVERIFY(result);
        QVERIFY(!result->failed());
        if (resource == Resource::Page)
            QCOMPARE(r.state.forecastAddress().forecastDate, QString::fromLatin1(newerStamp));
        else
            // The faults that serve a body of their own serve the picture of 630 pixels.
            QCOMPARE(result->width, transport == Transport::GzipThatExpandsModestly ||
                                            transport == Transport::CodingNone
                                        ? 630
                                        : 540);
        break;
    }

    // Once the fault is gone the next request brings the resource.
    if (transport == Transport::Refused && !pictureServerGone)
        QVERIFY(fake.listen(port));
    if (transport == Transport::NameDoesNotResolve || pictureServerGone)
        serveFrom(fake.baseUrl());
    fake.clearFaults();
    if (resource == Resource::Config) {
        const std::optional<QString> again = fetchedConfig(http, configBase);
        QVERIFY(again);
        QCOMPARE(*again, QString::fromUtf8(transportConfig));
        return;
    }
    const auto recovered = Retrievals::finished(r.start());
    QVERIFY(recovered);
    QVERIFY(!recovered->failed());
    QCOMPARE(recovered->width, 540);
    if (resource == Resource::Page) {
        QCOMPARE(r.state.forecastAddress().forecastDate, QString::fromLatin1(newerStamp));
        QVERIFY(r.forecastPicture() != previous);
    }
}

void TestFaults::stalledRequestsHoldBackNoOther_data()
{
    QTest::addColumn<Resource>("resource");
    QTest::addColumn<Transport>("transport");
    QTest::newRow("six pages never answered") << Resource::Page << Transport::NeverAnswered;
    QTest::newRow("six pages of chunk size -1, closed")
        << Resource::Page << Transport::NegativeChunkSize;
    QTest::newRow("six pictures never answered") << Resource::Picture << Transport::NeverAnswered;
}

// Start-up and five presses of F5 against a stalled service; once it is healthy again, the
// next refresh and the configuration reach it at once, whatever the stalled ones still wait for.
void TestFaults::stalledRequestsHoldBackNoOther()
{
    QFETCH(Resource, resource);
    QFETCH(Transport, transport);
    FakeMeteoService fake;
    QVERIFY(fake.listen());
    const QByteArray document = R"({"build": "7"})";
    fake.setConfigDocument(document);
    MyHttpOverrides http;
    Retrievals r(http, fake.baseUrl());
    constexpr int stalledCount = 6;
    for (int i = 0; i < stalledCount; ++i)
        fake.pushFault(resource, faultFor(transport, resource));
    std::vector<std::shared_ptr<Retrieval>> stalled;
    for (int i = 0; i < stalledCount; ++i)
        stalled.push_back(r.start());
    QTRY_COMPARE_WITH_TIMEOUT(fake.requestCount(resource), stalledCount, 20000);

    const int pages = fake.requestCount(Resource::Page);
    const auto fresh = Retrievals::finished(r.start(), 5000);
    QCOMPARE(fake.requestCount(Resource::Page), pages + 1);
    QVERIFY2(fresh, "the refresh is not held back");
    QVERIFY(!fresh->failed());
    QCOMPARE(fresh->width, 540);

    const std::optional<QString> text = fetchedConfig(http, fake.baseUrl() + u'/', 5000);
    QVERIFY(text);
    QCOMPARE(*text, QString::fromUtf8(document));
}

void TestFaults::endlessAnswersCloseAtTheirLimit_data()
{
    QTest::addColumn<QStringList>("faults");
    QTest::addColumn<Resource>("resource");
    QTest::addColumn<QString>("error");
    // Whether the server would go on sending: then it must see the client close.
    QTest::addColumn<bool>("endless");
    const QString page = QStringLiteral("The answer is larger than %1 bytes").arg(textBodyLimit);
    const QString picture =
        QStringLiteral("The answer is larger than %1 bytes").arg(pictureBodyLimit);
    const QString headers =
        QStringLiteral("The answer's headers are larger than %1 bytes").arg(headerByteLimit);
    const auto endless = [](const char *fault) {
        return QStringList{QStringLiteral("--endless"), QLatin1String(fault)};
    };
    QTest::newRow("page, chunked") << endless("page=chunked") << Resource::Page << page << true;
    QTest::newRow("page, no length") << endless("page=unsized") << Resource::Page << page << true;
    QTest::newRow("page, chunked gzip")
        << endless("page=chunked-gzip") << Resource::Page << page << true;
    QTest::newRow("picture, chunked")
        << endless("picture=chunked") << Resource::Picture << picture << true;
    QTest::newRow("picture, no length")
        << endless("picture=unsized") << Resource::Picture << picture << true;
    QTest::newRow("picture, gzip of no length")
        << endless("picture=unsized-gzip") << Resource::Picture << picture << true;
    QTest::newRow("configuration, chunked")
        << endless("config=chunked") << Resource::Config << QString() << true;
    QTest::newRow("configuration, no length")
        << endless("config=unsized") << Resource::Config << QString() << true;
    QTest::newRow("page, header lines without end")
        << QStringList{"--endless-headers", "page"} << Resource::Page << headers << true;
    QTest::newRow("picture, header lines without end")
        << QStringList{"--endless-headers", "picture"} << Resource::Picture << headers << true;
    QTest::newRow("configuration, header lines without end")
        << QStringList{"--endless-headers", "config"} << Resource::Config << QString() << true;
    QTest::newRow("page, one header line of 1 MB")
        << QStringList{"--header-line-bytes", "page=1048576"} << Resource::Page << headers << false;
}

// An answer that never ends, in its body or in its headers, fails at its
// limit: the connection is closed at once, nothing past the limit is held,
// so memory stays near it however long the server would send, and no
// descriptor stays open.
void TestFaults::endlessAnswersCloseAtTheirLimit()
{
    QFETCH(QStringList, faults);
    QFETCH(Resource, resource);
    QFETCH(QString, error);
    QFETCH(bool, endless);
    ServiceProcess service(faults);
    QVERIFY2(service.started(), "the fake service starts");
    const std::optional<int> descriptorsBefore = openDescriptorCount();
    MyHttpOverrides http;
    const qint64 cap = resource == Resource::Picture ? pictureBodyLimit : textBodyLimit;
    const ResidentPeak peak;
    const std::optional<qint64> before = peak.bytes();

    DebugCapture log;
    QElapsedTimer clock;
    clock.start();
    QString failure;
    if (resource == Resource::Config) {
        // Well before the fetch's own deadline.
        const std::optional<QString> text = fetchedConfig(http, service.baseUrl() + u'/', 10000);
        QVERIFY(text);
        QCOMPARE(*text, QStringLiteral("{}"));
    } else {
        AppState state;
        state.setPictureUrlTemplate(MeteoService::pictureUrlTemplate(service.baseUrl()));
        ImageCache images(http);
        ForecastRetriever retriever(http, service.baseUrl(), state, images);
        PageFields page;
        const auto result = Retrievals::finished(
            retriever.retrieve(&page, page.forecastPicture, page.lastLoadMs), 10000);
        QVERIFY2(result, "fails at the cap");
        QVERIFY(result->failed());
        failure = result->error;
    }
    const qint64 failedAt = clock.elapsed();
    if (resource != Resource::Config) {
        QCOMPARE(failure, error);
        if (resource == Resource::Page)
            QVERIFY(
                log.messages().contains(QStringLiteral("<!> Error during HTTP request: ") + error));
    }
    const auto closedOf = [&] {
        int count = 0;
        for (const QUrl &url : service.closedByClient())
            count += FakeMeteoService::resourceOf(url.path()) == resource ? 1 : 0;
        return count;
    };
    if (endless) {
        QTRY_COMPARE_WITH_TIMEOUT(closedOf(), 1, 2000);
        QVERIFY2(clock.elapsed() - failedAt < 2000, "the connection closes with the failure");
    }
    if (before && QSysInfo::kernelType() == QLatin1String("linux")) {
        const qint64 grown = *peak.bytes() - *before;
        QVERIFY2(grown < 4 * cap + 64 * 1024 * 1024,
                 qPrintable(QStringLiteral("grew by %1 MiB").arg(grown / (1024 * 1024))));
    }
    // Read where the system tells it (/proc); the client keeps no thread or
    // descriptor of its own between requests.
    if (descriptorsBefore)
        QTRY_COMPARE_WITH_TIMEOUT(openDescriptorCount(), descriptorsBefore, 2000);
}

// Headers that trickle in, a line at a time and never silent, fail once
// the head's time is up, and the connection is closed with the failure.
void TestFaults::headersMustComeInTime()
{
    FakeMeteoService fake;
    QVERIFY(fake.listen());
    Fault fault;
    fault.endlessHeadersMs = 100;
    fake.setFault(Resource::Page, fault);
    int closed = 0;
    connect(&fake, &FakeMeteoService::closedByClient, this,
            [&closed](Resource of) { closed += of == Resource::Page ? 1 : 0; });
    const std::chrono::milliseconds headLimit = 1000ms;
    MyHttpOverrides http({}, HttpTimeLimits{.silence = requestSilenceLimit, .head = headLimit});
    Retrievals r(http, fake.baseUrl());

    DebugCapture log;
    QElapsedTimer clock;
    clock.start();
    const auto result = Retrievals::finished(r.start(), 10000);
    QVERIFY(result);
    QVERIFY(result->failed());
    QCOMPARE(result->error, QStringLiteral("The answer's headers did not come in time"));
    QVERIFY2(clock.elapsed() >= headLimit.count() - 100, "not before the limit");
    QTRY_COMPARE_WITH_TIMEOUT(closed, 1, 2000);
}

void TestFaults::malformedChunksFail_data()
{
    QTest::addColumn<Resource>("resource");
    QTest::addColumn<FakeMeteoService::BadChunks>("chunks");
    using BadChunks = FakeMeteoService::BadChunks;
    QTest::newRow("page, chunk size zz") << Resource::Page << BadChunks::LettersForSize;
    QTest::newRow("page, chunk size of twenty F's") << Resource::Page << BadChunks::SizeTooLong;
    QTest::newRow("page, chunk of 5 that carries 50")
        << Resource::Page << BadChunks::LongerThanSaid;
    QTest::newRow("page, chunk size -1") << Resource::Page << BadChunks::NegativeSize;
    QTest::newRow("picture, chunk size zz") << Resource::Picture << BadChunks::LettersForSize;
    QTest::newRow("configuration, chunk size zz") << Resource::Config << BadChunks::LettersForSize;
}

// A chunked body whose framing is broken is no complete answer: the page
// fails as a lost connection would, leaving the forecast and its load stamp
// as they were, instead of passing for an empty 200.
void TestFaults::malformedChunksFail()
{
    QFETCH(Resource, resource);
    QFETCH(FakeMeteoService::BadChunks, chunks);
    FakeMeteoService fake;
    QVERIFY(fake.listen());
    fake.setConfigDocument(R"({"build": "7"})");
    MyHttpOverrides http;
    Retrievals r(http, fake.baseUrl());
    const auto first = Retrievals::finished(r.start());
    QVERIFY(first && !first->failed());
    const qint64 stamped = r.page->lastLoadMs;
    const QString date = r.state.forecastAddress().forecastDate;
    fake.setStamp(QStringLiteral("2026121612"));
    Fault fault;
    fault.badChunks = chunks;
    fake.setFault(resource, fault);

    DebugCapture log;
    if (resource == Resource::Config) {
        const std::optional<QString> text = fetchedConfig(http, fake.baseUrl() + u'/', 5000);
        QVERIFY(text);
        QCOMPARE(*text, QStringLiteral("{}"));
        return;
    }
    const auto result = Retrievals::finished(r.start());
    QVERIFY(result);
    QVERIFY(result->failed());
    if (resource == Resource::Page) {
        QCOMPARE(log.messages().value(1).left(31),
                 QStringLiteral("<!> Error during HTTP request: "));
        QCOMPARE(r.page->lastLoadMs, stamped);
        QCOMPARE(r.state.forecastAddress().forecastDate, date);
    }
}

void TestFaults::silenceEndsARequest_data()
{
    QTest::addColumn<Resource>("resource");
    QTest::addColumn<Transport>("transport");
    QTest::addColumn<Outcome>("outcome");
    QTest::newRow("page accepted, never answered")
        << Resource::Page << Transport::NeverAnswered << Outcome::Fails;
    QTest::newRow("page of chunk size -1, closed")
        << Resource::Page << Transport::NegativeChunkSize << Outcome::Fails;
    QTest::newRow("page dripping, never cut")
        << Resource::Page << Transport::DripOfOneByteASecond << Outcome::Pending;
    QTest::newRow("picture accepted, never answered")
        << Resource::Picture << Transport::NeverAnswered << Outcome::Fails;
    QTest::newRow("picture of chunk size -1, closed")
        << Resource::Picture << Transport::NegativeChunkSize << Outcome::Fails;
    QTest::newRow("picture dripping, never cut")
        << Resource::Picture << Transport::DripOfOneByteASecond << Outcome::Pending;
}

// With the silence limit shortened, a page or picture on which nothing comes fails like a
// lost connection, by the limit at the latest, while one that keeps coming, however slowly,
// is left to finish.
void TestFaults::silenceEndsARequest()
{
    QFETCH(Resource, resource);
    QFETCH(Transport, transport);
    QFETCH(Outcome, outcome);
    FakeMeteoService fake;
    QVERIFY(fake.listen());
    Fault fault = faultFor(transport, resource);
    if (transport == Transport::DripOfOneByteASecond)
        fault.dripMs = 300;
    fake.setFault(resource, fault);
    int closed = 0;
    connect(&fake, &FakeMeteoService::closedByClient, this,
            [&closed, resource](Resource of) { closed += of == resource ? 1 : 0; });
    const std::chrono::milliseconds silence = 1000ms;
    MyHttpOverrides http({}, HttpTimeLimits{.silence = silence, .head = headTimeLimit});
    Retrievals r(http, fake.baseUrl());

    DebugCapture log;
    QElapsedTimer clock;
    clock.start();
    const auto result = Retrievals::finished(r.start(), outcome == Outcome::Pending ? 3000 : 20000);
    if (outcome == Outcome::Pending) {
        QVERIFY2(!result, "a transfer that moves is not cut");
        return;
    }
    QVERIFY(result);
    QVERIFY(result->failed());
    if (transport == Transport::NeverAnswered)
        QVERIFY2(clock.elapsed() >= silence.count() - 100, "not before the limit");
    if (resource == Resource::Page) {
        QVERIFY2(
            log.messages().value(1).startsWith(QStringLiteral("<!> Error during HTTP request: ")),
            qPrintable(log.messages().join(u'\n')));
    }
    if (transport == Transport::NeverAnswered)
        QTRY_COMPARE_WITH_TIMEOUT(closed, 1, 2000);
}

void TestFaults::secureChannelTrustsOnlyWhatTheFactoryTrusts()
{
    const std::optional<QSslConfiguration> tls = FakeMeteoService::makeLocalTls();
    if (const char *reason = whyNoLocalTls(tls))
        QSKIP(reason);
    FakeMeteoService fake;
    QVERIFY(fake.listenSecure(*tls));
    QVERIFY(fake.baseUrl().startsWith(QLatin1String("https://")));
    fake.setConfigDocument(R"({"build": "7"})");

    {
        MyHttpOverrides http;
        Retrievals r(http, fake.baseUrl());
        const auto result = Retrievals::finished(r.start());
        QVERIFY(result);
        QVERIFY2(result->failed(), "a certificate nobody vouches for is refused");
        QCOMPARE(fake.requestCount(Resource::Page), 0);
        const std::optional<QString> text = fetchedConfig(http, fake.baseUrl() + u'/');
        QVERIFY(text);
        QCOMPARE(*text, QStringLiteral("{}"));
    }
    {
        // Page, picture and configuration all come through the one factory.
        MyHttpOverrides http(QList<QSslCertificate>{tls->localCertificate()});
        Retrievals r(http, fake.baseUrl());
        const auto result = Retrievals::finished(r.start());
        QVERIFY(result);
        QVERIFY(!result->failed());
        QCOMPARE(result->width, 540);
        const std::optional<QString> text = fetchedConfig(http, fake.baseUrl() + u'/');
        QVERIFY(text);
        QCOMPARE(*text, QStringLiteral(R"({"build": "7"})"));
    }
}

void TestFaults::theSystemsAuthoritiesAreAskedByDefault_data()
{
    QTest::addColumn<bool>("vouched");
    QTest::newRow("the system's store holds the server's certificate: trusted") << true;
    QTest::newRow("the store lacks it: refused") << false;
}

// The shipped program names no certificate of its own: a public server is trusted when the
// system's store vouches for it. Shown with a store of one certificate laid over the system's
// own folder, in a mount namespace of the client's own.
void TestFaults::theSystemsAuthoritiesAreAskedByDefault()
{
    QFETCH(bool, vouched);
#ifndef Q_OS_LINUX
    QSKIP("The system's store is laid over in a Linux mount namespace");
#else
    const std::optional<QSslConfiguration> tls = FakeMeteoService::makeLocalTls();
    if (const char *reason = whyNoLocalTls(tls))
        QSKIP(reason);
    if (QProcess::execute(QStringLiteral("unshare"),
                          {QStringLiteral("-rm"), QStringLiteral("true")}) != 0)
        QSKIP("No user and mount namespaces here");
    FakeMeteoService fake;
    QVERIFY(fake.listenSecure(*tls));

    // The store's layout: each certificate under the hash of its subject, as OpenSSL looks it up.
    QTemporaryDir store;
    QVERIFY(store.isValid());
    if (vouched) {
        const QString certificate =
            QCoreApplication::applicationDirPath() + QStringLiteral("/local-tls/cert.pem");
        QProcess hash;
        hash.start(QStringLiteral("openssl"),
                   {QStringLiteral("x509"), QStringLiteral("-hash"), QStringLiteral("-noout"),
                    QStringLiteral("-in"), certificate});
        QVERIFY(hash.waitForFinished(10000) && hash.exitCode() == 0);
        const QString name = QString::fromLatin1(hash.readAllStandardOutput().trimmed());
        QVERIFY(QFile::copy(certificate, store.filePath(name + QStringLiteral(".0"))));
    }
    QProcess get;
    get.start(QStringLiteral("unshare"),
              {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"),
               QStringLiteral("for d in /etc/ssl/certs /etc/pki/tls/certs /usr/lib/ssl/certs; do "
                              "[ -d $d ] && mount --bind \"$1\" $d; done; exec \"$2\" \"$3\""),
               QStringLiteral("sh"), store.path(), siblingProgram(QStringLiteral("http-get")),
               fake.baseUrl() + QStringLiteral("/um/php/meteorogram_map_um.php?ntype=0u")});
    QVERIFY(get.waitForStarted());
    QVERIFY(QTest::qWaitFor([&] { return get.state() == QProcess::NotRunning; }, 30000));
    const QString said =
        QString::fromUtf8(get.readAllStandardOutput() + get.readAllStandardError());
    QVERIFY2(get.exitCode() == (vouched ? 0 : 1), qPrintable(said));
    QCOMPARE(fake.requestCount(Resource::Page), vouched ? 1 : 0);
#endif
}

void TestFaults::secureToPlainRedirectIsNotFollowed()
{
    const std::optional<QSslConfiguration> tls = FakeMeteoService::makeLocalTls();
    if (const char *reason = whyNoLocalTls(tls))
        QSKIP(reason);
    FakeMeteoService secure;
    QVERIFY(secure.listenSecure(*tls));
    FakeMeteoService plain;
    QVERIFY(plain.listen());
    Fault redirect;
    redirect.status = 302;
    redirect.headers = {"Location: " + plain.baseUrl().toLatin1() +
                        "/um/php/meteorogram_map_um.php"};
    secure.setFault(Resource::Page, redirect);

    MyHttpOverrides http(QList<QSslCertificate>{tls->localCertificate()});
    Retrievals r(http, secure.baseUrl());
    const auto result = Retrievals::finished(r.start());
    QVERIFY(result);
    // The 302 is the answer: not 200, and there is no earlier picture to show.
    QVERIFY(result->failed());
    QCOMPARE(secure.requestCount(Resource::Page), 1);
    QCOMPARE(plain.requestCount(Resource::Page), 0);
}

void TestFaults::pictures_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("width");
    QTest::addColumn<QColor>("topLeft");

    const QByteArray png = pngOfSize(540, 660);
    QTest::newRow("not an image") << QByteArray("<html>captive portal</html>") << 0 << QColor();
    QTest::newRow("truncated PNG") << png.left(png.size() / 2) << 0 << QColor();
    QTest::newRow("empty body") << QByteArray() << 0 << QColor();
    // The header of a real PNG, its size rewritten: IHDR's width and height
    // follow the 8-byte signature and the chunk's length and type.
    QByteArray huge = pngOfSize(1, 1);
    qToBigEndian<quint32>(100000, huge.data() + 16);
    qToBigEndian<quint32>(100000, huge.data() + 20);
    const quint32 headerCrc = crc32Of(huge.mid(12, 17));
    qToBigEndian<quint32>(headerCrc, huge.data() + 29);
    QTest::newRow("PNG header claims 100000 x 100000") << huge << 0 << QColor();
    // 64 MiB at four bytes a pixel, but eight bytes a pixel decoded: 128 MiB.
    QTest::newRow("PNG of 16 bits a channel, 4096 x 4096")
        << deepBlankPng(QSize(4096, 4096)) << 0 << QColor();
    // 52 MiB decoded, under the limit, but 77 MiB with the four-byte copy it is converted to.
    QTest::newRow("PNG of 16 bits a channel, 2600 x 2600, decoded and converted")
        << deepBlankPng(QSize(2600, 2600)) << 0 << QColor();
    QTest::newRow("PNG of 16 bits a channel, 540 x 660, read")
        << deepBlankPng(QSize(540, 660)) << 540 << QColor(Qt::transparent);
    QTest::newRow("1 x 1") << pngOfSize(1, 1) << 1 << QColor(Qt::transparent);
    QTest::newRow("10 x 130 of a missing run")
        << pngOfSize(10, 130) << 10 << QColor(Qt::transparent);
    QTest::newRow("two frames: the first") << twoFrameGif() << 1 << QColor(Qt::red);
}

void TestFaults::pictures()
{
    QFETCH(QByteArray, body);
    QFETCH(int, width);
    QFETCH(QColor, topLeft);
    FakeMeteoService fake;
    QVERIFY(fake.listen());
    MyHttpOverrides http;
    Retrievals r(http, fake.baseUrl());
    Fault fault;
    fault.body = body;
    fault.contentType = "image/png";
    fake.pushFault(Resource::Picture, fault);

    const auto result = Retrievals::finished(r.start());
    QVERIFY(result);
    if (width == 0) {
        QVERIFY(result->failed());
    } else {
        QVERIFY(!result->failed());
        // The forecast view picks the clear mask for any such width.
        QCOMPARE(result->width, width);
        const auto cached = r.images.resolve(result->picture->url());
        QVERIFY(cached->outcome());
        QCOMPARE(cached->outcome()->image.pixelColor(0, 0), topLeft);
    }

    // The next refresh shows the forecast again.
    const auto recovered = Retrievals::finished(r.start());
    QVERIFY(recovered && !recovered->failed());
    QCOMPARE(recovered->width, 540);
}

void TestFaults::hostilePicturesStayWithinTheirBounds_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("width");

    // Each claims a gigabyte that is not there: a decoder that believes the length allocates and
    // clears it before it finds the bytes missing.
    for (const char *type : {"tEXt", "zTXt", "iTXt", "iCCP", "sPLT", "pCAL", "sCAL"}) {
        QTest::addRow("57 bytes whose %s chunk claims 1 GiB: the error mark", type)
            << hugeClaimPng(type) << 0;
    }
    // Each text just under the most the decoder inflates one chunk to: 790 MB from 773 KB.
    const QByteArray inflating = pngChunk(
        "zTXt", QByteArray("Comment\0\0", 9) + qCompress(QByteArray(7'900'000, 'x'), 9).mid(4));
    QTest::newRow("100 zTXt chunks, each inflating to 7.9 MB: shown")
        << withChunksAfterHeader(pngOfSize(540, 660), inflating.repeated(100)) << 540;
    QTest::newRow("30 MB of tEXt: shown")
        << withChunksAfterHeader(
               pngOfSize(540, 660),
               pngChunk("tEXt", QByteArray("Comment\0", 8) + QByteArray(30'000'000, 'x')))
        << 540;
}

// Each picture is loaded in a process of its own after a plain one, then twice more as F5 brings
// it again. Each load shows the picture or the error mark as soon as the plain one did, with time
// for its bytes on the wire; the peak stays within the decoded-size limit and the picture's own
// bytes above what was resident before; and a refresh leaves nothing behind.
void TestFaults::hostilePicturesStayWithinTheirBounds()
{
    QFETCH(QByteArray, body);
    QFETCH(int, width);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString plain = dir.filePath(QStringLiteral("plain.png"));
    const QString hostile = dir.filePath(QStringLiteral("hostile.png"));
    for (const auto &[path, bytes] : {std::pair{plain, pngOfSize(540, 660)}, {hostile, body}}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
    }

    const std::optional<QList<PictureLoad>> loads =
        picturesLoadedApart({plain, hostile, hostile, hostile});
    QVERIFY2(loads, "the loader finishes");
    QCOMPARE(loads->size(), 4);
    const PictureLoad &first = loads->first();
    QCOMPARE(first.width, 540);
    // A second, and a tenth of one for each MiB of the picture.
    const qint64 wire = 1000 + body.size() * 100 / (1024 * 1024);
    // What Qt, the decoder and the allocator may take beside the pixels and the bytes.
    constexpr qint64 slack = 16 * 1024 * 1024;
    for (qsizetype i = 1; i < loads->size(); ++i) {
        const PictureLoad &load = loads->at(i);
        QCOMPARE(load.width, width);
        QVERIFY2(
            load.ms <= first.ms + wire,
            qPrintable(QStringLiteral("%1 ms, the plain picture %2").arg(load.ms).arg(first.ms)));
        if (load.peak < 0)
            continue;
        const qint64 grown = load.peak - load.before;
        QVERIFY2(grown <= pictureAllocationLimit + body.size() + slack,
                 qPrintable(QStringLiteral("load %1 grew by %2 MiB").arg(i).arg(grown >> 20)));
    }
    if (loads->last().after >= 0) {
        const qint64 kept = loads->last().after - loads->at(2).after;
        QVERIFY2(kept <= slack, qPrintable(QStringLiteral("kept %1 MiB more").arg(kept >> 20)));
    }
}

// A legal picture near the decoded-size limit takes half a second to decode, longer on a slow
// machine. A key pressed meanwhile is handled at once, before the picture shows: the decode does
// not hold the window's thread.
void TestFaults::theWindowAnswersKeysWhileAPictureDecodes()
{
    FakeMeteoService fake;
    QVERIFY(fake.listen());
    MyHttpOverrides http;
    Retrievals r(http, fake.baseUrl());
    Fault fault;
    // 42 MB decoded at eight bytes a pixel, 21 MB once converted: 63 MB at the peak.
    fault.body = deepBlankPng(QSize(2300, 2300));
    fault.contentType = "image/png";
    fake.pushFault(Resource::Picture, fault);
    QStringList notes;
    KeyNotes window(notes);

    const auto retrieval = r.start();
    connect(retrieval.get(), &Retrieval::finished, this, [&notes](const RetrievalResult &result) {
        notes.append(result.failed() ? result.error : QString::number(result.width));
    });
    QVERIFY(QTest::qWaitFor([&r] { return r.images.decoding() == 1; }, 20000));
    QCoreApplication::postEvent(&window,
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_Plus, Qt::NoModifier));
    QTRY_COMPARE_WITH_TIMEOUT(notes.size(), 2, 20000);
    QCOMPARE(notes, (QStringList{QStringLiteral("key"), QStringLiteral("2300")}));
}

void TestFaults::pictureAddressesThatAreNotOnTheWeb_data()
{
    QTest::addColumn<QString>("pictureTemplate");
    // Each names a real local file, which would load if it were read.
    QTest::newRow("file: scheme") << QStringLiteral("file://%1");
    QTest::newRow("relative") << QStringLiteral("%1");
    QTest::newRow("no host") << QStringLiteral("http://%1");
    QTest::newRow("qrc") << QStringLiteral("qrc:%1");
}

void TestFaults::pictureAddressesThatAreNotOnTheWeb()
{
    QFETCH(QString, pictureTemplate);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("local.png"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(pngOfSize(540, 660));
    file.close();

    FakeMeteoService fake;
    QVERIFY(fake.listen());
    MyHttpOverrides http;
    Retrievals r(http, fake.baseUrl());
    // As a configuration document may set it.
    r.state.setPictureUrlTemplate(pictureTemplate.arg(path));
    const auto result = Retrievals::finished(r.start());
    QVERIFY(result);
    QVERIFY(result->failed());
    QCOMPARE(fake.requestCount(Resource::Picture), 0);
}

void TestFaults::pageText_data()
{
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<QString>("forecastDate");

    const QByteArray page = pageWithStamp("2026121612");
    QTest::newRow("invalid UTF-8 under charset=utf-8")
        << QByteArray("text/html; charset=utf-8") << QByteArray(page + "\xc3\x28") << true
        << QString();
    QTest::newRow("unknown charset: Latin-1")
        << QByteArray("text/html; charset=x-no-such-charset") << QByteArray(page + "\xe9") << false
        << QStringLiteral("2026121612");
    QTest::newRow("charset repeated: the first counts")
        << QByteArray("text/html; charset=utf-8; charset=x-no-such-charset")
        << QByteArray(page + "\xff") << true << QString();
    QTest::newRow("charset quoted") << QByteArray("text/html; charset=\"utf-8\"")
                                    << QByteArray(page + "\xff") << true << QString();
    QTest::newRow("charset quoted, valid body") << QByteArray("text/html; charset=\"UTF-8\"")
                                                << page << false << QStringLiteral("2026121612");
    // The picture's address grows past what the server reads, which answers 414.
    const QByteArray digits(1024 * 1024, '7');
    QTest::newRow("1 MB of digits inside the variable")
        << QByteArray("text/html")
        << QByteArray("<script language='JavaScript'>var UM_SYYYY=\"" + digits + "\";</script>")
        << true << QString::fromLatin1(digits);
}

void TestFaults::pageText()
{
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(bool, fails);
    QFETCH(QString, forecastDate);
    FakeMeteoService fake;
    QVERIFY(fake.listen());
    MyHttpOverrides http;
    Retrievals r(http, fake.baseUrl());
    Fault fault;
    fault.contentType = contentType;
    fault.body = body;
    fake.pushFault(Resource::Page, fault);

    const auto result = Retrievals::finished(r.start());
    QVERIFY(result);
    QCOMPARE(result->failed(), fails);
    QCOMPARE(r.state.forecastAddress().forecastDate, forecastDate);

    const auto recovered = Retrievals::finished(r.start());
    QVERIFY(recovered && !recovered->failed());
    QCOMPARE(r.state.forecastAddress().forecastDate, QStringLiteral("2026121606"));
}

void TestFaults::configDocuments_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("override");
    QTest::addColumn<bool>("newer");

    QTest::newRow("not JSON") << QByteArray("<html>captive portal</html>") << QString() << false;
    QTest::newRow("a JSON array") << QByteArray(R"([{"build": "99"}])") << QString() << false;
    QTest::newRow("100000 nested arrays")
        << QByteArray(100000, '[') + QByteArray(100000, ']') << QString() << false;
    QTest::newRow("100000 nested objects")
        << QByteArray().append(QByteArray(R"({"a":)").repeated(100000)) + QByteArray(100000, '}')
        << QString() << false;
    const QList<QPair<const char *, QByteArray>> types = {{"null", "null"},
                                                          {"true", "true"},
                                                          {"number", "12"},
                                                          {"array", "[\"99\"]"},
                                                          {"object", "{\"a\": 1}"}};
    for (const auto &[name, value] : types) {
        QTest::addRow("url of type %s", name)
            << QByteArray(R"({"update_url": "true", "url": )" + value + "}") << QString() << false;
        QTest::addRow("build of type %s", name)
            << QByteArray(R"({"build": )" + value + "}") << QString() << false;
    }
    QTest::newRow("url and build as strings")
        << QByteArray(R"({"update_url": "true", "url": "u", "build": "99"})") << QStringLiteral("u")
        << true;
    QTest::newRow("build beyond 64 bits")
        << QByteArray(R"({"build": "99999999999999999999"})") << QString() << false;
}

void TestFaults::configDocuments()
{
    QFETCH(QByteArray, document);
    QFETCH(QString, override);
    QFETCH(bool, newer);
    FakeMeteoService fake;
    QVERIFY(fake.listen());
    fake.setConfigDocument(document);
    MyHttpOverrides http;
    const std::optional<QString> text = fetchedConfig(http, fake.baseUrl() + u'/');
    QVERIFY(text);
    const QJsonObject config = decodeRemoteConfig(*text);
    QCOMPARE(pictureUrlOverride(config).value_or(QString()), override);
    QCOMPARE(announcesNewerBuild(config, QStringLiteral("1")), newer);
}

void TestFaults::catalogueEntriesOfAWrongShape_data()
{
    QTest::addColumn<QByteArray>("element");

    QTest::newRow("a text") << QByteArray(R"("Гусев")");
    QTest::newRow("a number") << QByteArray("42");
    QTest::newRow("null") << QByteArray("null");
    QTest::newRow("true") << QByteArray("true");
    QTest::newRow("an array of the three texts") << QByteArray(R"(["Гусев", "339", "267"])");
    QTest::newRow("an empty object") << QByteArray("{}");
    QTest::newRow("an entry inside another object")
        << QByteArray(R"({"city": {"name": "Гусев", "row": "339", "col": "267"}})");
    QTest::newRow("name missing") << QByteArray(R"({"row": "339", "col": "267"})");
    QTest::newRow("row missing") << QByteArray(R"({"name": "Гусев", "col": "267"})");
    QTest::newRow("col missing") << QByteArray(R"({"name": "Гусев", "row": "339"})");
    QTest::newRow("name a number") << QByteArray(R"({"name": 1, "row": "339", "col": "267"})");
    QTest::newRow("name null") << QByteArray(R"({"name": null, "row": "339", "col": "267"})");
    QTest::newRow("name true") << QByteArray(R"({"name": true, "row": "339", "col": "267"})");
    QTest::newRow("name an array")
        << QByteArray(R"({"name": ["Гусев"], "row": "339", "col": "267"})");
    QTest::newRow("name an object")
        << QByteArray(R"({"name": {"ru": "Гусев"}, "row": "339", "col": "267"})");
    QTest::newRow("row a number") << QByteArray(R"({"name": "Гусев", "row": 339, "col": "267"})");
    QTest::newRow("row null") << QByteArray(R"({"name": "Гусев", "row": null, "col": "267"})");
    QTest::newRow("col a number") << QByteArray(R"({"name": "Гусев", "row": "339", "col": 267})");
    QTest::newRow("col false") << QByteArray(R"({"name": "Гусев", "row": "339", "col": false})");
    QTest::newRow("col an array") << QByteArray(
        R"({"name": "Гусев", "row": "339", "col": ["267"]})");
}

// Never listed, so a choice can never take the location from it in part; the
// entries around it are listed as usual.
void TestFaults::catalogueEntriesOfAWrongShape()
{
    QFETCH(QByteArray, element);

    const QByteArray json = R"({"cities": [{"name": "Советск", "row": "326", "col": "262"}, )" +
                            element + R"(, {"name": "Балтийск", "row": "331", "col": "221"}]})";
    const CatalogueReading reading = decodeCatalogue(json);
    QVERIFY(reading.document && reading.document->cities);
    std::optional<CitiesData> data = reading.document;
    DebugCapture log;
    const QList<CityEntry> entries = citiesForSelection(data);
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries.at(0).name, QStringLiteral("Балтийск"));
    QCOMPARE(entries.at(0).row, QStringLiteral("331"));
    QCOMPARE(entries.at(0).col, QStringLiteral("221"));
    QCOMPARE(entries.at(1).name, QStringLiteral("Советск"));
    QCOMPARE(log.messages(),
             QStringList{"<!> City list: 1 of 3 catalogue entries left out: not an object with a "
                         "text \"name\", \"row\" and \"col\""});
    // Opening the list again finds the same.
    QCOMPARE(citiesForSelection(data).size(), 2);
}

// A catalogue far larger than the shipped one is read, sorted, listed and searched to its last
// entry.
void TestFaults::catalogueOfTenThousandEntriesOpensWhole()
{
    QByteArray json = R"({"cities": [)";
    for (int i = 0; i < 10000; ++i) {
        if (i > 0)
            json += ',';
        json += R"({"col": ")" + QByteArray::number(i % 500) + R"(", "name": "Город )" +
                QByteArray::number(10000 - i) + R"(", "row": ")" + QByteArray::number(i % 300) +
                "\"}";
    }
    json += "]}";
    const CatalogueReading reading = decodeCatalogue(json);
    QVERIFY(reading.document && reading.document->cities);
    QList<CatalogueElement> cities = *reading.document->cities;
    sortCities(cities);
    QStringList names;
    CityNames otherNames;
    for (const CatalogueElement &element : cities) {
        if (const std::optional<CityEntry> entry = cityEntryOf(element)) {
            names.append(entry->name);
            const QString number = entry->name.mid(QStringLiteral("Город ").size());
            otherNames.insert(entry->name, {QStringLiteral("Miasto ") + number,
                                            QStringLiteral("Horad ") + number});
        }
    }
    QCOMPARE(names.size(), 10000);
    // And the typing finds its way through all of them, other names too, to the last.
    const CitySearch search(names, otherNames);
    QCOMPARE(search.find(QStringLiteral("Horad 9999")),
             names.indexOf(QStringLiteral("Город 9999")));
    QCOMPARE(search.find(QStringLiteral("Gorod 99999")), -1);
}

void TestFaults::catalogueNestedTooDeep()
{
    const QByteArray deep =
        R"({"cities": [{"name": )" + QByteArray(100000, '[') + QByteArray(100000, ']') + "}]}";
    const CatalogueReading reading = decodeCatalogue(deep);
    QVERIFY(!reading.document);
}

void TestFaults::saveKilledMidwayLeavesOneWholeLocation()
{
    const QString writer = siblingProgram(QStringLiteral("preferences-writer"));
    QVERIFY(QFile::exists(writer));
    const QSet<QStringList> whole = {
        {QStringLiteral("Калининград"), QStringLiteral("339"), QStringLiteral("241")},
        {QStringLiteral("Гусев"), QStringLiteral("340"), QStringLiteral("267")}};
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (int run = 0; run < 50; ++run) {
        QProcess process;
        process.start(writer, {dir.path()});
        QVERIFY(process.waitForStarted());
        QTRY_VERIFY(process.canReadLine());
        QTRY_VERIFY(QFile::exists(dir.filePath(QStringLiteral("location.ini"))));
        // A different moment of the save each time.
        QTest::qWait(run % 7);
        process.kill();
        QVERIFY(process.waitForFinished());

        FileWriter writer;
        Preferences preferences(dir.path(), writer);
        std::optional<QStringList> found;
        preferences.request(this, [&found](PreferencesStore *store) {
            QStringList values;
            if (store) {
                for (PreferenceKey key :
                     {PreferenceKey::City, PreferenceKey::Row, PreferenceKey::Col})
                    values.append(store->getString(key).value_or(QString()));
            }
            found = values;
        });
        QTRY_VERIFY(found.has_value());
        QVERIFY2(whole.contains(*found), qPrintable(found->join(u',')));
    }
}

QTEST_MAIN(TestFaults)
#include "tst_faults.moc"
