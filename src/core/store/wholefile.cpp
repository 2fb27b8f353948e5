// A file replaced whole: written beside the old one, synced once and renamed over it, with every
// failure of the writing caught before the rename.
#include "core/store/wholefile.h"

#include <QDir>
#include <cerrno>

#ifdef Q_OS_WIN
#include <QSaveFile>
#else
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#endif

namespace {

using Failure = WholeFileWriting::Failure;

WholeFileWriting failed(int error, const QString &problem)
{
    Failure failure = Failure::Other;
    switch (error) {
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
        failure = Failure::NoRoom;
        break;
    case EFBIG:
        failure = Failure::TooLarge;
        break;
    case EACCES:
    case EPERM:
    case EROFS:
        failure = Failure::NotAllowed;
        break;
    default:
        break;
    }
    return {.failure = failure, .problem = problem};
}

#ifndef Q_OS_WIN

WholeFileWriting failedWith(int error)
{
    return failed(error, qt_error_string(error));
}

// The file that path leads to, its symbolic links followed as editors follow them: the link
// stays a link, and the file it leads to gets the new content. Empty for links that lead round
// in a loop.
QString linkedFile(const QString &path)
{
    // As many links as the system follows before it gives up on a path.
    constexpr int mostLinks = 40;
    QFileInfo info(path);
    for (int links = 0; info.isSymLink(); ++links) {
        if (links == mostLinks)
            return {};
        info.setFile(info.symLinkTarget());
    }
    return info.filePath();
}

// A name beside the file that no one else uses, as QSaveFile makes one: "location.ini.a1B2c3".
QByteArray newNameBeside(const QByteArray &name)
{
    static constexpr char letters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray newName = name + '.';
    for (int i = 0; i < 6; ++i)
        newName += letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)];
    return newName;
}

// The new file of a save: closed, and removed unless it has taken the old one's place, however
// the save ends.
struct NewFile
{
    QByteArray name;
    int descriptor = -1;

    NewFile() = default;
    NewFile(const NewFile &) = delete;
    NewFile &operator=(const NewFile &) = delete;
    ~NewFile()
    {
        if (descriptor >= 0)
            ::close(descriptor);
        if (!name.isEmpty())
            ::unlink(name.constData());
    }
};

#endif

} // namespace

#ifdef Q_OS_WIN

WholeFileWriting writeWholeFile(const QString &path, QByteArrayView bytes)
{
    // Qt's file calls go through Win32, which leaves errno as it was: no reason is told apart.
    constexpr int unknown = 0;
    QSaveFile file(path);
    // Unbuffered: a buffered QSaveFile writes a small file only in the flush inside commit(),
    // whose failure commit() ignores before it renames the cut file over the old one. This way
    // each write reports its own failure, here.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return failed(unknown, file.errorString());
    while (!bytes.isEmpty()) {
        const qint64 written = file.write(bytes.data(), bytes.size());
        if (written <= 0) {
            const WholeFileWriting writing = failed(unknown, file.errorString());
            file.cancelWriting();
            return writing;
        }
        bytes = bytes.sliced(written);
    }
    // The save's one sync (FlushFileBuffers), then the rename.
    if (!file.commit())
        return failed(unknown, file.errorString());
    return {};
}

#else

WholeFileWriting writeWholeFile(const QString &path, QByteArrayView bytes)
{
    // Not through QSaveFile: its commit() syncs the file once more, and goes on to the rename
    // when that sync fails.
    const QString target = linkedFile(path);
    if (target.isEmpty())
        return failedWith(ELOOP);
    const QByteArray targetName = QFile::encodeName(target);
    struct stat existing = {};
    const bool exists = ::stat(targetName.constData(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode))
        return failedWith(EISDIR);
    // A file that may not be changed is not replaced either.
    if (exists && ::access(targetName.constData(), W_OK) != 0)
        return failedWith(errno);

    NewFile file;
    // Only its owner may read the new file until it has the old one's permissions; a file where
    // there was none gets those that the user's umask leaves, as any new file.
    for (int attempt = 0; file.descriptor < 0; ++attempt) {
        const QByteArray name = newNameBeside(targetName);
        file.descriptor =
            ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, exists ? 0600 : 0666);
        if (file.descriptor >= 0)
            file.name = name;
        else if (errno != EEXIST || attempt == 100)
            return failedWith(errno);
    }
    if (exists)
        ::fchmod(file.descriptor, existing.st_mode & 07777);
    // A write that a limit cuts short only says how much went; the next one, of which nothing
    // goes, says why.
    while (!bytes.isEmpty()) {
        const ssize_t written = ::write(file.descriptor, bytes.data(), size_t(bytes.size()));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return failedWith(written < 0 ? errno : EIO);
        bytes = bytes.sliced(written);
    }
    // The save's one sync: a disk that gives way late says so here, and the old file stays.
    if (::fsync(file.descriptor) != 0)
        return failedWith(errno);
    if (::close(std::exchange(file.descriptor, -1)) != 0)
        return failedWith(errno);
    if (::rename(file.name.constData(), targetName.constData()) != 0)
        return failedWith(errno);
    file.name.clear();
    return {};
}

#endif

WholeFileWriting writeWholeFileIn(const QString &folder, const QString &path, QByteArrayView bytes)
{
    if (!QDir().mkpath(folder))
        return {.failure = Failure::Other, .problem = QStringLiteral("its folder cannot be made")};
    return writeWholeFile(path, bytes);
}
