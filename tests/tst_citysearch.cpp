// Finding a city by what is typed: a whole name before a beginning before a name holding it,
// case, ё and е, Latin spellings, and the towns' other names.
#include "core/catalogue/citysearch.h"

#include <QTest>

namespace {

// Part of the shipped catalogue, in the list's order.
const QStringList listed{
    "Бельско-Бяла", "Брест",      "Бяла-Подляска", "Гданьск",     "Гродно",
    "Гусев",        "Жешув",      "Жлобин",        "Зелёна-Гура", "Минск",
    "Могилёв",      "Новы-Сонч",  "Свиноуйсьце",   "Светлогорск", "Светлогорск (Гомельская обл.)",
    "Хелм",         "Ченстохова", "Щецин",         "Эльблонг",    "Янтарный"};

// Part of the shipped catalogue, in the list's order, with some of its towns' other names.
const QStringList named{"Багратионовск",
                        "Белосток",
                        "Бельско-Бяла",
                        "Бяла-Подляска",
                        "Варшава",
                        "Гомель",
                        "Калининград",
                        "Мальборк",
                        "Могилёв",
                        "Светлогорск",
                        "Светлогорск (Гомельская обл.)",
                        "Ченстохова"};
const CityNames otherNames{{"Багратионовск", {"Preußisch Eylau"}},
                           {"Белосток", {"Białystok"}},
                           {"Бельско-Бяла", {"Bielsko-Biała"}},
                           {"Бяла-Подляска", {"Biała Podlaska"}},
                           {"Варшава", {"Warszawa", "Warsaw"}},
                           {"Гомель", {"Homieĺ", "Homel", "Homyel"}},
                           {"Калининград", {"Königsberg"}},
                           {"Мальборк", {"Malbork"}},
                           {"Могилёв", {"Mahilioŭ", "Mahilyow"}},
                           {"Светлогорск", {"Rauschen"}},
                           {"Светлогорск (Гомельская обл.)", {"Svietlahorsk", "Svyetlahorsk"}},
                           {"Ченстохова", {"Częstochowa"}},
                           // A name the catalogue lacks finds nothing.
                           {"Могилев", {"Mogilev-on-Dnieper"}}};

} // namespace

class TestCitySearch final : public QObject
{
    Q_OBJECT

private slots:
    void find_data();
    void find();
    void anOrderOfItsOwn();
    void findByOtherNames_data();
    void findByOtherNames();
    void aWholeNameFindsItsOwnTown();
};

void TestCitySearch::find_data()
{
    QTest::addColumn<QString>("typed");
    // Empty when nothing is found.
    QTest::addColumn<QString>("found");

    QTest::newRow("the start of a name") << "Гр"
                                         << "Гродно";
    QTest::newRow("case does not count") << "гРОДНО"
                                         << "Гродно";
    QTest::newRow("the first of several that begin with it") << "Б"
                                                             << "Бельско-Бяла";
    QTest::newRow("a name beginning with it before an earlier one holding it") << "Бяла"
                                                                               << "Бяла-Подляска";
    QTest::newRow("held in the middle when none begins with it") << "Подл"
                                                                 << "Бяла-Подляска";
    QTest::newRow("held: the first in the list's order") << "ск"
                                                         << "Бельско-Бяла";
    QTest::newRow("е typed finds ё") << "Зелена"
                                     << "Зелёна-Гура";
    QTest::newRow("ё typed finds е") << "Брёст"
                                     << "Брест";
    QTest::newRow("a blank finds a hyphen") << "Зелена Г"
                                            << "Зелёна-Гура";
    QTest::newRow("a region in brackets") << "(гом"
                                          << "Светлогорск (Гомельская обл.)";
    QTest::newRow("Latin, a plain name") << "Minsk"
                                         << "Минск";
    QTest::newRow("Latin, small letters") << "grodno"
                                          << "Гродно";
    QTest::newRow("Latin, letter for letter") << "Brest"
                                              << "Брест";
    QTest::newRow("Latin, ь left out") << "Gdansk"
                                       << "Гданьск";
    QTest::newRow("Latin, a mark on a letter") << "Gdańsk"
                                               << "Гданьск";
    QTest::newRow("Latin, held in the middle, я as ya") << "Podlyask"
                                                        << "Бяла-Подляска";
    QTest::newRow("Latin, held in the middle, я as ia") << "Podliask"
                                                        << "Бяла-Подляска";
    QTest::newRow("Latin, just Podl") << "Podl"
                                      << "Бяла-Подляска";
    QTest::newRow("Latin, х as kh") << "Khelm"
                                    << "Хелм";
    QTest::newRow("Latin, х as h") << "Helm"
                                   << "Хелм";
    QTest::newRow("Latin, ж as zh") << "Zhlobin"
                                    << "Жлобин";
    QTest::newRow("Latin, ж as z") << "Zeshuv"
                                   << "Жешув";
    QTest::newRow("Latin, stopped inside zh, goes to the first z or zh") << "Z"
                                                                         << "Жешув";
    QTest::newRow("Latin, ц as ts") << "Shchetsin"
                                    << "Щецин";
    QTest::newRow("Latin, щ as sch, ц as c") << "Schecin"
                                             << "Щецин";
    QTest::newRow("Latin, ч as ch") << "Chenst"
                                    << "Ченстохова";
    QTest::newRow("Latin, в as w, й as j") << "Swinoujsce"
                                           << "Свиноуйсьце";
    QTest::newRow("Latin, й as y") << "Svinouys"
                                   << "Свиноуйсьце";
    QTest::newRow("Latin, ё as yo") << "Mogilyov"
                                    << "Могилёв";
    QTest::newRow("Latin, ё as e") << "Mogilev"
                                   << "Могилёв";
    QTest::newRow("Latin, я as ya, ы as y") << "Yantarny"
                                            << "Янтарный";
    QTest::newRow("Latin, a hyphen typed as a hyphen") << "Nowy-Sonch"
                                                       << "Новы-Сонч";
    QTest::newRow("Latin and Cyrillic mixed") << "Minск"
                                              << "Минск";
    QTest::newRow("nothing holds it") << "Минскк"
                                      << "";
    QTest::newRow("Latin that spells nothing") << "Warsaw"
                                               << "";
    QTest::newRow("held only across a letter's spelling, not inside one") << "hchetsin"
                                                                          << "";
    QTest::newRow("nothing typed") << ""
                                   << "";
}

void TestCitySearch::find()
{
    QFETCH(QString, typed);
    QFETCH(QString, found);

    const qsizetype index = CitySearch(listed).find(typed);
    QCOMPARE(index < 0 ? QString() : listed.at(index), found);
}

void TestCitySearch::anOrderOfItsOwn()
{
    // Whatever order the names come in, the first that matches is the one given back.
    const CitySearch search({"Минск", "Гданьск", "Бяла-Подляска", "Подляска"});
    QCOMPARE(search.find(QStringLiteral("ск")), 0);
    QCOMPARE(search.find(QStringLiteral("podl")), 3);
    QCOMPARE(CitySearch({}).find(QStringLiteral("Минск")), -1);
}

void TestCitySearch::findByOtherNames_data()
{
    QTest::addColumn<QString>("typed");
    // Empty when nothing is found.
    QTest::addColumn<QString>("found");

    QTest::newRow("the local Latin name") << "Białystok"
                                          << "Белосток";
    QTest::newRow("the local Latin name without its marks, small") << "bialystok"
                                                                   << "Белосток";
    QTest::newRow("the start of another name, not a catalogue name holding it (Ченстохова)")
        << "Ho"
        << "Гомель";
    QTest::newRow("the start of another name that no transliteration reaches") << "Hom"
                                                                               << "Гомель";
    QTest::newRow("a Belarusian name in the national romanization") << "Mahilioŭ"
                                                                    << "Могилёв";
    QTest::newRow("a Belarusian name in its English form, not an earlier Ma-") << "Mahilyow"
                                                                               << "Могилёв";
    QTest::newRow("the English name of a capital") << "warsaw"
                                                   << "Варшава";
    QTest::newRow("the Polish name of a capital") << "Warszawa"
                                                  << "Варшава";
    QTest::newRow("a former German name") << "Königsberg"
                                          << "Калининград";
    QTest::newRow("a former German name without its umlaut") << "Konigsberg"
                                                             << "Калининград";
    QTest::newRow("ß typed as ss") << "Preussisch Eylau"
                                   << "Багратионовск";
    QTest::newRow("a hyphen typed as a blank") << "Bielsko Biala"
                                               << "Бельско-Бяла";
    QTest::newRow("a later word of another name") << "Podlaska"
                                                  << "Бяла-Подляска";
    QTest::newRow("a name beginning with it before an earlier one with a later word that does")
        << "Biała"
        << "Бяла-Подляска";
    QTest::newRow("the Kaliningrad region's Светлогорск by its German name") << "Rauschen"
                                                                             << "Светлогорск";
    QTest::newRow("the Gomel region's Светлогорск by its Belarusian name")
        << "Svietlahorsk"
        << "Светлогорск (Гомельская обл.)";
    QTest::newRow("the catalogue's names still found, by their Latin spelling") << "Mogilev"
                                                                                << "Могилёв";
    QTest::newRow("a typo in another name") << "Homle"
                                            << "";
    QTest::newRow("the middle of a word of another name") << "ystok"
                                                          << "";
    QTest::newRow("another name under a name the catalogue lacks") << "Mogilev-on"
                                                                   << "";
}

void TestCitySearch::findByOtherNames()
{
    QFETCH(QString, typed);
    QFETCH(QString, found);

    const qsizetype index = CitySearch(named, otherNames).find(typed);
    QCOMPARE(index < 0 ? QString() : named.at(index), found);
}

void TestCitySearch::aWholeNameFindsItsOwnTown()
{
    // An earlier town whose name begins with the typed text does not hide the town whose name
    // it is whole, whether that name is another name or the catalogue's.
    const CitySearch search({"Брест", "Пинск", "Слуцк"},
                            {{"Брест", {"Pinskovo", "Sluckaya"}}, {"Слуцк", {"Sluck"}}});
    QCOMPARE(search.find(QStringLiteral("Pinsk")), 1);
    QCOMPARE(search.find(QStringLiteral("Pins")), 0);
    QCOMPARE(search.find(QStringLiteral("Sluck")), 2);
    QCOMPARE(search.find(QStringLiteral("Sluc")), 0);
}

QTEST_MAIN(TestCitySearch)
#include "tst_citysearch.moc"
