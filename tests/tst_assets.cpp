// The files shipped beside the program: the catalogue and its cells, the towns' other names, the
// pictures and their look, a kept picture decoded at the size shown, and where the asset root is
// found.
#include "core/base/assetkeys.h"
#include "core/base/assets.h"
#include "core/base/pictureformat.h"
#include "core/catalogue/catalogue.h"
#include "core/catalogue/citynames.h"
#include "core/catalogue/cityorder.h"
#include "core/catalogue/citysearch.h"
#include "core/forecast/sizedpicture.h"
#include "testsupport.h"

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

namespace {

// How pictures() judges a picture by its alpha values: Transparent wants each pixel at 0, Opaque
// each at 255, and Icon two clear corners with more than a quarter of the pixels at 255.
enum class Look { Transparent, Icon, Opaque };

// Gives an empty array when the file can't be opened, isn't JSON or has no "cities" array, so
// citiesKeepTheirCells() then reports its town as missing.
QJsonArray readCities()
{
    QFile file(assetPath(assetkeys::catalogue));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll())
        .object()
        .value(QStringLiteral("cities"))
        .toArray();
}

// A file that can't be opened gives nullopt, while an empty file gives an empty byte array, so the
// decoders can tell the two apart.
std::optional<QByteArray> shippedBytes(const QString &key)
{
    QFile file(assetPath(key));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

// The catalogue's names in the city list's order.
QStringList listedNames()
{
    std::optional<CitiesData> catalogue =
        decodeCatalogue(shippedBytes(assetkeys::catalogue)).document;
    QStringList names;
    for (const CityEntry &entry : citiesForSelection(catalogue))
        names.append(entry.name);
    return names;
}

// A failed decode becomes an empty map here. Tests that loop over the result must first check that
// it isn't empty, or they would pass without testing anything.
CityNames shippedCityNames()
{
    return decodeCityNames(shippedBytes(assetkeys::cityNames)).names.value_or(CityNames());
}

// The name as typed on a keyboard without Polish or Belarusian letters.
QString withoutMarks(const QString &name)
{
    // Form D splits a letter such as ń into n and a combining accent, and dropping the accent
    // leaves the plain letter. "Łódź" comes out of the loop as "Łodz".
    QString plain;
    for (const QChar c : name.normalized(QString::NormalizationForm_D)) {
        if (!c.isMark())
            plain += c;
    }
    // Unicode gives ł, Ł and ß no decomposition, so the loop leaves them as they are and they are
    // replaced by hand: "Łodz" becomes "Lodz".
    return plain.replace(u'ł', u'l')
        .replace(u'Ł', u'L')
        .replace(QStringLiteral("ß"), QStringLiteral("ss"));
}

// The catalogue's Russian towns, those of the Kaliningrad region: the only ones that need no
// Latin name of their own, their Russian name's transliteration being theirs.
const QStringList russianTowns{
    "Калининград",  "Советск",  "Черняховск",     "Балтийск",  "Гусев",     "Светлогорск",
    "Зеленоградск", "Гурьевск", "Светлый",        "Неман",     "Правдинск", "Багратионовск",
    "Полесск",      "Озёрск",   "Нестеров",       "Гвардейск", "Янтарный",  "Пионерский",
    "Мамоново",     "Ладушкин", "Краснознаменск", "Славск",    "Приморск"};

} // namespace

// Lets a QVariant carry a Look, which is how the test table of pictures_data() stores its column.
// The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(Look)

class TestAssets final : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the private slots in the order declared here. A slot ending in _data isn't a
    // test: it runs before its namesake and fills the rows that the namesake then fetches one at a
    // time.
    void citiesAreACatalogue();
    void citiesKeepTheirCells_data();
    void citiesKeepTheirCells();
    void cityNamesAreLatinNamesOfCatalogueTowns();
    void cityNamesLeadEachToItsOwnTown();
    void cityNamesHoldTheNamesPeopleType_data();
    void cityNamesHoldTheNamesPeopleType();
    void pictures_data();
    void pictures();
    void pngHeaderGivesTheSize_data();
    void pngHeaderGivesTheSize();
    void sizedPictureDecodesAtTheSizeShown_data();
    void sizedPictureDecodesAtTheSizeShown();
    void assetRootFollowsTheTree_data();
    void assetRootFollowsTheTree();
};

// Walks the raw JSON rather than the decoded catalogue, so a failure can show the parse error or
// the entry at fault.
void TestAssets::citiesAreACatalogue()
{
    QFile file(assetPath(assetkeys::catalogue));
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
    const QJsonArray cities = document.object().value(QStringLiteral("cities")).toArray();
    QVERIFY(!cities.isEmpty());

    // At least one digit is required: "339" matches, while an empty string and "-3" don't.
    const QRegularExpression decimal(QStringLiteral("^[0-9]+$"));
    QSet<QString> names;
    for (const QJsonValue &entry : cities) {
        QVERIFY(entry.isObject());
        const QJsonObject city = entry.toObject();
        const QString name = city.value(QStringLiteral("name")).toString();
        // The name may be what is wrong, so the message prints the whole entry.
        QVERIFY2(city.value(QStringLiteral("name")).isString() && !name.trimmed().isEmpty(),
                 qPrintable(QJsonDocument(city).toJson(QJsonDocument::Compact)));
        // The service takes the cell as it stands in the catalogue: strings of digits.
        for (const QString &key : {QStringLiteral("row"), QStringLiteral("col")}) {
            const QJsonValue cell = city.value(key);
            // A JSON number 339 fails here as well, because the cell has to be a string.
            QVERIFY2(cell.isString() && decimal.match(cell.toString()).hasMatch(),
                     qPrintable(name + u' ' + key));
        }
        // Names are the key by which citiesKeepTheirCells() finds a town, and it stops at the
        // first match, so a second entry of the same name would go unchecked there.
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
    QTest::newRow("a town added to the Kaliningrad region") << u8"Пионерский" << "330"
                                                            << "235";
    // This row and the next hold two towns that differ only by the region in brackets. Their cells
    // lie far apart, 330/234 and 382/396, so swapping the two names fails both rows.
    QTest::newRow("the Kaliningrad region's Светлогорск keeps its plain name")
        << u8"Светлогорск" << "330"
        << "234";
    QTest::newRow("the Gomel region's Светлогорск named with its region")
        << u8"Светлогорск (Гомельская обл.)" << "382"
        << "396";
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
        // The cells are compared as text, so "0339" would not pass for "339", and a cell stored as
        // a number reads as an empty string and fails.
        QCOMPARE(city.value(QStringLiteral("row")).toString(), row);
        QCOMPARE(city.value(QStringLiteral("col")).toString(), col);
        return;
    }
    // Reached only when no entry has the name, which includes a catalogue that couldn't be read.
    QFAIL(qPrintable(name + QStringLiteral(" is missing")));
}

void TestAssets::cityNamesAreLatinNamesOfCatalogueTowns()
{
    const CityNamesReading reading = decodeCityNames(shippedBytes(assetkeys::cityNames));
    // Has to come before any use of *reading.names: a failed check returns from the test, so the
    // loops below never dereference an empty optional.
    QVERIFY2(reading.names, qPrintable(assetPath(assetkeys::cityNames) + u' ' + reading.error));
    QCOMPARE(reading.leftOut, 0);
    const QStringList catalogue = listedNames();
    QVERIFY(!catalogue.isEmpty());
    // The list exempts towns from the last check below, by exact spelling. A name misspelt in it
    // would exempt nothing and leave the real town demanding a Latin name, so the list itself is
    // checked first.
    for (const QString &russian : russianTowns)
        QVERIFY2(catalogue.contains(russian), qPrintable(russian));

    for (auto town = reading.names->cbegin(); town != reading.names->cend(); ++town) {
        // A name the catalogue lacks, such as one spelt with е for its ё, would find nothing.
        QVERIFY2(catalogue.contains(town.key()), qPrintable(town.key()));
        for (const QString &name : town.value()) {
            QVERIFY2(!name.isEmpty() && name == name.trimmed(), qPrintable(town.key()));
            for (const QChar c : name) {
                // Catches Cyrillic look-alikes such as а for a. Space and hyphen belong to no
                // single script and are allowed by name, for "Biała Podlaska" and the like. A
                // combining accent isn't of the Latin script either, so ń must be stored as one
                // character, not as n and an accent.
                QVERIFY2(c.script() == QChar::Script_Latin || c == u' ' || c == u'-',
                         qPrintable(name));
            }
        }
    }
    // Every Polish and Belarusian town has its local Latin name.
    for (const QString &town : catalogue) {
        // value() gives an empty list for a town that isn't in the map, so a town left out and a
        // town with no names both fail here.
        if (!russianTowns.contains(town))
            QVERIFY2(!reading.names->value(town).isEmpty(), qPrintable(town));
    }
}

void TestAssets::cityNamesLeadEachToItsOwnTown()
{
    const QStringList catalogue = listedNames();
    const CityNames names = shippedCityNames();
    QVERIFY(!names.isEmpty());
    const CitySearch search(catalogue, names);
    // Maps each name, stripped of marks and in lower case, to the town it was first seen under.
    QHash<QString, QString> townOf;
    for (auto town = names.cbegin(); town != names.cend(); ++town) {
        for (const QString &name : town.value()) {
            // Typed whole, as written and as typed without the marks.
            for (const QString &typed : {name, withoutMarks(name)}) {
                // The result is an index into the list the search was built from, negative when
                // nothing matches. The catalogue handed to CitySearch and the one read here must
                // therefore be the same list in the same order.
                const qsizetype found = search.find(typed);
                QVERIFY2(found >= 0 && catalogue.at(found) == town.key(),
                         qPrintable(typed + QStringLiteral(" finds ") +
                                    (found < 0 ? QStringLiteral("nothing") : catalogue.at(found)) +
                                    QStringLiteral(", not ") + town.key()));
                const QString key = withoutMarks(typed).toLower();
                // A key not seen before falls back to the current town and passes. "Łódź" and
                // "Lodz" both give "lodz", which is fine under one town, but the same key under a
                // second town fails. The check must precede the insert, which would overwrite the
                // earlier town.
                QVERIFY2(townOf.value(key, town.key()) == town.key(),
                         qPrintable(typed + QStringLiteral(" under two towns")));
                townOf.insert(key, town.key());
            }
        }
    }
}

void TestAssets::cityNamesHoldTheNamesPeopleType_data()
{
    QTest::addColumn<QString>("town");
    QTest::addColumn<QString>("name");

    // The local Latin names, the Belarusian ones in the national romanization and in their
    // English form, the English names of the capitals, the former German names of the
    // Kaliningrad region.
    const char *const rows[][2] = {{"Белосток", "Białystok"},
                                   {"Гданьск", "Gdańsk"},
                                   {"Краков", "Kraków"},
                                   {"Вроцлав", "Wrocław"},
                                   {"Лодзь", "Łódź"},
                                   {"Варшава", "Warszawa"},
                                   {"Щецин", "Szczecin"},
                                   {"Ченстохова", "Częstochowa"},
                                   {"Бяла-Подляска", "Biała Podlaska"},
                                   {"Гродно", "Hrodna"},
                                   {"Гомель", "Homieĺ"},
                                   {"Гомель", "Homel"},
                                   {"Могилёв", "Mahilioŭ"},
                                   {"Могилёв", "Mahilyow"},
                                   {"Витебск", "Viciebsk"},
                                   {"Молодечно", "Maladziečna"},
                                   {"Светлогорск (Гомельская обл.)", "Svietlahorsk"},
                                   {"Варшава", "Warsaw"},
                                   {"Краков", "Cracow"},
                                   {"Минск", "Minsk"},
                                   {"Калининград", "Königsberg"},
                                   {"Советск", "Tilsit"},
                                   {"Светлогорск", "Rauschen"}};
    // A town may appear in several rows, so the row's label joins town and name, as in "Гомель:
    // Homel". The table holds UTF-8 bytes, hence fromUtf8() for the values.
    for (const auto &[town, name] : rows)
        QTest::addRow("%s: %s", town, name) << QString::fromUtf8(town) << QString::fromUtf8(name);
}

void TestAssets::cityNamesHoldTheNamesPeopleType()
{
    QFETCH(QString, town);
    QFETCH(QString, name);
    const QStringList names = shippedCityNames().value(town);
    // The match is exact in case and marks: "Gdansk" in the file would not satisfy the row that
    // asks for "Gdańsk". A town without names gives an empty list and fails too.
    QVERIFY2(names.contains(name), qPrintable(names.join(QStringLiteral(", "))));
}

void TestAssets::pictures_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<Look>("look");

    QTest::newRow("mask for 540 wide pictures")
        << assetkeys::mask540 << QSize(540, 557) << Look::Transparent;
    QTest::newRow("mask for 630 wide pictures")
        << assetkeys::mask630 << QSize(630, 557) << Look::Transparent;
    QTest::newRow("mask for other widths")
        << assetkeys::clearMask << QSize(1, 1) << Look::Transparent;
    QTest::newRow("program picture") << assetkeys::appPicture << QSize(256, 256) << Look::Icon;
    QTest::newRow("gestures help") << assetkeys::gesturesPicture << QSize(256, 256) << Look::Icon;
    QTest::newRow("legend at twice the picture's height")
        << assetkeys::legend << QSize(560, 1320) << Look::Opaque;
}

void TestAssets::pictures()
{
    QFETCH(QString, key);
    QFETCH(QSize, size);
    QFETCH(Look, look);

    QImageReader reader(assetPath(key));
    QVERIFY2(reader.canRead(), qPrintable(reader.fileName() + u' ' + reader.errorString()));
    // The reader takes this size from the file without decoding the pixels; the decoded image is
    // measured again below.
    QCOMPARE(reader.size(), size);
    // Brings each picture to 32 bits a pixel with plain alpha, which the cast to QRgb below relies
    // on. A picture without an alpha channel gets 255 throughout and so counts as solid.
    const QImage image = reader.read().convertToFormat(QImage::Format_ARGB32);
    QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
    QCOMPARE(image.size(), size);

    qsizetype clear = 0;
    qsizetype solid = 0;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Each comparison adds 0 or 1. A half-transparent pixel counts in neither total, so
            // the two need not add up to the whole picture.
            clear += qAlpha(line[x]) == 0;
            solid += qAlpha(line[x]) == 255;
        }
    }
    // Widened before multiplying, to match the counters' type. The legend has 560 × 1320 = 739200
    // pixels.
    const qsizetype all = qsizetype(size.width()) * size.height();
    switch (look) {
    case Look::Transparent:
        // Nothing may show through onto the meteogram.
        QCOMPARE(clear, all);
        break;
    case Look::Icon:
        // A transparent background around a picture that fills a good part of it.
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(image.pixel(size.width() - 1, size.height() - 1)), 0);
        // For a 256 × 256 icon there are 65536 pixels, so more than 16384 must be fully opaque.
        QVERIFY2(solid > all / 4, qPrintable(QString::number(solid)));
        break;
    case Look::Opaque:
        // A single pixel that is even slightly transparent fails this.
        QCOMPARE(solid, all);
        break;
    }
}

void TestAssets::pngHeaderGivesTheSize_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("size");

    const QByteArray legend = shippedLegendBytes();
    // A header of the given size, as the first chunk after the signature.
    const auto header = [](quint32 width, quint32 height, const char *type = "IHDR") {
        // The length is given because the literal contains zero bytes, at which a plain C string
        // would end. The 12 bytes are the 8 of the PNG signature and the chunk's length, 13: four
        // for the width, four for the height and the five added at the end.
        QByteArray bytes("\x89PNG\r\n\x1a\n\0\0\0\x0d", 12);
        bytes += type;
        for (const quint32 value : {width, height}) {
            // PNG stores numbers with the highest byte first: 540 is 0x21c and goes out as 00 00
            // 02 1c.
            for (int shift = 24; shift >= 0; shift -= 8)
                bytes += char((value >> shift) & 0xff);
        }
        // The chunk's checksum is not appended, so the row with the header alone also shows that
        // the size is read without it.
        return bytes + QByteArray("\x08\x02\0\0\0", 5);
    };
    QTest::newRow("the shipped legend") << legend << QSize(560, 1320);
    QTest::newRow("the header alone") << header(540, 660) << QSize(540, 660);
    // Twenty bytes end right after the width, so the height is missing. QSize() is the invalid
    // size, which stands for "no size" in these rows.
    QTest::newRow("cut inside the header") << legend.left(20) << QSize();
    QTest::newRow("no width") << header(0, 660) << QSize();
    // 0x80000000 is 2147483648, one more than the int inside a QSize can hold.
    QTest::newRow("wider than a size can hold") << header(0x80000000u, 660) << QSize();
    // Width and height stand where they would in a real header, so only the chunk's type can give
    // it away.
    QTest::newRow("another chunk first") << header(540, 660, "tEXt") << QSize();
    QTest::newRow("no PNG") << QByteArray("GIF89a\x02\x00\x02\x00") << QSize();
}

void TestAssets::pngHeaderGivesTheSize()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, size);
    QCOMPARE(pngSize(bytes), size);
}

void TestAssets::sizedPictureDecodesAtTheSizeShown_data()
{
    QTest::addColumn<QSize>("box");
    QTest::addColumn<QSize>("decoded");

    QTest::newRow("a narrow pane") << QSize(275, 780) << QSize(275, 780);
    QTest::newRow("the picture's own size") << QSize(560, 1320) << QSize(560, 1320);
    QTest::newRow("zoomed past the picture's pixels") << QSize(1120, 2640) << QSize(560, 1320);
    // Each side is limited by the picture on its own, without keeping the proportions: min(700,
    // 560) by min(900, 1320) gives 560 × 900.
    QTest::newRow("wider than the picture, not as tall") << QSize(700, 900) << QSize(560, 900);
    QTest::newRow("a box of no size") << QSize(0, 900) << QSize();
}

void TestAssets::sizedPictureDecodesAtTheSizeShown()
{
    QFETCH(QSize, box);
    QFETCH(QSize, decoded);

    const QByteArray bytes = shippedLegendBytes();
    QVERIFY(!bytes.isEmpty());
    const SizedPicture legend(bytes);
    QCOMPARE(legend.size(), QSize(560, 1320));
    QCOMPARE(legend.sizeFor(box), decoded);
    const QImage image = legend.decode(legend.sizeFor(box));
    QCOMPARE(image.isNull(), decoded.isEmpty());
    // The rows with the picture's own size and with the zoomed box come here and must match a
    // plain decode pixel for pixel. The box of no size enters neither branch, as the null check
    // above has already settled it.
    if (decoded == legend.size()) {
        QCOMPARE(image, QImage::fromData(bytes));
    } else if (!decoded.isEmpty()) {
        QCOMPARE(image.size(), decoded);
        // Stretched, not cut: the top left and bottom right corners are the picture's own.
        const QImage whole = QImage::fromData(bytes);
        QCOMPARE(image.pixel(0, 0), whole.pixel(0, 0));
        QCOMPARE(image.pixel(image.width() - 1, image.height() - 1),
                 whole.pixel(whole.width() - 1, whole.height() - 1));
    }

    // Bytes cut short keep their size and decode to nothing; bytes of no picture are null.
    const SizedPicture cut(bytes.left(bytes.size() / 2));
    // The size comes from the header at the start of the bytes, which the first half still
    // contains.
    QCOMPARE(cut.size(), QSize(560, 1320));
    QVERIFY(cut.decode(cut.sizeFor(box)).isNull());
    for (const QByteArray &none : {QByteArray(), QByteArray("<html>not a picture</html>")}) {
        const SizedPicture nothing(none);
        QVERIFY(nothing.isNull());
        QCOMPARE(nothing.sizeFor(box), QSize());
        // The box is passed directly rather than through sizeFor(), so that even a usable size
        // yields no image when there is no picture.
        QVERIFY(nothing.decode(box).isNull());
    }
}

void TestAssets::assetRootFollowsTheTree_data()
{
    // Folders under a scratch root that hold an assets/ folder; the program sits in bin/.
    QTest::addColumn<QStringList>("assetFolders");
    QTest::addColumn<QString>("installedDataDir");
    QTest::addColumn<QString>("expected");

    QTest::newRow("build tree: assets beside the executable")
        << QStringList{QStringLiteral("bin")} << QStringLiteral("../share/meteogram")
        << QStringLiteral("bin");
    QTest::newRow("installed on Linux: found under share, relative to bin")
        << QStringList{QStringLiteral("share/meteogram")} << QStringLiteral("../share/meteogram")
        << QStringLiteral("share/meteogram");
    QTest::newRow("a copy beside the executable wins over the installed one")
        << QStringList{QStringLiteral("bin"), QStringLiteral("share/meteogram")}
        << QStringLiteral("../share/meteogram") << QStringLiteral("bin");
    QTest::newRow("Windows layout: no data folder of its own")
        << QStringList{QStringLiteral("bin")} << QString() << QStringLiteral("bin");
    // With no assets folder in either place, the folder of the executable is still the answer, not
    // an empty path.
    QTest::newRow("nothing anywhere: the reads fail beside the executable")
        << QStringList{} << QStringLiteral("../share/meteogram") << QStringLiteral("bin");
}

void TestAssets::assetRootFollowsTheTree()
{
    QFETCH(QStringList, assetFolders);
    QFETCH(QString, installedDataDir);
    QFETCH(QString, expected);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QDir tree(root.path());
    // Made in each row, even where it holds no assets, because the program's folder exists anyway
    // and "../share/meteogram" is taken relative to it.
    QVERIFY(tree.mkpath(QStringLiteral("bin")));
    for (const QString &folder : assetFolders)
        QVERIFY(tree.mkpath(folder + QStringLiteral("/assets")));

    // Both sides are cleaned because the root may come back as "bin/../share/meteogram", which
    // names the same folder as "share/meteogram" but differs as text.
    QCOMPARE(QDir::cleanPath(assetRoot(tree.filePath(QStringLiteral("bin")), installedDataDir)),
             QDir::cleanPath(tree.filePath(expected)));
}

// Supplies main(), which runs the slots of the class. The moc output is included after it because
// a class with Q_OBJECT is declared in this source file rather than in a header.
QTEST_MAIN(TestAssets)
#include "tst_assets.moc"
