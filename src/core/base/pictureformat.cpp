// A PNG told by its signature.
#include "core/base/pictureformat.h"

#include <QtEndian>
#include <limits>

namespace {

const QByteArray pngSignature("\x89PNG\r\n\x1a\n", 8);

} // namespace

QByteArray pictureFormatOf(const QByteArray &bytes)
{
    return bytes.startsWith(pngSignature) ? QByteArrayLiteral("png") : QByteArray();
}

QSize pngSize(const QByteArray &bytes)
{
    // The signature, then the first chunk, which must be the header: its length, its type, and
    // the width and height as four-byte big-endian numbers.
    constexpr qsizetype headerEnd = 8 + 4 + 4 + 4 + 4;
    if (!bytes.startsWith(pngSignature) || bytes.size() < headerEnd ||
        bytes.mid(12, 4) != QByteArrayLiteral("IHDR"))
        return {};
    const quint32 width = qFromBigEndian<quint32>(bytes.constData() + 16);
    const quint32 height = qFromBigEndian<quint32>(bytes.constData() + 20);
    constexpr auto most = quint32(std::numeric_limits<int>::max());
    if (width == 0 || height == 0 || width > most || height > most)
        return {};
    return QSize(int(width), int(height));
}
