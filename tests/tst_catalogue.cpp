// Decoding the city catalogue, and its elements turned into the city list's entries in their
// written member order; decoding the file of the towns' other names.
#include "core/catalogue/catalogue.h"
#include "core/catalogue/citynames.h"

#include <QTest>

// Feeds bytes to the two decoders and compares what comes out. Broken input makes the whole
// reading fail with an error, while a sound document with odd contents still decodes, and its odd
// parts are kept or counted.
class TestCatalogue final : public QObject
{
    Q_OBJECT

private slots:
    void decodeCatalogue_data();
    void decodeCatalogue();
    void citiesArray_data();
    void citiesArray();
    void entryKeepsTheCataloguesMemberOrder_data();
    void entryKeepsTheCataloguesMemberOrder();
    void decodeCityNames_data();
    void decodeCityNames();
};

void TestCatalogue::decodeCatalogue_data()
{
    // False stands for a file that could not be read and is passed as nullopt. That differs from
    // an empty file, which is present with no bytes; both must fail.
    QTest::addColumn<bool>("present");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("decodes");

    QTest::newRow("the catalogue's own form")
        << true
        << QStringLiteral(R"({"cities": [{"name": "Гусев", "row": "339", "col": "267"}]})").toUtf8()
        << true;
    QTest::newRow("an object without cities is still an object")
        << true << QByteArray("{}") << true;
    QTest::newRow("file missing") << false << QByteArray() << false;
    // The byte 0xFF cannot occur in UTF-8, so this fails although the JSON around it is well
    // formed.
    QTest::newRow("not UTF-8") << true << QByteArray("{\"cities\": [\"\xff\"]}") << false;
    QTest::newRow("not JSON") << true << QByteArray("{\"cities\": [") << false;
    QTest::newRow("an array, not an object") << true << QByteArray("[]") << false;
    QTest::newRow("empty file") << true << QByteArray() << false;
}

void TestCatalogue::decodeCatalogue()
{
    QFETCH(bool, present);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, decodes);

    // The leading :: is needed because inside the class the bare name means the test slot, which
    // hides the free function.
    const CatalogueReading reading =
        ::decodeCatalogue(present ? std::optional<QByteArray>(bytes) : std::nullopt);
    QCOMPARE(reading.document.has_value(), decodes);
    // An error text and a document exclude each other: one of the two is there in every row.
    QCOMPARE(reading.error.isEmpty(), decodes);
}

void TestCatalogue::citiesArray_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // The number of elements expected, or -1 when cities must hold no value at all. An empty array
    // gives 0 and does hold a value.
    QTest::addColumn<int>("elements");

    QTest::newRow("no cities member") << QByteArray(R"({"towns": []})") << -1;
    QTest::newRow("cities that is an object") << QByteArray(R"({"cities": {}})") << -1;
    QTest::newRow("cities that is a text") << QByteArray(R"({"cities": "Гусев"})") << -1;
    QTest::newRow("an empty array") << QByteArray(R"({"cities": []})") << 0;
    // Object, number, text, null and array make five. Sorting out the malformed ones is left to
    // the code that builds the entries.
    QTest::newRow("every element kept, malformed ones too")
        << QByteArray(R"({"cities": [{"name": "Гусев"}, 5, "x", null, []]})") << 5;
}

void TestCatalogue::citiesArray()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, elements);

    const CatalogueReading reading = ::decodeCatalogue(bytes);
    // A missing or wrongly typed cities member is not a decoding error, so the document is there
    // in every row.
    QVERIFY(reading.document);
    QCOMPARE(reading.document->cities.has_value(), elements >= 0);
    if (elements >= 0)
        QCOMPARE(reading.document->cities->size(), elements);
}

void TestCatalogue::entryKeepsTheCataloguesMemberOrder_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("textForm");

    // QJsonObject keeps its members sorted by key, which would give col, name, row. Seeing name
    // first and row before col shows that the written order was recorded separately.
    QTest::newRow("the catalogue's own order")
        << QStringLiteral(R"({"cities": [{"name": "Калининград", "row": "339", "col": "241"}]})")
               .toUtf8()
        << QStringLiteral("{name: Калининград, row: 339, col: 241}");
    QTest::newRow("an unusual order is not sorted")
        << QStringLiteral(R"({"cities": [{"col": "241", "name": "Калининград", "row": "339"}]})")
               .toUtf8()
        << QStringLiteral("{col: 241, name: Калининград, row: 339}");
    // Texts lose their quotes, also inside lists and objects, null and true appear as words, and
    // 2.0 becomes 2 while 1.5 stays.
    QTest::newRow("other members shown in place, each in its form")
        << QByteArray(R"({"cities": [{"zone": 3, "name": "A", "row": "1", "v": [1, "x", null,
            true, 1.5, 2.0], "o": {"a": "t", "b": 1}, "col": "2"}]})")
        << QStringLiteral("{zone: 3, name: A, row: 1, v: [1, x, null, true, 1.5, 2], "
                          "o: {a: t, b: 1}, col: 2}");
    QTest::newRow("escaped member names and values")
        << QByteArray(R"({"cities": [{"r\u006fw": "1", "col": "2", "name": "a\"b\\c]}"}]})")
        << QStringLiteral("{row: 1, col: 2, name: a\"b\\c]}}");
    // The second name replaces the value A by B but does not move the member behind row.
    QTest::newRow("a repeated member keeps its first place and its last value")
        << QByteArray(R"({"cities": [{"name": "A", "row": "1", "name": "B", "col": "2"}]})")
        << QStringLiteral("{name: B, row: 1, col: 2}");
    // The order must come from the same array as the values. Taking it from the first one would
    // give row, name, col.
    QTest::newRow("the last cities array is the one that counts")
        << QByteArray(R"({"cities": [{"row": "9", "name": "X", "col": "9"}],
                         "cities": [{"col": "2", "row": "1", "name": "Y"}]})")
        << QStringLiteral("{col: 2, row: 1, name: Y}");
    // Only the member at the top level counts, not the one inside meta, the one spelled out in the
    // text s, or the one inside after. The list adds a bracket within a text and nested empty
    // containers, which would upset a plain count of brackets.
    QTest::newRow("lookalikes elsewhere in the document are skipped")
        << QByteArray(R"({"meta": {"cities": [{"b": 1, "a": 2}]}, "s": "\"cities\": [{",
                         "list": [{"x": "]"}, [[]], {}], "cities": [
                         {"row": "1", "col": "2", "name": "Z"}], "after": {"cities": 1}})")
        << QStringLiteral("{row: 1, col: 2, name: Z}");
}

void TestCatalogue::entryKeepsTheCataloguesMemberOrder()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, textForm);

    const CatalogueReading reading = ::decodeCatalogue(bytes);
    QVERIFY(reading.document && reading.document->cities);
    QCOMPARE(reading.document->cities->size(), 1);
    // Every row has name, row and col as texts, so an entry must come out whatever other members
    // stand around them.
    const std::optional<CityEntry> entry = cityEntryOf(reading.document->cities->first());
    QVERIFY(entry);
    QCOMPARE(entry->textForm, textForm);
}

void TestCatalogue::decodeCityNames_data()
{
    QTest::addColumn<bool>("present");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("decodes");
    // Each town's names as "town: name, name", sorted by town.
    QTest::addColumn<QStringList>("names");
    // Counts whole members dropped, not single names: a list with one wrong element adds one.
    // Readings that fail expect 0.
    QTest::addColumn<int>("leftOut");

    // The towns are written in the other order here and expected sorted, while the names within a
    // town keep their written order.
    QTest::newRow("the file's own form")
        << true
        << QStringLiteral(R"({"Гомель": ["Homieĺ", "Homel"], "Белосток": ["Białystok"]})").toUtf8()
        << true << QStringList{"Белосток: Białystok", "Гомель: Homieĺ, Homel"} << 0;
    QTest::newRow("an empty object: no names, and no fault")
        << true << QByteArray("{}") << true << QStringList() << 0;
    QTest::newRow("a member that is no list is left out, the others kept")
        << true << QByteArray(R"({"A": "a", "B": ["b"], "C": null})") << true << QStringList{"B: b"}
        << 2;
    // A mixes a text with a number and C holds a list within its list, so both go and only B
    // remains, with nothing saved from A.
    QTest::newRow("a list holding something else than texts is left out whole")
        << true << QByteArray(R"({"A": ["a", 1], "B": ["b"], "C": [["c"]]})") << true
        << QStringList{"B: b"} << 2;
    QTest::newRow("file missing") << false << QByteArray() << false << QStringList() << 0;
    QTest::newRow("not UTF-8") << true << QByteArray("{\"A\": [\"\xff\"]}") << false
                               << QStringList() << 0;
    QTest::newRow("not JSON") << true << QByteArray("{\"A\": [") << false << QStringList() << 0;
    QTest::newRow("an array, not an object")
        << true << QByteArray(R"([["Homel"]])") << false << QStringList() << 0;
    QTest::newRow("empty file") << true << QByteArray() << false << QStringList() << 0;
}

void TestCatalogue::decodeCityNames()
{
    QFETCH(bool, present);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, decodes);
    QFETCH(QStringList, names);
    QFETCH(int, leftOut);

    const CityNamesReading reading =
        ::decodeCityNames(present ? std::optional<QByteArray>(bytes) : std::nullopt);
    QCOMPARE(reading.names.has_value(), decodes);
    QCOMPARE(reading.error.isEmpty(), decodes);
    QCOMPARE(reading.leftOut, leftOut);
    // A failed reading becomes an empty set of names, so the comparison below works for every row.
    const CityNames decoded = reading.names.value_or(CityNames());
    QStringList found;
    for (auto town = decoded.cbegin(); town != decoded.cend(); ++town)
        found.append(town.key() + QStringLiteral(": ") + town.value().join(QStringLiteral(", ")));
    // Sorting here keeps the comparison independent of the order in which CityNames is walked.
    found.sort();
    QCOMPARE(found, names);
}

// Decoding needs no windows, so the application object is made without GUI support.
QTEST_GUILESS_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
