/*
 * Gathers the program's name, version and build number and hands them to a callback. On Windows
 * the version and build come out of the executable's own version resource as one string, which
 * splitProductVersion cuts in two; elsewhere they are constants from buildsettings. Only the
 * Windows path can answer with nothing.
 */
#include "packageinfo.h"

#include "buildsettings.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTimer>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#include <vector>
#endif

namespace {

#ifdef Q_OS_WIN
// The ProductVersion string of the running executable's version resource.
std::optional<QString> productVersionOfExecutable()
{
    wchar_t path[MAX_PATH];
    if (GetModuleFileNameW(nullptr, path, MAX_PATH) == 0)
        return std::nullopt;
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(path, &handle);
    if (size == 0)
        return std::nullopt;
    std::vector<char> data(size);
    if (!GetFileVersionInfoW(path, 0, size, data.data()))
        return std::nullopt;
    struct Translation
    {
        WORD language;
        WORD codePage;
    } *translations = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation",
                        reinterpret_cast<void **>(&translations), &length) ||
        length < sizeof(Translation))
        return std::nullopt;
    // The strings are filed under the first language and code page pair, each as four hex digits
    // padded with zeros: 0x0409 and 0x04b0 give "040904b0".
    const QString key = QStringLiteral("\\StringFileInfo\\%1%2\\ProductVersion")
                            .arg(translations->language, 4, 16, QLatin1Char('0'))
                            .arg(translations->codePage, 4, 16, QLatin1Char('0'));
    wchar_t *value = nullptr;
    if (!VerQueryValueW(data.data(), reinterpret_cast<const wchar_t *>(key.utf16()),
                        reinterpret_cast<void **>(&value), &length) ||
        length == 0)
        return std::nullopt;
    // The value points into data, so it is copied out before the vector goes.
    return QString::fromWCharArray(value);
}
#endif

} // namespace

// "1.2.3+45" gives "1.2.3" and "45". Without a plus the build number is empty, and whatever
// follows a second plus is dropped.
std::pair<QString, QString> splitProductVersion(const QString &productVersion)
{
    const QStringList parts = productVersion.split(u'+');
    return {parts.value(0), parts.size() > 1 ? parts.at(1) : QString()};
}

void readPackageInfo(QObject *context, std::function<void(const std::optional<AppInfo> &)> done)
{
    // Even a ready answer waits for the event loop, so done never runs inside this call, and not
    // at all once context is destroyed.
    QTimer::singleShot(0, context, [done = std::move(done)] {
        AppInfo info;
        info.appName = QStringLiteral("meteogram");
        info.packageName = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
        info.buildSignature = QString();
#ifdef Q_OS_WIN
        const std::optional<QString> productVersion = productVersionOfExecutable();
        if (!productVersion) {
            done(std::nullopt);
            return;
        }
        std::tie(info.version, info.buildNumber) = splitProductVersion(*productVersion);
#else
        info.version = QString::fromUtf8(buildsettings::version);
        info.buildNumber = QString::fromUtf8(buildsettings::buildNumber);
#endif
        done(info);
    });
}
