// Finding a city of the list by what the user types: in Cyrillic or in a Latin spelling.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// What the city list's typing goes to. Case does not count, nor ё against е, nor a hyphen
// against a blank. Latin letters are read against the usual Latin spellings of each name's
// Cyrillic letters, so "Minsk", "Gdansk" and "Zelena Gura" all find their towns:
//
//   а a, б b, в v or w, г g, д d, е e, ё e or yo, ж zh or z, з z, и i, й y, i or j, к k, л l,
//   м m, н n, о o, п p, р r, с s, т t, у u, ф f, х kh or h, ц ts or c, ч ch, ш sh,
//   щ shch or sch, ы y or i, э e, ю yu, iu or ju, я ya, ia or ja; ь and ъ are left out.
//
// One name may be spelt with several of these at once ("Khelm" and "Helm" both find Хелм).
// Latin letters with marks count as the plain letter ("Gdańsk", "Łódź").
class CitySearch final
{
public:
    explicit CitySearch(const QStringList &names);

    // The first name, in the given order, that begins with the typed text; failing that, the
    // first that holds it from the start of one of its letters. -1 when none does, or when
    // nothing is typed.
    qsizetype find(const QString &typed) const;

private:
    // For each letter of a name, every way of typing it.
    using Spellings = QList<QStringList>;

    const QList<Spellings> names;
};
