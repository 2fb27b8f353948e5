// The decoding thread: a pool of one thread, the decodes it runs, and their outcomes handed back.
#include "core/forecast/picturedecoder.h"

#include "core/base/global.h"

#include <QMutex>
#include <QThreadPool>
#include <atomic>
#include <utility>

// What a decode shares with its thread: the bytes and pixels it is handed, and whether it is
// called off.
struct PictureDecoder::Work
{
    QByteArray bytes;
    QImage recycled;
    std::atomic<bool> calledOff{false};
};

// Where a decode hands its outcome back: the decoder while it lives. Cleared as the decoder goes,
// so that a decode still running past the exit's wait finds no one to hand it to.
struct PictureDecoder::Handoff
{
    QMutex mutex;
    PictureDecoder *decoder = nullptr;
};

PictureDecoder::PictureDecoder(QObject *parent)
    : QObject(parent)
    , thread(std::make_unique<QThreadPool>())
    , handoff(std::make_shared<Handoff>())
{
    handoff->decoder = this;
    thread->setMaxThreadCount(1);
}

PictureDecoder::~PictureDecoder()
{
    for (const Pending &decode : std::as_const(pending))
        decode.work->calledOff = true;
    pending.clear();
    {
        const QMutexLocker lock(&handoff->mutex);
        handoff->decoder = nullptr;
    }
    thread->clear();
    if (!thread->waitForDone(int(exitWait.count()))) {
        debugPrintEx(QStringLiteral("<!> A picture's decode did not stop within %1 ms: it is left "
                                    "to end with the program")
                         .arg(exitWait.count()));
        // Never destroyed: its destructor would wait for the thread without a bound.
        (void)thread.release();
    }
}

quint64 PictureDecoder::decode(QByteArray bytes, QImage recycled, Done done)
{
    const quint64 number = ++lastDecode;
    auto work = std::make_shared<Work>();
    work->bytes = std::move(bytes);
    work->recycled = std::move(recycled);
    pending.insert(number, Pending{.work = work, .done = std::move(done)});
    thread->start([work, number, handoff = handoff] {
        // Taken out, so that the pixels stay the decode's alone and everything goes with it.
        PictureOutcome outcome = decodePicture(std::exchange(work->bytes, {}),
                                               std::exchange(work->recycled, {}), &work->calledOff);
        if (work->calledOff)
            return;
        const QMutexLocker lock(&handoff->mutex);
        if (PictureDecoder *decoder = handoff->decoder) {
            QMetaObject::invokeMethod(
                decoder,
                [decoder, number, outcome = std::move(outcome)] {
                    decoder->delivered(number, outcome);
                },
                Qt::QueuedConnection);
        }
    });
    return number;
}

void PictureDecoder::callOff(quint64 decode)
{
    if (const auto found = pending.constFind(decode); found != pending.cend()) {
        found->work->calledOff = true;
        pending.erase(found);
    }
}

void PictureDecoder::delivered(quint64 decode, const PictureOutcome &outcome)
{
    const Pending done = pending.take(decode);
    if (done.done)
        done.done(outcome);
}
