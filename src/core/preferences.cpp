#include "preferences.h"

#include "global.h"

#include <QFileInfo>
#include <QPointer>
#include <QSettings>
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

PreferencesStore::PreferencesStore(std::unique_ptr<QSettings> settings, QObject *parent)
    : QObject(parent)
    , settings(std::move(settings))
{}

PreferencesStore::~PreferencesStore() = default;

std::optional<QString> PreferencesStore::getString(PreferenceKey key) const
{
    // An INI file gives back a list for "a, b" and other types for
    // "@Variant(...)"; only a text is a stored location.
    const QVariant value = settings->value(keyName(key));
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

void PreferencesStore::setString(PreferenceKey key, const QString &value)
{
    settings->setValue(keyName(key), value);
    if (persistScheduled)
        return;
    persistScheduled = true;
    QTimer::singleShot(0, this, &PreferencesStore::persist);
}

void PreferencesStore::persist()
{
    persistScheduled = false;
    settings->sync();
    // The status keeps the first error: a file that did not parse stays a
    // FormatError after it has been replaced, so only a failed access tells.
    if (settings->status() == QSettings::AccessError)
        debugPrintEx(QStringLiteral("<!> Cannot save the location to ") +
                     loggedValue(settings->fileName()));
}

Preferences::Preferences(QString folder, QObject *parent)
    : QObject(parent)
    , folder(std::move(folder))
    , path(this->folder + QStringLiteral("/location.ini"))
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
    const QFileInfo folderInfo(folder);
    if (folderInfo.exists() && !folderInfo.isDir())
        return nullptr;
    auto settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
    // QSettings writes a new file beside the old one and renames it over
    // it, so a crash mid-write leaves the old file whole. Never let it fall
    // back to rewriting the file in place.
    settings->setAtomicSyncRequired(true);
    // A file that does not parse is still read as far as it goes, and the
    // next save replaces it; only one that cannot be read at all fails.
    if (settings->status() == QSettings::AccessError)
        return nullptr;
    store = new PreferencesStore(std::move(settings), this);
    return store;
}
