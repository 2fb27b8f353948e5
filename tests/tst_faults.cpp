// Every input the program reads from outside, served broken in every way we
// know of: each row names the fault and what the program makes of it.
#include "appstate.h"
#include "catalogue.h"
#include "cityorder.h"
#include "deeppng.h"
#include "fakemeteoservice.h"
#include "global.h"
#include "httpclient.h"
#include "imagecache.h"
#include "meteoservice.h"
#include "preferences.h"
#include "remoteconfig.h"
#include "retrieval.h"
#include "testsupport.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

using namespace std::chrono_literals;

namespace {

using Resource = FakeMeteoService::Resource;
using Fault = FakeMeteoService::Fault;

// What a page state holds for the retrievals.
struct PageFields final : QObject
{
    NetworkPictureRef forecastPicture = std::make_shared<NetworkPicture>(QString());
    qint64 lastLoadMs = 0;
};

// The retrieval of one page state against the fake service, with no window.
struct Retrievals
{
    Retrievals(MyHttpOverrides &http, FakeMeteoService &fake)
        : http(http)
    {
        serviceAt(fake.baseUrl());
        state.pictureUrlTemplate = MeteoService::pictureUrlTemplate(fake.baseUrl());
    }

    // The page comes from there from now on.
    void serviceAt(const QString &baseUrl)
    {
        retriever = std::make_unique<ForecastRetriever>(http, baseUrl, state, images,
                                                        [this] { return nowMicros += 1'000'000; });
    }

    std::shared_ptr<Retrieval> start()
    {
        return retriever->retrieve(page.get(), page->forecastPicture, page->lastLoadMs);
    }
    const NetworkPictureRef &forecastPicture() const { return page->forecastPicture; }

    // The retrieval's one result, or nothing while it is still pending after the wait.
    static std::optional<RetrievalResult> finished(const std::shared_ptr<Retrieval> &retrieval,
                                                   int waitMs = 20000)
    {
        auto result = std::make_shared<std::optional<RetrievalResult>>();
        QObject::connect(retrieval.get(), &Retrieval::finished, retrieval.get(),
                         [result](const RetrievalResult &r) { *result = r; });
        (void)QTest::qWaitFor([&] { return result->has_value(); }, waitMs);
        return *result;
    }

    qint64 nowMicros = Q_INT64_C(1797458970000000);
    MyHttpOverrides &http;
    AppState state;
    ImageCache images{http};
    std::unique_ptr<ForecastRetriever> retriever;
    std::unique_ptr<PageFields> page = std::make_unique<PageFields>();
};

QByteArray pngOf(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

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

// The transport faults, each served to one resource.
enum class Transport {
    Refused,
    NameDoesNotResolve,
    NeverAnswered,
    CutMidHeaders,
    CutMidBody,
    DripOfOneByteASecond,
    RedirectLoop,
    MovedOnTheSameServer,
    GzipBomb,
    GzipThatExpandsModestly,
    Oversized,
};

// How a retrieval or a configuration fetch comes out under a fault.
enum class Outcome {
    Fails,
    Pending,
    PreviousPicture,
    Succeeds,
};

void addTransportColumns()
{
    QTest::addColumn<Transport>("transport");
    QTest::addColumn<Outcome>("outcome");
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
        fault.headers = {"Content-Encoding: gzip"};
        break;
    case Transport::Oversized:
        fault.bodyBytes =
            resource == Resource::Picture ? qint64(256) * 1024 * 1024 : 64 * 1024 * 1024;
        break;
    case Transport::Refused:
    case Transport::NameDoesNotResolve:
        break;
    }
    return fault;
}

// Every request meets the fault (Qt sends a request once more when the
// connection closes before an answer), except a redirect's target.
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
    void pageTransport_data();
    void pageTransport();
    void pictureTransport_data();
    void pictureTransport();
    void configTransport_data();
    void configTransport();
    void secureChannelTrustsOnlyWhatTheFactoryTrusts();
    void secureToPlainRedirectIsNotFollowed();
    void pictures_data();
    void pictures();
    void pictureAddressesThatAreNotOnTheWeb_data();
    void pictureAddressesThatAreNotOnTheWeb();
    void pageText_data();
    void pageText();
    void configDocuments_data();
    void configDocuments();
    void catalogueEntriesOfAWrongShape_data();
    void catalogueEntriesOfAWrongShape();
    void catalogueOfTenThousandEntriesOpensQuickly();
    void catalogueNestedTooDeep();
    void saveKilledMidwayLeavesOneWholeLocation();
};

void TestFaults::pageTransport_data()
{
    addTransportColumns();
    QTest::newRow("connection refused") << Transport::Refused << Outcome::Fails;
    QTest::newRow("name does not resolve") << Transport::NameDoesNotResolve << Outcome::Fails;
    QTest::newRow("accepted, never answered") << Transport::NeverAnswered << Outcome::Pending;
    QTest::newRow("cut mid-headers") << Transport::CutMidHeaders << Outcome::Fails;
    QTest::newRow("cut mid-body") << Transport::CutMidBody << Outcome::Fails;
    QTest::newRow("drip of one byte a second")
        << Transport::DripOfOneByteASecond << Outcome::Pending;
    QTest::newRow("redirect loop: its 3xx, the previous picture")
        << Transport::RedirectLoop << Outcome::PreviousPicture;
    QTest::newRow("301 to another path on the same server, followed")
        << Transport::MovedOnTheSameServer << Outcome::Succeeds;
    QTest::newRow("gzip that expands 1000-fold") << Transport::GzipBomb << Outcome::Fails;
    QTest::newRow("gzip that expands modestly, read")
        << Transport::GzipThatExpandsModestly << Outcome::Succeeds;
    QTest::newRow("64 MB body") << Transport::Oversized << Outcome::Fails;
}

void TestFaults::pageTransport()
{
    QFETCH(Transport, transport);
    QFETCH(Outcome, outcome);
    FakeMeteoService fake;
    QVERIFY(fake.listen());
    MyHttpOverrides http;
    Retrievals r(http, fake);
    // A forecast already on screen, as after any earlier refresh.
    const auto first = Retrievals::finished(r.start());
    QVERIFY(first && !first->failed());
    const NetworkPictureRef previous = r.forecastPicture();
    const QString previousDate = r.state.forecastDate;
    fake.setStamp(QStringLiteral("2026121612"));

    Fault fault = faultFor(transport, Resource::Page);
    if (transport == Transport::GzipThatExpandsModestly)
        fault.body = gzipOf(pageWithStamp("2026121612"));
    const quint16 port = fake.port();
    if (transport == Transport::Refused)
        fake.close();
    if (transport == Transport::NameDoesNotResolve)
        r.serviceAt(QStringLiteral("http://meteo.invalid"));
    setFaultFor(fake, transport, Resource::Page, fault);

    DebugCapture log;
    const auto faulty = r.start();
    const auto result = Retrievals::finished(faulty, outcome == Outcome::Pending ? 1500 : 20000);
    switch (outcome) {
    case Outcome::Pending:
        QVERIFY2(!result, "still pending");
        QCOMPARE(r.forecastPicture(), previous);
        break;
    case Outcome::Fails:
        QVERIFY(result);
        QVERIFY(result->failed());
        QVERIFY(log.messages().first().startsWith(QStringLiteral("-> getPage(mainpage):  ")));
        QVERIFY2(
            log.messages().value(1).startsWith(QStringLiteral("<!> Error during HTTP request: ")),
            qPrintable(log.messages().join(u'\n')));
        QCOMPARE(r.forecastPicture(), previous);
        QCOMPARE(r.state.forecastDate, previousDate);
        break;
    case Outcome::PreviousPicture:
        QVERIFY(result);
        QCOMPARE(result->picture, previous);
        QCOMPARE(result->width, 540);
        break;
    case Outcome::Succeeds:
        QVERIFY(result);
        QVERIFY(!result->failed());
        QCOMPARE(r.state.forecastDate, QStringLiteral("2026121612"));
        break;
    }

    // Once the fault is gone the next refresh brings the new forecast.
    if (transport == Transport::Refused)
        QVERIFY(fake.listen(port));
    if (transport == Transport::NameDoesNotResolve)
        r.serviceAt(fake.baseUrl());
    fake.clearFaults();
    const auto recovered = Retrievals::finished(r.start());
    QVERIFY(recovered);
    QVERIFY(!recovered->failed());
    QCOMPARE(r.state.forecastDate, QStringLiteral("2026121612"));
    QVERIFY(r.forecastPicture() != previous);
}

void TestFaults::pictureTransport_data()
{
    addTransportColumns();
    QTest::newRow("connection refused") << Transport::Refused << Outcome::Fails;
    QTest::newRow("name does not resolve") << Transport::NameDoesNotResolve << Outcome::Fails;
    QTest::newRow("accepted, never answered") << Transport::NeverAnswered << Outcome::Pending;
    QTest::newRow("cut mid-headers") << Transport::CutMidHeaders << Outcome::Fails;
    QTest::newRow("cut mid-body") << Transport::CutMidBody << Outcome::Fails;
    QTest::newRow("drip of one byte a second")
        << Transport::DripOfOneByteASecond << Outcome::Pending;
    QTest::newRow("redirect loop") << Transport::RedirectLoop << Outcome::Fails;
    QTest::newRow("301 to another path on the same server, followed")
        << Transport::MovedOnTheSameServer << Outcome::Succeeds;
    QTest::newRow("gzip that expands 1000-fold") << Transport::GzipBomb << Outcome::Fails;
    QTest::newRow("gzip that expands modestly, read")
        << Transport::GzipThatExpandsModestly << Outcome::Succeeds;
    QTest::newRow("256 MB body") << Transport::Oversized << Outcome::Fails;
}

void TestFaults::pictureTransport()
{
    QFETCH(Transport, transport);
    QFETCH(Outcome, outcome);
    FakeMeteoService fake;
    QVERIFY(fake.listen());
    MyHttpOverrides http;
    Retrievals r(http, fake);
    r.state.forecastWidth = 123;

    Fault fault = faultFor(transport, Resource::Picture);
    if (transport == Transport::GzipThatExpandsModestly) {
        fault.body = gzipOf(pngOfSize(630, 660));
        fault.contentType = "image/png";
    }
    if (transport == Transport::NameDoesNotResolve) {
        r.state.pictureUrlTemplate =
            MeteoService::pictureUrlTemplate(QStringLiteral("http://meteo.invalid"));
    }
    if (transport == Transport::Refused) {
        // The page comes from a server that stays, the picture from one that has gone.
        FakeMeteoService gone;
        QVERIFY(gone.listen());
        r.state.pictureUrlTemplate = MeteoService::pictureUrlTemplate(gone.baseUrl());
    }
    setFaultFor(fake, transport, Resource::Picture, fault);

    const auto result = Retrievals::finished(r.start(), outcome == Outcome::Pending ? 1500 : 20000);
    switch (outcome) {
    case Outcome::Pending:
        QVERIFY2(!result, "still pending");
        break;
    case Outcome::Fails:
    case Outcome::PreviousPicture:
        QVERIFY(result);
        QVERIFY(result->failed());
        QCOMPARE(r.state.forecastWidth, 123);
        QCOMPARE(r.images.count(), 0);
        break;
    case Outcome::Succeeds:
        QVERIFY(result);
        QVERIFY(!result->failed());
        QCOMPARE(result->width, transport == Transport::GzipThatExpandsModestly ? 630 : 540);
        break;
    }

    fake.clearFaults();
    r.state.pictureUrlTemplate = MeteoService::pictureUrlTemplate(fake.baseUrl());
    const auto recovered = Retrievals::finished(r.start());
    QVERIFY(recovered);
    QVERIFY(!recovered->failed());
    QCOMPARE(recovered->width, 540);
}

void TestFaults::configTransport_data()
{
    addTransportColumns();
    QTest::newRow("connection refused") << Transport::Refused << Outcome::Fails;
    QTest::newRow("name does not resolve") << Transport::NameDoesNotResolve << Outcome::Fails;
    QTest::newRow("accepted, never answered: its timeout")
        << Transport::NeverAnswered << Outcome::Fails;
    QTest::newRow("cut mid-headers") << Transport::CutMidHeaders << Outcome::Fails;
    QTest::newRow("cut mid-body") << Transport::CutMidBody << Outcome::Fails;
    QTest::newRow("drip of one byte a second: its deadline")
        << Transport::DripOfOneByteASecond << Outcome::Fails;
    QTest::newRow("redirect loop") << Transport::RedirectLoop << Outcome::Fails;
    QTest::newRow("301 to another path on the same server, followed")
        << Transport::MovedOnTheSameServer << Outcome::Succeeds;
    QTest::newRow("gzip that expands 1000-fold") << Transport::GzipBomb << Outcome::Fails;
    QTest::newRow("gzip that expands modestly, read")
        << Transport::GzipThatExpandsModestly << Outcome::Succeeds;
    QTest::newRow("64 MB body") << Transport::Oversized << Outcome::Fails;
}

void TestFaults::configTransport()
{
    QFETCH(Transport, transport);
    QFETCH(Outcome, outcome);
    FakeMeteoService fake;
    QVERIFY(fake.listen());
    const QByteArray document = R"({"update_url": "true", "url": "x", "build": "7"})";
    fake.setConfigDocument(document);
    MyHttpOverrides http;

    Fault fault = faultFor(transport, Resource::Config);
    if (transport == Transport::GzipThatExpandsModestly)
        fault.body = gzipOf(document);
    QString base = fake.baseUrl() + u'/';
    const quint16 port = fake.port();
    if (transport == Transport::Refused)
        fake.close();
    if (transport == Transport::NameDoesNotResolve)
        base = QStringLiteral("http://config.invalid/");
    setFaultFor(fake, transport, Resource::Config, fault);

    // The fetch's own limits, shortened: 1.5 s of silence, longer than the
    // drip's pause, and 3 s in all.
    QObject context;
    std::optional<QString> text;
    QElapsedTimer clock;
    clock.start();
    loadJSONData(
        http, base, &context, [&](const QString &t) { text = t; }, 1500ms, 3000ms);
    QTRY_VERIFY_WITH_TIMEOUT(text.has_value(), 20000);
    QCOMPARE(*text,
             outcome == Outcome::Succeeds ? QString::fromUtf8(document) : QStringLiteral("{}"));
    if (transport == Transport::DripOfOneByteASecond)
        QVERIFY2(clock.elapsed() >= 2500, "a drip keeps the transfer alive; the deadline ends it");

    if (transport == Transport::Refused)
        QVERIFY(fake.listen(port));
    fake.clearFaults();
    std::optional<QString> again;
    loadJSONData(http, fake.baseUrl() + u'/', &context, [&](const QString &t) { again = t; });
    QTRY_VERIFY_WITH_TIMEOUT(again.has_value(), 20000);
    QCOMPARE(*again, QString::fromUtf8(document));
}

void TestFaults::secureChannelTrustsOnlyWhatTheFactoryTrusts()
{
    const std::optional<QSslConfiguration> tls = FakeMeteoService::makeLocalTls();
    QVERIFY2(tls, "the openssl tool makes a certificate");
    FakeMeteoService fake;
    QVERIFY(fake.listenSecure(*tls));
    QVERIFY(fake.baseUrl().startsWith(QLatin1String("https://")));
    fake.setConfigDocument(R"({"build": "7"})");

    {
        MyHttpOverrides http;
        Retrievals r(http, fake);
        const auto result = Retrievals::finished(r.start());
        QVERIFY(result);
        QVERIFY2(result->failed(), "a certificate nobody vouches for is refused");
        QCOMPARE(fake.requestCount(Resource::Page), 0);
        QObject context;
        std::optional<QString> text;
        loadJSONData(http, fake.baseUrl() + u'/', &context, [&](const QString &t) { text = t; });
        QTRY_VERIFY_WITH_TIMEOUT(text.has_value(), 20000);
        QCOMPARE(*text, QStringLiteral("{}"));
    }
    {
        // Page, picture and configuration all come through the one factory.
        MyHttpOverrides http(QList<QSslCertificate>{tls->localCertificate()});
        Retrievals r(http, fake);
        const auto result = Retrievals::finished(r.start());
        QVERIFY(result);
        QVERIFY(!result->failed());
        QCOMPARE(result->width, 540);
        QObject context;
        std::optional<QString> text;
        loadJSONData(http, fake.baseUrl() + u'/', &context, [&](const QString &t) { text = t; });
        QTRY_VERIFY_WITH_TIMEOUT(text.has_value(), 20000);
        QCOMPARE(*text, QStringLiteral(R"({"build": "7"})"));
    }
}

void TestFaults::secureToPlainRedirectIsNotFollowed()
{
    const std::optional<QSslConfiguration> tls = FakeMeteoService::makeLocalTls();
    QVERIFY(tls);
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
    Retrievals r(http, secure);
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
    Retrievals r(http, fake);
    r.state.forecastWidth = 123;
    Fault fault;
    fault.body = body;
    fault.contentType = "image/png";
    fake.pushFault(Resource::Picture, fault);

    const auto result = Retrievals::finished(r.start());
    QVERIFY(result);
    if (width == 0) {
        QVERIFY(result->failed());
        QCOMPARE(r.state.forecastWidth, 123);
    } else {
        QVERIFY(!result->failed());
        QCOMPARE(result->width, width);
        // The forecast view picks the transparent mask for any such width.
        QCOMPARE(r.state.forecastWidth, width);
        const auto cached = r.images.resolve(result->picture->url());
        QVERIFY(cached->outcome());
        QCOMPARE(cached->outcome()->image.pixelColor(0, 0), topLeft);
    }

    // The next refresh shows the forecast again.
    const auto recovered = Retrievals::finished(r.start());
    QVERIFY(recovered && !recovered->failed());
    QCOMPARE(recovered->width, 540);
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
    Retrievals r(http, fake);
    // As a configuration document may set it.
    r.state.pictureUrlTemplate = pictureTemplate.arg(path);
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
    Retrievals r(http, fake);
    Fault fault;
    fault.contentType = contentType;
    fault.body = body;
    fake.pushFault(Resource::Page, fault);

    const auto result = Retrievals::finished(r.start());
    QVERIFY(result);
    QCOMPARE(result->failed(), fails);
    QCOMPARE(r.state.forecastDate, forecastDate);

    const auto recovered = Retrievals::finished(r.start());
    QVERIFY(recovered && !recovered->failed());
    QCOMPARE(r.state.forecastDate, QStringLiteral("2026121606"));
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
    QObject context;
    std::optional<QString> text;
    loadJSONData(http, fake.baseUrl() + u'/', &context, [&](const QString &t) { text = t; });
    QTRY_VERIFY_WITH_TIMEOUT(text.has_value(), 20000);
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

void TestFaults::catalogueOfTenThousandEntriesOpensQuickly()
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
    QElapsedTimer clock;
    clock.start();
    const CatalogueReading reading = decodeCatalogue(json);
    QVERIFY(reading.document && reading.document->cities);
    QList<CatalogueElement> cities = *reading.document->cities;
    sortCities(cities);
    int shown = 0;
    for (const CatalogueElement &element : cities)
        shown += cityEntryOf(element).has_value() ? 1 : 0;
    QCOMPARE(shown, 10000);
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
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
    const QString writer =
        QCoreApplication::applicationDirPath() + QStringLiteral("/preferences-writer");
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

        Preferences preferences(dir.path());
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
