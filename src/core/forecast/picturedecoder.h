// Decoding downloaded pictures on a thread of their own, so that the window goes on meanwhile.
#pragma once

#include "core/forecast/decodedpicture.h"

#include <QHash>
#include <QObject>
#include <chrono>
#include <functional>
#include <memory>

class QThread;

// Decodes pictures one at a time on a thread it owns, and hands each outcome back on its own
// thread. One at a time: a picture may take up to the decode limit, and two at once twice that.
// The thread is the decoder's own, not one of a QThreadPool: a pool joins its threads without a
// bound, in waitForDone() too, and Qt's global one as the application object goes. The cache
// that owns the decoder is made in main after the application object and goes before it,
// waiting for this thread to end, the system's end of a thread included, with a bound.
class PictureDecoder final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PictureDecoder)

public:
    using Done = std::function<void(const PictureOutcome &)>;

    // How long the decoder waits, as it goes, for a decode that it called off to stop. One stops
    // at its next read of the bytes, within milliseconds; past the wait the thread is left to end
    // with the process, so the program never hangs at its exit on a picture.
    static constexpr std::chrono::milliseconds exitWait{2000};

    explicit PictureDecoder(QObject *parent = nullptr);
    // Calls off every decode and waits for its thread to end, at most exitWait.
    ~PictureDecoder() override;

    // Decodes the bytes as decodePicture does, on the decoder's thread; done is called later on
    // this object's thread, unless the decode is called off before. Returns the decode's number.
    quint64 decode(QByteArray bytes, QImage recycled, Done done);
    // The decode stops at its next read, done is never called, and what it decoded is let go.
    void callOff(quint64 decode);

private:
    struct Work;
    struct Queue;
    struct Pending
    {
        std::shared_ptr<Work> work;
        Done done;
    };

    void delivered(quint64 decode, const PictureOutcome &outcome);

    static void run(const std::shared_ptr<Queue> &queue);

    // Started at the first decode.
    std::unique_ptr<QThread> thread;
    std::shared_ptr<Queue> queue;
    QHash<quint64, Pending> pending;
    quint64 lastDecode = 0;
};
