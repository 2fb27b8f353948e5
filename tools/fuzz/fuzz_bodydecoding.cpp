// An answer's body decoded by the charset its content type names. The input's
// first line is the content type, the rest the body.
#include "core/net/httpclient.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype newline = input.indexOf('\n');
    const QByteArray contentType = newline < 0 ? QByteArray() : input.left(newline);
    const QByteArray body = newline < 0 ? input : input.mid(newline + 1);
    const std::optional<QString> text = decodeBody(body, contentType);
    // Without a charset a page is Latin-1, which every byte string is.
    if (contentType.isEmpty() && (!text || text->size() != body.size()))
        __builtin_trap();
    return 0;
}
