// Decoding the city catalogue and turning its elements into the entries of the city list.
#include "core/catalogue/catalogue.h"

#include "core/catalogue/jsonmemberorder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QSet>
#include <QStringDecoder>
#include <QVariant>

namespace {

QList<CatalogueElement> elementsOf(const QJsonArray &cities,
                                   const std::optional<QList<QStringList>> &orders)
{
    // Orders are matched to elements by index alone, so with a different count no index can be
    // trusted and every element falls back to its sorted keys.
    const bool ordersFit = orders && orders->size() == cities.size();
    QList<CatalogueElement> elements;
    elements.reserve(cities.size());
    for (qsizetype i = 0; i < cities.size(); ++i) {
        CatalogueElement element{.value = cities.at(i)};
        if (element.value.isObject()) {
            const QStringList keys = element.value.toObject().keys();
            // The sizes are compared as well as the sets, because a set hides repeats: name, row,
            // name equals the keys name, row as a set, but 3 against 2 refuses it. An accepted
            // order therefore names each key exactly once.
            const bool orderFits = ordersFit && orders->at(i).size() == keys.size() &&
                                   QSet<QString>(orders->at(i).cbegin(), orders->at(i).cend()) ==
                                       QSet<QString>(keys.cbegin(), keys.cend());
            element.memberOrder = orderFits ? orders->at(i) : keys;
        }
        elements.append(std::move(element));
    }
    return elements;
}

// A value as the city list's line shows it: texts bare, lists in brackets,
// objects in braces.
QString textOf(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        // Integers stay integers, without an exponent however large.
        const QVariant number = value.toVariant();
        // A number held as an integer becomes a LongLong variant; others go on as doubles, printed
        // with the fewest digits that read back as the same value, so 0.1 stays "0.1".
        if (number.typeId() == QMetaType::LongLong)
            return QString::number(number.toLongLong());
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Array: {
        QStringList items;
        for (const QJsonValue &item : value.toArray())
            items.append(textOf(item));
        return u'[' + items.join(QStringLiteral(", ")) + u']';
    }
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        QStringList members;
        // Nested objects come out in QJsonObject's sorted key order; a written order is kept only
        // for the element's own members.
        for (auto it = object.constBegin(); it != object.constEnd(); ++it)
            members.append(it.key() + QStringLiteral(": ") + textOf(it.value()));
        return u'{' + members.join(QStringLiteral(", ")) + u'}';
    }
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    // Null and Undefined both end here, so a name that the object lacks would also show as "null".
    return QStringLiteral("null");
}

} // namespace

CatalogueReading decodeCatalogue(const std::optional<QByteArray> &bytes)
{
    if (!bytes)
        return {.error = QStringLiteral("the file cannot be read")};
    QStringDecoder utf8(QStringDecoder::Utf8);
    // decode() returns a lazy result that converts only when it becomes a QString. With auto here,
    // hasError() would be asked before any byte was decoded.
    const QString text = utf8.decode(*bytes);
    if (utf8.hasError())
        return {.error = QStringLiteral("the file is not valid UTF-8")};
    QJsonParseError error;
    // The parser gets the same decoded text that arrayMemberOrder reads below, so the values and
    // the member orders come from one source.
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        return {.error = error.errorString()};
    if (!document.isObject())
        return {.error = QStringLiteral("the document is not a JSON object")};

    CitiesData data;
    const QJsonValue cities = document.object().value(QLatin1String("cities"));
    // A missing "cities" array is no error here: the document is returned with cities unset, which
    // citiesForSelection reports. An empty array gives an empty list instead.
    if (cities.isArray())
        data.cities = elementsOf(cities.toArray(), arrayMemberOrder(text, u"cities"));
    return {.document = std::move(data)};
}

std::optional<CityEntry> cityEntryOf(const CatalogueElement &element)
{
    if (!element.value.isObject())
        return std::nullopt;
    const QJsonObject object = element.value.toObject();
    const QJsonValue name = object.value(QLatin1String("name"));
    const QJsonValue row = object.value(QLatin1String("row"));
    const QJsonValue col = object.value(QLatin1String("col"));
    // Only JSON texts pass: "row": "339" is accepted, while the bare number 339 refuses the whole
    // element.
    if (!name.isString() || !row.isString() || !col.isString())
        return std::nullopt;

    QStringList members;
    // Walks the written order, not the object, and takes in members beyond the three required.
    // Since texts are shown bare, row "339" becomes "row: 339".
    for (const QString &member : element.memberOrder)
        members.append(member + QStringLiteral(": ") + textOf(object.value(member)));
    return CityEntry{.name = name.toString(),
                     .row = row.toString(),
                     .col = col.toString(),
                     .textForm = u'{' + members.join(QStringLiteral(", ")) + u'}'};
}
