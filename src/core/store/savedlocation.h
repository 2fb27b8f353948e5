#pragma once

// The location kept between runs: read back into the shared state at start and written after
// each city choice, each with its diagnostic line.
#include <QObject>
#include <functional>

class AppState;
class Preferences;

class SavedLocation final
{
public:
    // Without a store nothing is read or kept, and the built-in location stays.
    SavedLocation(Preferences *preferences, AppState &state);

    // Once the store is open, makes what it holds the current location, a value it lacks kept
    // as it is, then calls loaded. Nothing happens when the store cannot be had or the
    // context goes first.
    void load(QObject *context, std::function<void()> loaded);

    // Writes the current location, as it is when the store opens, while the context lives.
    void save(QObject *context);

private:
    Preferences *preferences;
    AppState &state;
};
