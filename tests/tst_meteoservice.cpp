// The service client: the page's script variables, address templates and the picture's stamp,
// body charsets, and how page statuses and failures end a request.
#include "core/forecast/meteoservice.h"
#include "core/net/httpclient.h"
#include "core/state/appstate.h"
#include "fakemeteoservice.h"
#include "testsupport.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

namespace {

const QString goodPage = QStringLiteral("<script language='JavaScript'>var UM_SYYYY=\"2026\";"
                                        "var UM_SMM=\"12\";var UM_SDD=\"16\";var UM_SST=\"06\";"
                                        "</script>");

} // namespace

class TestMeteoService final : public QObject
{
    Q_OBJECT

private:
    static QString jsVar(const QString &body, const QString &name)
    {
        return MeteoService::getMeteoJSVarS(body, name);
    }

    // Runs one page request to its end and returns how it ended.
    PageOutcome fetch(MeteoService &service)
    {
        std::optional<PageOutcome> outcome;
        service.fetchPage(this, [&](const PageOutcome &result) { outcome = result; });
        if (!QTest::qWaitFor([&] { return outcome.has_value(); }, 10000))
            return PageOutcome{.failed = true, .error = QStringLiteral("timed out")};
        return *outcome;
    }

private slots:
    void getMeteoJSVarS_data();
    void getMeteoJSVarS();
    void fillTemplate_data();
    void fillTemplate();
    void dummyStampFollowsTheSecond_data();
    void dummyStampFollowsTheSecond();
    void pictureUrlOfTemplates_data();
    void pictureUrlOfTemplates();
    void decodeBody_data();
    void decodeBody();
    void pageAnswered200RecordsTheRunStamp();
    void pageOtherStatusKeepsTheRunStamp_data();
    void pageOtherStatusKeepsTheRunStamp();
    void pageBodyThatDoesNotDecodeEndsTheRetrieval();
    void refusedConnectionLogsTheError();
};

void TestMeteoService::getMeteoJSVarS_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");

    QTest::newRow("the service's own page") << goodPage << "UM_SYYYY"
                                            << "2026";
    QTest::newRow("last of the four") << goodPage << "UM_SST"
                                      << "06";
    QTest::newRow("tag in capitals") << "<SCRIPT LANGUAGE='JAVASCRIPT'>var UM_SMM=\"07\";"
                                     << "UM_SMM"
                                     << "07";
    QTest::newRow("tag in mixed case") << "<Script Language='JavaScript'>UM_SDD=\"3\""
                                       << "UM_SDD"
                                       << "3";
    QTest::newRow("empty body") << ""
                                << "UM_SYYYY"
                                << "";
    QTest::newRow("blank before the tag") << u' ' + goodPage << "UM_SYYYY"
                                          << "";
    QTest::newRow("line break before the tag") << u'\n' + goodPage << "UM_SYYYY"
                                               << "";
    QTest::newRow("byte-order mark before the tag") << QChar(0xfeff) + goodPage << "UM_SYYYY"
                                                    << "";
    QTest::newRow("tag with double quotes") << "<script language=\"javascript\">UM_SMM=\"12\""
                                            << "UM_SMM"
                                            << "";
    QTest::newRow("single quotes around the value")
        << "<script language='javascript'>var UM_SMM='12';"
        << "UM_SMM"
        << "";
    QTest::newRow("blanks around the equals sign")
        << "<script language='javascript'>var UM_SMM = \"12\";"
        << "UM_SMM"
        << "";
    QTest::newRow("non-digit in the value") << "<script language='javascript'>var UM_SMM=\"1a\";"
                                            << "UM_SMM"
                                            << "";
    QTest::newRow("non-ASCII digit in the value")
        << QStringLiteral("<script language='javascript'>var UM_SMM=\"1\u0663\";") << "UM_SMM"
        << "";
    QTest::newRow("empty quotes") << "<script language='javascript'>var UM_SMM=\"\";"
                                  << "UM_SMM"
                                  << "";
    QTest::newRow("malformed first occurrence before a good one")
        << "<script language='javascript'>var UM_SMM=\"x1\";var UM_SMM=\"09\";"
        << "UM_SMM"
        << "09";
    QTest::newRow("leftmost good occurrence wins")
        << "<script language='javascript'>UM_SMM=\"01\";UM_SMM=\"02\";"
        << "UM_SMM"
        << "01";
    QTest::newRow("lower-case names are not found")
        << "<script language='javascript'>var um_smm=\"12\";"
        << "UM_SMM"
        << "";
    QTest::newRow("end of a longer identifier") << "<script language='javascript'>XUM_SMM=\"11\";"
                                                << "UM_SMM"
                                                << "11";
    QTest::newRow("missing variable") << "<script language='javascript'>var UM_SMM=\"12\";"
                                      << "UM_SST"
                                      << "";
}

void TestMeteoService::getMeteoJSVarS()
{
    QFETCH(QString, body);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    const QString value = jsVar(body, name);
    QCOMPARE(value, expected);
    QVERIFY(!value.isNull() || expected.isEmpty());
}

void TestMeteoService::fillTemplate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("every occurrence") << "%row%/%row%?%col%"
                                      << "R/R?C";
    QTest::newRow("missing placeholder stays out") << "a=%col%"
                                                   << "a=C";
    QTest::newRow("inserted text is not searched again") << "%row%%col%"
                                                         << "RC";
    QTest::newRow("no placeholder") << "plain"
                                    << "plain";
    QTest::newRow("unknown placeholder untouched") << "%fdate%"
                                                   << "%fdate%";
}

void TestMeteoService::fillTemplate()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(::fillTemplate(text, {{"%row%", "R"}, {"%col%", "C"}}), expected);
    // A value holding the next placeholder is inserted unchanged, then that
    // later step replaces it: the fixed order decides.
    QCOMPARE(::fillTemplate("%row%", {{"%row%", "%col%"}, {"%col%", "C"}}), QStringLiteral("C"));
    QCOMPARE(::fillTemplate("%col%", {{"%row%", "x"}, {"%col%", "%row%"}}),
             QStringLiteral("%row%"));
}

void TestMeteoService::dummyStampFollowsTheSecond_data()
{
    QTest::addColumn<qint64>("firstMicros");
    QTest::addColumn<qint64>("secondMicros");
    QTest::addColumn<QString>("firstStamp");
    QTest::addColumn<bool>("same");

    QTest::newRow("same second") << Q_INT64_C(1765886400000000) << Q_INT64_C(1765886400999999)
                                 << "1765886400" << true;
    QTest::newRow("next second") << Q_INT64_C(1765886400999999) << Q_INT64_C(1765886401000000)
                                 << "1765886400" << false;
    QTest::newRow("sub-millisecond part dropped")
        << Q_INT64_C(1765886400999500) << Q_INT64_C(1765886400999900) << "1765886400" << true;
}

void TestMeteoService::dummyStampFollowsTheSecond()
{
    QFETCH(qint64, firstMicros);
    QFETCH(qint64, secondMicros);
    QFETCH(QString, firstStamp);
    QFETCH(bool, same);

    MyHttpOverrides http;
    AppState state;
    state.setPictureUrlTemplate(MeteoService::pictureUrlTemplate("https://example.invalid"));
    qint64 now = firstMicros;
    MeteoService service(http, "https://example.invalid", state, [&] { return now; });
    const QString first = service.makeURL();
    QCOMPARE(state.forecastAddress().dummyStamp, firstStamp);
    QVERIFY(first.endsWith("&dummy=" + firstStamp));
    now = secondMicros;
    const QString second = service.makeURL();
    QCOMPARE(first == second, same);
}

void TestMeteoService::pictureUrlOfTemplates_data()
{
    QTest::addColumn<QString>("pictureTemplate");
    QTest::addColumn<QString>("expected");

    QTest::newRow("built-in template")
        << MeteoService::pictureUrlTemplate("https://host")
        << "https://host/um/metco/mgram_pict.php?ntype=0u&fdate=2026121606&row=339&col=241"
           "&lang=en&dummy=1765886400";
    QTest::newRow("row twice") << "x?r=%row%&again=%row%&d=%dummy%"
                               << "x?r=339&again=339&d=1765886400";
    QTest::newRow("without dummy") << "x?f=%fdate%"
                                   << "x?f=2026121606";
}

void TestMeteoService::pictureUrlOfTemplates()
{
    QFETCH(QString, pictureTemplate);
    QFETCH(QString, expected);

    MyHttpOverrides http;
    AppState state;
    state.setPictureUrlTemplate(pictureTemplate);
    state.setForecastAddress({.forecastDate = QStringLiteral("2026121606")});
    qint64 now = Q_INT64_C(1765886400123456);
    MeteoService service(http, "https://host", state, [&] { return now; });
    QCOMPARE(service.makeURL(), expected);
    QCOMPARE(state.forecastAddress().dummyStamp, QStringLiteral("1765886400"));
    // The stamp is renewed by every build, whether the template uses it or not.
    now += 5'000'000;
    service.makeURL();
    QCOMPARE(state.forecastAddress().dummyStamp, QStringLiteral("1765886405"));
}

void TestMeteoService::decodeBody_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<bool>("decodes");
    QTest::addColumn<QString>("text");

    const QByteArray utf8 = QStringLiteral("Прогноз").toUtf8();
    QTest::newRow("html without charset is Latin-1")
        << utf8 << QByteArray("text/html") << true << QString::fromLatin1(utf8);
    QTest::newRow("json without charset is UTF-8")
        << utf8 << QByteArray("application/json") << true << QStringLiteral("Прогноз");
    QTest::newRow("charset utf-8")
        << utf8 << QByteArray("text/html; charset=utf-8") << true << QStringLiteral("Прогноз");
    QTest::newRow("charset name in capitals, quoted")
        << utf8 << QByteArray("text/html;Charset=\"UTF-8\"") << true << QStringLiteral("Прогноз");
    QTest::newRow("charset latin1 on json")
        << QByteArray("\xe9") << QByteArray("application/json; charset=iso-8859-1") << true
        << QStringLiteral("é");
    QTest::newRow("unknown charset is Latin-1")
        << QByteArray("\xe9") << QByteArray("text/html; charset=x-no-such") << true
        << QStringLiteral("é");
    QTest::newRow("malformed UTF-8 does not decode")
        << QByteArray("a\xff") << QByteArray("text/html; charset=utf-8") << false << QString();
    QTest::newRow("malformed UTF-8 json does not decode")
        << QByteArray("{\xc3") << QByteArray("application/json") << false << QString();
    QTest::newRow("non-ASCII byte under us-ascii does not decode")
        << QByteArray("a\x80") << QByteArray("text/plain; charset=us-ascii") << false << QString();
    QTest::newRow("byte-order mark kept as text")
        << QByteArray("\xef\xbb\xbfok") << QByteArray("text/html; charset=utf-8") << true
        << QString(QChar(0xfeff)) + "ok";
    QTest::newRow("no content type at all")
        << QByteArray("\xe9") << QByteArray() << true << QStringLiteral("é");
}

void TestMeteoService::decodeBody()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, contentType);
    QFETCH(bool, decodes);
    QFETCH(QString, text);
    const std::optional<QString> decoded = ::decodeBody(body, contentType);
    QCOMPARE(decoded.has_value(), decodes);
    if (decoded)
        QCOMPARE(*decoded, text);
}

void TestMeteoService::pageAnswered200RecordsTheRunStamp()
{
    FakeMeteoService fake;
    QVERIFY(fake.listen());
    fake.setStamp("2026121618");
    MyHttpOverrides http;
    AppState state;
    state.setPictureUrlTemplate(MeteoService::pictureUrlTemplate(fake.baseUrl()));
    MeteoService service(http, fake.baseUrl(), state);
    DebugCapture log;

    const PageOutcome outcome = fetch(service);
    QVERIFY(!outcome.failed);
    QCOMPARE(outcome.status, 200);
    QCOMPARE(state.forecastAddress().forecastDate, QStringLiteral("2026121618"));
    const QString pageUrl =
        fake.baseUrl() + "/um/php/meteorogram_map_um.php?ntype=0u&row=339&col=241&lang=en";
    QCOMPARE(log.messages(), QStringList{"-> getPage(mainpage):  " + pageUrl});
    QCOMPARE(fake.requestedUrls().value(0).toString(), pageUrl);
    QCOMPARE(outcome.pictureUrl, fake.baseUrl() +
                                     "/um/metco/mgram_pict.php?ntype=0u&fdate=2026121618"
                                     "&row=339&col=241&lang=en&dummy=" +
                                     state.forecastAddress().dummyStamp);
}

void TestMeteoService::pageOtherStatusKeepsTheRunStamp_data()
{
    QTest::addColumn<int>("status");
    QTest::newRow("404") << 404;
    QTest::newRow("500") << 500;
    QTest::newRow("204 is not 200") << 204;
}

void TestMeteoService::pageOtherStatusKeepsTheRunStamp()
{
    QFETCH(int, status);
    FakeMeteoService fake;
    QVERIFY(fake.listen());
    MyHttpOverrides http;
    AppState state;
    state.setForecastAddress(
        {.forecastDate = QStringLiteral("2025010100"), .dummyStamp = QStringLiteral("17")});
    MeteoService service(http, fake.baseUrl(), state);
    FakeMeteoService::Fault fault;
    fault.status = status;
    fake.setFault(FakeMeteoService::Resource::Page, fault);
    DebugCapture log;

    const PageOutcome outcome = fetch(service);
    QVERIFY(!outcome.failed);
    QCOMPARE(outcome.status, status);
    QCOMPARE(outcome.pictureUrl, QString());
    QCOMPARE(state.forecastAddress().forecastDate, QStringLiteral("2025010100"));
    QCOMPARE(state.forecastAddress().dummyStamp, QStringLiteral("17"));
    QCOMPARE(log.messages().size(), 1);
}

void TestMeteoService::pageBodyThatDoesNotDecodeEndsTheRetrieval()
{
    FakeMeteoService fake;
    QVERIFY(fake.listen());
    MyHttpOverrides http;
    AppState state;
    state.setForecastAddress({.forecastDate = QStringLiteral("2025010100")});
    MeteoService service(http, fake.baseUrl(), state);
    FakeMeteoService::Fault fault;
    fault.contentType = "text/html; charset=utf-8";
    fault.body = QByteArray("<script language='javascript'>UM_SYYYY=\"2026\"\xff");
    fake.setFault(FakeMeteoService::Resource::Page, fault);
    DebugCapture log;

    const PageOutcome outcome = fetch(service);
    QVERIFY(outcome.failed);
    QCOMPARE(state.forecastAddress().forecastDate, QStringLiteral("2025010100"));
    QCOMPARE(log.messages().size(), 1);
}

void TestMeteoService::refusedConnectionLogsTheError()
{
    // A port that was free a moment ago refuses the connection.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort());
    probe.close();

    MyHttpOverrides http;
    AppState state;
    MeteoService service(http, base, state);
    DebugCapture log;

    const PageOutcome outcome = fetch(service);
    QVERIFY(outcome.failed);
    QCOMPARE(log.messages().size(), 2);
    QCOMPARE(log.messages().at(1), "<!> Error during HTTP request: " + outcome.error);
    QVERIFY(outcome.error.contains("refused", Qt::CaseInsensitive));
}

QTEST_GUILESS_MAIN(TestMeteoService)
#include "tst_meteoservice.moc"
