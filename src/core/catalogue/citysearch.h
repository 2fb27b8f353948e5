// Finding a city of the list by what the user types: its catalogue name in Cyrillic or in a Latin
// spelling, or another name its town is known by.
#pragma once

#include "core/catalogue/citynames.h"

#include <QList>
#include <QString>
#include <QStringList>

// What the city list's typing goes to. Case does not count, nor ё against е, nor a hyphen
// against a blank. Latin letters are read against the usual Latin spellings of each catalogue
// name's Cyrillic letters, so "Minsk", "Gdansk" and "Zelena Gura" all find their towns:
//
//   а a, б b, в v or w, г g, д d, е e, ё e or yo, ж zh or z, з z, и i, й y, i or j, к k, л l,
//   м m, н n, о o, п p, р r, с s, т t, у u, ф f, х kh or h, ц ts or c, ч ch, ш sh,
//   щ shch or sch, ы y or i, э e, ю yu, iu or ju, я ya, ia or ja; ь and ъ are left out.
//
// One name may be spelt with several of these at once ("Khelm" and "Helm" both find Хелм).
// A town's other names (CityNames: "Białystok", "Homel", "Warsaw", "Königsberg") are matched as
// they are written. Latin letters with marks count as the plain letter ("Gdańsk", "Łódź"), and
// ß as ss.
class CitySearch final
{
public:
    // The catalogue's names in the list's order, and the other names of their towns under the
    // catalogue's names.
    explicit CitySearch(const QStringList &names, const CityNames &otherNames = {});

    // The first city, in the given order, one of whose names is the whole typed text; failing
    // that, the first one of whose names begins with it; failing that, the first whose catalogue
    // name holds it from the start of one of its letters, or one of whose other names has a word
    // that begins with it ("Podlaska"). A whole name comes first so that every name finds its
    // own town even where another town's name begins with it. -1 when none does, or when
    // nothing is typed.
    qsizetype find(const QString &typed) const;

private:
    // For each letter of a name, every way of typing it.
    using Spellings = QList<QStringList>;
    struct City
    {
        Spellings name;
        // Folded as the typed text is.
        QStringList otherNames;
    };

    const QList<City> cities;
};
