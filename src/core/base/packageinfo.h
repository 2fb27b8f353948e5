// The program's own name, version and build number as the platform reports them.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

// The program's own description as the platform reports it.
struct AppInfo
{
    QString appName = QStringLiteral("Unknown");
    QString packageName = QStringLiteral("Unknown");
    QString version = QStringLiteral("Unknown");
    QString buildNumber = QStringLiteral("Unknown");
    QString buildSignature = QStringLiteral("Unknown");
    QString installerStore = QStringLiteral("Unknown");
};

// Splits a "ProductVersion" text such as "1.2.0+15" into the version and the
// build number (the part after the first "+", up to a further "+").
std::pair<QString, QString> splitProductVersion(const QString &productVersion);

// Reads the running program's information; completes later, on the
// context's thread, with nothing when the platform cannot tell.
void readPackageInfo(QObject *context, std::function<void(const std::optional<AppInfo> &)> done);

// readPackageInfo, or a stand-in for it.
using PackageInfoReader =
    std::function<void(QObject *context, std::function<void(const std::optional<AppInfo> &)>)>;
