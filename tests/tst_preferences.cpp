// The store of the saved location: requests, texts kept between runs, unreadable or odd files,
// saves that replace the file whole or leave it as it was, and the texts that QSettings wrote.
#include "core/store/filewriter.h"
#include "core/store/initexts.h"
#include "core/store/preferences.h"
#include "testsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// The store as a request hands it over: nothing when no answer came.
std::optional<PreferencesStore *> opened(Preferences &preferences)
{
    // Ends with this function, so an answer that comes after the wait is dropped and does not
    // write to a variable that is gone.
    QObject context;
    std::optional<PreferencesStore *> handed;
    preferences.request(&context, [&handed](PreferencesStore *store) { handed = store; });
    if (!QTest::qWaitFor([&handed] { return handed.has_value(); }, 5000))
        return std::nullopt;
    // Two kinds of nothing: an empty optional means that no answer came in five seconds, a null
    // pointer inside it that the answer was that there is no store. Callers test for both before
    // they use it, and only while their Preferences lives.
    return handed;
}

// What the next run of the program reads under the key.
std::optional<QString> nextRunReads(const QString &folder, PreferenceKey key)
{
    // A writer and a store of its own, so the text has to come from the disk and not from what
    // another store still holds in memory. The writer is declared first because the store is given
    // a reference to it and must go before it.
    FileWriter writer;
    Preferences next(folder, writer);
    const std::optional<PreferencesStore *> store = opened(next);
    // Told by a text of its own, since an empty optional is a proper answer here: the key is not
    // in the file.
    if (!store || !*store)
        return QStringLiteral("<the store did not open>");
    return (*store)->getString(key);
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // The count of bytes is compared as well, so a short write is not taken for a finished one.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A file that cannot be read gives the same as an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What can stand where the store's file is.
enum class Occupant {
    // The one case that concerns the folder; the others stand at the path of the file itself.
    FolderIsAFile,
    Folder,
    Fifo,
    LinkToFifo,
    LinkToNothing,
    LinkToItself,
    JustPastTheLimit,
    HundredMegabytes
};

#ifdef Q_OS_UNIX
// Writes to nothing, but once it gives up waiting it opens the FIFO for writing, which lets a
// reader stuck in opening it go on: a store that waits for a writer then fails its test rather
// than holding it for good.
class FifoRelease final
{
public:
    // The path is encoded and copied into the thread's function, so the thread does not depend on
    // the argument after the constructor returns.
    explicit FifoRelease(const QString &path)
        : thread([this, path = QFile::encodeName(path)] {
            std::unique_lock lock(mutex);
            // True when the destructor asked it to stop, and then the path is not touched. The
            // condition is tested before waiting too, so a stop that came before the thread got
            // here is not missed.
            if (condition.wait_for(lock, std::chrono::seconds(5), [this] { return stopped; }))
                return;
            // Without O_NONBLOCK this thread would itself be stuck on a FIFO that nobody reads;
            // with it the call fails at once. Nothing is created or cut short either, as neither
            // flag for that is given, so the path may also be a plain file.
            const int descriptor = ::open(path.constData(), O_WRONLY | O_NONBLOCK);
            if (descriptor >= 0)
                ::close(descriptor);
        })
    {}
    // The flag is set under the lock, then the thread is woken and joined, so the other members
    // outlive it. Without the wake-up each quick test would wait out the five seconds.
    ~FifoRelease()
    {
        {
            std::lock_guard lock(mutex);
            stopped = true;
        }
        condition.notify_one();
        thread.join();
    }
    FifoRelease(const FifoRelease &) = delete;
    FifoRelease &operator=(const FifoRelease &) = delete;

private:
    std::mutex mutex;
    std::condition_variable condition;
    bool stopped = false;
    // Declared last on purpose: members are made in this order, and the thread uses the mutex, the
    // condition and the flag as soon as it starts.
    std::thread thread;
};
#endif

} // namespace

// Each test works in a temporary folder, so the user's own saved location is left alone. Most
// follow the same path: a store is opened through a request, a text is set, a later turn of the
// event loop brings it to the file, and a second store or a plain read shows what arrived there.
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
    void aFileOfTheLimitIsRead();
    void unparsableFileIsReadAsFarAsItGoesThenReplaced();
    void aSaveReplacesTheFileWholeOrLeavesItAsItWas_data();
    void aSaveReplacesTheFileWholeOrLeavesItAsItWas();
    void aSaveKeepsTheFilesPermissionsAndLinks_data();
    void aSaveKeepsTheFilesPermissionsAndLinks();
    void eachSaveSaysWhetherItFailed_data();
    void eachSaveSaysWhetherItFailed();
    void readsTheTextsQSettingsReads_data();
    void readsTheTextsQSettingsReads();
};

void TestPreferences::requestsComeLaterAndShareOneStore()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    FileWriter writer;
    Preferences preferences(dir.path() + QStringLiteral("/meteogram"), writer);
    QObject context;
    QList<PreferencesStore *> handed;
    const auto keep = [&handed](PreferencesStore *store) { handed.append(store); };

    // Two requests before the first answer, so that both are waiting at the same time; they must
    // get one store between them.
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
    FileWriter writer;
    Preferences preferences(dir.path(), writer);
    QObject live;

    auto gone = std::make_unique<QObject>();
    bool toGone = false;
    // Its context ends before the event loop turns, so this continuation must never run.
    preferences.request(gone.get(), [&toGone](PreferencesStore *) { toGone = true; });
    gone.reset();
    bool toLive = false;
    // Shows that answers have begun to come. Without it, toGone would be false just because
    // nothing had been delivered yet.
    preferences.request(&live, [&toLive](PreferencesStore *) { toLive = true; });
    QTRY_VERIFY(toLive);
    QVERIFY(!toGone);

    // A store that went before the turn came hands over nothing.
    auto store = std::make_unique<Preferences>(dir.path(), writer);
    // The optional tells a continuation that ran with a null pointer from one that did not run.
    // The context is still alive here, so it must run, and be told that there is no store.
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
    // A text that starts with @ is written with a second one in front, or it would be read back as
    // a typed value. A text that already has two gets a third, and loses just that one on reading.
    QTest::newRow("QSettings' type marker") << "@Variant(1)";
    QTest::newRow("blanks at both ends") << "  Светлый ";
    QTest::newRow("empty text") << "";
    QTest::newRow("a line break") << "a\nb";
    QTest::newRow("a doubled @") << "@@x";
    QTest::newRow("line breaks and a tab") << "a\nb\r\tc";
    // The length is given because the text starts with NUL, where it would otherwise end. The
    // literal is in pieces so that 1, f and g do not run into the escapes before them; in the
    // file, too, a hex digit right after a hex escape would be read as a part of it.
    QTest::newRow("NUL and a control before hex digits") << QString::fromUtf16(u"\0"
                                                                               "1a\x01"
                                                                               "f\x7f"
                                                                               "g",
                                                                               7);
    QTest::newRow("outside the BMP") << QString::fromUcs4(U"\U0001F525 огонь");
}

void TestPreferences::textComesBackAtTheNextRun()
{
    QFETCH(QString, value);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Neither of the two folders exists yet, so the save has to make both.
    const QString folder = dir.path() + QStringLiteral("/config/meteogram");
    {
        FileWriter writer;
        Preferences preferences(folder, writer);
        const std::optional<PreferencesStore *> store = opened(preferences);
        QVERIFY(store && *store);
        (*store)->setString(PreferenceKey::City, value);
        (*store)->setString(PreferenceKey::Row, QStringLiteral("339"));
        // The store gives the new value back at once, before anything has reached the disk.
        QCOMPARE((*store)->getString(PreferenceKey::City), value);
        // The save comes on a later turn, so the file is read again and again until it holds the
        // value. Each try turns the event loop while it waits for its own store.
        QTRY_COMPARE(nextRunReads(folder, PreferenceKey::City), value);
    }
    // Read once more after the first store and its writer are gone, to see that their end left the
    // file as it was.
    QCOMPARE(nextRunReads(folder, PreferenceKey::City), value);
    QCOMPARE(nextRunReads(folder, PreferenceKey::Row), QStringLiteral("339"));
    // A key that was never set has no value at all, which is not the same as the empty text of one
    // of the rows.
    QCOMPARE(nextRunReads(folder, PreferenceKey::Col), std::nullopt);

    // Byte for byte what QSettings writes for the same texts, as earlier versions of the
    // program did: each version reads what the other wrote.
    const QString reference = dir.filePath(QStringLiteral("reference.ini"));
    {
        // In a block of its own because QSettings writes its file at the latest when it is
        // destroyed, and the comparison needs it finished.
        QSettings settings(reference, QSettings::IniFormat);
        settings.setValue(QStringLiteral("city"), value);
        settings.setValue(QStringLiteral("row"), QStringLiteral("339"));
    }
    QCOMPARE(readFile(folder + QStringLiteral("/location.ini")), readFile(reference));
}

void TestPreferences::otherTypesCountAsMissing_data()
{
    QTest::addColumn<QByteArray>("line");

    QTest::newRow("a list") << QByteArray("city=a, b");
    QTest::newRow("a number kept as a variant")
        << QByteArray(R"(city=@Variant(\0\0\0\x2\0\0\0\x5))");
    QTest::newRow("bytes") << QByteArray("city=@ByteArray(xy)");
    QTest::newRow("an invalid value") << QByteArray("city=@Invalid()");
    // The backslash parts a group from a key, so this is the key name in the group city, and city
    // itself has no value.
    QTest::newRow("a group of that name") << QByteArray("city\\name=x");
}

void TestPreferences::otherTypesCountAsMissing()
{
    QFETCH(QByteArray, line);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    FileWriter writer;
    Preferences preferences(dir.path(), writer);
    // The odd line stands before two good ones, to show that it costs only its own key. One of the
    // two is in quotes, which do not belong to the value: \"241\" is read as 241.
    QVERIFY(writeFile(preferences.filePath(), "[General]\n" + line + "\nrow=339\ncol=\"241\"\n"));
    const std::optional<PreferencesStore *> store = opened(preferences);
    QVERIFY(store && *store);
    QCOMPARE((*store)->getString(PreferenceKey::City), std::nullopt);
    QCOMPARE((*store)->getString(PreferenceKey::Row), QStringLiteral("339"));
    QCOMPARE((*store)->getString(PreferenceKey::Col), QStringLiteral("241"));
}

void TestPreferences::storeThatCannotBeOpened_data()
{
    QTest::addColumn<Occupant>("occupant");
    QTest::addColumn<QString>("problem");

    QTest::newRow("the folder's name taken by a file")
        << Occupant::FolderIsAFile << "its folder's name is taken by a file";
    QTest::newRow("the file's name taken by a folder")
        << Occupant::Folder << "it is a folder, not a file";
    QTest::newRow("a FIFO, refused without waiting for a writer")
        << Occupant::Fifo << "it is not a regular file";
    QTest::newRow("a link to a FIFO") << Occupant::LinkToFifo << "it is not a regular file";
    QTest::newRow("a link to nothing, through which a save would make a file")
        << Occupant::LinkToNothing << "it is a link that leads to no file";
    QTest::newRow("a link to itself")
        << Occupant::LinkToItself << "it is a link that leads to no file";
    QTest::newRow("one byte past 64 KiB")
        << Occupant::JustPastTheLimit << "it holds more than 65536 bytes";
    QTest::newRow("100 MB, refused without being read")
        << Occupant::HundredMegabytes << "it holds more than 65536 bytes";
}

void TestPreferences::storeThatCannotBeOpened()
{
    QFETCH(Occupant, occupant);
    QFETCH(QString, problem);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.path() + QStringLiteral("/meteogram");
    FileWriter writer;
    Preferences preferences(folder, writer);
    if (occupant == Occupant::FolderIsAFile)
        QVERIFY(writeFile(folder, "not a folder"));
    else
        QVERIFY(QDir().mkpath(folder));
    // A sound location, so a file made from it is refused for its size and not for what it says.
    const QByteArray location = "[General]\ncity=Гусев\nrow=339\ncol=267\n";
    switch (occupant) {
    case Occupant::FolderIsAFile:
        break;
    case Occupant::Folder:
        QVERIFY(QDir().mkpath(preferences.filePath()));
        break;
    case Occupant::Fifo:
#ifdef Q_OS_UNIX
        QCOMPARE(::mkfifo(QFile::encodeName(preferences.filePath()).constData(), 0600), 0);
        break;
#else
        QSKIP("No FIFOs here");
#endif
    case Occupant::LinkToFifo:
    case Occupant::LinkToNothing:
    case Occupant::LinkToItself: {
#ifdef Q_OS_UNIX
        // Relative targets are followed from the folder that holds the link. The link is itself
        // called location.ini, so that target leads back to it, while the folder elsewhere is
        // never made.
        const char *target = occupant == Occupant::LinkToFifo      ? "fifo"
                             : occupant == Occupant::LinkToNothing ? "elsewhere/location.ini"
                                                                   : "location.ini";
        if (occupant == Occupant::LinkToFifo)
            QCOMPARE(::mkfifo(QFile::encodeName(folder + "/fifo").constData(), 0600), 0);
        QCOMPARE(::symlink(target, QFile::encodeName(preferences.filePath()).constData()), 0);
        break;
#else
        QSKIP("Symbolic links need an administrator on Windows, and there are no FIFOs");
#endif
    }
    case Occupant::JustPastTheLimit:
        // Filled up with semicolons, which make one long comment after the last line break, to
        // exactly one byte more than the limit. Only the size is wrong with it.
        QVERIFY(writeFile(preferences.filePath(),
                          location + QByteArray(preferencesFileLimit + 1 - location.size(), ';')));
        break;
    case Occupant::HundredMegabytes: {
        QFile file(preferences.filePath());
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(location) == location.size());
        // Sets the length without writing the hundred megabytes out.
        QVERIFY(file.resize(100 * 1024 * 1024));
        break;
    }
    }

    // Starts after the files are laid out, so it holds just what opening the store says.
    DebugCapture log;
    QElapsedTimer clock;
    clock.start();
    std::optional<PreferencesStore *> store;
    {
#ifdef Q_OS_UNIX
        // Lives only as long as the request, and its thread is stopped as soon as the answer is
        // here.
        const FifoRelease release(preferences.filePath());
#endif
        store = opened(preferences);
    }
    QVERIFY(store.has_value());
    // An answer did come, and it says that there is no store: a failed opening is told to the
    // caller and does not leave it waiting.
    QCOMPARE(*store, nullptr);
    // Less than the five seconds after which FifoRelease steps in, so a store that had to be freed
    // by it fails here.
    QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
    // Exactly one message, with the path and the reason, however the opening failed.
    QCOMPARE(log.messages(), QStringList{"<!> Cannot read the location from " +
                                         preferences.filePath() + ": " + problem});
}

void TestPreferences::aFileOfTheLimitIsRead()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    FileWriter writer;
    Preferences preferences(dir.path(), writer);
    const QByteArray location = "[General]\ncity=Гусев\nrow=339\ncol=267\n";
    // The limit itself is still allowed: this file is one byte shorter than the one refused in
    // storeThatCannotBeOpened().
    QVERIFY(writeFile(preferences.filePath(),
                      location + QByteArray(preferencesFileLimit - location.size(), ';')));
    QCOMPARE(nextRunReads(dir.path(), PreferenceKey::City), QStringLiteral("Гусев"));
    QCOMPARE(nextRunReads(dir.path(), PreferenceKey::Col), QStringLiteral("267"));
}

void TestPreferences::unparsableFileIsReadAsFarAsItGoesThenReplaced()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    FileWriter writer;
    Preferences preferences(dir.path(), writer);
    // The city stands before any section and is read as one of the general keys. The lines after
    // it do not parse, but must not cost the value already found.
    QVERIFY(writeFile(preferences.filePath(), "city=Гусев\n[broken\nnot a pair\n"));
    DebugCapture log;
    {
        const std::optional<PreferencesStore *> store = opened(preferences);
        QVERIFY(store && *store);
        QCOMPARE((*store)->getString(PreferenceKey::City), QStringLiteral("Гусев"));
        (*store)->setString(PreferenceKey::Col, QStringLiteral("267"));
    }
    // Only the column was set, yet the city must be in the new file too: a save writes what was
    // read together with what was changed.
    QTRY_COMPARE(nextRunReads(dir.path(), PreferenceKey::Col), QStringLiteral("267"));
    QCOMPARE(nextRunReads(dir.path(), PreferenceKey::City), QStringLiteral("Гусев"));
    // QSettings serves as an outside judge that the new file parses from end to end.
    QCOMPARE(QSettings(preferences.filePath(), QSettings::IniFormat).status(), QSettings::NoError);
    // Replaced without a complaint.
    QVERIFY(log.lines().isEmpty());
}

void TestPreferences::aSaveReplacesTheFileWholeOrLeavesItAsItWas_data()
{
    // How many bytes of the new file the disk takes; -1 for all of them.
    QTest::addColumn<qint64>("room");

    QTest::newRow("room enough: replaced on the next turn") << qint64(-1);
    // With 0 the very first byte is refused; with 24 the write begins and is stopped part of the
    // way, which leaves a short new file to be thrown away.
    QTest::newRow("a disk that takes nothing more: kept, and logged") << qint64(0);
    QTest::newRow("a disk that takes half the file: kept, and logged") << qint64(24);
}

void TestPreferences::aSaveReplacesTheFileWholeOrLeavesItAsItWas()
{
#ifndef Q_OS_UNIX
    QSKIP("Reading a replaced file through an open handle needs POSIX renaming, and filling the "
          "disk a limit on the size of a process's files");
#else
    QFETCH(qint64, room);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    FileWriter writer;
    Preferences preferences(dir.path(), writer);
    const QByteArray before = "[General]\ncity=Калининград\ncol=241\nrow=339\n";
    QVERIFY(writeFile(preferences.filePath(), before));
    // Opened before the save and kept open: on POSIX the handle stays with the file it opened, not
    // with the name. Had the save written into the same file, the new bytes would show through it.
    QFile old(preferences.filePath());
    QVERIFY(old.open(QIODevice::ReadOnly));

    const std::optional<PreferencesStore *> store = opened(preferences);
    QVERIFY(store && *store);
    DebugCapture log;
    // Optional, so that it can be set only for the rows that need it and lifted in the middle of
    // the test.
    std::optional<FileSizeLimit> full;
    // The limit must really be in force, or the save would succeed and the row would test nothing.
    if (room >= 0)
        QVERIFY(full.emplace(room).holds());
    (*store)->setString(PreferenceKey::City, QStringLiteral("Гусев"));
    (*store)->setString(PreferenceKey::Row, QStringLiteral("340"));
    (*store)->setString(PreferenceKey::Col, QStringLiteral("267"));
    // Within the turn nothing reaches the file, so the three values land in
    // it together: a crash never leaves a city with another city's cell.
    QCOMPARE(readFile(preferences.filePath()), before);

    // What the next run should read if the save goes through; a failed save puts the old three
    // values here instead.
    QStringList saved{QStringLiteral("Гусев"), QStringLiteral("340"), QStringLiteral("267")};
    if (room >= 0) {
        // A full disk once emptied the saved city: the new file, cut short, was still renamed
        // over the old one, and nothing said so.
        QTRY_VERIFY(!log.messages().isEmpty());
        // Lifted as soon as the failure is logged, as it holds for the whole process and not just
        // for the store's file.
        full.reset();
        QCOMPARE(log.messages(),
                 QStringList{"<!> Cannot save the location to " + preferences.filePath() + ": " +
                             qt_error_string(EFBIG)});
        // The old file is whole after the failure, not cut short and not partly new.
        QCOMPARE(readFile(preferences.filePath()), before);
        saved = QStringList{QStringLiteral("Калининград"), QStringLiteral("339"),
                            QStringLiteral("241")};
    }
    QTRY_COMPARE(nextRunReads(dir.path(), PreferenceKey::City), saved.at(0));
    QCOMPARE(nextRunReads(dir.path(), PreferenceKey::Row), saved.at(1));
    QCOMPARE(nextRunReads(dir.path(), PreferenceKey::Col), saved.at(2));
    // A save that worked says nothing.
    if (room < 0)
        QCOMPARE(log.messages(), QStringList());
    // A new file was renamed over the old one: the old one, still open, is
    // whole, which is what a crash mid-write would leave behind.
    QCOMPARE(old.readAll(), before);
    // Nothing is left beside it: no temporary file, no lock.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
             QStringList{"location.ini"});
#endif
}

void TestPreferences::aSaveKeepsTheFilesPermissionsAndLinks_data()
{
    // How many symbolic links lead from location.ini to the file, and whether the file is there
    // before the save.
    QTest::addColumn<int>("links");
    QTest::addColumn<bool>("existing");

    QTest::newRow("a file kept private: it stays so") << 0 << true;
    QTest::newRow("no file yet: made as any new file of the user's") << 0 << false;
    QTest::newRow("a link into a dotfiles folder: its file replaced, the link kept") << 1 << true;
    QTest::newRow("a link to a link: the last one's file replaced") << 2 << true;
}

void TestPreferences::aSaveKeepsTheFilesPermissionsAndLinks()
{
#ifndef Q_OS_UNIX
    QSKIP("Symbolic links need an administrator on Windows, and its permissions are not modes");
#else
    QFETCH(int, links);
    QFETCH(bool, existing);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("config/meteogram"));
    const QString dotfiles = dir.filePath(QStringLiteral("dotfiles"));
    QVERIFY(QDir().mkpath(folder) && QDir().mkpath(dotfiles));
    FileWriter writer;
    Preferences preferences(folder, writer);
    // Relative, as a dotfiles manager makes them.
    const QByteArray firstLink =
        links == 2 ? "../../dotfiles/link.ini" : "../../dotfiles/location.ini";
    // The file that the save should replace: the store's own path, or with links the file at the
    // end of them.
    QString file = preferences.filePath();
    if (links > 0) {
        // The target climbs out of config/meteogram to the temporary folder and down into
        // dotfiles. With two links the way is config/meteogram/location.ini, dotfiles/link.ini,
        // dotfiles/location.ini.
        QCOMPARE(::symlink(firstLink.constData(), QFile::encodeName(file).constData()), 0);
        file = dotfiles + QStringLiteral("/location.ini");
    }
    if (links == 2)
        QCOMPARE(::symlink("location.ini", QFile::encodeName(dotfiles + "/link.ini").constData()),
                 0);
    // Mode 0640, which differs from what the common umask of 022 leaves a new file, 0644.
    const auto privately =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    // What the user's umask leaves a new file, as a new file of the test's own shows.
    const QString probe = dir.filePath(QStringLiteral("probe"));
    QVERIFY(writeFile(probe, "x"));
    QFileDevice::Permissions permissions = QFile::permissions(probe);
    if (existing) {
        QVERIFY(writeFile(file, "[General]\ncity=Гусев\n"));
        QVERIFY(QFile::setPermissions(file, privately));
        // Read back from the file, because Qt also reports flags for the current user, which were
        // not among those set.
        permissions = QFile::permissions(file);
        // With a umask of 027 a new file would have mode 0640 as well, and the test could not tell
        // permissions that were kept from permissions made afresh.
        QVERIFY(permissions != QFile::permissions(probe));
    }

    const std::optional<PreferencesStore *> store = opened(preferences);
    QVERIFY(store && *store);
    QCOMPARE((*store)->getString(PreferenceKey::City),
             existing ? std::optional(QStringLiteral("Гусев")) : std::nullopt);
    (*store)->setString(PreferenceKey::City, QStringLiteral("Советск"));
    // Reads the last file directly, not through the store's path, so a save that put a file in
    // place of the link would not pass.
    QTRY_COMPARE(readIniTexts(readFile(file)).value(QStringLiteral("city")),
                 QStringLiteral("Советск"));

    QCOMPARE(QFile::permissions(file), permissions);
    // Each link still a link, leading where it led, and nothing left beside any file.
    const auto linkText = [](const QString &path) {
        char text[256] = {};
        // readlink() puts no NUL at the end, so the text is made from the size it returns. For a
        // path that is not a link it fails, and the empty answer then matches no target.
        const ssize_t size = ::readlink(QFile::encodeName(path).constData(), text, sizeof text);
        return size < 0 ? QByteArray() : QByteArray(text, size);
    };
    const auto names = [](const QString &path) {
        // Hidden and system entries are asked for too, so a temporary file or a link that leads
        // nowhere would be listed.
        return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                    QDir::NoDotAndDotDot);
    };
    QCOMPARE(names(folder), QStringList{"location.ini"});
    if (links == 0) {
        QCOMPARE(names(dotfiles), QStringList());
        return;
    }
    QCOMPARE(linkText(preferences.filePath()), firstLink);
    if (links == 1) {
        QCOMPARE(names(dotfiles), QStringList{"location.ini"});
    } else {
        QCOMPARE(linkText(dotfiles + QStringLiteral("/link.ini")), QByteArray("location.ini"));
        QCOMPARE(names(dotfiles), (QStringList{"link.ini", "location.ini"}));
    }
#endif
}

void TestPreferences::eachSaveSaysWhetherItFailed_data()
{
    // Empty when there is no file before the first save; the folder is then not made either.
    QTest::addColumn<QByteArray>("file");
    // Whether the folder can be written, save after save.
    QTest::addColumn<QList<bool>>("failing");

    QTest::newRow("one failed save") << QByteArray() << QList<bool>{true};
    // Saves 0, 1 and 2: the first is stopped by a file in the folder's place, which is removed for
    // the second; the third finds the folder already made.
    QTest::newRow("a failed save, then one that is written: only the first logged")
        << QByteArray() << QList<bool>{true, false, false};
    QTest::newRow("a save that is written, then a failed one")
        << QByteArray() << QList<bool>{false, true};
    QTest::newRow("a file that did not parse, then a failed save: logged")
        << QByteArray("city=Гусев\n[broken\nnot a pair\n") << QList<bool>{true};
}

void TestPreferences::eachSaveSaysWhetherItFailed()
{
    QFETCH(QByteArray, file);
    QFETCH(QList<bool>, failing);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.path() + QStringLiteral("/meteogram");
    FileWriter writer;
    Preferences preferences(folder, writer);
    if (!file.isEmpty()) {
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(writeFile(preferences.filePath(), file));
    }
    const std::optional<PreferencesStore *> store = opened(preferences);
    QVERIFY(store && *store);
    for (qsizetype save = 0; save < failing.size(); ++save) {
        // A file where the folder should be: the folder cannot be made.
        if (failing.at(save)) {
            // The store was opened before this and goes on with the values it holds in memory, so
            // taking its folder away affects only the saving.
            QVERIFY(QDir(folder).removeRecursively());
            QVERIFY(writeFile(folder, "not a folder"));
        } else if (QFileInfo(folder).isFile()) {
            // Only the obstacle is removed. The folder is not made again here, as the save has to
            // do that.
            QVERIFY(QFile::remove(folder));
        }
        // A new capture for each save, so a message from an earlier failure is not counted against
        // this one.
        DebugCapture log;
        // A different city each time, so the file left by an earlier save cannot pass for the one
        // awaited now.
        const QString city = QStringLiteral("Город %1").arg(save);
        (*store)->setString(PreferenceKey::City, city);
        if (failing.at(save)) {
            QTRY_COMPARE(log.messages(),
                         QStringList{"<!> Cannot save the location to " + preferences.filePath() +
                                     ": its folder cannot be made"});
        } else {
            QTRY_COMPARE(nextRunReads(folder, PreferenceKey::City), city);
            QCOMPARE(log.messages(), QStringList());
        }
        // The value stays in effect for the rest of the run.
        QCOMPARE((*store)->getString(PreferenceKey::City), city);
    }
}

// Files that earlier versions of the program wrote through QSettings, and files edited by
// hand: each is read as QSettings reads it.
void TestPreferences::readsTheTextsQSettingsReads_data()
{
    // The rows hold only the input. QSettings itself supplies the expected texts in the test, so a
    // new row needs no result worked out by hand.
    QTest::addColumn<QByteArray>("ini");

    QTest::newRow("as QSettings writes it")
        << QByteArray("[General]\ncity=\\x41\xd0\x93\xd1\x83\ncol=241\nrow=339\n");
    QTest::newRow("before any section") << QByteArray("city=A\nrow=1\n");
    QTest::newRow("[general] in lower case") << QByteArray("[general]\ncity=A\n");
    // [General] holds the keys that have no group. A group that is really called General is
    // written as [%General], so its keys are left out like those of any other section.
    QTest::newRow("keys of other sections left out")
        << QByteArray("[Other]\ncity=B\n[General]\nrow=1\n[%General]\ncol=2\n");
    QTest::newRow("a section without its bracket") << QByteArray("[General\ncity=A\n");
    // A section may be opened again further down, and the last value counts across both parts:
    // here C, while the X of the other section plays no part.
    QTest::newRow("a key given twice: the last")
        << QByteArray("city=A\ncity=B\n[Other]\ncity=X\n[General]\ncity=C\n");
    QTest::newRow("a list, and a comma inside quotes")
        << QByteArray("city=a, b\nrow=\"a, b\"\ncol=a,\n");
    QTest::newRow("a list given after a text") << QByteArray("city=A\ncity=a,b\n");
    QTest::newRow("typed values") << QByteArray(
        "city=@ByteArray(x)\nrow=@Invalid()\ncol=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)\n"
        "other=@DateTime(x)\n");
    QTest::newRow("geometry, and what only looks like it") << QByteArray(
        "city=@Rect(1 2 3 4)\nrow=@Size(1 2 3)\ncol=@Point()\nother=@Rect(1)2 3 4)\n");
    QTest::newRow("@String, a doubled @ and a lone one")
        << QByteArray("city=@String(x)\nrow=@@Variant(1)\ncol=@other\nother=@Size(1 2\n");
    QTest::newRow("quotes and blanks")
        << QByteArray("city=  a b  \nrow=\" a \" \ncol=\"a\"b\" c\" \t\nother=\"open\n");
    // A hex escape takes in the hex digits that follow it, so \\x4a2g is the one character 4a2 and
    // then g. Without the x the digits are octal: \\101 is A.
    QTest::newRow("escapes") << QByteArray(
        "city=\\a\\b\\f\\n\\r\\t\\v\\\"\\?\\'\\\\\nrow=\\x41\\x4a2g\\101\\0\\x\n"
        "col=\\q\\x\\xffff1\n");
    QTest::newRow("blanks written by an escape stay")
        << QByteArray("city=a\\t \\x20  \nrow=a \\x\ncol=ab  \\");
    QTest::newRow("a line that goes on after a backslash")
        << QByteArray("city=a\\\nb\nrow=c\\\r\nd\ncol=e\\\n\rf\n");
    QTest::newRow("a line break inside quotes") << QByteArray("city=\"a\nb\"\nrow=1\n");
    QTest::newRow("comments") << QByteArray(
        "; note\ncity=a;b\nrow=\"a;b\"\n  ; indented\ncol=c ; after\n");
    QTest::newRow("a byte order mark and CR LF") << QByteArray("\xef\xbb\xbf"
                                                               "city=A\r\nrow=1\r\n");
    // In a key, % and two hex digits or %U and four stand for one character: 63 is c and 0072 is
    // r, so the first two keys are city and row.
    QTest::newRow("escaped keys") << QByteArray(
        "%63ity=A\n%U0072ow=1\nco\\l=2\n%6=3\n%zz=4\n%U00=5\n");
    QTest::newRow("lines without a value, and an empty key") << QByteArray("city\nrow=1\n=x\n  \n");
    QTest::newRow("blanks around the key and the value") << QByteArray("  city \t=  A\n");
    QTest::newRow("a key of a group") << QByteArray("city\\name=x\nrow/x=1\n");
    QTest::newRow("= inside the value") << QByteArray("city=a=b\nrow=\"=\"=\n");
    QTest::newRow("bytes that are not UTF-8") << QByteArray("city=\xff\xfe\nrow=a\xd0\n");
    QTest::newRow("empty") << QByteArray();
}

void TestPreferences::readsTheTextsQSettingsReads()
{
    QFETCH(QByteArray, ini);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("location.ini"));
    QVERIFY(writeFile(path, ini));
    const QSettings settings(path, QSettings::IniFormat);
    QMap<QString, QString> expected;
    // Lists only the keys outside any group, so keys of other sections and keys such as row/x are
    // not expected.
    for (const QString &key : settings.childKeys()) {
        const QVariant value = settings.value(key);
        // Lists and typed values are left out. Of city=a, b with row=\"a, b\" and col=a, only the
        // row is a text, as both other commas stand outside quotes and make lists.
        if (value.typeId() == QMetaType::QString)
            expected.insert(key, value.toString());
    }
    // The whole maps are compared, so a key too many fails just as a missing or a different one
    // does.
    QCOMPARE(readIniTexts(ini), expected);
}

// No window is needed, only the event loop that the requests and the saves run on.
QTEST_GUILESS_MAIN(TestPreferences)
#include "tst_preferences.moc"
