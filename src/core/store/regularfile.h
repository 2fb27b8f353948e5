// Reading a small local file that must be a regular file within a size limit, and what it came to.
#pragma once

#include <QByteArray>
#include <QString>

// What reading a small local file came to.
struct RegularFileReading
{
    enum class Outcome { Read, Missing, Refused };

    Outcome outcome = Outcome::Missing;
    // What was read, when it was.
    QByteArray bytes{};
    // Why it was refused, as a diagnostic line says it: "it is a folder, not a file".
    QString problem{};
};

// Reads the file at path, but only a regular file of at most limit bytes; a symbolic link to one
// is followed, as editors follow it. Anything else is refused before a byte of it is read: a
// folder, a FIFO (which would hold the thread until something wrote to it), a device, a socket,
// a link to one of these or to nothing, a larger file. Never blocks.
RegularFileReading readRegularFile(const QString &path, qint64 limit);

// The same for a file in folder, refused as well when the folder's name is taken by a file.
RegularFileReading readRegularFileIn(const QString &folder, const QString &path, qint64 limit);
