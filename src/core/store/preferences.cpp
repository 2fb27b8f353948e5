// The location's store: its INI file read within a size limit, and replaced whole after changes.
#include "core/store/preferences.h"

#include "core/base/global.h"
#include "core/store/filewriter.h"
#include "core/store/initexts.h"
#include "core/store/regularfile.h"
#include "core/store/wholefile.h"

#include <QPointer>
#include <QTimer>
#include <iterator>

namespace {

// The entries' names in the file, one for each PreferenceKey, in its order.
constexpr const char *keyNames[] = {"city", "row", "col"};
static_assert(std::size(keyNames) == std::size_t(PreferenceKey::Col) + 1);

QString keyName(PreferenceKey key)
{
    return QString::fromLatin1(keyNames[std::size_t(key)]);
}

} // namespace

PreferencesStore::PreferencesStore(QString folder, QString path, QMap<QString, QString> texts,
                                   FileWriter &writer, QObject *parent)
    : QObject(parent)
    , folder(std::move(folder))
    , path(std::move(path))
    , writer(writer)
    , texts(std::move(texts))
{}

PreferencesStore::~PreferencesStore() = default;

std::optional<QString> PreferencesStore::getString(PreferenceKey key) const
{
    const auto found = texts.constFind(keyName(key));
    if (found == texts.cend())
        return std::nullopt;
    return *found;
}

void PreferencesStore::setString(PreferenceKey key, const QString &value)
{
    texts.insert(keyName(key), value);
    if (persistScheduled)
        return;
    persistScheduled = true;
    QTimer::singleShot(0, this, &PreferencesStore::persist);
}

void PreferencesStore::persist()
{
    persistScheduled = false;
    // A new file is written beside the old one and renamed over it, so a crash mid-write or a
    // full disk leaves the old file whole; never the old file rewritten in place.
    writer.save(
        path,
        [folder = folder, path = path, bytes = writeIniTexts(texts)] {
            return writeWholeFileIn(folder, path, bytes);
        },
        this,
        [path = path](const WholeFileWriting &writing) {
            if (!writing.written())
                debugPrintEx(QStringLiteral("<!> Cannot save the location to ") +
                             loggedValue(path) + QStringLiteral(": ") +
                             loggedValue(writing.problem));
        });
}

Preferences::Preferences(QString folder, FileWriter &writer, QObject *parent)
    : QObject(parent)
    , folder(std::move(folder))
    , path(this->folder + QStringLiteral("/location.ini"))
    , writer(writer)
{}

Preferences::~Preferences() = default;

void Preferences::request(QObject *context, std::function<void(PreferencesStore *store)> done)
{
    QTimer::singleShot(0, context, [self = QPointer<Preferences>(this), done = std::move(done)] {
        done(self ? self->open() : nullptr);
    });
}

PreferencesStore *Preferences::open()
{
    if (opened)
        return store;
    opened = true;
    const RegularFileReading reading = readRegularFileIn(folder, path, preferencesFileLimit);
    if (reading.outcome == RegularFileReading::Outcome::Refused) {
        // The program goes on with the location it has, and saves nothing this run.
        debugPrintEx(QStringLiteral("<!> Cannot read the location from ") + loggedValue(path) +
                     QStringLiteral(": ") + reading.problem);
        return nullptr;
    }
    // A file that does not parse is still read as far as it goes, and the next save replaces it.
    store = new PreferencesStore(folder, path, readIniTexts(reading.bytes), writer, this);
    return store;
}
