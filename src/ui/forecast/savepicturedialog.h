#pragma once

#include <QString>
#include <functional>

class FileWriter;
class QImage;
class QWidget;

// Asks where to save the picture, in the platform's file dialog, starting at proposedPath, and
// has writer write it there as a PNG file. A file that is there already is replaced only when
// the user says so, and a save that fails tells the user why. Returns as soon as the dialog is
// up; the dialogs are modal to the window. written is told the file's path once it is written.
void savePictureAs(QWidget *window, FileWriter &writer, const QImage &picture,
                   const QString &proposedPath, std::function<void(const QString &path)> written);
