// The other names of the catalogue's towns (assets/city-names.json): the ones people type for
// them besides the catalogue's Russian name, and the file's decoding.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

// Under a name exactly as the catalogue writes it, the other names its town is known by: the
// local Latin name, its usual English or other Latin spellings, the town's former German name.
// The catalogue's entries stay as they are; a name here that the catalogue lacks finds nothing.
using CityNames = QHash<QString, QStringList>;

// The names as read from their file, or the reason there are none.
struct CityNamesReading
{
    std::optional<CityNames> names{};
    QString error{};
    // Members of the file left out for not being a list of texts; the rest still counts.
    qsizetype leftOut = 0;
};

// Bytes that are missing, not JSON (UTF-8 included) or not a JSON object give no names.
CityNamesReading decodeCityNames(const std::optional<QByteArray> &bytes);
