// Writing a small local file whole or not at all, and why it could not be.
#pragma once

#include <QByteArrayView>
#include <QString>

// What writing a file whole came to.
struct WholeFileWriting
{
    // The kinds of failure the user is told apart; Other for any the system does not name.
    enum class Failure { None, NoRoom, TooLarge, NotAllowed, Other };

    Failure failure = Failure::None;
    // Why it was not written, as a diagnostic line says it: "No space left on device".
    QString problem{};

    bool written() const { return failure == Failure::None; }
};

// Writes the bytes to a new file beside path and renames it over path only once every byte
// has reached the disk, with one sync: when the disk is full, a file size limit is reached or
// the disk fails, a file that was there stays as it was, byte for byte, and nothing is left
// beside it. A path that is a symbolic link has the file it leads to replaced, and stays a link,
// as editors leave it. Takes as long as the disk takes: never on the window's thread.
WholeFileWriting writeWholeFile(const QString &path, QByteArrayView bytes);

// The same for a file in folder, which is made first when it is not there.
WholeFileWriting writeWholeFileIn(const QString &folder, const QString &path, QByteArrayView bytes);
