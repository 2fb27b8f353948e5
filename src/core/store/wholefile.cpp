// A file replaced whole through QSaveFile, with every failure of the writing caught before the
// rename.
#include "core/store/wholefile.h"

#include <QDir>
#include <QSaveFile>
#include <cerrno>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

using Failure = WholeFileWriting::Failure;

// The system's reason for the call that has just failed. Qt's file calls on Windows go through
// Win32, which leaves errno as it was: there no reason is told apart.
int systemError()
{
#ifdef Q_OS_UNIX
    return errno;
#else
    return 0;
#endif
}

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

} // namespace

WholeFileWriting writeWholeFile(const QString &path, QByteArrayView bytes)
{
    QSaveFile file(path);
    errno = 0;
    // Unbuffered: a buffered QSaveFile writes a small file only in the flush inside commit(),
    // whose failure commit() ignores before it renames the cut file over the old one. This way
    // each write reports its own failure, here.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return failed(systemError(), file.errorString());
    // A write that a limit cuts short only says how much went; the next one, of which nothing
    // goes, says why.
    while (!bytes.isEmpty()) {
        errno = 0;
        const qint64 written = file.write(bytes.data(), bytes.size());
        if (written <= 0) {
            const WholeFileWriting writing = failed(systemError(), file.errorString());
            file.cancelWriting();
            return writing;
        }
        bytes = bytes.sliced(written);
    }
#ifdef Q_OS_UNIX
    // commit() syncs as well, but goes on to the rename when the sync fails; a disk that gives
    // way late says so here.
    if (::fsync(file.handle()) != 0) {
        const int error = errno;
        file.cancelWriting();
        return failed(error, qt_error_string(error));
    }
#endif
    errno = 0;
    if (!file.commit())
        return failed(systemError(), file.errorString());
    return {};
}

WholeFileWriting writeWholeFileIn(const QString &folder, const QString &path, QByteArrayView bytes)
{
    if (!QDir().mkpath(folder))
        return {.failure = Failure::Other, .problem = QStringLiteral("its folder cannot be made")};
    return writeWholeFile(path, bytes);
}
