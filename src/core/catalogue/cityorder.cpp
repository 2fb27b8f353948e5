// The city list's name comparison, the stable sort of the catalogue and the entries it selects.
#include "core/catalogue/cityorder.h"

#include "core/base/global.h"

#include <QJsonObject>
#include <algorithm>

namespace {

QString sortKeyOf(const CatalogueElement &element)
{
    // Every step tolerates a wrong type: an element that is no object, or whose name is no text,
    // ends as an empty key and so sorts before all named cities.
    return element.value.toObject().value(QLatin1String("name")).toString().toLower();
}

int compareCodeUnits(QStringView a, QStringView b)
{
    const auto [left, right] =
        std::mismatch(a.utf16(), a.utf16() + a.size(), b.utf16(), b.utf16() + b.size());
    const bool leftEnded = left == a.utf16() + a.size();
    const bool rightEnded = right == b.utf16() + b.size();
    // At least one name ran out without a difference. "ab" against "abc" gives 0 - 1 = -1, the
    // reverse gives 1, and equal names give 0. Returning here also keeps the line below from
    // reading past an end.
    if (leftEnded || rightEnded)
        return int(!leftEnded) - int(!rightEnded);
    return *left < *right ? -1 : 1;
}

} // namespace

int compareCityNames(const QString &a, const QString &b)
{
    // Must fold names just as sortKeyOf does, or this comparison would disagree with the order
    // sortCities produces.
    return compareCodeUnits(a.toLower(), b.toLower());
}

void sortCities(QList<CatalogueElement> &cities)
{
    // Each name is lower-cased once, not at every comparison.
    QList<std::pair<QString, CatalogueElement>> keyed;
    keyed.reserve(cities.size());
    // The elements are moved out, so the caller's list holds emptied values until the last loop
    // puts them back in sorted order; leaving in between would lose the catalogue.
    for (CatalogueElement &element : cities)
        keyed.append({sortKeyOf(element), std::move(element)});
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &left, const auto &right) {
        return compareCodeUnits(left.first, right.first) < 0;
    });
    for (qsizetype i = 0; i < cities.size(); ++i)
        cities[i] = std::move(keyed[i].second);
}

QList<CityEntry> citiesForSelection(std::optional<CitiesData> &citiesData)
{
    if (!citiesData || !citiesData->cities) {
        debugPrintEx(citiesData ? QStringLiteral("<!> The city catalogue has no \"cities\" array")
                                : QStringLiteral("<!> No city catalogue to list"));
        return {};
    }
    // A reference, not a copy, so that the sort reaches the caller's catalogue.
    QList<CatalogueElement> &cities = *citiesData->cities;
    sortCities(cities);
    QList<CityEntry> entries;
    entries.reserve(cities.size());
    for (const CatalogueElement &element : cities) {
        if (std::optional<CityEntry> entry = cityEntryOf(element))
            entries.append(std::move(*entry));
    }
    // Refused elements stay in the catalogue and are missing only from the entries, so the
    // difference in size counts them: 100 elements and 97 entries report 3 of 100.
    if (const qsizetype leftOut = cities.size() - entries.size(); leftOut > 0)
        debugPrintEx(QStringLiteral("<!> City list: %1 of %2 catalogue entries left out: not an "
                                    "object with a text \"name\", \"row\" and \"col\"")
                         .arg(leftOut)
                         .arg(cities.size()));
    return entries;
}
