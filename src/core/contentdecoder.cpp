// The gzip and deflate decoding of an answer's body on zlib, capped piece by piece.
#include "contentdecoder.h"

#include <algorithm>
#include <zlib.h>

namespace {

// zlib's window bits: a gzip wrapper only, or a zlib or gzip one found from
// the header ("deflate" means the zlib wrapper, but gzip is met under that
// name too).
constexpr int gzipWindow = 15 + 16;
constexpr int zlibOrGzipWindow = 15 + 32;
constexpr qsizetype outputStep = 64 * 1024;

} // namespace

std::unique_ptr<ContentDecoder> ContentDecoder::forCoding(const QByteArray &coding)
{
    int windowBits = 0;
    if (coding == "gzip" || coding == "x-gzip")
        windowBits = gzipWindow;
    else if (coding == "deflate")
        windowBits = zlibOrGzipWindow;
    else
        return nullptr;
    std::unique_ptr<ContentDecoder> decoder(new ContentDecoder(windowBits));
    if (!decoder->ready)
        return nullptr;
    return decoder;
}

ContentDecoder::ContentDecoder(int windowBits)
    : stream(std::make_unique<z_stream_s>())
{
    ready = inflateInit2(stream.get(), windowBits) == Z_OK;
}

ContentDecoder::~ContentDecoder()
{
    if (ready)
        inflateEnd(stream.get());
}

ContentDecoder::Result ContentDecoder::decode(QByteArrayView bytes, QByteArray &out, qint64 maxSize)
{
    // Whatever follows the end of the compressed stream is not part of the
    // body; servers that pad it are met now and then.
    if (streamEnded || bytes.isEmpty())
        return Result::Ok;
    stream->next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.data()));
    stream->avail_in = uInt(bytes.size());
    while (stream->avail_in > 0 || stream->avail_out == 0) {
        const qsizetype start = out.size();
        // One byte past the cap is room enough to tell that it is passed.
        const qsizetype room = qsizetype(std::min<qint64>(outputStep, maxSize + 1 - start));
        if (room <= 0)
            return Result::TooLarge;
        out.resize(start + room);
        stream->next_out = reinterpret_cast<Bytef *>(out.data() + start);
        stream->avail_out = uInt(room);
        const int status = inflate(stream.get(), Z_NO_FLUSH);
        out.resize(out.size() - qsizetype(stream->avail_out));
        if (out.size() > maxSize)
            return Result::TooLarge;
        if (status == Z_STREAM_END) {
            streamEnded = true;
            return Result::Ok;
        }
        if (status == Z_BUF_ERROR && stream->avail_in == 0)
            return Result::Ok;
        if (status != Z_OK)
            return Result::Corrupt;
        if (stream->avail_out > 0 && stream->avail_in == 0)
            return Result::Ok;
    }
    return Result::Ok;
}
