/*
 * Reads the remote configuration document: its text becomes a JSON object, from which the other
 * functions take a replacement picture address and a newer build number. Values of the wrong type
 * or form count as absent, so a damaged document changes nothing.
 */
#include "remoteconfig.h"

#include <QJsonDocument>
#include <QJsonValue>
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
    // A JSON true is not the string "true" and does not switch the override on.
    if (!updateUrl.isString() || updateUrl.toString() != QLatin1String("true") || !url.isString())
        return std::nullopt;
    return url.toString();
}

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
        // Tested before multiplying, so the magnitude cannot overflow. With the positive limit
        // 9223372036854775807, after 922337203685477580 a 7 still passes, while for an 8 the bound
        // falls to 922337203685477579 and the text is refused.
        if (magnitude > (limit - digit) / 10)
            return std::nullopt;
        magnitude = magnitude * 10 + digit;
    }
    if (!negative)
        return qint64(magnitude);
    // The magnitude of the most negative value does not fit in qint64, so it cannot be converted
    // and then negated.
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
