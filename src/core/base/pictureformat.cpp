// A PNG told by its signature.
#include "core/base/pictureformat.h"

#include <QtEndian>
#include <limits>

namespace {

constexpr qsizetype pngSignatureLength = 8;
const QByteArray pngSignature("\x89PNG\r\n\x1a\n", pngSignatureLength);

} // namespace

QByteArray pictureFormatOf(const QByteArray &bytes)
{
    return bytes.startsWith(pngSignature) ? QByteArrayLiteral("png") : QByteArray();
}

QSize pngSize(const QByteArray &bytes)
{
    // The signature, then the first chunk, which must be the header: its length, its type, and
    // the width and height, each four bytes, the numbers big-endian.
    constexpr qsizetype field = 4;
    constexpr qsizetype typeAt = pngSignatureLength + field;
    constexpr qsizetype widthAt = typeAt + field;
    constexpr qsizetype heightAt = widthAt + field;
    constexpr qsizetype headerEnd = heightAt + field;
    if (!bytes.startsWith(pngSignature) || bytes.size() < headerEnd ||
        bytes.mid(typeAt, field) != QByteArrayLiteral("IHDR"))
        return {};
    const quint32 width = qFromBigEndian<quint32>(bytes.constData() + widthAt);
    const quint32 height = qFromBigEndian<quint32>(bytes.constData() + heightAt);
    constexpr auto most = quint32(std::numeric_limits<int>::max());
    if (width == 0 || height == 0 || width > most || height > most)
        return {};
    return QSize(int(width), int(height));
}
