// Saving the forecast to a file: the name offered for it, and its PNG written whole or not at all.
#pragma once

#include "core/store/wholefile.h"

#include <QString>
#include <functional>

class FileWriter;
class QImage;
class QObject;

// The name offered for a saved forecast: the city and the forecast's date, as
// "Калининград 2026121606.png". Characters that a file name cannot hold on Windows or Linux
// become "_", and the blanks and dots that Windows drops at the end are left out.
QString forecastFileName(const QString &cityName, const QString &forecastDate);

// Writes the picture as a PNG file at path, whole or not at all: a file that was there stays
// as it was when the writing fails. Takes as long as the disk takes: the file writer's work.
WholeFileWriting writePng(const QImage &picture, const QString &path);

// Has writer write the picture with writePng, and tells outcome what it came to, for the user,
// on a later turn while context lives; a failure is reported on the diagnostic output first.
void savePng(FileWriter &writer, const QImage &picture, const QString &path, QObject *context,
             std::function<void(const WholeFileWriting &writing)> outcome);
