// Decoding a downloaded picture: its PNG chunks vetted, its size checked against the limit from
// its header, and its pixels decoded and converted to the format they are painted from.
#include "core/forecast/decodedpicture.h"

#include "core/base/pictureformat.h"
#include "core/base/pngchunks.h"

#include <QIODevice>
#include <QImageReader>
#include <QPainter>
#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// The bytes a pixel takes in the formats a picture is kept in, ready to paint.
constexpr int keptBytesPerPixel = 4;

// What a picture of that size takes at its most: decoded to the format its header names and,
// unless that is already one of the four-byte formats it is kept in (which convert where they
// lie), converted to one beside it. A format the header does not name counts as four bytes.
qint64 peakBytes(QSize size, QImage::Format format)
{
    const qint64 pixels = qint64(size.width()) * size.height();
    const int bits = QImage::toPixelFormat(format).bitsPerPixel();
    if (bits == 0 || bits == keptBytesPerPixel * CHAR_BIT)
        return pixels * keptBytesPerPixel;
    const int decodedBytesPerPixel = (bits + CHAR_BIT - 1) / CHAR_BIT;
    return pixels * (decodedBytesPerPixel + keptBytesPerPixel);
}

PictureOutcome notPicture()
{
    return {.error = QStringLiteral("The answer is not a picture"),
            .reason = {.kind = FailureReason::Kind::NotPicture}};
}

// The parts of the bytes that the decoder is handed, read one after another as one stream, in
// place: leaving chunks out copies nothing. Every read fails once the decode is called off.
class PartsDevice final : public QIODevice
{
public:
    PartsDevice(const QByteArray &bytes, QList<ByteSpan> parts, const std::atomic<bool> *calledOff)
        : bytes(bytes)
        , parts(std::move(parts))
        , calledOff(calledOff)
    {
        for (const ByteSpan &part : this->parts)
            total += part.size;
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

    bool isSequential() const override { return false; }
    qint64 size() const override { return total; }
    bool seek(qint64 to) override
    {
        if (to < 0 || to > total || !QIODevice::seek(to))
            return false;
        at = to;
        return true;
    }

protected:
    qint64 readData(char *data, qint64 most) override
    {
        if (calledOff && calledOff->load(std::memory_order_relaxed))
            return -1;
        qint64 read = 0;
        qint64 partStart = 0;
        for (const ByteSpan &part : parts) {
            const qint64 partEnd = partStart + part.size;
            if (at < partEnd && read < most) {
                const qint64 within = at - partStart;
                const qint64 count = std::min(most - read, part.size - within);
                std::memcpy(data + read, bytes.constData() + part.from + within, size_t(count));
                read += count;
                at += count;
            }
            partStart = partEnd;
        }
        return read;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    const QByteArray bytes;
    const QList<ByteSpan> parts;
    const std::atomic<bool> *const calledOff;
    qint64 total = 0;
    qint64 at = 0;
};

} // namespace

PictureOutcome decodePicture(const QByteArray &bytes, QImage recycled,
                             const std::atomic<bool> *calledOff)
{
    // Told the format, the reader uses the PNG reader built into Qt at once. Other formats are
    // handed on whole, to whichever reader knows them.
    const QByteArray format = pictureFormatOf(bytes);
    const std::optional<QList<ByteSpan>> parts =
        format.isEmpty() ? QList<ByteSpan>{{.from = 0, .size = bytes.size()}}
                         : decodablePngParts(bytes);
    if (!parts)
        return notPicture();
    PartsDevice device(bytes, *parts, calledOff);
    QImageReader reader(&device, format);
    const QSize size = reader.size();
    if (!size.isValid())
        return notPicture();
    if (peakBytes(size, reader.imageFormat()) > pictureAllocationLimit)
        return {.error = QStringLiteral("The picture is too large: %1 x %2")
                             .arg(size.width())
                             .arg(size.height()),
                .reason = {.kind = FailureReason::Kind::TooLarge}};
    // Pixels that fit are decoded or converted into rather than allocated afresh: a new picture
    // of a megabyte and a half costs hundreds of fresh pages, each a fault into the kernel.
    const bool fits = recycled.size() == size && recycled.isDetached();
    QImage decoded;
    if (fits && reader.imageFormat() == recycled.format()) {
        decoded = std::move(recycled);
        if (!reader.read(&decoded))
            decoded = QImage();
    } else {
        decoded = reader.read();
    }
    // Nobody waits for what a decode called off would still cost.
    if (decoded.isNull() || (calledOff && calledOff->load(std::memory_order_relaxed)))
        return notPicture();
    // Converted once here rather than at every stretched paint (the
    // service sends palette pictures).
    const QImage::Format ready =
        decoded.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    if (decoded.format() == ready)
        return {.image = decoded};
    if (fits && recycled.format() == ready) {
        QPainter painter(&recycled);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(0, 0, decoded);
        painter.end();
        return {.image = recycled};
    }
    // In place where the depth stays, so that the decoded pixels and their copy never coexist.
    decoded.convertTo(ready);
    return {.image = decoded};
}
