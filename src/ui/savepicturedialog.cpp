// The save dialog, the question before a file is replaced, and the writing.
#include "savepicturedialog.h"

#include "forecastfile.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QMessageBox>
#include <QPushButton>

namespace {

// The file dialog's own question blocks in a loop of its own, and in English: this one is
// asked here, in Russian, without blocking.
void confirmReplacing(QWidget *window, const QImage &picture, const QString &path)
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
                     [picture, path, replace](QAbstractButton *clicked) {
                         if (clicked == replace)
                             writePng(picture, path);
                     });
    question->open();
}

} // namespace

void savePictureAs(QWidget *window, const QImage &picture, const QString &proposedPath)
{
    auto *dialog = new QFileDialog(window, QStringLiteral("Сохранить прогноз"),
                                   QFileInfo(proposedPath).absolutePath(),
                                   QStringLiteral("Изображения PNG (*.png)"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setDefaultSuffix(QStringLiteral("png"));
    dialog->setOption(QFileDialog::DontConfirmOverwrite);
    dialog->selectFile(proposedPath);
    // Qt's own dialog, where the platform has none, speaks English unless told otherwise.
    dialog->setLabelText(QFileDialog::LookIn, QStringLiteral("Папка:"));
    dialog->setLabelText(QFileDialog::FileName, QStringLiteral("Имя файла:"));
    dialog->setLabelText(QFileDialog::FileType, QStringLiteral("Тип файла:"));
    dialog->setLabelText(QFileDialog::Accept, QStringLiteral("Сохранить"));
    dialog->setLabelText(QFileDialog::Reject, QStringLiteral("Отмена"));
    QObject::connect(dialog, &QFileDialog::fileSelected, window,
                     [window, picture](const QString &path) {
                         if (QFileInfo::exists(path))
                             confirmReplacing(window, picture, path);
                         else
                             writePng(picture, path);
                     });
    dialog->open();
}
