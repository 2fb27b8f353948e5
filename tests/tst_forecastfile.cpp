// The name offered for a saved forecast, and the PNG written whole or not at all by the file
// writer, on a disk that fills too.
#include "core/store/filewriter.h"
#include "core/store/forecastfile.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

using Failure = WholeFileWriting::Failure;

class TestForecastFile final : public QObject
{
    Q_OBJECT

private slots:
    void forecastFileName_data();
    void forecastFileName();
    void savePng_data();
    void savePng();
};

void TestForecastFile::forecastFileName_data()
{
    QTest::addColumn<QString>("city");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("expected");

    QTest::newRow("city and run") << "Калининград"
                                  << "2026121606"
                                  << "Калининград 2026121606.png";
    QTest::newRow("blanks and hyphens stay") << "Бяла-Подляска"
                                             << "2026121600"
                                             << "Бяла-Подляска 2026121600.png";
    QTest::newRow("a slash would make a folder") << "Город/Село"
                                                 << "2026121606"
                                                 << "Город_Село 2026121606.png";
    QTest::newRow("Windows' forbidden characters") << "a<b>c:d\"e\\f|g?h*"
                                                   << "1"
                                                   << "a_b_c_d_e_f_g_h_ 1.png";
    QTest::newRow("control characters") << QStringLiteral("Брест\tЛитовский") + QChar(0x7f) << "2"
                                        << "Брест_Литовский_ 2.png";
    QTest::newRow("no date yet: the city alone") << "Гродно"
                                                 << ""
                                                 << "Гродно.png";
    QTest::newRow("trailing dots, which Windows drops") << "Минск..."
                                                        << ""
                                                        << "Минск.png";
    QTest::newRow("nothing left: a name of its own") << ""
                                                     << ""
                                                     << "Прогноз.png";
    QTest::newRow("only dots") << "..."
                               << " "
                               << "Прогноз.png";
}

void TestForecastFile::forecastFileName()
{
    QFETCH(QString, city);
    QFETCH(QString, date);
    QFETCH(QString, expected);
    QCOMPARE(::forecastFileName(city, date), expected);
}

void TestForecastFile::savePng_data()
{
    QTest::addColumn<QString>("name");
    // How many bytes of the picture the disk takes; -1 for all of them.
    QTest::addColumn<qint64>("room");
    QTest::addColumn<Failure>("failure");

    QTest::newRow("new file") << "Калининград 2026121606.png" << qint64(-1) << Failure::None;
    QTest::newRow("over a file that is there") << "there.png" << qint64(-1) << Failure::None;
    QTest::newRow("in a folder that is not there")
        << "missing/forecast.png" << qint64(-1) << Failure::Other;
    QTest::newRow("where a folder is") << "folder" << qint64(-1) << Failure::Other;
    QTest::newRow("over a file that is there, on a disk that takes 16 bytes more")
        << "there.png" << qint64(16) << Failure::TooLarge;
}

void TestForecastFile::savePng()
{
    QFETCH(QString, name);
    QFETCH(qint64, room);
    QFETCH(Failure, failure);
#ifndef Q_OS_UNIX
    if (room >= 0)
        QSKIP("Windows has no limit on the size of a process's files to fill the disk with");
#endif

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("folder")));
    const QByteArray old = "what was there";
    QFile there(folder.filePath(QStringLiteral("there.png")));
    QVERIFY(there.open(QIODevice::WriteOnly));
    QCOMPARE(there.write(old), old.size());
    there.close();

    QImage picture(54, 66, QImage::Format_RGB32);
    picture.fill(QColor(20, 40, 200));
    picture.setPixelColor(3, 5, Qt::red);
    const QString path = folder.filePath(name);
    // The first picture that this test program writes, on the writer's thread: under Wine the
    // program would not end if that thread were the first to look through Qt's image plugins.
    FileWriter writer;
    DebugCapture log;
    std::optional<FileSizeLimit> full;
    if (room >= 0)
        QVERIFY(full.emplace(room).holds());
    std::optional<WholeFileWriting> outcome;
    ::savePng(writer, picture, path, this,
              [&outcome](const WholeFileWriting &writing) { outcome = writing; });
    // Told on a later turn, never during the call.
    QVERIFY(!outcome);
    QTRY_VERIFY(outcome);
    full.reset();
    const WholeFileWriting writing = *outcome;
    QCOMPARE(writing.failure, failure);

    const QStringList failures = log.messages().filter(QStringLiteral("<!> Cannot save "));
    if (writing.written()) {
        QCOMPARE(QImage(path, "png").convertToFormat(picture.format()), picture);
        QCOMPARE(failures, QStringList());
    } else {
        QCOMPARE(failures.size(), 1);
        QVERIFY(failures.constFirst().startsWith(QStringLiteral("<!> Cannot save ") + path));
        QCOMPARE(log.messages().size(), 1);
    }
    // A failure leaves what was there.
    QFile kept(folder.filePath(QStringLiteral("there.png")));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    if (!writing.written() || name != QLatin1String("there.png"))
        QCOMPARE(kept.readAll(), old);
}

QTEST_GUILESS_MAIN(TestForecastFile)
#include "tst_forecastfile.moc"
