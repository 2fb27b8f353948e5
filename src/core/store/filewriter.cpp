// The files written one by one on a thread of their own, the newest content of a file replacing
// an older one that still waits, and their outcomes handed back to the window's thread.
#include "core/store/filewriter.h"

#include <QDeadlineTimer>
#include <QThread>
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

// What the two threads share, behind its mutex. The worker holds it too, so that a worker the
// end of the program could not wait for never reaches into a writer that is gone.
struct FileWriter::Queue
{
    struct Job
    {
        quint64 id = 0;
        QString path;
        Writing writing;
    };

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Job> waiting;
    // Written and not yet told, in the order they were written.
    std::vector<std::pair<quint64, WholeFileWriting>> written;
    // Where the outcomes are told; null once the writer has gone.
    FileWriter *receiver = nullptr;
    // No more saves come: the worker ends once the waiting ones are written.
    bool closing = false;
    // The end of the program did not wait long enough: the worker ends after the save under way.
    bool abandoned = false;
};

FileWriter::FileWriter(QObject *parent)
    : QObject(parent)
    , queue(std::make_shared<Queue>())
{
    queue->receiver = this;
}

FileWriter::~FileWriter()
{
    if (!finished)
        finish(exitBound);
    // After a bound that passed, no more waiting: only a worker that has ended since is joined.
    if (thread && !thread->wait(QDeadlineTimer(0))) {
        {
            std::lock_guard lock(queue->mutex);
            queue->receiver = nullptr;
        }
        // Still inside a write that the system holds. A running QThread may not be destroyed,
        // and the process is about to end, which takes the thread with it.
        (void)thread.release();
    }
}

void FileWriter::save(const QString &path, Writing writing, QObject *context, Outcome outcome)
{
    if (finished)
        return;
    if (!thread) {
        thread.reset(QThread::create([queue = queue] { work(queue); }));
        thread->setObjectName(QStringLiteral("FileWriter"));
        thread->start();
    }
    const quint64 id = ++lastId;
    {
        std::lock_guard lock(queue->mutex);
        const auto older =
            std::find_if(queue->waiting.begin(), queue->waiting.end(),
                         [&path](const Queue::Job &job) { return job.path == path; });
        if (older != queue->waiting.end()) {
            listeners.remove(older->id);
            queue->waiting.erase(older);
        }
        queue->waiting.push_back({.id = id, .path = path, .writing = std::move(writing)});
    }
    listeners.insert(id, Listener{.context = context, .outcome = std::move(outcome)});
    queue->changed.notify_one();
}

bool FileWriter::finish(std::chrono::milliseconds bound)
{
    finished = true;
    if (!thread)
        return true;
    {
        std::lock_guard lock(queue->mutex);
        queue->closing = true;
    }
    queue->changed.notify_one();
    const bool ended = thread->wait(QDeadlineTimer(bound));
    if (!ended) {
        std::lock_guard lock(queue->mutex);
        queue->abandoned = true;
    }
    deliver();
    if (ended) {
        thread.reset();
        listeners.clear();
    }
    return ended;
}

void FileWriter::work(const std::shared_ptr<Queue> &queue)
{
    std::unique_lock lock(queue->mutex);
    for (;;) {
        queue->changed.wait(lock, [&queue] { return !queue->waiting.empty() || queue->closing; });
        if (queue->waiting.empty() || queue->abandoned)
            return;
        Queue::Job job = std::move(queue->waiting.front());
        queue->waiting.pop_front();
        lock.unlock();
        const WholeFileWriting writing = job.writing();
        lock.lock();
        queue->written.emplace_back(job.id, writing);
        // One call tells every outcome written before it runs.
        if (queue->receiver && queue->written.size() == 1)
            QMetaObject::invokeMethod(queue->receiver, &FileWriter::deliver, Qt::QueuedConnection);
    }
}

void FileWriter::deliver()
{
    std::vector<std::pair<quint64, WholeFileWriting>> outcomes;
    {
        std::lock_guard lock(queue->mutex);
        outcomes.swap(queue->written);
    }
    for (const auto &[id, writing] : outcomes) {
        const Listener listener = listeners.take(id);
        if (listener.context && listener.outcome)
            listener.outcome(writing);
    }
}
