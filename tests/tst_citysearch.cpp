// Finding a city by what is typed: begins before holds, case, ё and е, Latin spellings.
#include "core/catalogue/citysearch.h"

#include <QTest>

namespace {

// Part of the shipped catalogue, in the list's order.
const QStringList listed{
    "Бельско-Бяла", "Брест",      "Бяла-Подляска", "Гданьск",     "Гродно",
    "Гусев",        "Жешув",      "Жлобин",        "Зелёна-Гура", "Минск",
    "Могилёв",      "Новы-Сонч",  "Свиноуйсьце",   "Светлогорск", "Светлогорск (Гомельская обл.)",
    "Хелм",         "Ченстохова", "Щецин",         "Эльблонг",    "Янтарный"};

} // namespace

class TestCitySearch final : public QObject
{
    Q_OBJECT

private slots:
    void find_data();
    void find();
    void anOrderOfItsOwn();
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

QTEST_MAIN(TestCitySearch)
#include "tst_citysearch.moc"
