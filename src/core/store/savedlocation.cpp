// The saved location's two roads through the store: read back once at start, written after
// every city choice.
#include "core/store/savedlocation.h"

#include "core/base/global.h"
#include "core/state/appstate.h"
#include "core/store/preferences.h"

// The callbacks below reach this object and the state through a bare this, and the context guards
// only its own life, so both must outlive every request still waiting.
SavedLocation::SavedLocation(Preferences *preferences, AppState &state)
    : preferences(preferences)
    , state(state)
{}

void SavedLocation::load(QObject *context, std::function<void()> loaded)
{
    if (!preferences)
        return;
    preferences->request(context, [this, loaded = std::move(loaded)](PreferencesStore *store) {
        if (!store)
            return;
        // Starting from a copy of the current location keeps a field whose key is absent; a key
        // stored with an empty text still replaces it.
        Location location = state.location();
        location.cityName = store->getString(PreferenceKey::City).value_or(location.cityName);
        location.gridRow = store->getString(PreferenceKey::Row).value_or(location.gridRow);
        location.gridCol = store->getString(PreferenceKey::Col).value_or(location.gridCol);
        // One call for all three values, so the state never pairs a new city with an old row or
        // column.
        state.setLocation(location);
        // Tells what the store holds, not what the location became: an absent key shows as null
        // even though its field kept its value.
        const auto stored = [store](PreferenceKey key) {
            const std::optional<QString> text = store->getString(key);
            return text ? loggedValue(*text) : QStringLiteral("null");
        };
        debugPrintEx(QStringLiteral("_loadPreferences(): ") + stored(PreferenceKey::City) +
                     QStringLiteral(", ") + stored(PreferenceKey::Row) + QStringLiteral(", ") +
                     stored(PreferenceKey::Col));
        loaded();
    });
}

void SavedLocation::save(QObject *context)
{
    if (!preferences)
        return;
    preferences->request(context, [this](PreferencesStore *store) {
        if (!store)
            return;
        const Location &location = state.location();
        // The first of these schedules the store's write for the next turn, and the other two join
        // it, so the three values reach the file in one replacement.
        store->setString(PreferenceKey::City, location.cityName);
        store->setString(PreferenceKey::Row, location.gridRow);
        store->setString(PreferenceKey::Col, location.gridCol);
        debugPrintEx(QStringLiteral("_savePreferences(): ") + loggedValue(location.cityName) +
                     QStringLiteral(", ") + loggedValue(location.gridRow) + QStringLiteral(", ") +
                     loggedValue(location.gridCol));
    });
}
