// What many tests share: the shipped legend's bytes, programs built beside the test, Wine and
// local-TLS checks, a picture as a PNG, compressed bodies, the fake service's plainest faults, a
// capture of the diagnostic lines, a disk that fills, a disk that holds the writer and the count
// of open descriptors.
#pragma once

#include "core/base/assetkeys.h"
#include "core/base/assets.h"
#include "core/base/global.h"
#include "core/store/filewriter.h"
#include "deeppng.h"
#include "fakemeteoservice.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSemaphore>
#include <QSslConfiguration>
#include <QStringList>
#include <QSysInfo>
#include <QTest>
#include <QTimer>
#include <QtEndian>
#include <algorithm>
#include <memory>
#include <optional>
#ifdef Q_OS_WIN
#include <qt_windows.h>
#endif
#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif

// The bytes of the legend picture shipped with the program; empty when it cannot be read.
inline QByteArray shippedLegendBytes()
{
    QFile file(assetPath(assetkeys::legend));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A program built beside the test, with the platform's suffix for programs.
inline QString siblingProgram(const QString &name)
{
#ifdef Q_OS_WIN
    const QString suffix = QStringLiteral(".exe");
#else
    const QString suffix;
#endif
    return QCoreApplication::applicationDirPath() + u'/' + name + suffix;
}

inline bool runningUnderWine()
{
#ifdef Q_OS_WIN
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
#else
    return false;
#endif
}

// Why a row cannot serve HTTPS from inside the test here; nothing when it can.
inline const char *whyNoLocalTls(const std::optional<QSslConfiguration> &tls)
{
    if (!tls)
        return "no local-tls/ beside the test program: the build host had no openssl tool to make "
               "it";
    // Qt's Schannel backend hands a server's key to PFXImportCertStore, which
    // Wine's crypt32 refuses; Windows takes it.
    if (runningUnderWine())
        return "Wine cannot import the key of a TLS server (PFXImportCertStore)";
    return nullptr;
}

// How many descriptors the process has open, where the system tells it.
inline std::optional<int> openDescriptorCount()
{
    // Only Linux tells it there. Under Wine the folder is there too, and counts
    // Wine's own descriptors, which come and go with its threads.
    const QDir descriptors(QStringLiteral("/proc/self/fd"));
    if (QSysInfo::kernelType() != QLatin1String("linux") || !descriptors.exists())
        return std::nullopt;
    return int(descriptors.entryList(QDir::Files | QDir::System).size());
}

// The picture as a PNG, as Qt writes it.
inline QByteArray pngOf(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The bytes as a deflate stream without the zlib wrapper, as many servers send "deflate".
inline QByteArray rawDeflateOf(const QByteArray &bytes)
{
    const QByteArray zlib = qCompress(bytes, 9).mid(4);
    return zlib.mid(2, zlib.size() - 6);
}

// The bytes as a gzip stream, as a web server compresses an answer.
inline QByteArray gzipOf(const QByteArray &bytes)
{
    QByteArray gzip("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", 10);
    gzip += rawDeflateOf(bytes);
    quint32 trailer[2] = {qToLittleEndian(crc32Of(bytes)), qToLittleEndian(quint32(bytes.size()))};
    gzip.append(reinterpret_cast<const char *>(trailer), sizeof trailer);
    return gzip;
}

// The service answers with this status, its usual body otherwise.
inline FakeMeteoService::Fault status(int code)
{
    FakeMeteoService::Fault fault;
    fault.status = code;
    return fault;
}

// The service keeps the request open, unanswered, until it releases it.
inline FakeMeteoService::Fault held()
{
    FakeMeteoService::Fault fault;
    fault.hold = true;
    return fault;
}

// Returns once everything the program had queued when it was called has run: what a key set off
// without a timer of its own has then happened, on a loaded machine too.
inline bool handleQueued()
{
    bool reached = false;
    QTimer::singleShot(0, qApp, [&reached] { reached = true; });
    return QTest::qWaitFor([&reached] { return reached; });
}

// Collects the diagnostic lines written while it lives.
class DebugCapture final
{
public:
    DebugCapture()
    {
        setDebugSink([this](const QString &line) { captured.append(line); });
    }
    ~DebugCapture() { setDebugSink({}); }
    DebugCapture(const DebugCapture &) = delete;
    DebugCapture &operator=(const DebugCapture &) = delete;

    // The lines without their "[stamp] " prefix.
    QStringList messages() const
    {
        QStringList result;
        for (const QString &line : captured) {
            const qsizetype end = line.startsWith(u'[') ? line.indexOf(QLatin1String("] ")) : -1;
            result.append(end < 0 ? line : line.mid(end + 2));
        }
        return result;
    }
    QStringList lines() const { return captured; }
    void clear() { captured.clear(); }

private:
    QStringList captured;
};

// While it lives, the process's own limit of a resource is no more than so much; a lower one
// stays. Never on Windows, which has no such limits.
class ProcessLimit final
{
public:
    enum Resource { FileBytes, OpenDescriptors };

    ProcessLimit(Resource resource, qint64 most)
    {
#ifdef Q_OS_UNIX
        which = resource == FileBytes ? RLIMIT_FSIZE : RLIMIT_NOFILE;
        if (getrlimit(which, &previous) == 0) {
            rlimit limited = previous;
            limited.rlim_cur = std::min(previous.rlim_cur, rlim_t(most));
            holding = setrlimit(which, &limited) == 0;
        }
#else
        Q_UNUSED(resource);
        Q_UNUSED(most);
#endif
    }
    ~ProcessLimit()
    {
#ifdef Q_OS_UNIX
        if (holding)
            setrlimit(which, &previous);
#endif
    }
    ProcessLimit(const ProcessLimit &) = delete;
    ProcessLimit &operator=(const ProcessLimit &) = delete;

    bool holds() const
    {
        return holding;
    }

private:
    bool holding = false;
#ifdef Q_OS_UNIX
    int which = 0;
    rlimit previous{};
#endif
};

// While it lives, no file of this process may grow past so many bytes, as if the disk held no
// more: a write past the limit fails with EFBIG, which is what a full disk's ENOSPC looks like
// to the writer, and needs no root. SIGXFSZ, which would end the process, is ignored meanwhile.
class FileSizeLimit final
{
public:
    explicit FileSizeLimit(qint64 bytes)
    {
#ifdef Q_OS_UNIX
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
#endif
        limit.emplace(ProcessLimit::FileBytes, bytes);
    }
    ~FileSizeLimit()
    {
        limit.reset();
#ifdef Q_OS_UNIX
        std::signal(SIGXFSZ, previousHandler);
#endif
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    // Never on Windows, which has no such limit.
    bool holds() const
    {
        return limit->holds();
    }

private:
    std::optional<ProcessLimit> limit;
#ifdef Q_OS_UNIX
    void (*previousHandler)(int) = SIG_DFL;
#endif
};

// While it lives, the writer's worker is busy, as on a disk that holds every write for as long as
// it likes: the saves asked for meanwhile wait behind it until it is released.
class WriterHold final
{
public:
    explicit WriterHold(FileWriter &writer, const QString &path = QStringLiteral("<held>"))
    {
        writer.save(path,
                    [gate = gate] {
                        gate->acquire();
                        return WholeFileWriting{};
                    },
                    nullptr, {});
    }
    ~WriterHold() { release(); }
    WriterHold(const WriterHold &) = delete;
    WriterHold &operator=(const WriterHold &) = delete;

    void release()
    {
        if (!released)
            gate->release();
        released = true;
    }

private:
    // Shared with the worker, which may still wait on it when the hold is gone.
    std::shared_ptr<QSemaphore> gate = std::make_shared<QSemaphore>();
    bool released = false;
};
