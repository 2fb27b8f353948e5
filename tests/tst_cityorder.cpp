// The city list's name order, the stable sort of the catalogue and the entries selected from it.
#include "core/catalogue/cityorder.h"
#include "testsupport.h"

#include <QJsonObject>
#include <QTest>

namespace {

// The catalogue as the program reads it.
std::optional<CitiesData> catalogue(const char *json)
{
    // Drops the error text; a string that does not decode gives nullopt, which the callers check.
    return decodeCatalogue(QByteArray(json)).document;
}

// Gives one name for each element, in list order. An element that is no object, or whose name is
// missing or no text, gives an empty string, since the Qt JSON conversions fall back to empty
// values.
QStringList namesOf(const QList<CatalogueElement> &cities)
{
    QStringList names;
    for (const CatalogueElement &element : cities)
        names.append(element.value.toObject().value(QLatin1String("name")).toString());
    return names;
}

} // namespace

// Checks the comparison by itself, then the sort built on it, then the selection that sorts the
// catalogue, drops malformed elements and logs what it left out.
class TestCityOrder final : public QObject
{
    Q_OBJECT

private slots:
    void compareCityNames_data();
    void compareCityNames();
    void sortKeepsEqualNamesInPlaceAndIsStable();
    void citiesForSelection_data();
    void citiesForSelection();
};

void TestCityOrder::compareCityNames_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    // The sign expected for comparing a with b: -1 when a comes first, 0 when they are equal, 1
    // when it comes after.
    QTest::addColumn<int>("order");

    QTest::newRow("names equal but for case") << "Калининград"
                                              << "калининГРАД" << 0;
    // Lower-cased, ё is U+0451 and я is U+044F, so Ё follows. Compared as written, Ё (U+0401)
    // would come before Я (U+042F).
    QTest::newRow("Ё after Я") << "Ёлкино"
                               << "Янтарный" << 1;
    QTest::newRow("ё after я in small letters too") << "ёлкино"
                                                    << "яя" << 1;
    QTest::newRow("Latin before Cyrillic") << "Zelenogradsk"
                                           << "Абакан" << -1;
    QTest::newRow("a prefix before the longer name") << "Гусев"
                                                     << "Гусевка" << -1;
    QTest::newRow("the empty name first") << ""
                                          << "А" << -1;
    // Upper-case Б (U+0411) is below а (U+0430); lower-cased it is above.
    QTest::newRow("lower-cased before comparing, Cyrillic") << "Б"
                                                            << "а" << 1;
    QTest::newRow("lower-cased before comparing, Latin") << "B"
                                                         << "a" << 1;
    // By code points U+1F600 would follow U+FF41; by UTF-16 code units its
    // high surrogate U+D83D comes first.
    QTest::newRow("UTF-16 code units, not code points")
        << QString::fromUcs4(U"\U0001F600") << QStringLiteral("\uFF21") << -1;
    // The names part at the fourth letter, where е (U+0435) is below ё (U+0451). A dictionary that
    // treats the two as one letter would put Берёза first, as а precedes о.
    QTest::newRow("not any alphabet: е before ё") << "Березовка"
                                                  << "Берёза" << -1;
    // The shorter name comes second because б is above а; the lengths matter only when one name is
    // the start of the other.
    QTest::newRow("first difference decides, not the length") << "Бa"
                                                              << "Аzzzz" << 1;
}

void TestCityOrder::compareCityNames()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, order);

    // Only the sign of the result is relied on, so any positive value becomes 1 and any negative
    // one -1.
    const auto sign = [](int value) { return (value > 0) - (value < 0); };
    QCOMPARE(sign(::compareCityNames(a, b)), order);
    // Swapping the arguments must flip the sign, as a sort needs a consistent order.
    QCOMPARE(sign(::compareCityNames(b, a)), -order);
}

void TestCityOrder::sortKeepsEqualNamesInPlaceAndIsStable()
{
    std::optional<CitiesData> data = catalogue(R"({"cities": [
        {"name": "Ёлкино", "row": "1", "col": "1"},
        {"name": "светлый", "row": "2", "col": "2"},
        "not an entry",
        {"name": "Балтийск", "row": "3", "col": "3"},
        {"name": "Светлый", "row": "4", "col": "4"},
        {"name": "Baltiysk", "row": "5", "col": "5"}
    ]})");
    QVERIFY(data && data->cities);
    // A reference, so the sort works on the catalogue's own list and not on a copy.
    QList<CatalogueElement> &cities = *data->cities;

    sortCities(cities);
    // The element without a name sorts as an empty one.
    QCOMPARE(namesOf(cities),
             QStringList({"", "Baltiysk", "Балтийск", "светлый", "Светлый", "Ёлкино"}));
    // The text was third in the array and is now first: it is moved like the others, not removed.
    QCOMPARE(cities.at(0).value.toString(), QStringLiteral("not an entry"));
    // Of the two names that differ only in case, the one with row 2 was written before the one
    // with row 4 and must stay ahead of it.
    QCOMPARE(cities.at(3).value.toObject().value("row").toString(), QStringLiteral("2"));

    // A second opening sorts the sorted list: nothing moves, not even
    // the two names that compare equal.
    const QList<CatalogueElement> once = cities;
    // The copy in once keeps the first result, because the list detaches from it when it is sorted
    // again.
    sortCities(cities);
    for (qsizetype i = 0; i < cities.size(); ++i) {
        QCOMPARE(cities.at(i).value, once.at(i).value);
        // The member order has to travel with its element, or an entry's text form would list its
        // members in another element's order.
        QCOMPARE(cities.at(i).memberOrder, once.at(i).memberOrder);
    }
}

void TestCityOrder::citiesForSelection_data()
{
    QTest::addColumn<QByteArray>("json");
    // False passes nullopt to the selection, in place of a catalogue that was decoded.
    QTest::addColumn<bool>("present");
    QTest::addColumn<QStringList>("listed");
    // The messages expected, word for word and in order; an empty list means that nothing may be
    // logged.
    QTest::addColumn<QStringList>("logged");

    QTest::newRow("no catalogue (not loaded, or failed)")
        << QByteArray() << false << QStringList() << QStringList{"<!> No city catalogue to list"};
    QTest::newRow("no cities array")
        << QByteArray(R"({"towns": []})") << true << QStringList()
        << QStringList{"<!> The city catalogue has no \"cities\" array"};
    QTest::newRow("cities that is not an array")
        << QByteArray(R"({"cities": {"name": "Гусев"}})") << true << QStringList()
        << QStringList{"<!> The city catalogue has no \"cities\" array"};
    // An empty array is a valid catalogue, unlike a missing one, so it gives no message.
    QTest::newRow("an empty array lists nothing, silently")
        << QByteArray(R"({"cities": []})") << true << QStringList() << QStringList();
    QTest::newRow("well-formed entries, sorted, nothing logged")
        << QByteArray(R"({"cities": [{"name": "Советск", "row": "326", "col": "262"},
                                     {"name": "Гусев", "row": "339", "col": "267"}]})")
        << true << QStringList{"Гусев", "Советск"} << QStringList();
    // Of the ten elements only Советск and Гусев have all three members as texts, which leaves
    // eight out: four that are no objects, two lacking a member, one with a number for row and one
    // with a null name. The additional member extra does not disqualify Гусев.
    QTest::newRow("malformed elements left out, counted once")
        << QByteArray(R"({"cities": [
               {"name": "Советск", "row": "326", "col": "262"},
               "Гусев", 42, null, ["a"],
               {"row": "1", "col": "2"},
               {"name": "Без столбца", "row": "1"},
               {"name": "Число", "row": 339, "col": "241"},
               {"name": null, "row": "1", "col": "2"},
               {"name": "Гусев", "row": "339", "col": "267", "extra": 1}]})")
        << true << QStringList{"Гусев", "Советск"}
        << QStringList{"<!> City list: 8 of 10 catalogue entries left out: not an object with a "
                       "text \"name\", \"row\" and \"col\""};
}

void TestCityOrder::citiesForSelection()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, present);
    QFETCH(QStringList, listed);
    QFETCH(QStringList, logged);

    std::optional<CitiesData> data = present ? catalogue(json.constData()) : std::nullopt;
    QCOMPARE(data.has_value(), present);
    // Created after the decoding, so the messages compared are those of the selection.
    DebugCapture log;
    // The catalogue is passed as a variable because the call also sorts it in place, which is
    // checked at the end.
    const QList<CityEntry> entries = ::citiesForSelection(data);
    QStringList names;
    for (const CityEntry &entry : entries)
        names.append(entry.name);
    QCOMPARE(names, listed);
    QCOMPARE(log.messages(), logged);
    // The catalogue itself is left sorted, malformed elements and all.
    if (data && data->cities) {
        const QStringList sorted = namesOf(*data->cities);
        // Neighbours may compare equal, and malformed elements count as empty names at the front.
        // Lists of fewer than two elements pass without a comparison.
        for (qsizetype i = 1; i < sorted.size(); ++i)
            QVERIFY2(::compareCityNames(sorted.at(i - 1), sorted.at(i)) <= 0,
                     qPrintable(sorted.at(i)));
    }
}

// Sorting and logging need no GUI, so a core application is enough.
QTEST_GUILESS_MAIN(TestCityOrder)
#include "tst_cityorder.moc"
