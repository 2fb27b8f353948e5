// The order in which the city list shows the catalogue's cities, and the entries it lists.
#pragma once

#include "core/catalogue/catalogue.h"

#include <QList>
#include <QString>
#include <optional>

// The city list's order of names: both lower-cased with the locale-free
// Unicode mapping, then compared UTF-16 code unit by code unit, a name
// before every longer name that begins with it. So Latin comes before
// Cyrillic and "ё" after "я": code units, not any language's alphabet.
// Negative, zero or positive, like a three-way comparison.
int compareCityNames(const QString &a, const QString &b);

// Sorts the catalogue's "cities" array in place by that order. An element
// without a text "name" sorts as an empty name. Entries with equal names
// keep their places, so the list looks the same at every opening.
void sortCities(QList<CatalogueElement> &cities);

// What the city selection lists, in its order: sorts the catalogue's cities
// in place (they stay sorted), then takes every entry that keeps to the
// catalogue's format. Writes one "<!> " line when there is nothing to list
// or some elements had to be left out.
QList<CityEntry> citiesForSelection(std::optional<CitiesData> &citiesData);
