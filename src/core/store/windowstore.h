// The window's own file beside the saved location: its place, size and maximised state, and the
// folder the forecast was last saved to, read once at start and written whole after changes.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QRect>
#include <QString>
#include <optional>

class FileWriter;

// What the window keeps between runs. Nothing kept is a first run.
struct RememberedWindow
{
    // The window's place and size out of the maximised state, its frame not counted.
    std::optional<QRect> geometry;
    bool maximized = false;
    // Where the last forecast picture was saved; empty before the first save.
    QString saveFolder;
};

// The most of the file that is read: it takes a few hundred bytes, and a larger one is not one
// this program wrote.
inline constexpr qint64 windowFileLimit = 16 * 1024;

// The window's INI file, "window.ini" in the folder of the location's file, saved through writer,
// which outlives it. A file that cannot be read or holds what this program never writes gives a
// first run's defaults and one "<!> " line that says why; a missing file gives them silently.
class WindowStore final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WindowStore)

public:
    WindowStore(QString folder, FileWriter &writer, QObject *parent = nullptr);
    ~WindowStore() override;

    QString filePath() const { return path; }

    // What the file holds, read at the first call and remembered after.
    RememberedWindow read();

    // Has the file replaced whole with what is remembered now, unless it holds that already or
    // a save asked for before gives it that. Nothing is written in a run whose file could not be
    // read: what is there is not ours to replace. A failed write is logged when the writer tells
    // it, and leaves the old file as it was.
    void write(const RememberedWindow &remembered);

private:
    const QString folder;
    const QString path;
    FileWriter &writer;
    bool opened = false;
    bool refused = false;
    RememberedWindow kept;
    // The bytes the file holds, as read or as the last save asked for leaves it; none once a save
    // has failed, when what it holds is no longer known.
    QByteArray stored;
};
