// The client's connections: a server's next addresses tried while the earlier stay silent, and
// one bound on sockets however many retrievals wait for a server that never answers.
#include "core/net/connectionbudget.h"
#include "core/net/httpclient.h"
#include "core/state/remoteconfig.h"
#include "fakemeteoservice.h"
#include "retrievalfixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <list>

using namespace std::chrono_literals;

namespace {

using Resource = FakeMeteoService::Resource;

// What stands at one of a server's addresses.
enum class Behind {
    // A server whose handshakes never complete.
    Silence,
    // Nothing: the system refuses at once.
    Refusal,
    // The fake service.
    Service,
};

// A server on an address whose connections never complete, like a route that
// swallows packets: its one-place accept queue is full, so the system drops
// every further handshake and the client hears nothing.
class SilentAddress final
{
public:
    bool listen(const QHostAddress &address, quint16 port)
    {
        server.setListenBacklogSize(0);
        if (!server.listen(address, port))
            return false;
        server.pauseAccepting();
        filler.connectToHost(address, server.serverPort());
        return filler.waitForConnected(5000);
    }
    quint16 port() const { return server.serverPort(); }

private:
    QTcpServer server;
    QTcpSocket filler;
};

// Sockets the process has open, counted by the system rather than by the client; -1 where
// the system does not tell.
int socketDescriptors()
{
    const QDir fds(QStringLiteral("/proc/self/fd"));
    if (!fds.exists())
        return -1;
    int sockets = 0;
    for (const QFileInfo &fd : fds.entryInfoList(QDir::System | QDir::NoDotAndDotDot)) {
        if (fd.symLinkTarget().contains(QLatin1String("socket:")))
            ++sockets;
    }
    return sockets;
}

} // namespace

class TestConnections : public QObject
{
    Q_OBJECT

private slots:
    void aSilentAddressGivesWayToTheNext_data();
    void aSilentAddressGivesWayToTheNext();
    void supersededRetrievalsMakeRoomForTheLatest();
    void requestsOfNoRetrievalWaitForRoom();
};

void TestConnections::aSilentAddressGivesWayToTheNext_data()
{
    QTest::addColumn<QList<Behind>>("addresses");
    using enum Behind;
    QTest::newRow("first silent, second serves") << QList{Silence, Service};
    QTest::newRow("first refuses, second serves") << QList{Refusal, Service};
    QTest::newRow("two silent, the third serves") << QList{Silence, Silence, Service};
    QTest::newRow("silent, refusing, silent, the fourth serves")
        << QList{Silence, Refusal, Silence, Service};
    QTest::newRow("both silent: the request fails at its silence limit") << QList{Silence, Silence};
}

// A name with several addresses, those before the last never answering: the
// request reaches the one that serves within a quarter of a second for each
// address before it, instead of waiting out a connection's timeout or the
// request's silence limit.
void TestConnections::aSilentAddressGivesWayToTheNext()
{
    QFETCH(QList<Behind>, addresses);
    const bool served = addresses.contains(Behind::Service);
    FakeMeteoService fake;
    quint16 port = 0;
    if (served) {
        QVERIFY(fake.listen());
        fake.setConfigDocument(R"({"build": "7"})");
        port = fake.port();
    }
    // The service on 127.0.0.1, every other address on one of its own.
    std::list<SilentAddress> silent;
    QList<QHostAddress> resolved;
    for (qsizetype i = 0; i < addresses.size(); ++i) {
        const QHostAddress address = addresses.at(i) == Behind::Service
                                         ? QHostAddress(QHostAddress::LocalHost)
                                         : QHostAddress(quint32(0x7f000002 + i));
        if (addresses.at(i) == Behind::Silence) {
            QVERIFY(silent.emplace_back().listen(address, port));
            port = silent.back().port();
        }
        resolved.append(address);
    }
    // Long enough that a request served late still succeeds, and is caught by the bound below.
    const auto silence = served ? 20s : 2s;
    MyHttpOverrides http({}, HttpTimeLimits{.silence = silence, .head = silence});
    http.setHostAddresses({{QStringLiteral("meteo.test"), resolved}});

    QObject context;
    std::optional<HttpResult> result;
    QElapsedTimer clock;
    clock.start();
    http.createHttpClient().get(QUrl(QStringLiteral("http://meteo.test:%1/c.json").arg(port)),
                                &context, [&](const HttpResult &r) { result = r; });
    QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 30000);
    const qint64 elapsed = clock.elapsed();
    qInfo("answered in %lld ms", static_cast<long long>(elapsed));
    if (!served) {
        QVERIFY(result->failed);
        QVERIFY2(result->error.startsWith(QLatin1String("Nothing came from the server")),
                 qPrintable(result->error));
        return;
    }
    QVERIFY2(!result->failed, qPrintable(result->error));
    QCOMPARE(result->status, 200);
    QCOMPARE(result->body, QByteArray(R"({"build": "7"})"));
    // 250 ms for each address before the one that serves on an idle machine; a loaded one
    // stays far below the silence limit.
    QVERIFY2(elapsed < 5000, "every address is tried within a quarter of a second of the last");
}

// Refreshes pile up against a page that never comes: the client holds no
// more sockets than its bound, the oldest retrievals give way to newer ones,
// and the latest retrieval, never dropped, shows its picture once the page
// comes.
void TestConnections::supersededRetrievalsMakeRoomForTheLatest()
{
    FakeMeteoService fake;
    QVERIFY(fake.listen());
    FakeMeteoService::Fault stalled;
    stalled.hold = true;
    fake.setFault(Resource::Page, stalled);
    MyHttpOverrides http;
    Retrievals r(http, fake.baseUrl());
    const int socketsBefore = socketDescriptors();

    constexpr int refreshes = 120;
    std::vector<std::shared_ptr<Retrieval>> retrievals;
    QStringList errors;
    int mostOpen = 0;
    int mostDescriptors = 0;
    for (int i = 0; i < refreshes; ++i) {
        retrievals.push_back(r.start());
        QObject::connect(retrievals.back().get(), &Retrieval::finished, &fake,
                         [&](const RetrievalResult &result) { errors.append(result.error); });
        QTest::qWait(5);
        mostOpen = std::max(mostOpen, http.openSockets());
        mostDescriptors = std::max(mostDescriptors, socketDescriptors());
    }
    QTRY_COMPARE_WITH_TIMEOUT(http.openSockets(), ConnectionBudget::maxSockets, 10000);
    qInfo("at most %d sockets open as the client counts them, %d descriptors of sockets "
          "(%d before, the fake's own among them)",
          mostOpen, mostDescriptors, socketsBefore);
    QVERIFY(mostOpen <= ConnectionBudget::maxSockets);
    // Each open connection is two sockets here, the fake's end too.
    if (socketsBefore >= 0)
        QVERIFY(mostDescriptors <= socketsBefore + 2 * ConnectionBudget::maxSockets + 2);
    QTRY_COMPARE_WITH_TIMEOUT(int(errors.size()), refreshes - ConnectionBudget::maxSockets, 10000);
    for (const QString &error : std::as_const(errors))
        QCOMPARE(error, QLatin1String(gaveWayToNewerRetrieval));

    fake.clearFaults();
    fake.releaseHeld(Resource::Page);
    const auto latest = Retrievals::finished(retrievals.back());
    QVERIFY2(latest && !latest->failed(), latest ? qPrintable(latest->error) : "pending");
    QCOMPARE(latest->width, 540);
}

// Requests that serve no retrieval, such as the configuration, never give way: past the
// bound they wait for a socket, and every one of them comes through.
void TestConnections::requestsOfNoRetrievalWaitForRoom()
{
    FakeMeteoService fake;
    QVERIFY(fake.listen());
    const QByteArray document = R"({"build": "7"})";
    fake.setConfigDocument(document);
    FakeMeteoService::Fault stalled;
    stalled.hold = true;
    fake.setFault(Resource::Config, stalled);
    MyHttpOverrides http;
    constexpr int loads = ConnectionBudget::maxSockets + 8;
    QObject context;
    QStringList texts;
    for (int i = 0; i < loads; ++i)
        loadJSONData(http, fake.baseUrl() + u'/', &context,
                     [&](const QString &text) { texts.append(text); });
    QTRY_COMPARE_WITH_TIMEOUT(fake.requestCount(Resource::Config), ConnectionBudget::maxSockets,
                              10000);
    QVERIFY(http.openSockets() <= ConnectionBudget::maxSockets);
    QVERIFY(texts.isEmpty());

    fake.clearFaults();
    fake.releaseHeld(Resource::Config);
    QTRY_COMPARE_WITH_TIMEOUT(int(texts.size()), loads, 10000);
    QCOMPARE(texts, QStringList(loads, QString::fromUtf8(document)));
}

QTEST_MAIN(TestConnections)
#include "tst_connections.moc"
