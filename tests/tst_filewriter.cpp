// The writer of the program's files: away from the window's thread, in the order asked, the
// newest content of a file winning, outcomes told while their context lives, and the end of the
// program, which waits for the saves asked for before it, within a bound.
#include "core/store/filewriter.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <mutex>

namespace {

using namespace std::chrono_literals;

// What the saves of a test did, on whichever thread: each save's label, as it was written and
// as its outcome was told, and whether anything ran on the wrong thread.
struct Record
{
    // Labels the save: "a#2", the second save asked, of the file a.
    FileWriter::Writing writing(const QString &label)
    {
        return [this, label] {
            std::lock_guard lock(mutex);
            written.append(label);
            if (QThread::currentThread() == window)
                wrongThread.append(QStringLiteral("written on the window's thread: ") + label);
            return WholeFileWriting{};
        };
    }
    FileWriter::Outcome outcome(const QString &label)
    {
        return [this, label](const WholeFileWriting &) {
            std::lock_guard lock(mutex);
            told.append(label);
            if (QThread::currentThread() != window)
                wrongThread.append(QStringLiteral("told on the worker: ") + label);
        };
    }
    QStringList writtenSoFar()
    {
        std::lock_guard lock(mutex);
        return written;
    }

    QThread *const window = QThread::currentThread();
    std::mutex mutex;
    QStringList written;
    QStringList told;
    QStringList wrongThread;
};

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestFileWriter final : public QObject
{
    Q_OBJECT

private slots:
    void writesInTheOrderAskedTheNewestWinning_data();
    void writesInTheOrderAskedTheNewestWinning();
    void outcomeFollowsItsContext();
    void endWritesWhatWasAskedBeforeItAndNothingAfter_data();
    void endWritesWhatWasAskedBeforeItAndNothingAfter();
    void endGivesUpAfterItsBound();
};

void TestFileWriter::writesInTheOrderAskedTheNewestWinning_data()
{
    // The file whose save the worker is busy with, as a slow disk holds it, and the files of the
    // saves asked for meanwhile.
    QTest::addColumn<QString>("underWay");
    QTest::addColumn<QStringList>("asked");
    // What is written after the save under way, and told: each save as "file#number".
    QTest::addColumn<QStringList>("written");

    QTest::newRow("different files, in the order asked")
        << "x" << QStringList{"a", "b", "c"} << QStringList{"a#1", "b#2", "c#3"};
    QTest::newRow("a newer save of a waiting file replaces it: no older content after a newer")
        << "x" << QStringList{"a", "a"} << QStringList{"a#2"};
    QTest::newRow("a replacement takes its own turn, after the saves asked before it")
        << "x" << QStringList{"a", "b", "a"} << QStringList{"b#2", "a#3"};
    QTest::newRow("a save under way is not cut: the newer one follows it")
        << "x" << QStringList{"x"} << QStringList{"x#1"};
    QTest::newRow("behind the one under way, only the newest of those waiting")
        << "x" << QStringList{"x", "x", "x"} << QStringList{"x#3"};
}

void TestFileWriter::writesInTheOrderAskedTheNewestWinning()
{
    QFETCH(QString, underWay);
    QFETCH(QStringList, asked);
    QFETCH(QStringList, written);

    Record record;
    FileWriter writer;
    {
        WriterHold hold(writer, underWay);
        for (qsizetype i = 0; i < asked.size(); ++i) {
            const QString label = asked.at(i) + u'#' + QString::number(i + 1);
            writer.save(asked.at(i), record.writing(label), this, record.outcome(label));
        }
        // Asking returned at once, with the worker still busy.
        QCOMPARE(record.writtenSoFar(), QStringList());
    }
    QTRY_COMPARE(record.told, written);
    QCOMPARE(record.writtenSoFar(), written);
    QCOMPARE(record.wrongThread, QStringList());
}

void TestFileWriter::outcomeFollowsItsContext()
{
    Record record;
    FileWriter writer;
    auto gone = std::make_unique<QObject>();
    QObject live;
    {
        WriterHold hold(writer);
        writer.save(QStringLiteral("a"), record.writing("a"), gone.get(), record.outcome("a"));
        writer.save(QStringLiteral("b"), record.writing("b"), &live, record.outcome("b"));
        gone.reset();
    }
    QTRY_COMPARE(record.told, QStringList{"b"});
    // Written all the same: only the outcome has no one left to hear it.
    QCOMPARE(record.writtenSoFar(), (QStringList{"a", "b"}));
}

void TestFileWriter::endWritesWhatWasAskedBeforeItAndNothingAfter_data()
{
    QTest::addColumn<bool>("byFinish");
    QTest::newRow("finished, as the program's end does") << true;
    QTest::newRow("destroyed without finishing first") << false;
}

void TestFileWriter::endWritesWhatWasAskedBeforeItAndNothingAfter()
{
    QFETCH(bool, byFinish);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Large enough that they are still on their way when the end comes.
    const QByteArray bytes(8 * 1024 * 1024, 'm');
    QStringList told;
    const QStringList names{"window.ini", "location.ini", "picture.png"};
    {
        auto writer = std::make_unique<FileWriter>();
        for (const QString &name : names) {
            const QString path = dir.filePath(name);
            writer->save(
                path, [path, bytes] { return writeWholeFile(path, bytes); }, this,
                [&told, name](const WholeFileWriting &writing) {
                    if (writing.written())
                        told.append(name);
                });
        }
        if (byFinish) {
            QVERIFY(writer->finish(FileWriter::exitBound));
            // Told before finish returns, to contexts that still live.
            QCOMPARE(told, names);
            // Nothing asked for after the end is written.
            const QString late = dir.filePath(QStringLiteral("late.ini"));
            writer->save(
                late, [late, bytes] { return writeWholeFile(late, bytes); }, this,
                [&told](const WholeFileWriting &) { told.append(QStringLiteral("late")); });
        }
        writer.reset();
    }
    for (const QString &name : names)
        QCOMPARE(readFile(dir.filePath(name)).size(), bytes.size());
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             (QStringList{"location.ini", "picture.png", "window.ini"}));
    // Told at the end as well, to the contexts that still live.
    QCOMPARE(told, names);
}

void TestFileWriter::endGivesUpAfterItsBound()
{
    Record record;
    FileWriter writer;
    WriterHold hold(writer);
    writer.save(QStringLiteral("a"), record.writing("a"), this, record.outcome("a"));

    QVERIFY(!writer.finish(50ms));
    // The disk lets go at last: the save behind the one it held was dropped with the end.
    hold.release();
    QVERIFY(writer.finish(FileWriter::exitBound));
    QCOMPARE(record.writtenSoFar(), QStringList());
    QCoreApplication::processEvents();
    QCOMPARE(record.told, QStringList());
}

QTEST_GUILESS_MAIN(TestFileWriter)
#include "tst_filewriter.moc"
