#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <memory>

struct z_stream_s;

// Undoes a gzip or deflate content coding piece by piece, never producing
// more than the caller's room allows, so a small body that expands without
// bound is stopped where the cap says.
class ContentDecoder final
{
public:
    enum class Result { Ok, TooLarge, Corrupt };

    // Nothing for a coding it cannot undo; "identity" is no coding at all
    // and is not asked here.
    static std::unique_ptr<ContentDecoder> forCoding(const QByteArray &coding);
    ~ContentDecoder();
    ContentDecoder(const ContentDecoder &) = delete;
    ContentDecoder &operator=(const ContentDecoder &) = delete;

    // Appends what the bytes decode to, keeping out at most maxSize bytes in
    // all, every gzip member together.
    Result decode(QByteArrayView bytes, QByteArray &out, qint64 maxSize);
    // The compressed stream has reached its own end, and no further gzip
    // member has begun after it.
    bool finished() const;

private:
    enum class Phase {
        // The first two bytes of a stream are awaited: they tell its wrapper,
        // and after a gzip member whether another member follows.
        Opening,
        Inflating,
        // Past the end of the last stream.
        Trailing,
    };

    explicit ContentDecoder(bool gzipOnly);
    void open(QByteArrayView &bytes);
    Result inflateFrom(QByteArrayView &bytes, QByteArray &out, qint64 maxSize);

    std::unique_ptr<z_stream_s> stream;
    const bool gzipOnly;
    bool ready = false;
    Phase phase = Phase::Opening;
    QByteArray opening;
    bool gzipped = false;
    bool aStreamEnded = false;
};
