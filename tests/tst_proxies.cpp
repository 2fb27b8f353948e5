// Which way a request goes for the proxy variables of the environment: forwarded in absolute
// form, tunnelled with CONNECT or SOCKS5, or direct, and how a proxy's refusals end it.
#include "fakemeteoservice.h"
#include "fakeproxy.h"
#include "testsupport.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

namespace {

// What a row's proxy does besides relaying.
enum ProxyMode {
    Plain = 0,
    // CONNECT to any port but 443 answers 403.
    Only443 = 1,
    // Wants alice and the password below.
    DemandsCredentials = 2,
    // Speaks SOCKS5 instead of HTTP.
    Socks = 4,
    // Nothing listens at the proxy's address.
    Down = 8,
    // Takes the connection and the request, and never answers.
    Silent = 16,
};

// How long http-get waits for a silent proxy, for the rows that have one.
constexpr int silenceSeconds = 2;

const QString password = QStringLiteral("p@ss:word");
// The same credentials as a proxy URL carries them, percent-encoded.
const QString credentials = QStringLiteral("alice:p%40ss%3Aword@");

const QString path = QStringLiteral("/um/php/meteorogram_map_um.php");
// What the proxy logs for each way; {target} is the service's port. Nothing
// logged: the request went direct.
const QString forwarded =
    QStringLiteral("GET http://meteo.test:{target}/um/php/meteorogram_map_um.php HTTP/1.1");
const QString tunnelled = QStringLiteral("CONNECT meteo.test:{target} HTTP/1.1");
const QString socksTunnelled = QStringLiteral("SOCKS5 CONNECT meteo.test:{target}");
const QString direct;

// Every spelling of the variables that some library reads, so the machine's
// own proxy never takes part.
const QStringList proxyVariables{QStringLiteral("http_proxy"), QStringLiteral("https_proxy"),
                                 QStringLiteral("ftp_proxy"),  QStringLiteral("all_proxy"),
                                 QStringLiteral("no_proxy"),   QStringLiteral("socks_proxy")};

} // namespace

class TestProxies final : public QObject
{
    Q_OBJECT

private slots:
    void routes_data();
    void routes();
};

void TestProxies::routes_data()
{
    QTest::addColumn<QStringList>("variables");
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("route");
    // How the proxy notes the credentials of the last request it took.
    QTest::addColumn<QString>("credentialsNote");
    // Pieces of the failure's text; none: the request ends in 200.
    QTest::addColumn<QStringList>("failure");

    const QString http = QStringLiteral("http");
    const QString https = QStringLiteral("https");
    const QString none;
    const QStringList succeeds;
    const QString proxy = QStringLiteral("http://{proxy}");
    const QString asks = QStringLiteral("asks for credentials");
    // How http-get names the kind of failure, which the window turns into words.
    const QString credentialsKind = QStringLiteral("[ProxyCredentials]");
    const QString refusedKind = QStringLiteral("[ProxyRefused]");

    QTest::newRow("http_proxy forwards an http target in absolute form")
        << QStringList{"http_proxy=" + proxy} << http << int(Plain) << forwarded << none
        << succeeds;
    // libproxy falls back to http_proxy for https when https_proxy is unset.
    QTest::newRow("http_proxy tunnels an https target when https_proxy is unset")
        << QStringList{"http_proxy=" + proxy} << https << int(Plain) << tunnelled << none
        << succeeds;
    QTest::newRow("https_proxy tunnels an https target")
        << QStringList{"https_proxy=" + proxy} << https << int(Plain) << tunnelled << none
        << succeeds;
    QTest::newRow("https_proxy alone leaves an http target direct")
        << QStringList{"https_proxy=" + proxy} << http << int(Plain) << direct << none << succeeds;
    QTest::newRow("HTTP_PROXY in capitals is read too")
        << QStringList{"HTTP_PROXY=" + proxy} << http << int(Plain) << forwarded << none
        << succeeds;
    QTest::newRow("no_proxy naming the host sends http direct")
        << QStringList{"http_proxy=" + proxy, "no_proxy=meteo.test"} << http << int(Plain) << direct
        << none << succeeds;
    QTest::newRow("no_proxy naming the host sends https direct")
        << QStringList{"http_proxy=" + proxy, "no_proxy=meteo.test"} << https << int(Plain)
        << direct << none << succeeds;
    QTest::newRow("no_proxy naming the domain sends its hosts direct")
        << QStringList{"http_proxy=" + proxy, "no_proxy=localhost,.test"} << http << int(Plain)
        << direct << none << succeeds;

    // Squid's default: plain http must not be tunnelled, or it fails there.
    QTest::newRow("a proxy tunnelling only to 443 still forwards http")
        << QStringList{"http_proxy=" + proxy} << http << int(Only443) << forwarded << none
        << succeeds;
    QTest::newRow("a proxy refusing the tunnel fails https naming the proxy")
        << QStringList{"http_proxy=" + proxy} << https << int(Only443) << tunnelled << none
        << QStringList{"{proxy}", refusedKind};

    QTest::newRow("credentials in http_proxy reach the proxy for http")
        << QStringList{"http_proxy=http://" + credentials + "{proxy}"} << http
        << int(DemandsCredentials) << forwarded << " [credentials of alice]" << succeeds;
    QTest::newRow("credentials in http_proxy reach the proxy for https")
        << QStringList{"http_proxy=http://" + credentials + "{proxy}"} << https
        << int(DemandsCredentials) << tunnelled << " [credentials of alice]" << succeeds;
    QTest::newRow("a proxy asking for credentials fails http naming it")
        << QStringList{"http_proxy=" + proxy} << http << int(DemandsCredentials) << forwarded
        << " [no credentials]" << QStringList{"{proxy}", asks, credentialsKind};
    QTest::newRow("a proxy asking for credentials fails https naming it")
        << QStringList{"http_proxy=" + proxy} << https << int(DemandsCredentials) << tunnelled
        << " [no credentials]" << QStringList{"{proxy}", asks, credentialsKind};
    QTest::newRow("a proxy refusing the credentials fails naming it")
        << QStringList{"http_proxy=http://alice:guess@{proxy}"} << http << int(DemandsCredentials)
        << forwarded << " [wrong credentials of alice]"
        << QStringList{"{proxy}", asks, credentialsKind};
    QTest::newRow("a proxy that is down fails the request, never going direct")
        << QStringList{"http_proxy=" + proxy} << http << int(Down) << direct << none
        << QStringList{"{proxy}", refusedKind};

    // Not the server's silence: the request never got past the proxy.
    const QString silent =
        QStringLiteral("Nothing came from the proxy {proxy} for %1 seconds").arg(silenceSeconds);
    QTest::newRow("a proxy that never answers fails http naming it")
        << QStringList{"http_proxy=" + proxy} << http << int(Silent) << forwarded << none
        << QStringList{silent, refusedKind};
    QTest::newRow("a proxy that never answers the tunnel fails https naming it")
        << QStringList{"http_proxy=" + proxy} << https << int(Silent) << tunnelled << none
        << QStringList{silent, refusedKind};

    // libproxy takes a SOCKS5 proxy from http_proxy; it does not read all_proxy.
    const QString socks = QStringLiteral("http_proxy=socks5://");
    QTest::newRow("a SOCKS5 proxy carries http")
        << QStringList{socks + "{proxy}"} << http << int(Socks) << socksTunnelled << none
        << succeeds;
    QTest::newRow("a SOCKS5 proxy carries https")
        << QStringList{socks + "{proxy}"} << https << int(Socks) << socksTunnelled << none
        << succeeds;
    QTest::newRow("credentials in the SOCKS5 URL reach the proxy")
        << QStringList{socks + credentials + "{proxy}"} << http << int(Socks | DemandsCredentials)
        << socksTunnelled << " [credentials of alice]" << succeeds;
    QTest::newRow("a SOCKS5 proxy asking for credentials fails naming it")
        << QStringList{socks + "{proxy}"} << http << int(Socks | DemandsCredentials)
        << "SOCKS5 greeting without the username/password method"
        << " [no credentials]" << QStringList{"{proxy}", asks, credentialsKind};
    QTest::newRow("a SOCKS5 proxy that never answers fails naming it")
        << QStringList{socks + "{proxy}"} << http << int(Socks | Silent) << "SOCKS5 greeting"
        << none << QStringList{silent, refusedKind};
}

void TestProxies::routes()
{
#ifdef Q_OS_WIN
    QSKIP("Qt on Windows takes the proxy from the user's Internet settings, not the environment");
#endif
    QFETCH(QStringList, variables);
    QFETCH(QString, scheme);
    QFETCH(int, mode);
    QFETCH(QString, route);
    QFETCH(QString, credentialsNote);
    QFETCH(QStringList, failure);

    const bool secure = scheme == QLatin1String("https");
    const std::optional<QSslConfiguration> tls =
        secure ? FakeMeteoService::makeLocalTls() : std::nullopt;
    if (secure) {
        if (const char *why = whyNoLocalTls(tls))
            QSKIP(why);
    }
    FakeMeteoService service;
    QVERIFY(secure ? service.listenSecure(*tls) : service.listen());

    FakeProxy proxy((mode & Socks) ? FakeProxy::Protocol::Socks5 : FakeProxy::Protocol::Http);
    proxy.mapHost(QStringLiteral("meteo.test"), QHostAddress(QHostAddress::LocalHost));
    proxy.setTunnelsOnlyTo443(mode & Only443);
    proxy.setSilent(mode & Silent);
    if (mode & DemandsCredentials)
        proxy.setCredentials(QStringLiteral("alice"), password);
    QVERIFY(proxy.listen());
    QString proxyName = proxy.hostAndPort();
    if (mode & Down) {
        // A port that was free a moment ago and has nothing behind it now.
        QTcpServer vacated;
        QVERIFY(vacated.listen(QHostAddress::LocalHost));
        proxyName = QStringLiteral("127.0.0.1:%1").arg(vacated.serverPort());
    }
    const auto filled = [&](QString text) {
        return text.replace(QLatin1String("{proxy}"), proxyName)
            .replace(QLatin1String("{target}"), QString::number(service.port()));
    };

    // Each row in a process of its own, with only its own variables: libproxy
    // reads them afresh for each request today, but nothing promises it, and
    // the machine's own settings must not take part. With its plugin folder
    // empty, libproxy cannot prefer a desktop's proxy settings to the
    // variables either.
    QTemporaryDir noPlugins;
    QVERIFY(noPlugins.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString &name : proxyVariables) {
        environment.remove(name);
        environment.remove(name.toUpper());
    }
    environment.insert(QStringLiteral("PX_MODULE_PATH"), noPlugins.path());
    for (const QString &variable : std::as_const(variables)) {
        const qsizetype equals = variable.indexOf(u'=');
        environment.insert(variable.left(equals), filled(variable.mid(equals + 1)));
    }

    const QString target =
        QStringLiteral("%1://meteo.test:%2%3").arg(scheme).arg(service.port()).arg(path);
    // Direct requests find meteo.test through the client's own host table.
    QStringList arguments{QStringLiteral("--resolve"), QStringLiteral("meteo.test=127.0.0.1")};
    if (mode & Silent)
        arguments << QStringLiteral("--silence") << QString::number(silenceSeconds);
    if (secure)
        arguments << QStringLiteral("--trust")
                  << QCoreApplication::applicationDirPath() + QStringLiteral("/local-tls/cert.pem");
    arguments << target;
    QProcess get;
    get.setProcessEnvironment(environment);
    get.start(siblingProgram(QStringLiteral("http-get")), arguments);
    QVERIFY2(get.waitForStarted(), qPrintable(get.errorString()));
    QVERIFY(QTest::qWaitFor([&] { return get.state() == QProcess::NotRunning; }, 30000));
    const QString out = QString::fromUtf8(get.readAllStandardOutput());
    const QString err = QString::fromUtf8(get.readAllStandardError());
    const QString said =
        out + err + QStringLiteral("\nthe proxy's log: ") + proxy.log().join(QLatin1String("; "));

    if (failure.isEmpty()) {
        QVERIFY2(get.exitCode() == 0 && out.startsWith(QLatin1String("HTTP 200, ")),
                 qPrintable(said));
        QCOMPARE(service.requestCount(FakeMeteoService::Resource::Page), 1);
    } else {
        QVERIFY2(get.exitCode() == 1, qPrintable(said));
        for (const QString &piece : std::as_const(failure))
            QVERIFY2(err.contains(filled(piece)), qPrintable(said));
        QCOMPARE(service.requestCount(FakeMeteoService::Resource::Page), 0);
    }

    // A client may ask again after a 407, on the same way.
    const QList<FakeProxy::Request> requests = proxy.requests();
    if (route.isEmpty()) {
        QVERIFY2(requests.isEmpty(), qPrintable(said));
        return;
    }
    QVERIFY2(!requests.isEmpty(), qPrintable(said));
    for (const FakeProxy::Request &request : requests)
        QCOMPARE(request.line, filled(route));
    QCOMPARE(requests.last().toString(), filled(route) + credentialsNote);
}

QTEST_GUILESS_MAIN(TestProxies)
#include "tst_proxies.moc"
