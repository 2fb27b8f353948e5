// Reading a small regular file, refusing anything else and anything over the limit.
#include "core/store/regularfile.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

RegularFileReading refused(const QString &problem)
{
    return {.outcome = RegularFileReading::Outcome::Refused, .problem = problem};
}

QString tooLarge(qint64 limit)
{
    return QStringLiteral("it holds more than %1 bytes").arg(limit);
}

} // namespace

RegularFileReading readRegularFile(const QString &path, qint64 limit)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        // A link to nothing, or round in a loop: saving through it would make a file where the
        // user never put one.
        if (info.isSymLink())
            return refused(QStringLiteral("it is a link that leads to no file"));
        return {};
    }
    if (info.isDir())
        return refused(QStringLiteral("it is a folder, not a file"));
    if (!info.isFile())
        return refused(QStringLiteral("it is not a regular file"));
    if (info.size() > limit)
        return refused(tooLarge(limit));

    // What is there may change between the look above and the opening, so what was opened is
    // looked at again.
    QFile file(path);
#ifdef Q_OS_WIN
    if (!file.open(QIODevice::ReadOnly))
        return refused(QStringLiteral("it cannot be opened: ") + file.errorString());
    if (file.isSequential())
        return refused(QStringLiteral("it is not a regular file"));
#else
    // Without waiting: opening a FIFO for reading waits for a writer, for good if none comes.
    const int descriptor =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return refused(QStringLiteral("it cannot be opened: ") + qt_error_string(errno));
    struct stat status = {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        return refused(QStringLiteral("it is not a regular file"));
    }
    if (!file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        return refused(QStringLiteral("it cannot be opened: ") + file.errorString());
    }
#endif
    // One byte more than the limit tells a file that has grown since the look above.
    QByteArray bytes = file.read(limit + 1);
    if (file.error() != QFileDevice::NoError)
        return refused(QStringLiteral("it cannot be read: ") + file.errorString());
    if (bytes.size() > limit)
        return refused(tooLarge(limit));
    return {.outcome = RegularFileReading::Outcome::Read, .bytes = std::move(bytes)};
}

RegularFileReading readRegularFileIn(const QString &folder, const QString &path, qint64 limit)
{
    if (const QFileInfo folderInfo(folder); folderInfo.exists() && !folderInfo.isDir())
        return refused(QStringLiteral("its folder's name is taken by a file"));
    return readRegularFile(path, limit);
}
