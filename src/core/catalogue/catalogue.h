// The city catalogue (assets/cities.json): its elements with their members' written order, its
// decoding, and the city list's entries taken from it.
#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// One element of the catalogue's "cities" array, with the names of its
// members in the order the catalogue's text writes them: QJsonObject keeps
// its keys sorted, and the city list shows each entry as it was written.
struct CatalogueElement
{
    QJsonValue value{};
    // Empty unless the element is an object.
    QStringList memberOrder{};
};

// The decoded catalogue. The selection sorts its cities in place, and they
// stay sorted for the rest of the run.
struct CitiesData
{
    // Nothing when the document has no "cities" array.
    std::optional<QList<CatalogueElement>> cities{};
};

// The city catalogue as read from its file: the decoded catalogue, or the
// reason there is none.
struct CatalogueReading
{
    std::optional<CitiesData> document{};
    QString error{};
};

// Bytes that are missing, not UTF-8, not JSON or not a JSON object give no
// catalogue.
CatalogueReading decodeCatalogue(const std::optional<QByteArray> &bytes);

// An entry that the city list can show: a catalogue object with a text
// "name", "row" and "col".
struct CityEntry
{
    QString name{};
    QString row{};
    QString col{};
    // "{name: Калининград, row: 339, col: 241}": every member of the
    // catalogue object, in the catalogue's order.
    QString textForm{};

    friend bool operator==(const CityEntry &, const CityEntry &) = default;
};

// The element as an entry, or nothing when it breaks the catalogue's format.
std::optional<CityEntry> cityEntryOf(const CatalogueElement &element);
