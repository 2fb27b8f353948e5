// The save dialog, the question before a file is replaced, the writing and the word when it fails.
#include "ui/forecast/savepicturedialog.h"

#include "core/store/forecastfile.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QMessageBox>
#include <QPushButton>

namespace {

QString reasonOf(WholeFileWriting::Failure failure)
{
    switch (failure) {
    case WholeFileWriting::Failure::NoRoom:
        return QStringLiteral("на диске не хватает места");
    case WholeFileWriting::Failure::TooLarge:
        return QStringLiteral("система не позволяет записать файл такого размера");
    case WholeFileWriting::Failure::NotAllowed:
        return QStringLiteral("нет прав на запись в эту папку");
    case WholeFileWriting::Failure::None:
    case WholeFileWriting::Failure::Other:
        break;
    }
    return QStringLiteral("ошибка записи");
}

// The file is the user's own, chosen a moment ago: a save that fails says so, and why, where
// the user looks, not only in the log.
void write(QWidget *window, FileWriter &writer, const QImage &picture, const QString &path,
           const std::function<void(const QString &path)> &written)
{
    savePng(writer, picture, path, window,
            [window, path, written](const WholeFileWriting &writing) {
                if (writing.written()) {
                    written(path);
                    return;
                }
                // Told as the program ends, which waits for the save, there is no one to read it.
                if (!window->isVisible())
                    return;
                auto *message =
                    new QMessageBox(QMessageBox::Warning, QStringLiteral("Сохранить прогноз"),
                                    QStringLiteral("Прогноз не сохранён в файл «%1»: %2.")
                                        .arg(QFileInfo(path).fileName(), reasonOf(writing.failure)),
                                    QMessageBox::NoButton, window);
                message->setAttribute(Qt::WA_DeleteOnClose);
                message->setDefaultButton(
                    message->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole));
                message->open();
            });
}

// The file dialog's own question blocks in a loop of its own, and in English: this one is
// asked here, in Russian, without blocking.
void confirmReplacing(QWidget *window, FileWriter &writer, const QImage &picture,
                      const QString &path, std::function<void(const QString &path)> written)
{
    auto *question = new QMessageBox(
        QMessageBox::Warning, QStringLiteral("Сохранить прогноз"),
        QStringLiteral("Файл «%1» уже есть. Заменить его?").arg(QFileInfo(path).fileName()),
        QMessageBox::NoButton, window);
    question->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton *replace = question->addButton(QStringLiteral("Заменить"), QMessageBox::AcceptRole);
    question->setDefaultButton(
        question->addButton(QStringLiteral("Отмена"), QMessageBox::RejectRole));
    QObject::connect(question, &QMessageBox::buttonClicked, window,
                     [window, &writer, picture, path, replace,
                      written = std::move(written)](QAbstractButton *clicked) {
                         if (clicked == replace)
                             write(window, writer, picture, path, written);
                     });
    question->open();
}

} // namespace

SavePictureDialog::SavePictureDialog(QWidget &window, FileWriter &writer)
    : QObject(&window)
    , window(window)
    , writer(writer)
{}

SavePictureDialog::~SavePictureDialog() = default;

void SavePictureDialog::open(const QImage &shown, const QString &proposedPath,
                             std::function<void(const QString &path)> whenWritten)
{
    picture = shown;
    written = std::move(whenWritten);
    QFileDialog *files = fileDialog();
    files->setDirectory(QFileInfo(proposedPath).absolutePath());
    files->selectFile(proposedPath);
    files->open();
}

QFileDialog *SavePictureDialog::fileDialog()
{
    if (dialog)
        return dialog;
    dialog = new QFileDialog(&window, QStringLiteral("Сохранить прогноз"), QString(),
                             QStringLiteral("Изображения PNG (*.png)"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setDefaultSuffix(QStringLiteral("png"));
    dialog->setOption(QFileDialog::DontConfirmOverwrite);
    // Qt's own dialog, where the platform has none, speaks English unless told otherwise.
    dialog->setLabelText(QFileDialog::LookIn, QStringLiteral("Папка:"));
    dialog->setLabelText(QFileDialog::FileName, QStringLiteral("Имя файла:"));
    dialog->setLabelText(QFileDialog::FileType, QStringLiteral("Тип файла:"));
    dialog->setLabelText(QFileDialog::Accept, QStringLiteral("Сохранить"));
    dialog->setLabelText(QFileDialog::Reject, QStringLiteral("Отмена"));
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString &path) {
        if (QFileInfo::exists(path))
            confirmReplacing(&window, writer, picture, path, written);
        else
            write(&window, writer, picture, path, written);
    });
    // Chosen or called off, the picture is not held past its dialog.
    connect(dialog, &QDialog::finished, this, [this] {
        picture = QImage();
        written = nullptr;
    });
    return dialog;
}
