#include "preferences.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The store as a request hands it over: nothing when no answer came.
std::optional<PreferencesStore *> opened(Preferences &preferences)
{
    QObject context;
    std::optional<PreferencesStore *> handed;
    preferences.request(&context, [&handed](PreferencesStore *store) { handed = store; });
    if (!QTest::qWaitFor([&handed] { return handed.has_value(); }, 5000))
        return std::nullopt;
    return handed;
}

// What the next run of the program reads under the key.
std::optional<QString> nextRunReads(const QString &folder, PreferenceKey key)
{
    Preferences next(folder);
    const std::optional<PreferencesStore *> store = opened(next);
    if (!store || !*store)
        return QStringLiteral("<the store did not open>");
    return (*store)->getString(key);
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestPreferences final : public QObject
{
    Q_OBJECT

private slots:
    void requestsComeLaterAndShareOneStore();
    void continuationFollowsItsContextAndTheStore();
    void textComesBackAtTheNextRun_data();
    void textComesBackAtTheNextRun();
    void otherTypesCountAsMissing_data();
    void otherTypesCountAsMissing();
    void storeThatCannotBeOpened_data();
    void storeThatCannotBeOpened();
    void unparsableFileIsReadAsFarAsItGoesThenReplaced();
    void aSaveReplacesTheFileWholeOnTheNextTurn();
    void aFailedWriteIsLogged();
};

void TestPreferences::requestsComeLaterAndShareOneStore()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Preferences preferences(dir.path() + QStringLiteral("/meteogram"));
    QObject context;
    QList<PreferencesStore *> handed;
    const auto keep = [&handed](PreferencesStore *store) { handed.append(store); };

    preferences.request(&context, keep);
    preferences.request(&context, keep);
    QVERIFY(handed.isEmpty());
    QTRY_COMPARE(handed.size(), 2);
    QVERIFY(handed.at(0));
    QCOMPARE(handed.at(1), handed.at(0));

    // Once open, a request still comes on a later turn, with the same store.
    preferences.request(&context, keep);
    QCOMPARE(handed.size(), 2);
    QTRY_COMPARE(handed.size(), 3);
    QCOMPARE(handed.at(2), handed.at(0));
    // Reading writes nothing: no file, not even the folder.
    QVERIFY(!QFile::exists(preferences.filePath()));
    QVERIFY(!QFile::exists(dir.path() + QStringLiteral("/meteogram")));
}

void TestPreferences::continuationFollowsItsContextAndTheStore()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Preferences preferences(dir.path());
    QObject live;

    auto gone = std::make_unique<QObject>();
    bool toGone = false;
    preferences.request(gone.get(), [&toGone](PreferencesStore *) { toGone = true; });
    gone.reset();
    bool toLive = false;
    preferences.request(&live, [&toLive](PreferencesStore *) { toLive = true; });
    QTRY_VERIFY(toLive);
    QVERIFY(!toGone);

    // A store that went before the turn came hands over nothing.
    auto store = std::make_unique<Preferences>(dir.path());
    std::optional<PreferencesStore *> handed;
    store->request(&live, [&handed](PreferencesStore *opened) { handed = opened; });
    store.reset();
    QTRY_VERIFY(handed.has_value());
    QCOMPARE(*handed, nullptr);
}

void TestPreferences::textComesBackAtTheNextRun_data()
{
    QTest::addColumn<QString>("value");

    QTest::newRow("digits stay text") << "339";
    QTest::newRow("Cyrillic") << "Калининград";
    QTest::newRow("a comma, which INI reads as a list") << "Ростов-на-Дону, центр";
    QTest::newRow("INI's own signs") << R"(=;#[x]"\ %)";
    QTest::newRow("QSettings' type marker") << "@Variant(1)";
    QTest::newRow("blanks at both ends") << "  Светлый ";
    QTest::newRow("empty text") << "";
    QTest::newRow("a line break") << "a\nb";
}

void TestPreferences::textComesBackAtTheNextRun()
{
    QFETCH(QString, value);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.path() + QStringLiteral("/config/meteogram");
    {
        Preferences preferences(folder);
        const std::optional<PreferencesStore *> store = opened(preferences);
        QVERIFY(store && *store);
        (*store)->setString(PreferenceKey::City, value);
        (*store)->setString(PreferenceKey::Row, QStringLiteral("339"));
        QCOMPARE((*store)->getString(PreferenceKey::City), value);
        QTRY_VERIFY(QFile::exists(preferences.filePath()));
    }
    QCOMPARE(nextRunReads(folder, PreferenceKey::City), value);
    QCOMPARE(nextRunReads(folder, PreferenceKey::Row), QStringLiteral("339"));
    QCOMPARE(nextRunReads(folder, PreferenceKey::Col), std::nullopt);
}

void TestPreferences::otherTypesCountAsMissing_data()
{
    QTest::addColumn<QByteArray>("line");

    QTest::newRow("a list") << QByteArray("city=a, b");
    QTest::newRow("a number kept as a variant")
        << QByteArray(R"(city=@Variant(\0\0\0\x2\0\0\0\x5))");
    QTest::newRow("bytes") << QByteArray("city=@ByteArray(xy)");
    QTest::newRow("an invalid value") << QByteArray("city=@Invalid()");
    QTest::newRow("a group of that name") << QByteArray("city\\name=x");
}

void TestPreferences::otherTypesCountAsMissing()
{
    QFETCH(QByteArray, line);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Preferences preferences(dir.path());
    QVERIFY(writeFile(preferences.filePath(), "[General]\n" + line + "\nrow=339\ncol=\"241\"\n"));
    const std::optional<PreferencesStore *> store = opened(preferences);
    QVERIFY(store && *store);
    QCOMPARE((*store)->getString(PreferenceKey::City), std::nullopt);
    QCOMPARE((*store)->getString(PreferenceKey::Row), QStringLiteral("339"));
    QCOMPARE((*store)->getString(PreferenceKey::Col), QStringLiteral("241"));
}

void TestPreferences::storeThatCannotBeOpened_data()
{
    QTest::addColumn<bool>("folderIsAFile");
    QTest::newRow("the folder's name taken by a file") << true;
    QTest::newRow("the file's name taken by a folder") << false;
}

void TestPreferences::storeThatCannotBeOpened()
{
    QFETCH(bool, folderIsAFile);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.path() + QStringLiteral("/meteogram");
    Preferences preferences(folder);
    if (folderIsAFile)
        QVERIFY(writeFile(folder, "not a folder"));
    else
        QVERIFY(QDir().mkpath(preferences.filePath()));
    DebugCapture log;
    const std::optional<PreferencesStore *> store = opened(preferences);
    QVERIFY(store.has_value());
    QCOMPARE(*store, nullptr);
    QVERIFY(log.lines().isEmpty());
}

void TestPreferences::unparsableFileIsReadAsFarAsItGoesThenReplaced()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Preferences preferences(dir.path());
    QVERIFY(writeFile(preferences.filePath(), "city=Гусев\n[broken\nnot a pair\n"));
    DebugCapture log;
    {
        const std::optional<PreferencesStore *> store = opened(preferences);
        QVERIFY(store && *store);
        QCOMPARE((*store)->getString(PreferenceKey::City), QStringLiteral("Гусев"));
        (*store)->setString(PreferenceKey::Col, QStringLiteral("267"));
    }
    QTRY_COMPARE(nextRunReads(dir.path(), PreferenceKey::Col), QStringLiteral("267"));
    QCOMPARE(nextRunReads(dir.path(), PreferenceKey::City), QStringLiteral("Гусев"));
    QCOMPARE(QSettings(preferences.filePath(), QSettings::IniFormat).status(), QSettings::NoError);
    // Replaced without a complaint.
    QVERIFY(log.lines().isEmpty());
}

void TestPreferences::aSaveReplacesTheFileWholeOnTheNextTurn()
{
#ifndef Q_OS_UNIX
    QSKIP("Reading a replaced file through an open handle needs POSIX renaming");
#else
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Preferences preferences(dir.path());
    const QByteArray before = "[General]\ncity=Старый\ncol=2\nrow=1\n";
    QVERIFY(writeFile(preferences.filePath(), before));
    QFile old(preferences.filePath());
    QVERIFY(old.open(QIODevice::ReadOnly));

    const std::optional<PreferencesStore *> store = opened(preferences);
    QVERIFY(store && *store);
    (*store)->setString(PreferenceKey::City, QStringLiteral("Гусев"));
    (*store)->setString(PreferenceKey::Row, QStringLiteral("339"));
    (*store)->setString(PreferenceKey::Col, QStringLiteral("267"));
    // Within the turn nothing reaches the file, so the three values land in
    // it together: a crash never leaves a city with another city's cell.
    QCOMPARE(readFile(preferences.filePath()), before);

    QTRY_COMPARE(nextRunReads(dir.path(), PreferenceKey::City), QStringLiteral("Гусев"));
    QCOMPARE(nextRunReads(dir.path(), PreferenceKey::Row), QStringLiteral("339"));
    QCOMPARE(nextRunReads(dir.path(), PreferenceKey::Col), QStringLiteral("267"));
    // A new file was renamed over the old one: the old one, still open, is
    // whole, which is what a crash mid-write would leave behind.
    QCOMPARE(old.readAll(), before);
    // Nothing is left beside it: no temporary file, no lock.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
             QStringList{"location.ini"});
#endif
}

void TestPreferences::aFailedWriteIsLogged()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.path() + QStringLiteral("/meteogram");
    Preferences preferences(folder);
    const std::optional<PreferencesStore *> store = opened(preferences);
    QVERIFY(store && *store);
    // The folder cannot be made any more.
    QVERIFY(writeFile(folder, "not a folder"));
    DebugCapture log;
    (*store)->setString(PreferenceKey::City, QStringLiteral("Гусев"));
    QTRY_COMPARE(log.messages(),
                 QStringList{"<!> Cannot save the location to " + preferences.filePath()});
    // The value stays in effect for the rest of the run.
    QCOMPARE((*store)->getString(PreferenceKey::City), QStringLiteral("Гусев"));
}

QTEST_GUILESS_MAIN(TestPreferences)
#include "tst_preferences.moc"
