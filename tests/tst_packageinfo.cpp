// The program's own version and build number: split from the text of the
// version resource, and read back by the running program (on Windows, from
// the resource the test links, as the installed program does).

#include "core/base/buildsettings.h"
#include "core/base/packageinfo.h"
#include "core/base/winapi.h"

#include <QObject>
#include <QSignalSpy>
#include <QTest>

// Checks that a product version such as 1.2.0+15 is cut into its version and build number, and
// that the running test reports the pair it was built with. The cutting is checked from a table
// alone, while the read-back goes through a request whose answer needs the event loop to turn. On
// Windows the executable's own version resource is read directly as well, and held against the
// same expected text.
class TestPackageInfo final : public QObject
{
    Q_OBJECT

private slots:
    void productVersionSplits_data();
    void productVersionSplits();
    void runningProgramKnowsItsBuild();
#ifdef Q_OS_WIN
    void resourceNamesTheProgram_data();
    void resourceNamesTheProgram();
#endif
};

void TestPackageInfo::productVersionSplits_data()
{
    QTest::addColumn<QString>("productVersion");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("buildNumber");
    QTest::newRow("version and build") << "1.2.0+15"
                                       << "1.2.0"
                                       << "15";
    // Without a plus the whole text is the version and the build stays empty.
    QTest::newRow("no build") << "1.2.0"
                              << "1.2.0"
                              << "";
    // The build ends at the second plus: of 1.2.0+15+abc only 15 is kept, and abc lands in neither
    // part.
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
    // The macro is a string literal, so the plus is joined to it at compile time; the build number
    // follows at run time.
    const QString expected = QStringLiteral(METEOGRAM_VERSION "+") + buildsettings::buildNumber;
#ifdef Q_OS_WIN
    // What the executable's version resource says, read as the installed program reads it.
    const std::optional<std::u16string> resource =
        winapi::versionTextOfExecutable(u"ProductVersion");
    // Must come before the dereference below, since an entry that is not found leaves the optional
    // empty.
    QVERIFY2(resource, "the test carries the program's version resource");
    QCOMPARE(QString::fromStdU16String(*resource), expected);
#endif
    QObject context;
    std::optional<AppInfo> info;
    readPackageInfo(&context, [&info](const std::optional<AppInfo> &read) { info = read; });
    // The answer may not come inside the call itself; it is only due once the wait below turns the
    // event loop.
    QVERIFY(!info);
    QTRY_VERIFY(info);
    QCOMPARE(info->version + u'+' + info->buildNumber, expected);
}

#ifdef Q_OS_WIN
void TestPackageInfo::resourceNamesTheProgram_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    // What Explorer's properties and Task Manager show: the window's title, not a file name.
    QTest::newRow("description") << "FileDescription"
                                 << "Прогноз погоды";
    QTest::newRow("product") << "ProductName"
                             << "Прогноз погоды";
    QTest::newRow("company") << "CompanyName"
                             << "Meteogram developers";
    QTest::newRow("copyright") << "LegalCopyright"
                               << "Copyright (c) 2026 The Meteogram authors";
}

void TestPackageInfo::resourceNamesTheProgram()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    const std::optional<std::u16string> read =
        winapi::versionTextOfExecutable(name.toStdU16String());
    QVERIFY2(read, qPrintable(name + QStringLiteral(" is in the version resource")));
    QCOMPARE(QString::fromStdU16String(*read), text);
}
#endif

// A core application is enough: the answer needs an event loop, but no window.
QTEST_GUILESS_MAIN(TestPackageInfo)
#include "tst_packageinfo.moc"
