// The one worker that writes the program's files (the location, the window's file, a saved
// picture), so that a slow disk never holds the window.
#pragma once

#include "core/store/wholefile.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>

class QThread;

// Writes files one after another on a thread of its own, in the order they were asked for. A
// save that still waits when a newer one of the same file comes is dropped for it, so a file
// never gets an older content after a newer one. Made once, where the window is built, and
// finished before the program ends.
class FileWriter final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FileWriter)

public:
    // Runs on the worker: it holds values only and touches nothing that the window's thread
    // holds, and says what the writing came to.
    using Writing = std::function<WholeFileWriting()>;
    // Runs on this object's thread once the writing is done.
    using Outcome = std::function<void(const WholeFileWriting &writing)>;

    // How long the end of the program waits for the saves asked for before it: a sync takes a
    // fraction of a second even on a loaded disk.
    static constexpr std::chrono::milliseconds exitBound{5000};

    explicit FileWriter(QObject *parent = nullptr);
    // Finishes as finish(exitBound) does.
    ~FileWriter() override;

    // Queues the writing of the file at path (the same text for the same file) behind the saves
    // asked for before, in place of one of the same path that has not started yet, whose outcome
    // is then never told. outcome is called on a later turn of the event loop, while context
    // lives. Once finished, the writer takes no more saves.
    void save(const QString &path, Writing writing, QObject *context, Outcome outcome);

    // Waits, at most bound, for every save asked for so far to be written, tells their outcomes
    // at once, and takes no more saves. False when the bound passed first: the save under way
    // then ends by itself, and those behind it are dropped.
    bool finish(std::chrono::milliseconds bound);

    // Whether a save asked for has not told its outcome yet.
    bool writing() const { return !listeners.isEmpty(); }

private:
    struct Queue;
    struct Listener
    {
        QPointer<QObject> context;
        Outcome outcome;
    };

    static void work(const std::shared_ptr<Queue> &queue);
    void deliver();

    std::shared_ptr<Queue> queue;
    // Started at the first save: a run that saves nothing has no thread for it.
    std::unique_ptr<QThread> thread;
    // Who waits for each save, by its number; only this object's thread touches them.
    QHash<quint64, Listener> listeners;
    quint64 lastId = 0;
    bool finished = false;
};
