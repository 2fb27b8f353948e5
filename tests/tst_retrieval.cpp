// Retrievals without a window: the picture each resolves, failing pages and pictures, overlaps,
// an owner gone, and the connection that page and picture share.
#include "core/forecast/imagecache.h"
#include "core/forecast/meteoservice.h"
#include "core/forecast/retrieval.h"
#include "core/net/httpclient.h"
#include "core/state/appstate.h"
#include "fakemeteoservice.h"
#include "retrievalfixture.h"
#include "testsupport.h"

#include <QTest>

namespace {

using Resource = FakeMeteoService::Resource;

constexpr qint64 startMicros = Retrievals::startMicros;

// A fake service of its own, listening before anything is made for its port.
struct LocalService
{
    FakeMeteoService fake;
    bool ok = fake.listen();
    MyHttpOverrides clients;
};

// A page state's fields and the retrievals that write them, against a local service.
struct LocalRetrievals : LocalService, Retrievals
{
    LocalRetrievals()
        : Retrievals(clients, fake.baseUrl())
    {}
};

} // namespace

class TestRetrieval final : public QObject
{
    Q_OBJECT

private slots:
    void deliversThePictureViewItStored();
    void pageNotOkAfterASuccessResolvesThePreviousPicture();
    void pageNotOkAfterACityChangeFails_data();
    void pageNotOkAfterACityChangeFails();
    void firstPageNotOkFails_data();
    void firstPageNotOkFails();
    void pictureFailingKeepsTheLoadStamp();
    void overlappingRetrievalsEachDeliverTheirOwn();
    void aNewerPictureCallsOffTheDecodeOfAnOlderOne();
    void ownerGoneBeforeThePicture();
    void pageAndPictureShareOneConnection_data();
    void pageAndPictureShareOneConnection();
    void keptConnectionClosedByTheServerIsReplaced();
};

void TestRetrieval::deliversThePictureViewItStored()
{
    LocalRetrievals r;
    QVERIFY(r.ok);
    DebugCapture log;
    const auto result = Retrievals::finished(r.start());
    QVERIFY(result);
    QVERIFY(!result->failed());
    QCOMPARE(result->picture, r.forecastPicture());
    QCOMPARE(result->width, 540);
    QVERIFY(r.lastLoadMs() > millisOf(startMicros));
    QCOMPARE(log.messages().value(1),
             QStringLiteral("-> getPage(forecast):  ") + r.forecastPicture()->url());
    QCOMPARE(log.messages().value(2), QStringLiteral("-> Forecast width:  540"));
}

void TestRetrieval::pageNotOkAfterASuccessResolvesThePreviousPicture()
{
    LocalRetrievals r;
    // A few refreshes first, each in a second of its own: the cache lets the older pictures go,
    // and still holds the last.
    for (int refresh = 0; refresh < 4; ++refresh)
        QVERIFY(Retrievals::finished(r.start()));
    QCOMPARE(r.fake.requestCount(Resource::Picture), 4);
    QCOMPARE(r.images.count(), 1);
    const NetworkPictureRef before = r.forecastPicture();
    QVERIFY(r.images.contains(before->url()));
    const qint64 loadedAt = r.lastLoadMs();
    const int pictures = r.fake.requestCount(Resource::Picture);

    r.fake.pushFault(Resource::Page, status(500));
    DebugCapture log;
    const auto result = Retrievals::finished(r.start());
    QVERIFY(result);
    QCOMPARE(result->picture, before);
    QCOMPARE(r.forecastPicture(), before);
    QCOMPARE(r.lastLoadMs(), loadedAt);
    // Shown again, and known for what it is: not the refresh that was asked for.
    QCOMPARE(result->refreshFailure->status, 500);
    QVERIFY(result->failedAtMs > loadedAt);
    QCOMPARE(result->picture->origin().loadedMs, loadedAt);
    // The cache held it: the width line comes at once, with no download.
    QCOMPARE(log.messages().mid(1),
             (QStringList{"-> getPage(forecast):  ", "-> Forecast width:  540"}));
    QCOMPARE(r.fake.requestCount(Resource::Picture), pictures);
}

void TestRetrieval::pageNotOkAfterACityChangeFails_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("gridRow");
    QTest::addColumn<QString>("gridCol");

    QTest::newRow("404 for another row and column") << 404 << "351"
                                                    << "355";
    QTest::newRow("500 for another row") << 500 << "351"
                                         << "241";
    QTest::newRow("503 for another column") << 503 << "339"
                                            << "355";
}

// The forecast at hand is another place's: shown again it would stand under the new name.
void TestRetrieval::pageNotOkAfterACityChangeFails()
{
    QFETCH(int, code);
    QFETCH(QString, gridRow);
    QFETCH(QString, gridCol);

    LocalRetrievals r;
    QVERIFY(Retrievals::finished(r.start()));
    const NetworkPictureRef before = r.forecastPicture();
    QCOMPARE(before->origin().cityName, QStringLiteral("Калининград"));
    const int pictures = r.fake.requestCount(Resource::Picture);

    r.state.setLocation(
        Location{.cityName = QStringLiteral("Минск"), .gridRow = gridRow, .gridCol = gridCol});
    r.fake.setFault(Resource::Page, status(code));
    DebugCapture log;
    const auto result = Retrievals::finished(r.start());
    QVERIFY(result);
    QVERIFY(result->failed());
    QCOMPARE(result->reason.kind, FailureReason::Kind::ServerError);
    QCOMPARE(result->reason.status, code);
    QVERIFY(result->failedAtMs > 0);
    QCOMPARE(r.forecastPicture(), before);
    QCOMPARE(log.messages().mid(1), QStringList{"-> getPage(forecast):  "});
    QCOMPARE(r.fake.requestCount(Resource::Picture), pictures);

    // Back at the first place, its forecast serves again.
    r.state.setLocation(Location{});
    const auto again = Retrievals::finished(r.start());
    QVERIFY(again);
    QCOMPARE(again->picture, before);
}

void TestRetrieval::firstPageNotOkFails_data()
{
    QTest::addColumn<int>("code");
    QTest::newRow("204") << 204;
    QTest::newRow("404") << 404;
    QTest::newRow("500") << 500;
}

void TestRetrieval::firstPageNotOkFails()
{
    QFETCH(int, code);
    LocalRetrievals r;
    r.fake.setFault(Resource::Page, status(code));
    const auto result = Retrievals::finished(r.start());
    QVERIFY2(result, "fails, never pends for good");
    QVERIFY(result->failed());
    QCOMPARE(r.lastLoadMs(), 0);
    QVERIFY(r.forecastPicture()->url().isEmpty());
    QCOMPARE(r.fake.requestCount(Resource::Picture), 0);
}

void TestRetrieval::pictureFailingKeepsTheLoadStamp()
{
    LocalRetrievals r;
    r.fake.setFault(Resource::Picture, status(404));
    const auto result = Retrievals::finished(r.start());
    QVERIFY(result);
    QVERIFY(result->failed());
    QVERIFY(r.lastLoadMs() > millisOf(startMicros));
    QVERIFY(!r.forecastPicture()->url().isEmpty());
}

void TestRetrieval::overlappingRetrievalsEachDeliverTheirOwn()
{
    LocalRetrievals r;
    r.fake.pushFault(Resource::Page, held());
    const auto first = r.start();
    QTRY_COMPARE(r.fake.requestCount(Resource::Page), 1);
    r.fake.setPictureSize(630, 660);
    const auto second = Retrievals::finished(r.start());
    QVERIFY(second);
    const NetworkPictureRef secondPicture = r.forecastPicture();
    QCOMPARE(second->picture, secondPicture);

    // The overtaken page answers last: it stores its own view and delivers it.
    r.fake.setPictureSize(540, 660);
    r.fake.releaseHeld(Resource::Page);
    const auto firstResult = Retrievals::finished(first);
    QVERIFY(firstResult);
    QVERIFY(firstResult->picture != secondPicture);
    QCOMPARE(firstResult->picture, r.forecastPicture());
    QCOMPARE(firstResult->width, 540);
    QCOMPARE(second->width, 630);
}

// F5 while a large picture decodes: once the refresh's picture has come, the older decode is
// called off, so that the refresh shows without waiting for a picture nobody would see, and the
// older retrieval, which the page no longer follows, fails.
void TestRetrieval::aNewerPictureCallsOffTheDecodeOfAnOlderOne()
{
    LocalRetrievals r;
    FakeMeteoService::Fault large;
    // Half a second to decode.
    large.body = deepBlankPng(QSize(2300, 2300));
    large.contentType = "image/png";
    r.fake.pushFault(Resource::Picture, large);
    const auto older = r.start();
    std::optional<RetrievalResult> olderResult;
    connect(older.get(), &Retrieval::finished, this,
            [&olderResult](const RetrievalResult &result) { olderResult = result; });
    QVERIFY(QTest::qWaitFor([&r] { return r.images.decoding() == 1; }, 20000));

    const auto newer = Retrievals::finished(r.start());
    QVERIFY(newer);
    QVERIFY(!newer->failed());
    QCOMPARE(newer->width, 540);
    QTRY_VERIFY(olderResult);
    QVERIFY(olderResult->failed());
    QCOMPARE(olderResult->error,
             QStringLiteral("Decoding given up for a newer retrieval's picture"));
    QCOMPARE(r.images.decoding(), 0);
    QCOMPARE(r.images.count(), 1);
    QVERIFY(r.images.contains(newer->picture->url()));
}

void TestRetrieval::ownerGoneBeforeThePicture()
{
    LocalRetrievals r;
    r.fake.pushFault(Resource::Picture, held());
    const auto retrieval = r.start();
    bool finished = false;
    connect(retrieval.get(), &Retrieval::finished, this, [&finished] { finished = true; });
    QTRY_COMPARE(r.fake.requestCount(Resource::Picture), 1);

    // The cache outlives the page that asked: its late picture must touch nothing of the page.
    r.page.reset();
    r.fake.releaseHeld(Resource::Picture);
    QTRY_COMPARE(r.images.count(), 1);
    QVERIFY(!finished);
}

void TestRetrieval::pageAndPictureShareOneConnection_data()
{
    QTest::addColumn<bool>("secure");
    QTest::newRow("plain HTTP") << false;
    QTest::newRow("TLS: one handshake for them all") << true;
}

// Against a server that keeps connections open, as the real one does, a
// retrieval costs no connection after the first and no TLS handshake either.
void TestRetrieval::pageAndPictureShareOneConnection()
{
    QFETCH(bool, secure);

    FakeMeteoService fake;
    fake.setKeepAlive(true);
    QList<QSslCertificate> trusted;
    if (secure) {
        const std::optional<QSslConfiguration> tls = FakeMeteoService::makeLocalTls();
        if (const char *reason = whyNoLocalTls(tls))
            QSKIP(reason);
        QVERIFY(fake.listenSecure(*tls));
        trusted.append(tls->localCertificate());
    } else {
        QVERIFY(fake.listen());
    }
    MyHttpOverrides http(trusted);
    AppState state;
    state.setPictureUrlTemplate(MeteoService::pictureUrlTemplate(fake.baseUrl()));
    ImageCache images{http};
    qint64 nowMicros = startMicros;
    ForecastRetriever retriever{http, fake.baseUrl(), state, images,
                                [&nowMicros] { return nowMicros += 1'000'000; }};
    PageFields page;
    for (int retrievals = 1; retrievals <= 3; ++retrievals) {
        const auto result =
            Retrievals::finished(retriever.retrieve(&page, page.forecastPicture, page.lastLoadMs));
        QVERIFY(result);
        QVERIFY(!result->failed());
        QCOMPARE(fake.requestCount(Resource::Page), retrievals);
        QCOMPARE(fake.requestCount(Resource::Picture), retrievals);
        QCOMPARE(fake.connectionCount(), 1);
    }
}
// A server may close a kept connection just as the next request goes out on
// it. That request goes again, once, on a new connection; a new connection
// closed without an answer is a failure, not another try.
void TestRetrieval::keptConnectionClosedByTheServerIsReplaced()
{
    FakeMeteoService fake;
    fake.setKeepAlive(true);
    QVERIFY(fake.listen());
    MyHttpOverrides http;
    AppState state;
    state.setPictureUrlTemplate(MeteoService::pictureUrlTemplate(fake.baseUrl()));
    ImageCache images{http};
    ForecastRetriever retriever{http, fake.baseUrl(), state, images};
    PageFields page;
    const auto retrieve = [&] {
        return Retrievals::finished(
            retriever.retrieve(&page, page.forecastPicture, page.lastLoadMs));
    };
    const auto first = retrieve();
    QVERIFY(first && !first->failed());
    QCOMPARE(fake.connectionCount(), 1);

    FakeMeteoService::Fault closes;
    closes.closeUnanswered = true;
    fake.pushFault(Resource::Page, closes);
    const auto replaced = retrieve();
    QVERIFY(replaced && !replaced->failed());
    QCOMPARE(fake.requestCount(Resource::Page), 3);
    QCOMPARE(fake.connectionCount(), 2);

    fake.setKeepAlive(false);
    const auto unkept = retrieve();
    QVERIFY(unkept && !unkept->failed());
    fake.pushFault(Resource::Page, closes);
    const auto closed = retrieve();
    QVERIFY(closed);
    QCOMPARE(closed->error, QStringLiteral("The server closed the connection without answering"));
    QCOMPARE(fake.requestCount(Resource::Page), 5);
}

QTEST_MAIN(TestRetrieval)
#include "tst_retrieval.moc"
