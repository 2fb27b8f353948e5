// The program's name, version and build number, from the build or the Windows version resource.
#include "core/base/packageinfo.h"

#include "core/base/buildsettings.h"
#include "core/base/winapi.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTimer>

std::pair<QString, QString> splitProductVersion(const QString &productVersion)
{
    const QStringList parts = productVersion.split(u'+');
    return {parts.value(0), parts.size() > 1 ? parts.at(1) : QString()};
}

void readPackageInfo(QObject *context, std::function<void(const std::optional<AppInfo> &)> done)
{
    QTimer::singleShot(0, context, [done = std::move(done)] {
        AppInfo info;
        info.appName = QStringLiteral("meteogram");
        info.packageName = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
        info.buildSignature = QString();
        info.version = QString::fromUtf8(buildsettings::version);
        info.buildNumber = QString::fromUtf8(buildsettings::buildNumber);
#ifdef Q_OS_WIN
        // What the installed executable says of itself wins; one without a
        // version resource (a test, a copy built by hand) still has the
        // numbers it was built with, as everywhere else.
        if (const std::optional<std::u16string> productVersion =
                winapi::versionTextOfExecutable(u"ProductVersion")) {
            std::tie(info.version, info.buildNumber) =
                splitProductVersion(QString::fromStdU16String(*productVersion));
        }
#endif
        done(info);
    });
}
