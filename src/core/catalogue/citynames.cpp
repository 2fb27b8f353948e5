// Decoding the file of the towns' other names, member by member.
#include "core/catalogue/citynames.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

CityNamesReading decodeCityNames(const std::optional<QByteArray> &bytes)
{
    if (!bytes)
        return {.error = QStringLiteral("the file cannot be read")};
    QJsonParseError error;
    // The raw bytes go straight to the parser, which itself reports invalid UTF-8 as a parse
    // error, so no separate decoding step is needed.
    const QJsonDocument document = QJsonDocument::fromJson(*bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return {.error = error.errorString()};
    if (!document.isObject())
        return {.error = QStringLiteral("the document is not a JSON object")};

    // One town's mistake must not take the other towns' names with it.
    CityNamesReading reading{.names = CityNames()};
    const QJsonObject object = document.object();
    for (auto member = object.constBegin(); member != object.constEnd(); ++member) {
        const QJsonArray array = member.value().toArray();
        const bool allTexts = std::all_of(array.begin(), array.end(),
                                          [](const QJsonValue &name) { return name.isString(); });
        // Both tests are needed: toArray() turns a value that is no array into an empty one, for
        // which all_of is true. A real empty array passes and stores its town with no other names.
        if (!member.value().isArray() || !allTexts) {
            ++reading.leftOut;
            continue;
        }
        QStringList names;
        for (const QJsonValue &name : array)
            names.append(name.toString());
        // A QJsonObject holds each key once, so no insert replaces an earlier town's names.
        reading.names->insert(member.key(), names);
    }
    return reading;
}
