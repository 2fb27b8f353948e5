// The store that keeps the saved location between runs: an INI file in a folder its owner names,
// opened at the first request and written whole, by the file writer, after each change.
#pragma once

#include <QMap>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class FileWriter;

// The three entries of the saved location.
enum class PreferenceKey { City, Row, Col };

// The most of the store's file that is read: the location takes a hundred bytes or so, and a
// larger file is not one this program wrote.
inline constexpr qint64 preferencesFileLimit = 64 * 1024;

// The opened store: texts under the location's keys, in an INI file.
class PreferencesStore final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PreferencesStore)

public:
    ~PreferencesStore() override;

    // The text stored under the key; nothing when there is none or when
    // what is there is not a text (this program writes only texts).
    std::optional<QString> getString(PreferenceKey key) const;

    // Stores the text. Everything stored during one turn of the event loop
    // goes to the file writer together on the next turn, in one replacement
    // of the whole file; nobody waits for it. A save that fails leaves the
    // file as it was and is logged with its reason, each by itself, when
    // the writer tells it.
    void setString(PreferenceKey key, const QString &value);

private:
    friend class Preferences;
    PreferencesStore(QString folder, QString path, QMap<QString, QString> texts, FileWriter &writer,
                     QObject *parent);

    void persist();

    const QString folder;
    const QString path;
    FileWriter &writer;
    // Every text of the file's top section, the location's and any other.
    QMap<QString, QString> texts;
    bool persistScheduled = false;
};

// The per-user store of the saved location, "location.ini" in a folder that
// its owner chooses (the user's configuration folder in the program, a
// temporary one in tests), saved through writer, which outlives it. Nothing
// is touched before the first request.
class Preferences final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Preferences)

public:
    Preferences(QString folder, FileWriter &writer, QObject *parent = nullptr);
    ~Preferences() override;

    QString filePath() const { return path; }

    // Hands over the store on a later turn of the event loop, never during
    // the call, and only while the context lives. The first request opens
    // it; later ones get the same store. nullptr when it cannot be opened,
    // with one "<!> " line that says why: its file is not a regular file
    // (a folder, a FIFO, a link to one of them or to nothing), is larger
    // than preferencesFileLimit or cannot be read, or its folder's name is
    // taken by a file. A missing file is an empty store; a link to a
    // regular file is followed, and a save replaces the file it leads to.
    void request(QObject *context, std::function<void(PreferencesStore *store)> done);

private:
    PreferencesStore *open();

    const QString folder;
    const QString path;
    FileWriter &writer;
    bool opened = false;
    PreferencesStore *store = nullptr;
};
