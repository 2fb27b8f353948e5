#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class FileWriter;
class QFileDialog;
class QWidget;

// Asks where to save the picture, in the platform's file dialog, and has the file writer write it
// there as a PNG file. A file that is there already is replaced only when the user says so, and
// a save that fails tells the user why. The dialogs are modal to the window. The file dialog is
// made at the first save and kept, hidden, until the window goes: Qt's file dialog writes its
// own settings as it is destroyed (QSettings' "QtProject" file, synced to the disk), which the
// window would wait for after every save.
class SavePictureDialog final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SavePictureDialog)

public:
    // The dialogs open over window; writer writes the pictures saved.
    SavePictureDialog(QWidget &window, FileWriter &writer);
    ~SavePictureDialog() override;

    // Opens the file dialog at proposedPath, and returns as soon as it is up. written is told the
    // file's path once the picture is written.
    void open(const QImage &picture, const QString &proposedPath,
              std::function<void(const QString &path)> written);

private:
    QFileDialog *fileDialog();

    QWidget &window;
    FileWriter &writer;
    QPointer<QFileDialog> dialog;
    // What the dialog open now saves, and whom it tells.
    QImage picture;
    std::function<void(const QString &path)> written;
};
