#include "global.h"
#include "testsupport.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTest>

class TestGlobal final : public QObject
{
    Q_OBJECT

private slots:
    void debugStamp_data();
    void debugStamp();
    void debugPrintExStampsEveryLine();
    void longMessagesAreSplitNotDropped();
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

QTEST_GUILESS_MAIN(TestGlobal)
#include "tst_global.moc"
