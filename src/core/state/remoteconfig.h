#pragma once

// The maker's configuration document, fetched once at start: it may move the forecast picture
// to a new address and announce a newer build. Its fetch, its decoding, how it is applied to
// the shared state and when the new-version notice is due all live here.
#include "core/base/packageinfo.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

class AppState;
class MyHttpOverrides;

// A configuration server that stops sending is given up after this long, so
// it holds back the first picture for a few seconds at most.
inline constexpr std::chrono::milliseconds configFetchTimeout{5000};
// And one that sends a byte now and then, never going quiet for that long,
// is given up after this long in all.
inline constexpr std::chrono::milliseconds configFetchDeadline{15000};

// The remote configuration document's text, or "{}" after any failure, including a server
// that sends nothing for the transfer timeout or takes longer than the deadline. The document
// is named after the program's application id. Completes once, later, on the context's
// thread.
void loadJSONData(MyHttpOverrides &http, const QString &configBaseUrl, QObject *context,
                  std::function<void(const QString &text)> done,
                  std::chrono::milliseconds transferTimeout = configFetchTimeout,
                  std::chrono::milliseconds deadline = configFetchDeadline);

// Shown once when the document announces a build newer than this one.
inline const QString updateNoticeText = QStringLiteral("🔥   Вышла новая версия приложения!");
inline constexpr int updateNoticeMs = 4000;

// The document's text as an object; anything that is not a JSON object
// counts as an empty document.
QJsonObject decodeRemoteConfig(const QString &text);

// The picture URL template that replaces the built-in one, when the
// document asks for it with "update_url" exactly the string "true" and
// gives "url" as a string.
std::optional<QString> pictureUrlOverride(const QJsonObject &config);

// A decimal integer of ASCII digits with an optional sign, white space around it ignored.
// Nothing for anything else, and for values beyond 64 bits.
std::optional<qint64> parseInteger(const QString &text);

// Whether "build" names a newer build than the installed one; false when
// either number cannot be read.
bool announcesNewerBuild(const QJsonObject &config, const QString &installedBuild);

// What the remote configuration's processing reaches outside the program's
// own state; tests stand in for each part.
struct RemoteConfigWiring
{
    // Where the installed build number comes from.
    PackageInfoReader packageInfo = readPackageInfo;
    // How long the configuration server may stay silent.
    std::chrono::milliseconds fetchTimeout = configFetchTimeout;
    // Runs the update check once the window has drawn its next frame, while the context lives;
    // unset, it runs at once. Core knows no window, so whoever builds one lends its wait here.
    std::function<void(QObject *context, std::function<void()> check)> afterNextFrame;
};

// Fetches the document once and applies it: the document itself and the picture address it
// names go to the shared state, of which this is their one writer, and a newer build makes the
// notice due once the window has drawn a frame.
class RemoteConfig final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RemoteConfig)

public:
    RemoteConfig(MyHttpOverrides &http, QString configBaseUrl, AppState &state,
                 RemoteConfigWiring wiring, QObject *parent = nullptr);
    ~RemoteConfig() override;

    // Starts the fetch; everything else follows from its answer.
    void load();

signals:
    // The document announces a build newer than this one: emitted after the window's next
    // frame that follows the arrival of the package information, so once for a load() at
    // most. Carries updateNoticeText and updateNoticeMs; whoever shows the notice finds where.
    void updateNoticeDue(const QString &text, int durationMs);

private:
    void apply(const QString &text);
    void packageInfoArrived(const QJsonObject &config, const AppInfo &info);
    void checkForUpdate(const QJsonObject &config, const QString &installedBuild);

    MyHttpOverrides &http;
    const QString configBaseUrl;
    AppState &state;
    RemoteConfigWiring wiring;
};
