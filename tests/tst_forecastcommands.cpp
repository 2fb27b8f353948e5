// Copying, saving and refreshing the forecast, by key and from its right-click menu.
#include "core/zoom/zoomcontroller.h"
#include "homefixture.h"
#include "testsupport.h"
#include "ui/forecast/forecastcommands.h"
#include "ui/forecast/forecastview.h"
#include "ui/page/windowactions.h"
#include "ui/picture/blended.h"
#include "ui/picture/pictureview.h"
#include "ui/zoom/zoomview.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

namespace {

using Shown = ForecastView::Shown;
using Resource = FakeMeteoService::Resource;

// A mask over the picture's lower part: clear, but opaque red on rows 200 to 299 of 557.
QImage bandMask()
{
    QImage mask(540, 557, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    for (int y = 200; y < 300; ++y)
        for (int x = 0; x < mask.width(); ++x)
            mask.setPixelColor(x, y, Qt::red);
    return mask;
}

// What the service sent, before any mask.
QImage servicePicture(const HomeFixture &home)
{
    const auto *view = qobject_cast<PictureView *>(home.view()->overlay()->child());
    return view ? view->image() : QImage();
}

QMenu *openedMenu()
{
    return qobject_cast<QMenu *>(QApplication::activePopupWidget());
}

QPoint forecastCentre(const HomeFixture &home)
{
    return home.view()->mapTo(&home.window, home.view()->rect().center());
}

// The save dialog once it shows: kept hidden between saves, it is there before it shows.
QFileDialog *saveDialog(const HomeFixture &home)
{
    QFileDialog *dialog = nullptr;
    const bool open = QTest::qWaitFor([&] {
        dialog = home.window.findChild<QFileDialog *>();
        return dialog && dialog->isVisible();
    });
    return open ? dialog : nullptr;
}

// Ctrl+S, and the save dialog's button that saves to path.
QPushButton *saveButtonFor(const HomeFixture &home, const QString &path)
{
    HomeFixture::pressKey(QKeySequence(QKeySequence::Save)[0]);
    QFileDialog *dialog = saveDialog(home);
    if (!dialog)
        return nullptr;
    dialog->selectFile(path);
    for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
        if (button->text() == QStringLiteral("Сохранить"))
            return button;
    }
    return nullptr;
}

// The message box that shows the text, or any that shows when the text is empty.
QMessageBox *shownMessage(const HomeFixture &home, const QString &text)
{
    for (QMessageBox *box : home.window.findChildren<QMessageBox *>()) {
        if (box->isVisible() && (text.isEmpty() || box->text() == text))
            return box;
    }
    return nullptr;
}

} // namespace

class TestForecastCommands final : public QObject
{
    Q_OBJECT

private slots:
    void init() { QVERIFY(!firstframehold::isHeld()); }
    void cleanup()
    {
        if (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
    }

    void copyTakesThePictureAsShownAtItsOwnSize();
    void copyAndSaveWaitForAPicture_data();
    void copyAndSaveWaitForAPicture();
    void saveOffersTheCityAndDateInThePicturesFolder();
    void saveNamesTheForecastShownNotTheLastAnnounced();
    void saveWritesThePngWhereTheUserSays_data();
    void saveWritesThePngWhereTheUserSays();
    void saveLeavesTheWindowFreeWhileTheDiskIsSlow();
    void rightPressIsNoInteraction();
    void rightClickOffersTheCommandsWithTheirKeys_data();
    void rightClickOffersTheCommandsWithTheirKeys();
    void menuRefreshRefreshes();
};

void TestForecastCommands::copyTakesThePictureAsShownAtItsOwnSize()
{
    HomeFixture home;
    QVERIFY(home.settleShowing(Shown::Picture));
    home.view()->overlay()->setForegroundPainter(std::make_unique<BlendModePainter>(bandMask()));
    // The zoom of the screen is not the picture's.
    HomeFixture::pressKey(Qt::Key_Plus);
    QCOMPARE(home.view()->zoomView()->controller()->scale(), ZoomView::wheelStep);

    HomeFixture::pressKey(QKeySequence(QKeySequence::Copy)[0]);
    const QImage copied = QGuiApplication::clipboard()->image();
    const QImage picture = servicePicture(home);
    QCOMPARE(copied.size(), QSize(540, 660));
    QCOMPARE(copied.size(), picture.size());
    // The mask covers the picture from a 6.4th of its height down: its row 250 of 557 lands
    // on the picture's row 103 + 250.
    QCOMPARE(copied.pixelColor(270, 353), QColor(Qt::red));
    QVERIFY(picture.pixelColor(270, 353) != QColor(Qt::red));
    // Above the mask, and where it is clear, the service's picture shows as it came.
    for (const QPoint point : {QPoint(270, 50), QPoint(10, 90), QPoint(270, 600)})
        QCOMPARE(copied.pixel(point), picture.pixel(point));
}

void TestForecastCommands::copyAndSaveWaitForAPicture_data()
{
    QTest::addColumn<Shown>("shown");
    QTest::newRow("spinner") << Shown::Spinner;
    QTest::newRow("error mark") << Shown::ErrorMark;
}

void TestForecastCommands::copyAndSaveWaitForAPicture()
{
    QFETCH(Shown, shown);

    HomeFixture home;
    QVERIFY(home.settleShowing(shown));
    const WindowActions *actions = home.home().windowActions();
    QVERIFY(!actions->copyAction()->isEnabled());
    QVERIFY(!actions->saveAction()->isEnabled());
    QVERIFY(actions->reloadAction()->isEnabled());
    const QString before = QStringLiteral("what the user copied before");
    QGuiApplication::clipboard()->setText(before);

    HomeFixture::pressKey(QKeySequence(QKeySequence::Copy)[0]);
    HomeFixture::pressKey(QKeySequence(QKeySequence::Save)[0]);
    QCOMPARE(QGuiApplication::clipboard()->text(), before);
    QVERIFY(QGuiApplication::clipboard()->image().isNull());
    QCoreApplication::processEvents();
    QCOMPARE(home.window.findChild<QFileDialog *>(), nullptr);

    // Once the picture shows, both are there.
    home.fake.clearFaults();
    home.fake.releaseHeld(Resource::Page);
    HomeFixture::pressKey(Qt::Key_F5);
    QTRY_VERIFY(home.view()->hasShownPicture());
    QVERIFY(actions->copyAction()->isEnabled());
    QVERIFY(actions->saveAction()->isEnabled());
    HomeFixture::pressKey(QKeySequence(QKeySequence::Copy)[0]);
    QCOMPARE(QGuiApplication::clipboard()->image().size(), QSize(540, 660));
}

void TestForecastCommands::saveOffersTheCityAndDateInThePicturesFolder()
{
    HomeFixture home;
    QVERIFY(home.settleShowing(Shown::Picture));
    QVERIFY(!home.state.forecastAddress().forecastDate.isEmpty());

    HomeFixture::pressKey(QKeySequence(QKeySequence::Save)[0]);
    QFileDialog *dialog = saveDialog(home);
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
    QCOMPARE(dialog->selectedFiles(),
             QStringList{QDir(ForecastCommands::picturesFolder())
                             .filePath(QStringLiteral("Калининград ") +
                                       home.state.forecastAddress().forecastDate +
                                       QStringLiteral(".png"))});
    // The page waits under it, and the program goes on: it was opened, not run.
    QCOMPARE(dialog->windowModality(), Qt::WindowModal);
    dialog->reject();
}

// A retrieval overtaken by a newer one still records the run its late page announces; the name
// offered is the run of the forecast that shows.
void TestForecastCommands::saveNamesTheForecastShownNotTheLastAnnounced()
{
    HomeFixture home;
    QVERIFY(home.settleShowing(Shown::Picture));
    home.fake.pushFault(Resource::Page, held());
    int builds = home.home().buildCount();
    HomeFixture::pressKey(Qt::Key_F5);
    QTRY_VERIFY(home.home().buildCount() > builds && home.view()->isPending());

    home.fake.setStamp(QStringLiteral("2026121612"));
    builds = home.home().buildCount();
    HomeFixture::pressKey(Qt::Key_F5);
    QTRY_VERIFY(home.home().buildCount() > builds && !home.view()->isPending() &&
                home.view()->hasShownPicture());
    QCOMPARE(home.view()->shownOrigin().forecastDate, QStringLiteral("2026121612"));
    home.fake.setStamp(QStringLiteral("2026121700"));
    home.fake.releaseHeld(Resource::Page);
    QTRY_COMPARE(home.state.forecastAddress().forecastDate, QStringLiteral("2026121700"));

    HomeFixture::pressKey(QKeySequence(QKeySequence::Save)[0]);
    QFileDialog *dialog = saveDialog(home);
    QVERIFY(dialog);
    QCOMPARE(QFileInfo(dialog->selectedFiles().value(0)).fileName(),
             QStringLiteral("Калининград 2026121612.png"));
    dialog->reject();
}

void TestForecastCommands::saveWritesThePngWhereTheUserSays_data()
{
    QTest::addColumn<bool>("existing");
    // The button of the question whether to replace it, when the file is there.
    QTest::addColumn<QString>("answer");
    // How many bytes of the picture the disk takes; -1 for all of them.
    QTest::addColumn<qint64>("room");
    QTest::addColumn<bool>("written");
    // What the user is told; nothing for a save that went well or was called off.
    QTest::addColumn<QString>("told");

    const QString diskFull = QStringLiteral("Прогноз не сохранён в файл «прогноз.png»: система не "
                                            "позволяет записать файл такого размера.");
    QTest::newRow("new file") << false << QString() << qint64(-1) << true << QString();
    QTest::newRow("a file that is there, replaced when the user says so")
        << true << "Заменить" << qint64(-1) << true << QString();
    QTest::newRow("a file that is there, kept when the user cancels")
        << true << "Отмена" << qint64(-1) << false << QString();
    QTest::newRow("a new file on a full disk: none left, and the user told why")
        << false << QString() << qint64(16) << false << diskFull;
    QTest::newRow("a file that is there, replaced on a full disk: kept, and the user told why")
        << true << "Заменить" << qint64(16) << false << diskFull;
}

void TestForecastCommands::saveWritesThePngWhereTheUserSays()
{
    QFETCH(bool, existing);
    QFETCH(QString, answer);
    QFETCH(qint64, room);
    QFETCH(bool, written);
    QFETCH(QString, told);
#ifndef Q_OS_UNIX
    if (room >= 0)
        QSKIP("Windows has no limit on the size of a process's files to fill the disk with");
#endif
    // The disk fills from the click that writes the picture until the user is told.
    std::optional<FileSizeLimit> full;
    const auto clickThatWrites = [room, &full](QAbstractButton *button) {
        if (room >= 0)
            full.emplace(room);
        QTest::mouseClick(button, Qt::LeftButton);
        return !full || full->holds();
    };

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("прогноз.png"));
    const QByteArray old = "not a picture";
    if (existing) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(old), old.size());
    }
    HomeFixture home;
    QVERIFY(home.settleShowing(Shown::Picture));
    const QImage shown = home.view()->shownPicture();

    QPushButton *saveButton = saveButtonFor(home, path);
    QVERIFY(saveButton);
    if (existing)
        QTest::mouseClick(saveButton, Qt::LeftButton);
    else
        QVERIFY(clickThatWrites(saveButton));
    if (existing) {
        QMessageBox *question = nullptr;
        QTRY_VERIFY((question = home.window.findChild<QMessageBox *>()) && question->isVisible());
        QVERIFY(question->text().contains(QStringLiteral("прогноз.png")));
        QAbstractButton *button = nullptr;
        for (QAbstractButton *candidate : question->buttons()) {
            if (candidate->text() == answer)
                button = candidate;
        }
        QVERIFY(button);
        QVERIFY(clickThatWrites(button));
    }

    if (!told.isEmpty()) {
        QMessageBox *message = nullptr;
        QTRY_VERIFY((message = shownMessage(home, told)));
        full.reset();
        QCOMPARE(message->windowModality(), Qt::WindowModal);
        QCOMPARE(message->buttons().size(), 1);
        QCOMPARE(message->buttons().constFirst()->text(), QStringLiteral("OK"));
        QTest::mouseClick(message->buttons().constFirst(), Qt::LeftButton);
    }
    if (written) {
        QTRY_VERIFY(QImage(path).size() == shown.size());
        QCOMPARE(QImage(path).convertToFormat(shown.format()), shown);
        QVERIFY(!shownMessage(home, {}));
    } else {
        QTRY_VERIFY(!home.window.findChild<QMessageBox *>());
        QFile file(path);
        QCOMPARE(file.open(QIODevice::ReadOnly), existing);
        if (existing)
            QCOMPARE(file.readAll(), old);
        // Nothing of the cut file is left beside it either.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(),
                 existing ? 1 : 0);
    }
}

void TestForecastCommands::saveLeavesTheWindowFreeWhileTheDiskIsSlow()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("прогноз.png"));
    HomeFixture home;
    QVERIFY(home.settleShowing(Shown::Picture));
    const QImage shown = home.view()->shownPicture();
    WriterHold disk(home.writer);

    QPushButton *saveButton = saveButtonFor(home, path);
    QVERIFY(saveButton);
    QTest::mouseClick(saveButton, Qt::LeftButton);
    const QPointer<QFileDialog> dialog = home.window.findChild<QFileDialog *>();
    QTRY_VERIFY(dialog && !dialog->isVisible());

    // While the disk holds the picture, the window goes on: a refresh runs to its new picture.
    const int pictures = home.fake.requestCount(Resource::Picture);
    home.home().windowActions()->reloadAction()->trigger();
    QTRY_VERIFY(home.fake.requestCount(Resource::Picture) > pictures && !home.view()->isPending() &&
                home.view()->hasShownPicture());
    QVERIFY(!QFile::exists(path));

    disk.release();
    QTRY_VERIFY(QImage(path).size() == shown.size());
    QCOMPARE(QImage(path).convertToFormat(shown.format()), shown);
    QVERIFY(!shownMessage(home, {}));
    // Qt's file dialog writes its own settings to the disk, synced, as it is destroyed: it stays,
    // hidden, for the next save, and goes only with the window.
    QVERIFY(dialog);
    home.home().windowActions()->saveAction()->trigger();
    QCOMPARE(saveDialog(home), dialog.data());
    dialog->reject();
}

void TestForecastCommands::rightPressIsNoInteraction()
{
    HomeFixture home;
    QVERIFY(home.settleShowing(Shown::Picture));
    ZoomView *zoom = home.view()->zoomView();
    QSignalSpy started(zoom, &ZoomView::interactionStarted);
    QSignalSpy updated(zoom, &ZoomView::interactionUpdated);
    QSignalSpy ended(zoom, &ZoomView::interactionEnded);
    QSignalSpy tapped(zoom, &ZoomView::tapped);
    QSignalSpy doubleTapped(zoom, &ZoomView::doubleTapped);
    DebugCapture log;
    const int builds = home.home().buildCount();

    // Twice, as a double click would come.
    for (int press = 0; press < 2; ++press) {
        QTest::mousePress(home.window.windowHandle(), Qt::RightButton, {}, forecastCentre(home));
        QTRY_VERIFY(openedMenu());
        QTest::mouseRelease(home.window.windowHandle(), Qt::RightButton, {}, forecastCentre(home));
        openedMenu()->close();
    }
    QCoreApplication::processEvents();
    QCOMPARE(started.size() + updated.size() + ended.size(), 0);
    QCOMPARE(tapped.size() + doubleTapped.size(), 0);
    QCOMPARE(log.messages().filter(QStringLiteral(">>> ")), QStringList());
    QCOMPARE(zoom->controller()->scale(), 1.0);
    QCOMPARE(home.home().buildCount(), builds);
}

void TestForecastCommands::rightClickOffersTheCommandsWithTheirKeys_data()
{
    QTest::addColumn<Shown>("shown");
    QTest::addColumn<bool>("copyAndSave");

    QTest::newRow("over the picture") << Shown::Picture << true;
    QTest::newRow("over the error mark, with nothing to copy") << Shown::ErrorMark << false;
    QTest::newRow("over the spinner, with nothing to copy") << Shown::Spinner << false;
}

void TestForecastCommands::rightClickOffersTheCommandsWithTheirKeys()
{
    QFETCH(Shown, shown);
    QFETCH(bool, copyAndSave);

    HomeFixture home;
    QVERIFY(home.settleShowing(shown));
    QTest::mouseClick(home.window.windowHandle(), Qt::RightButton, {}, forecastCentre(home));
    QTRY_VERIFY(openedMenu());

    QStringList texts;
    QStringList keys;
    QList<bool> enabled;
    for (const QAction *action : openedMenu()->actions()) {
        texts.append(action->text());
        keys.append(action->shortcut().toString());
        enabled.append(action->isEnabled());
    }
    QCOMPARE(texts, (QStringList{"Копировать", "Сохранить как…", "Обновить"}));
    QCOMPARE(keys, (QStringList{"Ctrl+C", "Ctrl+S", "F5"}));
    QCOMPARE(enabled, (QList<bool>{copyAndSave, copyAndSave, true}));
}

void TestForecastCommands::menuRefreshRefreshes()
{
    HomeFixture home;
    QVERIFY(home.settleShowing(Shown::ErrorMark));
    const int builds = home.home().buildCount();
    home.fake.clearFaults();
    QTest::mouseClick(home.window.windowHandle(), Qt::RightButton, {}, forecastCentre(home));
    QTRY_VERIFY(openedMenu());
    QAction *refresh = openedMenu()->actions().value(2);
    QVERIFY(refresh);
    QTest::mouseClick(openedMenu(), Qt::LeftButton, {},
                      openedMenu()->actionGeometry(refresh).center());
    QTRY_VERIFY(!openedMenu());
    QTRY_COMPARE(home.home().buildCount(), builds + 1);
    QTRY_VERIFY(home.view()->hasShownPicture());
}

QTEST_MAIN(TestForecastCommands)
#include "tst_forecastcommands.moc"
