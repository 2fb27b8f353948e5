#include "assets.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

namespace {

QJsonArray readCities()
{
    QFile file(assetPath(QStringLiteral("assets/cities.json")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll())
        .object()
        .value(QStringLiteral("cities"))
        .toArray();
}

} // namespace

class TestAssets final : public QObject
{
    Q_OBJECT

private slots:
    void citiesAreACatalogue();
    void citiesKeepTheirCells_data();
    void citiesKeepTheirCells();
};

void TestAssets::citiesAreACatalogue()
{
    QFile file(assetPath(QStringLiteral("assets/cities.json")));
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
    const QJsonArray cities = document.object().value(QStringLiteral("cities")).toArray();
    QVERIFY(!cities.isEmpty());

    const QRegularExpression decimal(QStringLiteral("^[0-9]+$"));
    QSet<QString> names;
    for (const QJsonValue &entry : cities) {
        QVERIFY(entry.isObject());
        const QJsonObject city = entry.toObject();
        const QString name = city.value(QStringLiteral("name")).toString();
        QVERIFY2(city.value(QStringLiteral("name")).isString() && !name.trimmed().isEmpty(),
                 qPrintable(QJsonDocument(city).toJson(QJsonDocument::Compact)));
        // The service takes the cell as it stands in the catalogue: strings of digits.
        for (const QString &key : {QStringLiteral("row"), QStringLiteral("col")}) {
            const QJsonValue cell = city.value(key);
            QVERIFY2(cell.isString() && decimal.match(cell.toString()).hasMatch(),
                     qPrintable(name + u' ' + key));
        }
        QVERIFY2(!names.contains(name), qPrintable(name + QStringLiteral(" twice")));
        names.insert(name);
    }
}

void TestAssets::citiesKeepTheirCells_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("col");

    QTest::newRow("the default city") << u8"Калининград" << "339"
                                      << "241";
    QTest::newRow("a name with ё stays UTF-8") << u8"Озёрск" << "344"
                                               << "264";
    QTest::newRow("Belarus") << u8"Могилёв" << "345"
                             << "400";
    QTest::newRow("a hyphenated name") << u8"Гожув-Велькопольский" << "390"
                                       << "152";
    QTest::newRow("the last entry") << u8"Колобжег" << "350"
                                    << "160";
}

void TestAssets::citiesKeepTheirCells()
{
    QFETCH(QString, name);
    QFETCH(QString, row);
    QFETCH(QString, col);
    for (const QJsonValue &entry : readCities()) {
        const QJsonObject city = entry.toObject();
        if (city.value(QStringLiteral("name")).toString() != name)
            continue;
        QCOMPARE(city.value(QStringLiteral("row")).toString(), row);
        QCOMPARE(city.value(QStringLiteral("col")).toString(), col);
        return;
    }
    QFAIL(qPrintable(name + QStringLiteral(" is missing")));
}

QTEST_MAIN(TestAssets)
#include "tst_assets.moc"
