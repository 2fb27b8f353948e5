/*
 * Keeps the chosen place as texts in an ini file. Preferences opens the file at the first request
 * and hands every later one the same PreferencesStore. The store answers reads from memory, and a
 * change reaches the disk on a later turn of the event loop.
 */
#include "preferences.h"

#include "global.h"
#include "initexts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>
#include <QTimer>

namespace {

QString keyName(PreferenceKey key)
{
    switch (key) {
    case PreferenceKey::City:
        return QStringLiteral("city");
    case PreferenceKey::Row:
        return QStringLiteral("row");
    case PreferenceKey::Col:
        return QStringLiteral("col");
    }
    return {};
}

} // namespace

PreferencesStore::PreferencesStore(QString folder, QString path, QMap<QString, QString> texts,
                                   QObject *parent)
    : QObject(parent)
    , folder(std::move(folder))
    , path(std::move(path))
    , texts(std::move(texts))
{}

PreferencesStore::~PreferencesStore() = default;

// A key that was never set gives nothing, which differs from one set to an empty text.
std::optional<QString> PreferencesStore::getString(PreferenceKey key) const
{
    const auto found = texts.constFind(keyName(key));
    if (found == texts.cend())
        return std::nullopt;
    return *found;
}

// Reads see the new value at once. Setting city, row and col in one go writes the file once, with
// all three.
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
    // Cleared before writing, so that the next change schedules a save even if this one fails.
    persistScheduled = false;
    if (!write())
        debugPrintEx(QStringLiteral("<!> Cannot save the location to ") + loggedValue(path));
}

bool PreferencesStore::write() const
{
    if (!QDir().mkpath(folder))
        return false;
    // A new file is written beside the old one and renamed over it, so a crash mid-write leaves
    // the old file whole; never the old file rewritten in place.
    QSaveFile file(path);
    const QByteArray ini = writeIniTexts(texts);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // A short write is cancelled, which leaves the old file in place.
    if (file.write(ini) != ini.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

Preferences::Preferences(QString folder, QObject *parent)
    : QObject(parent)
    , folder(std::move(folder))
    , path(this->folder + QStringLiteral("/location.ini"))
{}

Preferences::~Preferences() = default;

// done receives nullptr when the store cannot be opened or this object is gone by then; it is not
// called once context is destroyed.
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
    // Set before the checks, so a failed opening is not tried again.
    opened = true;
    const QFileInfo folderInfo(folder);
    if (folderInfo.exists() && !folderInfo.isDir())
        return nullptr;
    QByteArray ini;
    // A missing file is no failure: the store then starts from an empty text.
    if (QFileInfo::exists(path)) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return nullptr;
        ini = file.readAll();
    }
    // A file that does not parse is still read as far as it goes, and the next save replaces it.
    store = new PreferencesStore(folder, path, readIniTexts(ini), this);
    return store;
}
