#include "catalogue.h"

#include <QTest>

class TestCatalogue final : public QObject
{
    Q_OBJECT

private slots:
    void decodeCatalogue_data();
    void decodeCatalogue();
};

void TestCatalogue::decodeCatalogue_data()
{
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

    const CatalogueReading reading =
        ::decodeCatalogue(present ? std::optional<QByteArray>(bytes) : std::nullopt);
    QCOMPARE(reading.document.has_value(), decodes);
    QCOMPARE(reading.error.isEmpty(), decodes);
}

QTEST_GUILESS_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
