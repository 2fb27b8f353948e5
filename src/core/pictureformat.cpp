// A PNG told by its signature.
#include "pictureformat.h"

QByteArray pictureFormatOf(const QByteArray &bytes)
{
    static const QByteArray pngSignature("\x89PNG\r\n\x1a\n", 8);
    return bytes.startsWith(pngSignature) ? QByteArrayLiteral("png") : QByteArray();
}
