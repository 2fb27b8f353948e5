// The decoding thread: the decodes waiting for it, the one it runs, and their outcomes handed back.
#include "core/forecast/picturedecoder.h"

#include "core/base/global.h"
#include "core/base/imageplugins.h"

#include <QDeadlineTimer>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>

// What a decode shares with its thread: the bytes and pixels it is handed, and whether it is
// called off.
struct PictureDecoder::Work
{
    quint64 number = 0;
    QByteArray bytes;
    QImage recycled;
    std::atomic<bool> calledOff{false};
};

// The decodes waiting for the thread, and where it hands their outcomes back: the decoder while
// it lives. Cleared as the decoder goes, so that a decode still running past the exit's wait
// finds no one to hand it to.
struct PictureDecoder::Queue
{
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::shared_ptr<Work>> waiting;
    bool closing = false;
    PictureDecoder *decoder = nullptr;
};

PictureDecoder::PictureDecoder(QObject *parent)
    : QObject(parent)
    , queue(std::make_shared<Queue>())
{
    queue->decoder = this;
}

PictureDecoder::~PictureDecoder()
{
    for (const Pending &decode : std::as_const(pending))
        decode.work->calledOff = true;
    pending.clear();
    {
        std::lock_guard lock(queue->mutex);
        queue->waiting.clear();
        queue->closing = true;
        queue->decoder = nullptr;
    }
    queue->changed.notify_one();
    if (thread && !thread->wait(QDeadlineTimer(exitWait))) {
        debugPrintEx(QStringLiteral("<!> A picture's decode did not stop within %1 ms: it is left "
                                    "to end with the program")
                         .arg(exitWait.count()));
        // A running QThread may not be destroyed, and the process is about to end, which takes
        // the thread with it.
        (void)thread.release();
    }
}

quint64 PictureDecoder::decode(QByteArray bytes, QImage recycled, Done done)
{
    auto work = std::make_shared<Work>();
    work->number = ++lastDecode;
    work->bytes = std::move(bytes);
    work->recycled = std::move(recycled);
    pending.insert(work->number, Pending{.work = work, .done = std::move(done)});
    if (!thread) {
        // Here, not as the cache is made in main: the first frame and the start's requests come
        // before any picture, and the look costs a few milliseconds.
        loadImagePluginsHere();
        thread.reset(QThread::create([queue = queue] { PictureDecoder::run(queue); }));
        thread->setObjectName(QStringLiteral("PictureDecoder"));
        thread->start();
    }
    {
        std::lock_guard lock(queue->mutex);
        queue->waiting.push_back(work);
    }
    queue->changed.notify_one();
    return work->number;
}

void PictureDecoder::callOff(quint64 decode)
{
    if (const auto found = pending.constFind(decode); found != pending.cend()) {
        found->work->calledOff = true;
        pending.erase(found);
    }
}

void PictureDecoder::run(const std::shared_ptr<Queue> &queue)
{
    for (;;) {
        std::shared_ptr<Work> work;
        {
            std::unique_lock lock(queue->mutex);
            queue->changed.wait(lock,
                                [&queue] { return !queue->waiting.empty() || queue->closing; });
            if (queue->closing)
                return;
            work = std::move(queue->waiting.front());
            queue->waiting.pop_front();
        }
        if (work->calledOff)
            continue;
        // Taken out, so that the pixels stay the decode's alone and everything goes with it.
        PictureOutcome outcome = decodePicture(std::exchange(work->bytes, {}),
                                               std::exchange(work->recycled, {}), &work->calledOff);
        if (work->calledOff)
            continue;
        const std::lock_guard lock(queue->mutex);
        if (PictureDecoder *decoder = queue->decoder) {
            QMetaObject::invokeMethod(
                decoder,
                [decoder, number = work->number, outcome = std::move(outcome)] {
                    decoder->delivered(number, outcome);
                },
                Qt::QueuedConnection);
        }
    }
}

void PictureDecoder::delivered(quint64 decode, const PictureOutcome &outcome)
{
    const Pending done = pending.take(decode);
    if (done.done)
        done.done(outcome);
}
