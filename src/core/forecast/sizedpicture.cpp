// Decoding a kept picture at the size it is shown at, stretched as a paint would stretch it.
#include "core/forecast/sizedpicture.h"

#include "core/base/pictureformat.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>

SizedPicture::SizedPicture(QByteArray encoded)
    : bytes(std::move(encoded))
{
    QSize read = pngSize(bytes);
    if (!read.isValid()) {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        read = QImageReader(&buffer, pictureFormatOf(bytes)).size();
    }
    if (read.isValid() && !read.isEmpty())
        own = read;
}

QSize SizedPicture::sizeFor(QSize box) const
{
    if (isNull() || box.isEmpty())
        return {};
    return box.boundedTo(own);
}

QImage SizedPicture::decode(QSize size) const
{
    if (isNull() || size.isEmpty())
        return {};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    const QImage whole = QImageReader(&buffer, pictureFormatOf(bytes)).read();
    if (whole.isNull() || size == own)
        return whole;
    return stretched(whole, size);
}

QImage SizedPicture::stretched(const QImage &whole, QSize size)
{
    // Drawn the way a paint would stretch it. The reader's own scaling filters more finely and
    // takes twice as long as the decoding itself.
    QImage sized(size, whole.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                               : QImage::Format_RGB32);
    QPainter painter(&sized);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(QPoint(), size), whole);
    painter.end();
    return sized;
}
