#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QMap>
#include <QString>

// The INI format of QSettings, for the texts of its top section: the file that earlier versions
// of the program wrote through QSettings, read and written by the program itself so that it
// decides what it opens and how much of it it reads.

// The texts of the file's top section ("[General]", and whatever comes before the first
// section) under their keys, as QSettings reads them: a value that it would give back as
// something else (a list such as "a, b", a typed value such as "@Variant(...)") is left out,
// lines that do not parse are skipped, and of a key given twice the last counts.
QMap<QString, QString> readIniTexts(QByteArrayView ini);

// The texts in the file's "[General]" section, byte for byte as QSettings writes them.
QByteArray writeIniTexts(const QMap<QString, QString> &texts);
