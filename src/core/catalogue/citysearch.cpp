// Typed text against the city names: folding, the Latin spellings, whole-then-begins-then-holds.
#include "core/catalogue/citysearch.h"

#include <algorithm>

namespace {

// The Latin letters with marks: Latin-1's from À on, and Latin Extended-A and -B.
constexpr char16_t firstMarkedLatin = u'\u00C0';
constexpr char16_t pastMarkedLatin = u'\u0250';

// One letter as it is compared: small, ё as е, a hyphen as a blank, and a Latin letter without
// its marks, so that "Łódź" is typed as well as "Lodz", and "Preußisch" as "Preussisch".
QString folded(QChar c)
{
    const QChar small = c.toLower();
    if (small == u'ё')
        return QStringLiteral("е");
    if (small == u'-' || small == u'\u2010' || small == u'\u2011')
        return QStringLiteral(" ");
    if (small == u'ł')
        return QStringLiteral("l");
    if (small == u'ß')
        return QStringLiteral("ss");
    // Only Latin letters lose their marks: й without its breve is another letter.
    if (small >= firstMarkedLatin && small < pastMarkedLatin) {
        const QString parts = QString(small).normalized(QString::NormalizationForm_D);
        QString plain;
        for (const QChar part : parts) {
            if (!part.isMark())
                plain += part;
        }
        return plain;
    }
    return QString(small);
}

QString folded(const QString &text)
{
    QString result;
    result.reserve(text.size());
    for (const QChar c : text)
        result += folded(c);
    return result;
}

// Each small Cyrillic letter with its Latin spellings, blank-separated; ь and ъ have only the
// empty one, being left out.
struct LatinSpelling
{
    char16_t letter;
    const char *ways;
};

constexpr LatinSpelling latin[] = {
    {u'а', "a"},     {u'б', "b"},        {u'в', "v w"},      {u'г', "g"},    {u'д', "d"},
    {u'е', "e"},     {u'ё', "e yo"},     {u'ж', "zh z"},     {u'з', "z"},    {u'и', "i"},
    {u'й', "y i j"}, {u'к', "k"},        {u'л', "l"},        {u'м', "m"},    {u'н', "n"},
    {u'о', "o"},     {u'п', "p"},        {u'р', "r"},        {u'с', "s"},    {u'т', "t"},
    {u'у', "u"},     {u'ф', "f"},        {u'х', "kh h"},     {u'ц', "ts c"}, {u'ч', "ch"},
    {u'ш', "sh"},    {u'щ', "shch sch"}, {u'ъ', ""},         {u'ы', "y i"},  {u'ь', ""},
    {u'э', "e"},     {u'ю', "yu iu ju"}, {u'я', "ya ia ja"},
};

// Nothing for a character that is not a small Cyrillic letter.
QStringList latinSpellings(QChar letter)
{
    for (const LatinSpelling &spelling : latin) {
        if (spelling.letter == letter.unicode())
            return QString::fromLatin1(spelling.ways).split(u' ');
    }
    return {};
}

QList<QStringList> spellingsOf(const QString &name)
{
    QList<QStringList> letters;
    letters.reserve(name.size());
    for (const QChar c : name) {
        QStringList ways{folded(c)};
        for (const QString &way : latinSpellings(c.toLower())) {
            if (!ways.contains(way))
                ways.append(way);
        }
        letters.append(ways);
    }
    return letters;
}

// How far the typed text has to go: to some point of the name, or to its end.
enum class Reach { Begins, Whole };

// Whether the typed text spells the name's letters from the given one on: up to some letter,
// or to the name's end. Typing may stop inside a letter's spelling when the name only has to
// begin with it: "Z" is on its way to the "zh" of ж. Every place in the typed text that some
// choice of spellings reaches is followed at once, so a long name with many choices costs no
// more than its letters times the typed length.
bool spells(const QList<QStringList> &letters, qsizetype first, QStringView typed, Reach reach)
{
    QList<bool> reached(typed.size() + 1, false);
    reached[0] = true;
    for (qsizetype i = first; i < letters.size(); ++i) {
        if (reach == Reach::Begins && reached.constLast())
            return true;
        QList<bool> next(typed.size() + 1, false);
        bool any = false;
        // At the typed text's end only a letter that is left out (ь, ъ) still moves on.
        for (qsizetype at = 0; at <= typed.size(); ++at) {
            if (!reached.at(at))
                continue;
            const QStringView rest = typed.mid(at);
            for (const QString &way : letters.at(i)) {
                if (rest.startsWith(way)) {
                    next[at + way.size()] = true;
                    any = true;
                } else if (reach == Reach::Begins && QStringView(way).startsWith(rest)) {
                    return true;
                }
            }
        }
        if (!any)
            return false;
        reached = std::move(next);
    }
    return reached.constLast();
}

// Whether a word of the name, the first or one after a blank, begins with the text.
bool wordBegins(QStringView name, QStringView text)
{
    for (qsizetype at = 0; at < name.size(); ++at) {
        if ((at == 0 || name.at(at - 1) == u' ') && name.mid(at).startsWith(text))
            return true;
    }
    return false;
}

} // namespace

CitySearch::CitySearch(const QStringList &names, const CityNames &otherNames)
    : cities([&] {
        QList<City> all;
        all.reserve(names.size());
        for (const QString &name : names) {
            City city{.name = spellingsOf(name), .otherNames = {}};
            for (const QString &other : otherNames.value(name))
                city.otherNames.append(folded(other));
            all.append(std::move(city));
        }
        return all;
    }())
{}

qsizetype CitySearch::find(const QString &typed) const
{
    const QString text = folded(typed);
    if (text.isEmpty())
        return -1;
    const auto anyOther = [&](const City &city, auto matches) {
        return std::any_of(city.otherNames.cbegin(), city.otherNames.cend(), matches);
    };
    const auto whole = [&](const City &city) {
        return spells(city.name, 0, text, Reach::Whole) ||
               anyOther(city, [&](const QString &other) { return other == text; });
    };
    const auto begins = [&](const City &city) {
        return spells(city.name, 0, text, Reach::Begins) ||
               anyOther(city, [&](const QString &other) { return other.startsWith(text); });
    };
    // Inside a word only the catalogue's name is looked into: of another name a word's start is
    // what people remember ("Podlaska"), and its middle would answer a typo with whatever town
    // happens to hold those letters.
    const auto holds = [&](const City &city) {
        for (qsizetype first = 1; first < city.name.size(); ++first) {
            if (spells(city.name, first, text, Reach::Begins))
                return true;
        }
        return anyOther(city, [&](const QString &other) { return wordBegins(other, text); });
    };
    auto found = std::find_if(cities.cbegin(), cities.cend(), whole);
    if (found == cities.cend())
        found = std::find_if(cities.cbegin(), cities.cend(), begins);
    if (found == cities.cend())
        found = std::find_if(cities.cbegin(), cities.cend(), holds);
    return found == cities.cend() ? -1 : found - cities.cbegin();
}
