// The configuration document from its text to the shared state: decoding, fetching, and
// applying it with the new-version check.
#include "core/state/remoteconfig.h"

#include "core/base/buildsettings.h"
#include "core/base/global.h"
#include "core/net/httpclient.h"
#include "core/state/appstate.h"

#include <QJsonDocument>
#include <QJsonValue>
#include <QUrl>
#include <limits>

QJsonObject decodeRemoteConfig(const QString &text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    return document.isObject() ? document.object() : QJsonObject();
}

std::optional<QString> pictureUrlOverride(const QJsonObject &config)
{
    const QJsonValue updateUrl = config.value(QLatin1String("update_url"));
    const QJsonValue url = config.value(QLatin1String("url"));
    if (!updateUrl.isString() || updateUrl.toString() != QLatin1String("true") || !url.isString())
        return std::nullopt;
    return url.toString();
}

// Not QString::toLongLong, though it agrees on signs, leading zeros, other scripts' digits and
// the 64-bit range: Qt 6.4's stops at a NUL character and reads "13\0x" as 13, where a
// document's build number must be digits to its end.
std::optional<qint64> parseInteger(const QString &text)
{
    const QString trimmed = text.trimmed();
    qsizetype at = 0;
    bool negative = false;
    if (at < trimmed.size() && (trimmed.at(at) == u'+' || trimmed.at(at) == u'-')) {
        negative = trimmed.at(at) == u'-';
        ++at;
    }
    if (at == trimmed.size())
        return std::nullopt;
    // Gathered as a magnitude, so the most negative value still fits.
    const quint64 limit = negative ? quint64(std::numeric_limits<qint64>::max()) + 1
                                   : quint64(std::numeric_limits<qint64>::max());
    quint64 magnitude = 0;
    for (; at < trimmed.size(); ++at) {
        const char16_t c = trimmed.at(at).unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const unsigned digit = c - u'0';
        if (magnitude > (limit - digit) / 10)
            return std::nullopt;
        magnitude = magnitude * 10 + digit;
    }
    if (!negative)
        return qint64(magnitude);
    return magnitude == quint64(std::numeric_limits<qint64>::max()) + 1
               ? std::numeric_limits<qint64>::min()
               : -qint64(magnitude);
}

bool announcesNewerBuild(const QJsonObject &config, const QString &installedBuild)
{
    const QJsonValue build = config.value(QLatin1String("build"));
    if (!build.isString())
        return false;
    const std::optional<qint64> published = parseInteger(build.toString());
    if (!published)
        return false;
    const std::optional<qint64> installed = parseInteger(installedBuild);
    return installed && *installed < *published;
}

void loadJSONData(MyHttpOverrides &http, const QString &configBaseUrl, QObject *context,
                  std::function<void(const QString &text)> done,
                  std::chrono::milliseconds transferTimeout, std::chrono::milliseconds deadline)
{
    // Without a configuration server the URL is relative, and the client
    // fails it like any other request that cannot be made.
    const QUrl url(configBaseUrl + QString::fromUtf8(buildsettings::appId) +
                   QStringLiteral(".json"));
    http.createHttpClient().get(
        url, context,
        [done = std::move(done)](const HttpResult &result) {
            if (result.failed || result.status != 200) {
                done(QStringLiteral("{}"));
                return;
            }
            const std::optional<QString> text = decodeBody(result.body, result.contentType);
            done(text ? *text : QStringLiteral("{}"));
        },
        HttpLimits{.transferTimeout = transferTimeout, .deadline = deadline});
}

RemoteConfig::RemoteConfig(MyHttpOverrides &http, QString configBaseUrl, AppState &state,
                           RemoteConfigWiring wiring, QObject *parent)
    : QObject(parent)
    , http(http)
    , configBaseUrl(std::move(configBaseUrl))
    , state(state)
    , wiring(std::move(wiring))
{}

RemoteConfig::~RemoteConfig() = default;

void RemoteConfig::load()
{
    loadJSONData(
        http, configBaseUrl, this, [this](const QString &text) { apply(text); },
        wiring.fetchTimeout);
}

void RemoteConfig::apply(const QString &text)
{
    const QJsonObject config = decodeRemoteConfig(text);
    state.setRemoteConfig(config);
    // The override and the update check both wait for the program's own
    // information: the check compares its build with the document's.
    wiring.packageInfo(this, [this, config](const std::optional<AppInfo> &info) {
        if (info)
            packageInfoArrived(config, *info);
    });
}

void RemoteConfig::packageInfoArrived(const QJsonObject &config, const AppInfo &info)
{
    // Retrievals read the template when they build a picture URL, so the
    // ones already past that point keep the built-in address.
    if (const std::optional<QString> url = pictureUrlOverride(config)) {
        state.setPictureUrlTemplate(*url);
        debugPrintEx(QStringLiteral("New URL: ") + loggedValue(*url));
    }
    auto check = [this, config, installed = info.buildNumber] {
        checkForUpdate(config, installed);
    };
    if (wiring.afterNextFrame)
        wiring.afterNextFrame(this, std::move(check));
    else
        check();
}

void RemoteConfig::checkForUpdate(const QJsonObject &config, const QString &installedBuild)
{
    if (announcesNewerBuild(config, installedBuild))
        emit updateNoticeDue(updateNoticeText, updateNoticeMs);
}
