// A PNG's chunks walked before any decoder reads them, and those that make the pixels picked out.
#include "core/base/pngchunks.h"

#include "core/base/pictureformat.h"

#include <QByteArrayView>
#include <QtEndian>
#include <algorithm>

namespace {

constexpr qint64 signatureLength = 8;
// Before a chunk's data its length and its type, after it the CRC of type and data.
constexpr qint64 fieldLength = 4;
constexpr qint64 chunkHead = 2 * fieldLength;
constexpr qint64 chunkTail = fieldLength;
// The format's own bound on a chunk's length.
constexpr quint32 longestChunk = 0x7fffffff;

bool isLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The chunks without which the pixels would come out otherwise. Transparency is the one
// ancillary chunk among them. Gamma, chromaticities, sRGB and the colour profile change no pixel
// that Qt's reader gives: it only tags the picture with a colour space, which nothing here reads.
bool makesThePixels(QByteArrayView type)
{
    return type == "IHDR" || type == "PLTE" || type == "IDAT" || type == "IEND" || type == "tRNS";
}

// A chunk whose type starts with a capital letter must be understood to read the picture.
bool isCritical(QByteArrayView type)
{
    return (type.front() & 0x20) == 0;
}

} // namespace

std::optional<QList<ByteSpan>> decodablePngParts(const QByteArray &png)
{
    if (pictureFormatOf(png).isEmpty())
        return std::nullopt;
    QList<ByteSpan> parts{{.from = 0, .size = signatureLength}};
    qint64 at = signatureLength;
    for (;;) {
        // Ending between chunks, before the end chunk, is left for the decoder to judge.
        if (at == png.size() && at > signatureLength)
            return parts;
        if (png.size() - at < chunkHead)
            return std::nullopt;
        const quint32 length = qFromBigEndian<quint32>(png.constData() + at);
        const QByteArrayView type(png.constData() + at + fieldLength, fieldLength);
        if (length > longestChunk || !std::all_of(type.begin(), type.end(), isLetter))
            return std::nullopt;
        // Before the decoder could believe the length and allocate for it.
        const qint64 end = at + chunkHead + qint64(length) + chunkTail;
        if (end > png.size())
            return std::nullopt;
        if (at == signatureLength && type != "IHDR")
            return std::nullopt;
        if (makesThePixels(type)) {
            ByteSpan &previous = parts.last();
            if (previous.from + previous.size == at)
                previous.size += end - at;
            else
                parts.append({.from = at, .size = end - at});
        } else if (isCritical(type)) {
            return std::nullopt;
        }
        if (type == "IEND")
            return parts;
        at = end;
    }
}
