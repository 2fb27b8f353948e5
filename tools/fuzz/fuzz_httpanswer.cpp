// The HTTP answer reader fed an answer in pieces of any size.

// An HTTP answer read as it comes off a connection: the input's first byte
// says how large the pieces are, the rest is what the server sent. Whatever
// the bytes, the reader ends in one state, holds no more than its caps, and
// reads the same answer whatever the pieces.
#include "core/net/httpresponsereader.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>

namespace {

constexpr qint64 cap = 64 * 1024;

struct Reading
{
    HttpResponseReader::State state{};
    int status = 0;
    QByteArray body{};
};

Reading readInPieces(const QByteArray &answer, qsizetype piece)
{
    HttpResponseReader reader(cap);
    for (qsizetype at = 0;
         at < answer.size() && reader.state() == HttpResponseReader::State::Reading; at += piece)
        reader.feed(QByteArrayView(answer).sliced(at, std::min(piece, answer.size() - at)));
    reader.closed();
    return {.state = reader.state(), .status = reader.status(), .body = reader.takeBody()};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray answer(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    const Reading whole = readInPieces(answer, std::max<qsizetype>(answer.size(), 1));
    const Reading pieces = readInPieces(answer, 1 + data[0] % 17);
    if (whole.state == HttpResponseReader::State::Reading || whole.state != pieces.state ||
        whole.status != pieces.status || whole.body != pieces.body || whole.body.size() > cap)
        __builtin_trap();
    return 0;
}
