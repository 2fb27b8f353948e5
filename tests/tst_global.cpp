// The diagnostic output (stamps, long lines, values from outside) and the load of the remote
// configuration's text with its time limits.
#include "core/base/global.h"
#include "core/net/httpclient.h"
#include "core/state/remoteconfig.h"
#include "fakemeteoservice.h"
#include "testsupport.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTest>

namespace {

using Fault = FakeMeteoService::Fault;
using Resource = FakeMeteoService::Resource;
using namespace std::chrono_literals;

// Stand-ins for base URLs that only exist once the test runs.
const QString fakeServer = QStringLiteral("<fake>");
const QString refusingServer = QStringLiteral("<refusing>");

QString refusingBaseUrl()
{
    // A port that was free a moment ago refuses the connection.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost))
        return {};
    return QStringLiteral("http://127.0.0.1:%1/").arg(probe.serverPort());
}

Fault faultWith(std::function<void(Fault &)> change)
{
    Fault fault;
    change(fault);
    return fault;
}

} // namespace

class TestGlobal final : public QObject
{
    Q_OBJECT

private slots:
    void debugStamp_data();
    void debugStamp();
    void debugPrintExStampsEveryLine();
    void longMessagesAreSplitNotDropped();
    void loggedValue_data();
    void loggedValue();
    void loadJSONData_data();
    void loadJSONData();
    void transferTimeoutBelongsToItsRequest();
};

void TestGlobal::debugStamp_data()
{
    QTest::addColumn<QDateTime>("local");
    QTest::addColumn<int>("micro");
    QTest::addColumn<QString>("expected");

    const QDateTime morning(QDate(2026, 12, 16), QTime(7, 5, 9, 42));
    QTest::newRow("microseconds only when not zero") << morning << 0 << "2026-12-16 07:05:09.042";
    QTest::newRow("microseconds padded to three digits")
        << morning << 7 << "2026-12-16 07:05:09.042007";
    QTest::newRow("full microseconds") << morning << 999 << "2026-12-16 07:05:09.042999";
    QTest::newRow("midnight, zero milliseconds")
        << QDateTime(QDate(2027, 1, 1), QTime(0, 0)) << 0 << "2027-01-01 00:00:00.000";
    QTest::newRow("before 1970") << QDateTime(QDate(1969, 12, 31), QTime(23, 59, 59, 999)) << 500
                                 << "1969-12-31 23:59:59.999500";
}

void TestGlobal::debugStamp()
{
    QFETCH(QDateTime, local);
    QFETCH(int, micro);
    QFETCH(QString, expected);
    QCOMPARE(::debugStamp(local.toMSecsSinceEpoch() * 1000 + micro), expected);
}

void TestGlobal::debugPrintExStampsEveryLine()
{
    DebugCapture log;
    debugPrintEx("-> step");
    debugPrint(" List<dynamic> [...] = {name: A}");
    QCOMPARE(log.lines().size(), 2);
    const QRegularExpression stamped(
        R"(^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}(\d{3})?\] -> step$)");
    QVERIFY2(stamped.match(log.lines().at(0)).hasMatch(), qPrintable(log.lines().at(0)));
    QCOMPARE(log.lines().at(1), QStringLiteral(" List<dynamic> [...] = {name: A}"));
}

void TestGlobal::longMessagesAreSplitNotDropped()
{
    DebugCapture log;
    const QString longLine(5000, u'x');
    debugPrintEx("first\n" + longLine + "\nlast");
    QCOMPARE(log.lines().size(), 3);
    QVERIFY(log.lines().at(0).endsWith("] first"));
    QCOMPARE(log.lines().at(1), longLine);
    QCOMPARE(log.lines().at(2), QStringLiteral("last"));
}

void TestGlobal::loggedValue_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("logged");

    const QString url = QStringLiteral("https://old.meteo.pl/um/metco/mgram_pict.php?ntype=0u"
                                       "&fdate=2026121606&row=339&col=241&lang=pl&dummy=1");
    QTest::newRow("an address, unchanged") << url << url;
    QTest::newRow("Cyrillic and signs, unchanged")
        << QStringLiteral("Калининград, «центр» №1 \\ ~")
        << QStringLiteral("Калининград, «центр» №1 \\ ~");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("CR and LF cannot start a forged line")
        << QStringLiteral("a\r\n[2026-12-16 21:59:05.123] <!> forged")
        << QStringLiteral("a\\r\\n[2026-12-16 21:59:05.123] <!> forged");
    QTest::newRow("a tab") << QStringLiteral("a\tb") << QStringLiteral("a\\tb");
    QTest::newRow("other C0 controls: NUL, bell, escape")
        << QString::fromUtf16(u"\0\a\x1b[31m", 7) << QStringLiteral("\\x00\\x07\\x1b[31m");
    QTest::newRow("DEL and C1 controls") << QString::fromUtf16(u"\x7f\x85\x9b\xa0", 4)
                                         << QString::fromUtf16(u"\\x7f\\x85\\x9b\xa0", 13);
    QTest::newRow("2000 characters, whole") << QString(2000, u'я') << QString(2000, u'я');
    QTest::newRow("2001 characters, cut to 2000")
        << QString(2001, u'a') << QString(2000, u'a') + QStringLiteral("…(2001 characters)");
    QTest::newRow("4 MB, cut to 2000")
        << QString(4089012, u'7') << QString(2000, u'7') + QStringLiteral("…(4089012 characters)");
    QTest::newRow("cut before the controls are escaped")
        << QString(1999, u'a') + QStringLiteral("\n\n")
        << QString(1999, u'a') + QStringLiteral("\\n…(2001 characters)");
    // U+1F525 takes two UTF-16 units; it counts, and is cut, as one character.
    const QString fire = QString::fromUcs4(U"\U0001F525");
    QTest::newRow("a character outside the BMP is not split")
        << QString(1999, u'a') + fire + fire
        << QString(1999, u'a') + fire + QStringLiteral("…(2001 characters)");
}

void TestGlobal::loggedValue()
{
    QFETCH(QString, value);
    QFETCH(QString, logged);
    QCOMPARE(::loggedValue(value), logged);
}

void TestGlobal::loadJSONData_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<std::optional<QByteArray>>("document");
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<QString>("expected");

    const QByteArray document = R"({"build": "7"})";
    const QByteArray cyrillic = QStringLiteral(R"({"note": "Новая"})").toUtf8();
    const QByteArray accented = QStringLiteral(R"({"note": "é"})").toUtf8();
    const std::optional<QByteArray> none;
    const QString empty = QStringLiteral("{}");

    QTest::newRow("the document as served")
        << fakeServer << std::optional(document) << Fault() << 5000 << QString(document);
    QTest::newRow("application/json without a charset is UTF-8")
        << fakeServer << std::optional(cyrillic) << Fault() << 5000
        << QStringLiteral(R"({"note": "Новая"})");
    QTest::newRow("another type without a charset is Latin-1")
        << fakeServer << std::optional(accented)
        << faultWith([](Fault &f) { f.contentType = "text/plain"; }) << 5000
        << QString::fromLatin1(accented);
    QTest::newRow("the charset that the type names")
        << fakeServer << std::optional(cyrillic)
        << faultWith([](Fault &f) { f.contentType = "text/plain; charset=utf-8"; }) << 5000
        << QStringLiteral(R"({"note": "Новая"})");
    QTest::newRow("an empty body is the text, not a failure")
        << fakeServer << std::optional(document)
        << faultWith([](Fault &f) { f.body = QByteArray(); }) << 5000 << QString();
    QTest::newRow("a slow answer within the timeout")
        << fakeServer << std::optional(document) << faultWith([](Fault &f) { f.delayMs = 300; })
        << 3000 << QString(document);

    QTest::newRow("a body that does not decode") << fakeServer
                                                 << std::optional<QByteArray>(R"({"note": ")"
                                                                              "\xc3\x28"
                                                                              R"("})")
                                                 << Fault() << 5000 << empty;
    QTest::newRow("404: no document") << fakeServer << none << Fault() << 5000 << empty;
    QTest::newRow("500 with a document for a body")
        << fakeServer << none << faultWith([&](Fault &f) {
               f.status = 500;
               f.body = document;
               f.contentType = "application/json";
           })
        << 5000 << empty;
    QTest::newRow("204 without a body")
        << fakeServer << std::optional(document) << faultWith([](Fault &f) { f.status = 204; })
        << 5000 << empty;
    QTest::newRow("connection cut mid-body")
        << fakeServer << std::optional(document) << faultWith([](Fault &f) { f.cutMidBody = true; })
        << 5000 << empty;
    QTest::newRow("a server silent past the timeout")
        << fakeServer << std::optional(document) << faultWith([](Fault &f) { f.hold = true; })
        << 200 << empty;
    QTest::newRow("connection refused") << refusingServer << none << Fault() << 5000 << empty;
    QTest::newRow("no configuration server: the URL is relative")
        << QString() << none << Fault() << 5000 << empty;
    QTest::newRow("a base that is no URL")
        << QStringLiteral("http://[::1/") << none << Fault() << 5000 << empty;
}

void TestGlobal::loadJSONData()
{
    QFETCH(QString, base);
    QFETCH(std::optional<QByteArray>, document);
    QFETCH(Fault, fault);
    QFETCH(int, timeoutMs);
    QFETCH(QString, expected);

    FakeMeteoService fake;
    QVERIFY(fake.listen());
    if (document)
        fake.setConfigDocument(*document);
    fake.setFault(Resource::Config, fault);
    if (base == fakeServer) {
        base = fake.baseUrl() + u'/';
    } else if (base == refusingServer) {
        base = refusingBaseUrl();
        QVERIFY(!base.isEmpty());
    }

    MyHttpOverrides http;
    QObject context;
    QStringList results;
    ::loadJSONData(
        http, base, &context, [&](const QString &text) { results.append(text); },
        std::chrono::milliseconds(timeoutMs));
    // Never during the call, even when nothing can be sent.
    QVERIFY(results.isEmpty());
    QTRY_COMPARE(results.size(), 1);
    QCOMPARE(results.first(), expected);
    if (base.startsWith(fake.baseUrl())) {
        QCOMPARE(fake.requestCount(Resource::Config), 1);
        QCOMPARE(fake.requestedUrls().first().path(),
                 QStringLiteral("/info.kestrund.nimbrel.json"));
    }
    // And only once.
    QCoreApplication::processEvents();
    QCOMPARE(results.size(), 1);
}

void TestGlobal::transferTimeoutBelongsToItsRequest()
{
    FakeMeteoService fake;
    QVERIFY(fake.listen());
    fake.setConfigDocument(R"({"build": "7"})");
    fake.setFault(Resource::Config, faultWith([](Fault &f) { f.hold = true; }));
    const QUrl url(fake.baseUrl() + QStringLiteral("/info.kestrund.nimbrel.json"));

    MyHttpOverrides http;
    QObject context;
    std::optional<HttpResult> timed;
    std::optional<HttpResult> untimed;
    http.createHttpClient().get(
        url, &context, [&](const HttpResult &r) { timed = r; },
        HttpLimits{.transferTimeout = 100ms, .maxBodyBytes = textBodyLimit});
    http.createHttpClient().get(url, &context, [&](const HttpResult &r) { untimed = r; });
    QTRY_COMPARE(fake.requestCount(Resource::Config), 2);

    QTRY_VERIFY(timed.has_value());
    QVERIFY(timed->failed);
    // The other request of the same client has no limit of its own.
    QVERIFY(!untimed.has_value());
    fake.releaseHeld(Resource::Config);
    QTRY_VERIFY(untimed.has_value());
    QVERIFY(!untimed->failed);
    QCOMPARE(untimed->status, 200);
    QCOMPARE(untimed->body, QByteArray(R"({"build": "7"})"));
}

QTEST_GUILESS_MAIN(TestGlobal)
#include "tst_global.moc"
