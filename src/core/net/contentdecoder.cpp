// The gzip and deflate decoding of an answer's body on zlib, capped piece by piece.
#include "core/net/contentdecoder.h"

#include <algorithm>
#include <utility>
#include <zlib.h>

namespace {

// zlib's window bits for the three wrappers of a deflate stream.
constexpr int gzipWindow = 15 + 16;
constexpr int zlibWindow = 15;
constexpr int rawWindow = -15;
constexpr qsizetype outputStep = 64 * 1024;
constexpr QByteArrayView gzipMagic("\x1f\x8b", 2);

// The two bytes that open a zlib stream: deflate, a window zlib can hold, and the check that
// makes the pair a multiple of 31. A raw deflate stream practically never opens with them.
constexpr int deflateMethod = 8;
constexpr int largestWindowCode = 7;
constexpr int headerCheckDivisor = 31;

bool hasZlibHeader(QByteArrayView opening)
{
    const auto method = uchar(opening.at(0));
    const auto flags = uchar(opening.at(1));
    return (method & 0x0f) == deflateMethod && (method >> 4) <= largestWindowCode &&
           ((method << 8) | flags) % headerCheckDivisor == 0;
}

} // namespace

std::unique_ptr<ContentDecoder> ContentDecoder::forCoding(const QByteArray &coding)
{
    bool gzipOnly = false;
    if (coding == "gzip" || coding == "x-gzip")
        gzipOnly = true;
    else if (coding != "deflate")
        return nullptr;
    std::unique_ptr<ContentDecoder> decoder(new ContentDecoder(gzipOnly));
    if (!decoder->ready)
        return nullptr;
    return decoder;
}

ContentDecoder::ContentDecoder(bool gzipOnly)
    : stream(std::make_unique<z_stream_s>())
    , gzipOnly(gzipOnly)
{
    ready = inflateInit2(stream.get(), gzipWindow) == Z_OK;
}

ContentDecoder::~ContentDecoder()
{
    if (ready)
        inflateEnd(stream.get());
}

bool ContentDecoder::finished() const
{
    return phase == Phase::Trailing ||
           (phase == Phase::Opening && aStreamEnded && opening.isEmpty());
}

ContentDecoder::Result ContentDecoder::decode(QByteArrayView bytes, QByteArray &out, qint64 maxSize)
{
    while (!bytes.isEmpty() && phase != Phase::Trailing) {
        if (phase == Phase::Inflating) {
            if (const Result result = inflateFrom(bytes, out, maxSize); result != Result::Ok)
                return result;
            continue;
        }
        open(bytes);
        if (phase != Phase::Inflating)
            continue;
        // "deflate" names the zlib wrapper, but servers send the stream raw as well, and gzip
        // under that name too: the opening bytes tell which, as browsers and curl find it.
        gzipped = gzipOnly || opening.startsWith(gzipMagic);
        int windowBits = rawWindow;
        if (gzipped)
            windowBits = gzipWindow;
        else if (hasZlibHeader(opening))
            windowBits = zlibWindow;
        if (inflateReset2(stream.get(), windowBits) != Z_OK)
            return Result::Corrupt;
        // The bytes that told the wrapper are the stream's own.
        const QByteArray first = std::exchange(opening, {});
        QByteArrayView head(first);
        if (const Result result = inflateFrom(head, out, maxSize); result != Result::Ok)
            return result;
    }
    return Result::Ok;
}

void ContentDecoder::open(QByteArrayView &bytes)
{
    const qsizetype take = std::min<qsizetype>(gzipMagic.size() - opening.size(), bytes.size());
    opening.append(bytes.first(take));
    bytes = bytes.sliced(take);
    // After a gzip member only another member may follow, and every gzip reader reads them
    // all. Anything else past the end is no part of the body: servers that pad it are met
    // now and then.
    if (aStreamEnded && !gzipMagic.startsWith(opening))
        phase = Phase::Trailing;
    else if (opening.size() == gzipMagic.size())
        phase = Phase::Inflating;
}

ContentDecoder::Result ContentDecoder::inflateFrom(QByteArrayView &bytes, QByteArray &out,
                                                   qint64 maxSize)
{
    stream->next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.data()));
    stream->avail_in = uInt(bytes.size());
    Result result = Result::Ok;
    for (;;) {
        const qsizetype start = out.size();
        // One byte past the cap is room enough to tell that it is passed.
        const qsizetype room = qsizetype(std::min<qint64>(outputStep, maxSize + 1 - start));
        if (room <= 0) {
            result = Result::TooLarge;
            break;
        }
        out.resize(start + room);
        stream->next_out = reinterpret_cast<Bytef *>(out.data() + start);
        stream->avail_out = uInt(room);
        const int status = inflate(stream.get(), Z_NO_FLUSH);
        out.resize(out.size() - qsizetype(stream->avail_out));
        if (out.size() > maxSize) {
            result = Result::TooLarge;
            break;
        }
        if (status == Z_STREAM_END) {
            aStreamEnded = true;
            phase = gzipped ? Phase::Opening : Phase::Trailing;
            break;
        }
        if (status == Z_BUF_ERROR && stream->avail_in == 0)
            break;
        if (status != Z_OK) {
            result = Result::Corrupt;
            break;
        }
        if (stream->avail_out > 0 && stream->avail_in == 0)
            break;
    }
    bytes = bytes.sliced(bytes.size() - qsizetype(stream->avail_in));
    return result;
}
