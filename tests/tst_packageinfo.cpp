// The program's own version and build number: split from the text of the
// version resource, and read back by the running program (on Windows, from
// the resource the test links, as the installed program does).

#include "buildsettings.h"
#include "packageinfo.h"
#include "winapi.h"

#include <QObject>
#include <QSignalSpy>
#include <QTest>

class TestPackageInfo final : public QObject
{
    Q_OBJECT

private slots:
    void productVersionSplits_data();
    void productVersionSplits();
    void runningProgramKnowsItsBuild();
};

void TestPackageInfo::productVersionSplits_data()
{
    QTest::addColumn<QString>("productVersion");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("buildNumber");
    QTest::newRow("version and build") << "1.2.0+15"
                                       << "1.2.0"
                                       << "15";
    QTest::newRow("no build") << "1.2.0"
                              << "1.2.0"
                              << "";
    QTest::newRow("build metadata after the build") << "1.2.0+15+abc"
                                                    << "1.2.0"
                                                    << "15";
    QTest::newRow("empty") << ""
                           << ""
                           << "";
}

void TestPackageInfo::productVersionSplits()
{
    QFETCH(QString, productVersion);
    QFETCH(QString, version);
    QFETCH(QString, buildNumber);
    const auto [gotVersion, gotBuild] = splitProductVersion(productVersion);
    QCOMPARE(gotVersion, version);
    QCOMPARE(gotBuild, buildNumber);
}

void TestPackageInfo::runningProgramKnowsItsBuild()
{
    const QString expected = QStringLiteral(METEOGRAM_VERSION "+") + buildsettings::buildNumber;
#ifdef Q_OS_WIN
    // What the executable's version resource says, read as the installed program reads it.
    const std::optional<std::u16string> resource = winapi::productVersionOfExecutable();
    QVERIFY2(resource, "the test carries the program's version resource");
    QCOMPARE(QString::fromStdU16String(*resource), expected);
#endif
    QObject context;
    std::optional<AppInfo> info;
    readPackageInfo(&context, [&info](const std::optional<AppInfo> &read) { info = read; });
    QVERIFY(!info);
    QTRY_VERIFY(info);
    QCOMPARE(info->version + u'+' + info->buildNumber, expected);
}

QTEST_GUILESS_MAIN(TestPackageInfo)
#include "tst_packageinfo.moc"
