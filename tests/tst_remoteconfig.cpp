// The remote configuration document: its decoding, the picture address override, its integers,
// the newer-build check and when the notice of a newer build is due.
#include "core/net/httpclient.h"
#include "core/state/appstate.h"
#include "core/state/remoteconfig.h"
#include "fakemeteoservice.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <limits>

namespace {

// Text that does not parse gives a null document, whose object() is empty. A slip in a literal
// passed here therefore yields an empty object instead of an error.
QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

} // namespace

// Qt Test runs each slot once per row of the slot named the same with _data at its end. The four
// decoding and comparing tests call plain functions; only the last one needs the local service and
// an event loop.
class TestRemoteConfig final : public QObject
{
    Q_OBJECT

private slots:
    void decodeRemoteConfig_data();
    void decodeRemoteConfig();
    void pictureUrlOverride_data();
    void pictureUrlOverride();
    void parseInteger_data();
    void parseInteger();
    void announcesNewerBuild_data();
    void announcesNewerBuild();
    void noticeIsDueOnlyAfterTheFrame_data();
    void noticeIsDueOnlyAfterTheFrame();
};

void TestRemoteConfig::decodeRemoteConfig_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QJsonObject>("expected");

    // Keys nobody asks about and values of any type must come through, so the whole object is
    // compared, not single fields.
    QTest::newRow("an object is kept whole")
        << R"({"update_url": "true", "url": "u", "build": "7", "other": [1]})"
        << object(R"({"update_url": "true", "url": "u", "build": "7", "other": [1]})");
    // An empty object is also what every refused text below gives, so a caller cannot tell the two
    // apart.
    QTest::newRow("the failure text \"{}\"") << "{}" << QJsonObject();
    QTest::newRow("not JSON") << "{build" << QJsonObject();
    QTest::newRow("an array is not a document") << R"([{"build": "7"}])" << QJsonObject();
    // The text is a JSON string whose content happens to be an object. It must not be decoded a
    // second time.
    QTest::newRow("a string is not a document") << R"("{\"build\": \"7\"}")" << QJsonObject();
    QTest::newRow("null is not a document") << "null" << QJsonObject();
    QTest::newRow("empty text") << "" << QJsonObject();
    QTest::newRow("text after the object") << R"({"build": "7"} x)" << QJsonObject();
    // A detour through Latin-1 on the way to the parser would lose the Cyrillic letters and fail
    // this row.
    QTest::newRow("non-Latin text survives")
        << QStringLiteral(R"({"note": "Новая версия"})")
        << QJsonObject{{"note", QStringLiteral("Новая версия")}};
}

void TestRemoteConfig::decodeRemoteConfig()
{
    QFETCH(QString, text);
    QFETCH(QJsonObject, expected);
    // The leading :: is needed: inside the class the bare name finds the test slot, which takes no
    // arguments.
    QCOMPARE(::decodeRemoteConfig(text), expected);
}

void TestRemoteConfig::pictureUrlOverride_data()
{
    QTest::addColumn<QJsonObject>("config");
    QTest::addColumn<std::optional<QString>>("expected");

    const std::optional<QString> none;
    // The placeholders between percent signs are expected back as they stand, not filled in.
    const QString url = QStringLiteral("https://new.example/p?row=%row%&col=%col%");
    QTest::newRow("asked for with a string url")
        << QJsonObject{{"update_url", "true"}, {"url", url}} << std::optional(url);
    QTest::newRow("url used unchanged, without a check of its form")
        << QJsonObject{{"update_url", "true"}, {"url", " not a url "}}
        << std::optional<QString>(" not a url ");
    // An optional holding an empty string differs from an empty optional, so this row tells
    // "override with nothing" from "no override".
    QTest::newRow("empty url is still a string")
        << QJsonObject{{"update_url", "true"}, {"url", ""}} << std::optional(QString(""));
    // Down to the absent key, these rows keep a usable url, so the refusal can come only from
    // update_url: nothing but the exact string "true" switches the override on.
    QTest::newRow("update_url the JSON boolean true")
        << QJsonObject{{"update_url", true}, {"url", url}} << none;
    QTest::newRow("update_url \"True\"")
        << QJsonObject{{"update_url", "True"}, {"url", url}} << none;
    QTest::newRow("update_url with a blank")
        << QJsonObject{{"update_url", "true "}, {"url", url}} << none;
    QTest::newRow("update_url \"false\"")
        << QJsonObject{{"update_url", "false"}, {"url", url}} << none;
    QTest::newRow("update_url absent") << QJsonObject{{"url", url}} << none;
    // Here the roles swap: update_url is right, and a url that is missing or not a string must
    // refuse the override instead of being converted to text.
    QTest::newRow("url absent") << QJsonObject{{"update_url", "true"}} << none;
    QTest::newRow("url a number") << QJsonObject{{"update_url", "true"}, {"url", 5}} << none;
    QTest::newRow("url null") << QJsonObject{{"update_url", "true"}, {"url", QJsonValue()}} << none;
    QTest::newRow("url an array") << QJsonObject{{"update_url", "true"}, {"url", QJsonArray{url}}}
                                  << none;
    QTest::newRow("empty document") << QJsonObject() << none;
}

void TestRemoteConfig::pictureUrlOverride()
{
    QFETCH(QJsonObject, config);
    QFETCH(std::optional<QString>, expected);
    QCOMPARE(::pictureUrlOverride(config), expected);
}

void TestRemoteConfig::parseInteger_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<qint64>>("expected");

    using Int = std::optional<qint64>;
    // Failure is an empty optional, which keeps it apart from a parsed 0.
    const Int none;
    constexpr qint64 max = std::numeric_limits<qint64>::max();
    constexpr qint64 min = std::numeric_limits<qint64>::min();

    QTest::newRow("plain") << "12" << Int(12);
    QTest::newRow("blanks around are ignored") << " 12 " << Int(12);
    QTest::newRow("tabs and line breaks around are ignored") << "\t12\r\n" << Int(12);
    QTest::newRow("Unicode blanks around are ignored")
        << QStringLiteral("\u00a0\u300012\u2028") << Int(12);
    QTest::newRow("plus sign") << "+12" << Int(12);
    QTest::newRow("minus sign") << "-12" << Int(-12);
    QTest::newRow("leading zeros") << "007" << Int(7);
    QTest::newRow("zero") << "0" << Int(0);
    QTest::newRow("minus zero") << "-0" << Int(0);
    QTest::newRow("largest") << "9223372036854775807" << Int(max);
    // Its magnitude, 9223372036854775808, is one more than the largest qint64. Reading the digits
    // as a positive number and negating afterwards would overflow.
    QTest::newRow("smallest") << "-9223372036854775808" << Int(min);
    // The zeros make the text longer than any 64-bit number needs, so a limit on its length would
    // wrongly refuse it.
    QTest::newRow("leading zeros before the smallest")
        << "-0000000000009223372036854775808" << Int(min);

    QTest::newRow("trailing letter") << "12a" << none;
    QTest::newRow("empty") << "" << none;
    QTest::newRow("blanks only") << "   " << none;
    QTest::newRow("sign only") << "-" << none;
    QTest::newRow("plus only") << "+" << none;
    QTest::newRow("two signs") << "+-1" << none;
    QTest::newRow("minus sign of typography") << QStringLiteral("\u221212") << none;
    QTest::newRow("blank between sign and digits") << "- 1" << none;
    QTest::newRow("blank inside") << "1 2" << none;
    QTest::newRow("decimal point") << "12.0" << none;
    QTest::newRow("exponent") << "1e3" << none;
    QTest::newRow("hexadecimal") << "0x10" << none;
    QTest::newRow("group separator") << "1,000" << none;
    // QChar::isDigit accepts these digits and the full-width ones below, so a check built on it
    // would let both rows through.
    QTest::newRow("digits of another script") << QStringLiteral("١٢") << none;
    QTest::newRow("full-width digits") << QStringLiteral("１２") << none;
    QTest::newRow("superscript digit") << QStringLiteral("1\u00b2") << none;
    QTest::newRow("zero-width space before, not a blank") << QStringLiteral("\u200b12") << none;
    // QString::toLongLong stops at the NUL and reads the digits before it.
    const QString nul(QChar(0));
    // The text is joined from pieces because a plain C string would end at the NUL and lose what
    // follows.
    QTest::newRow("NUL after the digits") << QString(QStringLiteral("12") + nul + u'x') << none;
    QTest::newRow("NUL between the digits") << QString(u'1' + nul + u'2') << none;
    // Overflow must give no value, neither a wrapped number nor the nearest limit.
    QTest::newRow("one beyond the largest overflows") << "9223372036854775808" << none;
    QTest::newRow("one beyond the smallest overflows") << "-9223372036854775809" << none;
    QTest::newRow("far beyond 64 bits") << "100000000000000000000000" << none;
}

void TestRemoteConfig::parseInteger()
{
    QFETCH(QString, text);
    QFETCH(std::optional<qint64>, expected);
    QCOMPARE(::parseInteger(text), expected);
}

void TestRemoteConfig::announcesNewerBuild_data()
{
    QTest::addColumn<QJsonObject>("config");
    QTest::addColumn<QString>("installed");
    QTest::addColumn<bool>("expected");

    QTest::newRow("one greater") << QJsonObject{{"build", "13"}} << "12" << true;
    QTest::newRow("equal") << QJsonObject{{"build", "12"}} << "12" << false;
    QTest::newRow("installed is newer") << QJsonObject{{"build", "11"}} << "12" << false;
    // As text "100" sorts before "99", so a string comparison would miss this newer build.
    QTest::newRow("compared as numbers, not as text")
        << QJsonObject{{"build", "100"}} << "99" << true;
    // Both sides parse to 12; testing the texts for inequality would announce a build already
    // installed.
    QTest::newRow("leading zeros do not make it newer")
        << QJsonObject{{"build", "012"}} << "12" << false;
    QTest::newRow("blanks around build: an integer, compared")
        << QJsonObject{{"build", " 13 "}} << "12" << true;
    QTest::newRow("blanks around build, equal") << QJsonObject{{"build", " 12 "}} << "12" << false;
    QTest::newRow("negative numbers compare as numbers")
        << QJsonObject{{"build", "-1"}} << "-2" << true;
    // 13 is greater than 12, so only the type of the value can hold the notice back: build has to
    // be a string.
    QTest::newRow("build a JSON number") << QJsonObject{{"build", 13}} << "12" << false;
    // The installed build is 1, so reading just the leading 12 would wrongly announce.
    QTest::newRow("build \"12a\"") << QJsonObject{{"build", "12a"}} << "1" << false;
    QTest::newRow("build empty") << QJsonObject{{"build", ""}} << "1" << false;
    QTest::newRow("build absent") << QJsonObject() << "1" << false;
    QTest::newRow("build null") << QJsonObject{{"build", QJsonValue()}} << "1" << false;
    // Clamping to the largest qint64 would exceed 1 and announce; an overflowing build counts as
    // no build.
    QTest::newRow("build beyond 64 bits")
        << QJsonObject{{"build", "100000000000000000000000"}} << "1" << false;
    // Without an integer on the installed side there is nothing to compare with, and no notice is
    // given.
    QTest::newRow("installed unknown") << QJsonObject{{"build", "13"}} << "Unknown" << false;
    QTest::newRow("installed empty, as without a \"+\" in the version")
        << QJsonObject{{"build", "13"}} << "" << false;
    QTest::newRow("installed with blanks around") << QJsonObject{{"build", "13"}} << " 12\n"
                                                  << true;
}

void TestRemoteConfig::announcesNewerBuild()
{
    QFETCH(QJsonObject, config);
    QFETCH(QString, installed);
    QFETCH(bool, expected);
    QCOMPARE(::announcesNewerBuild(config, installed), expected);
}

void TestRemoteConfig::noticeIsDueOnlyAfterTheFrame_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<bool>("due");

    QTest::newRow("a newer build") << QByteArray(R"({"build": "13"})") << true;
    QTest::newRow("the installed build") << QByteArray(R"({"build": "12"})") << false;
}

// Runs the whole path: load() fetches the document from the local service and takes the build
// number from the wiring, then hands over a check that the test keeps and calls itself. That
// splits the time before the frame from the time after it.
void TestRemoteConfig::noticeIsDueOnlyAfterTheFrame()
{
    QFETCH(QByteArray, document);
    QFETCH(bool, due);

    FakeMeteoService fake;
    QVERIFY(fake.listen());
    fake.setConfigDocument(document);
    MyHttpOverrides http;
    AppState state;
    RemoteConfigWiring wiring;
    wiring.packageInfo = [](QObject *context, auto done) {
        AppInfo info;
        info.buildNumber = QStringLiteral("12");
        // The answer comes from the event loop, not from inside the call, and is dropped if
        // context is destroyed first.
        QTimer::singleShot(0, context, [done, info] { done(info); });
    };
    // The window's frame, held back until the test lets it come.
    std::function<void()> heldCheck;
    wiring.afterNextFrame = [&](QObject *, std::function<void()> check) {
        heldCheck = std::move(check);
    };
    // The wiring is moved in, so both its functions must be set before this. The service, client,
    // state and heldCheck are declared earlier and so outlive config.
    RemoteConfig config(http, fake.baseUrl() + u'/', state, std::move(wiring));
    QSignalSpy notices(&config, &RemoteConfig::updateNoticeDue);
    QVERIFY(notices.isValid());

    config.load();
    // Becomes true once a check has been handed over, which happens for the installed build too.
    // Calling an empty std::function would throw.
    QTRY_VERIFY(heldCheck);
    // The document is already in the state while the check is still held: only the notice waits
    // for the frame.
    QVERIFY(state.remoteConfig().has_value());
    // Gives a notice queued too early the chance to arrive, so that the count of 0 means
    // something.
    QCoreApplication::processEvents();
    QCOMPARE(notices.size(), 0);

    heldCheck();
    // No event loop runs between the call and this line, so the check has to emit the signal
    // directly.
    QCOMPARE(notices.size(), due ? 1 : 0);
    if (due) {
        // U+1F525 does not fit in one 16-bit unit, hence the UCS-4 literal; three spaces follow
        // it.
        QCOMPARE(notices.first().at(0).toString(),
                 QString::fromUcs4(U"\U0001F525\u0020\u0020\u0020") +
                     QStringLiteral("Вышла новая версия приложения!"));
        QCOMPARE(notices.first().at(1).toInt(), 4000);
    }
}

// No window is needed, but the requests and timers need the event loop of a QCoreApplication.
QTEST_GUILESS_MAIN(TestRemoteConfig)
#include "tst_remoteconfig.moc"
