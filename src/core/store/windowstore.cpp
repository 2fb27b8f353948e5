// The window's file: read within a size limit, checked value by value, and replaced whole.
#include "core/store/windowstore.h"

#include "core/base/global.h"
#include "core/store/filewriter.h"
#include "core/store/initexts.h"
#include "core/store/regularfile.h"
#include "core/store/wholefile.h"

#include <QMap>
#include <algorithm>

namespace {

// Far beyond any screen, and well inside what QRect's arithmetic takes without overflow.
constexpr int coordinateLimit = 100000;

const QString leftKey = QStringLiteral("left");
const QString topKey = QStringLiteral("top");
const QString widthKey = QStringLiteral("width");
const QString heightKey = QStringLiteral("height");
const QString maximizedKey = QStringLiteral("maximized");
const QString saveFolderKey = QStringLiteral("saveFolder");

// The map keeps its keys sorted, so equal values give equal bytes; write() depends on this to tell
// whether anything changed.
QByteArray writeRememberedWindow(const RememberedWindow &remembered)
{
    QMap<QString, QString> texts;
    // All four numbers go in or none, because the reader turns down a file with only one to three
    // of them.
    if (remembered.geometry) {
        texts.insert(leftKey, QString::number(remembered.geometry->left()));
        texts.insert(topKey, QString::number(remembered.geometry->top()));
        texts.insert(widthKey, QString::number(remembered.geometry->width()));
        texts.insert(heightKey, QString::number(remembered.geometry->height()));
    }
    texts.insert(maximizedKey,
                 remembered.maximized ? QStringLiteral("true") : QStringLiteral("false"));
    if (!remembered.saveFolder.isEmpty())
        texts.insert(saveFolderKey, remembered.saveFolder);
    return writeIniTexts(texts);
}

// The number under the key when it lies from least to coordinateLimit, both included. An absent
// key gives an empty text, which fails to convert just as "12.5" or a number too big for an int
// does, so each of these ends as nothing. With least 1, a width of 0 is refused while 1 passes.
std::optional<int> numberIn(const QMap<QString, QString> &texts, const QString &key, int least)
{
    bool ok = false;
    const int number = texts.value(key).toInt(&ok);
    if (!ok || number < least || number > coordinateLimit)
        return std::nullopt;
    return number;
}

// What the text holds; nothing, with the reason, when it holds a value this program never
// writes.
std::optional<RememberedWindow> readRememberedWindow(QByteArrayView ini, QString &problem)
{
    // A value that is not a plain text is left out here, so "left=1, 2" counts as an absent key
    // and makes the place incomplete below.
    const QMap<QString, QString> texts = readIniTexts(ini);
    RememberedWindow remembered;
    const QString geometryKeys[] = {leftKey, topKey, widthKey, heightKey};
    const auto present = std::count_if(std::begin(geometryKeys), std::end(geometryKeys),
                                       [&](const QString &key) { return texts.contains(key); });
    if (present == std::ssize(geometryKeys)) {
        const auto left = numberIn(texts, leftKey, -coordinateLimit);
        const auto top = numberIn(texts, topKey, -coordinateLimit);
        const auto width = numberIn(texts, widthKey, 1);
        const auto height = numberIn(texts, heightKey, 1);
        if (!left || !top || !width || !height) {
            problem = QStringLiteral("its place or size is not a number of pixels on a screen");
            return std::nullopt;
        }
        // Within the limits the far edge is at most 100000 + 100000 - 1 = 199999, so QRect's sums
        // stay well inside an int.
        remembered.geometry = QRect(*left, *top, *width, *height);
    } else if (present > 0) {
        problem = QStringLiteral("its place or size is incomplete");
        return std::nullopt;
    }
    // An absent key means not maximised, but a key that is there must match exactly: "True", "1"
    // and an empty text are all refused.
    const QString maximized = texts.value(maximizedKey, QStringLiteral("false"));
    if (maximized != QLatin1String("true") && maximized != QLatin1String("false")) {
        problem = QStringLiteral("its maximised state is neither true nor false");
        return std::nullopt;
    }
    remembered.maximized = maximized == QLatin1String("true");
    // An absent key gives an empty text, which is how the writer stands for no folder: it leaves
    // the key out.
    remembered.saveFolder = texts.value(saveFolderKey);
    return remembered;
}

} // namespace

WindowStore::WindowStore(QString folder, FileWriter &writer, QObject *parent)
    : QObject(parent)
    , folder(std::move(folder))
    , path(this->folder + QStringLiteral("/window.ini"))
    , writer(writer)
{}

WindowStore::~WindowStore() = default;

RememberedWindow WindowStore::read()
{
    if (opened)
        return kept;
    // Set before the reading, so a file that was refused or unusable is not tried, or logged,
    // again in this run.
    opened = true;
    const RegularFileReading reading = readRegularFileIn(folder, path, windowFileLimit);
    if (reading.outcome == RegularFileReading::Outcome::Refused) {
        refused = true;
        debugPrintEx(QStringLiteral("<!> Cannot read the window's place from ") +
                     loggedValue(path) + QStringLiteral(": ") + reading.problem);
        return kept;
    }
    if (reading.outcome == RegularFileReading::Outcome::Missing)
        return kept;
    QString problem;
    if (const auto remembered = readRememberedWindow(reading.bytes, problem)) {
        kept = *remembered;
        // The raw bytes are kept, not the values, so a file with the same values in another layout
        // is still rewritten by the next write. After a missing or unusable file this stays empty,
        // which no written content equals, so the first write goes through.
        stored = reading.bytes;
    } else {
        // The next write replaces it.
        debugPrintEx(QStringLiteral("<!> Cannot use the window's place from ") + loggedValue(path) +
                     QStringLiteral(": ") + problem);
    }
    return kept;
}

void WindowStore::write(const RememberedWindow &remembered)
{
    // Makes sure refused and stored are known before they are used, and that a later read() cannot
    // put the file's old values over the ones given here.
    read();
    if (refused)
        return;
    kept = remembered;
    const QByteArray bytes = writeRememberedWindow(remembered);
    if (bytes == stored)
        return;
    // Set when the save is asked for, not when it ends, so the same values given again meanwhile
    // do not queue a second save.
    stored = bytes;
    writer.save(
        path,
        [folder = folder, path = path, bytes] { return writeWholeFileIn(folder, path, bytes); },
        this,
        [this](const WholeFileWriting &writing) {
            if (writing.written())
                return;
            // Forgetting the bytes lets the next write try again even with unchanged values;
            // otherwise the comparison above would skip it. The values in kept stay, so read()
            // still gives the latest ones.
            stored.clear();
            debugPrintEx(QStringLiteral("<!> Cannot save the window's place to ") +
                         loggedValue(path) + QStringLiteral(": ") + loggedValue(writing.problem));
        });
}
