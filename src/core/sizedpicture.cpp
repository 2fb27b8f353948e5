/*
 * Holds a picture in encoded form, reading only its size at first and decoding it at the size
 * asked for.
 */
#include "sizedpicture.h"

#include "pictureformat.h"

#include <QBuffer>
#include <QImageReader>

SizedPicture::SizedPicture(QByteArray encoded)
    : bytes(std::move(encoded))
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    const QSize read = QImageReader(&buffer, pictureFormatOf(bytes)).size();
    if (read.isValid() && !read.isEmpty())
        own = read;
}

QSize SizedPicture::sizeFor(QSize box) const
{
    if (isNull() || box.isEmpty())
        return {};
    // Width and height are limited separately: a 1000x800 picture in a 600x900 box gives 600x800.
    return box.boundedTo(own);
}

QImage SizedPicture::decode(QSize size) const
{
    if (isNull() || size.isEmpty())
        return {};
    // QBuffer needs a non-const array; this copy shares the bytes.
    QByteArray shared = bytes;
    QBuffer buffer(&shared);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, pictureFormatOf(bytes));
    if (size != own)
        reader.setScaledSize(size);
    return reader.read();
}
