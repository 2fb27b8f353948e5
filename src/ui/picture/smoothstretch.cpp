// Stretching a picture row by row: each device column's neighbours, the widened source rows and
// the blends between them, written straight into the device where nothing lies between, and
// laid on it a band of rows at a time where something does.
#include "ui/picture/smoothstretch.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QSemaphore>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

// Vector code for the processors the program mostly meets, chosen when it runs.
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define STRETCH_X86
#include <immintrin.h>
#endif

namespace {

// Device rows made before they are laid on the device: enough to make each drawImage worth its
// call, few enough to stay in the cache until they are.
constexpr int bandRows = 32;
// Device rows that one thread takes at a time when two share the work.
constexpr int chunkRows = 48;
// Below this many device pixels a second thread costs more to start than it saves.
constexpr qsizetype sharedPixels = 256 * 1024;

// A device pixel's two neighbours along one direction of the source, and the second's weight
// out of 256, as Qt's smooth filter takes them: the pixel's centre mapped back to the source,
// less half a source pixel, with the picture's edge pixels repeated beyond it.
struct Tap
{
    int first = 0;
    int second = 0;
    uint weight = 0;
};

Tap tapAt(double at, int length)
{
    const double whole = std::floor(at);
    if (whole < 0)
        return {0, 0, 0};
    if (whole >= length - 1)
        return {length - 1, length - 1, 0};
    return {int(whole), int(whole) + 1, std::min(255u, uint((at - whole) * 256))};
}

// Each channel of a premultiplied pixel (or an opaque one) weighed as Qt's filter does.
inline quint32 blendPixels(quint32 a, quint32 b, uint weight)
{
    const uint keep = 256 - weight;
    const quint32 redBlue = (((a & 0xff00ff) * keep + (b & 0xff00ff) * weight) >> 8) & 0xff00ff;
    const quint32 alphaGreen =
        (((a >> 8) & 0xff00ff) * keep + ((b >> 8) & 0xff00ff) * weight) & 0xff00ff00;
    return redBlue | alphaGreen;
}

// The same, byte by byte over two whole rows: written so that the compiler makes vector code of
// it, which is most of the work of a zoomed frame.
inline void blendBytes(const uchar *upper, const uchar *lower, uint weight, uchar *out,
                       qsizetype bytes)
{
    const auto keep = quint16(256 - weight);
    const auto take = quint16(weight);
    for (qsizetype i = 0; i < bytes; ++i)
        out[i] = uchar(quint16(quint16(upper[i] * keep) + quint16(lower[i] * take)) >> 8);
}

#ifdef STRETCH_X86
// Twice as many bytes a step where the processor has them; the program is built for the
// processors that lack them too.
__attribute__((target("avx2"))) void blendBytesWide(const uchar *upper, const uchar *lower,
                                                    uint weight, uchar *out, qsizetype bytes)
{
    blendBytes(upper, lower, weight, out, bytes);
}

void blendRows(const uchar *upper, const uchar *lower, uint weight, uchar *out, qsizetype bytes)
{
    static const bool wide = __builtin_cpu_supports("avx2");
    if (wide)
        blendBytesWide(upper, lower, weight, out, bytes);
    else
        blendBytes(upper, lower, weight, out, bytes);
}
#else
void blendRows(const uchar *upper, const uchar *lower, uint weight, uchar *out, qsizetype bytes)
{
    blendBytes(upper, lower, weight, out, bytes);
}
#endif

// Widening a source row four device columns at a time where the picture is enlarged enough
// that four neighbouring columns read from four neighbouring source pixels: one load of those
// and two byte shuffles give each column its pair, without a load per column.
class Quads
{
public:
    Quads() = default;
    Quads(const std::vector<Tap> &columns, int sourceWidth)
    {
#ifdef STRETCH_X86
        if (!__builtin_cpu_supports("ssse3") || sourceWidth < 4)
            return;
        const size_t count = columns.size() / 4;
        std::vector<Quad> made(count);
        for (size_t q = 0; q < count; ++q) {
            Quad &quad = made[q];
            quad.base = std::min(columns[q * 4].first, sourceWidth - 4);
            for (int k = 0; k < 4; ++k) {
                const Tap &tap = columns[q * 4 + size_t(k)];
                const int first = tap.first - quad.base;
                const int second = tap.second - quad.base;
                if (first < 0 || second > 3)
                    return;
                for (int byte = 0; byte < 4; ++byte) {
                    quad.first[k * 4 + byte] = uchar(first * 4 + byte);
                    quad.second[k * 4 + byte] = uchar(second * 4 + byte);
                    quad.weight[k * 4 + byte] = quint16(tap.weight);
                }
            }
        }
        quads = std::move(made);
#else
        Q_UNUSED(columns);
        Q_UNUSED(sourceWidth);
#endif
    }

    // How many columns from the left it widened.
    qsizetype widen(const quint32 *source, quint32 *out) const
    {
#ifdef STRETCH_X86
        if (!quads.empty())
            widenQuads(quads.data(), quads.size(), source, out);
#else
        Q_UNUSED(source);
        Q_UNUSED(out);
#endif
        return qsizetype(quads.size()) * 4;
    }

private:
    struct alignas(16) Quad
    {
        uchar first[16];
        uchar second[16];
        quint16 weight[16];
        int base = 0;
    };

#ifdef STRETCH_X86
    __attribute__((target("ssse3"))) static void widenQuads(const Quad *quad, size_t count,
                                                            const quint32 *source, quint32 *out)
    {
        const __m128i zero = _mm_setzero_si128();
        const __m128i whole = _mm_set1_epi16(256);
        for (const Quad *end = quad + count; quad != end; ++quad, out += 4) {
            const __m128i pixels =
                _mm_loadu_si128(reinterpret_cast<const __m128i *>(source + quad->base));
            const __m128i first = _mm_shuffle_epi8(
                pixels, _mm_load_si128(reinterpret_cast<const __m128i *>(quad->first)));
            const __m128i second = _mm_shuffle_epi8(
                pixels, _mm_load_si128(reinterpret_cast<const __m128i *>(quad->second)));
            const auto *weights = reinterpret_cast<const __m128i *>(quad->weight);
            const __m128i takeLow = _mm_load_si128(weights);
            const __m128i takeHigh = _mm_load_si128(weights + 1);
            // Each channel as (first * (256 - weight) + second * weight) / 256, as blendPixels.
            const __m128i low = _mm_srli_epi16(
                _mm_add_epi16(
                    _mm_mullo_epi16(_mm_unpacklo_epi8(first, zero), _mm_sub_epi16(whole, takeLow)),
                    _mm_mullo_epi16(_mm_unpacklo_epi8(second, zero), takeLow)),
                8);
            const __m128i high = _mm_srli_epi16(
                _mm_add_epi16(
                    _mm_mullo_epi16(_mm_unpackhi_epi8(first, zero), _mm_sub_epi16(whole, takeHigh)),
                    _mm_mullo_epi16(_mm_unpackhi_epi8(second, zero), takeHigh)),
                8);
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm_packus_epi16(low, high));
        }
    }
#endif

    std::vector<Quad> quads;
};

// One rectangle of device pixels to fill from the picture: where each of its columns and rows
// samples the source.
struct Stretch
{
    const QImage &image;
    QRect pixels;
    std::vector<Tap> columns;
    std::vector<Tap> rows;

    Stretch(const QImage &image, const QRectF &box, const QRect &pixels)
        : image(image)
        , pixels(pixels)
        , columns(size_t(pixels.width()))
        , rows(size_t(pixels.height()))
    {
        const double scaleX = box.width() / image.width();
        const double scaleY = box.height() / image.height();
        for (int i = 0; i < pixels.width(); ++i)
            columns[size_t(i)] =
                tapAt((pixels.left() + i + 0.5 - box.left()) / scaleX - 0.5, image.width());
        for (int i = 0; i < pixels.height(); ++i)
            rows[size_t(i)] =
                tapAt((pixels.top() + i + 0.5 - box.top()) / scaleY - 0.5, image.height());
        quads = Quads(columns, image.width());
    }

    // Widens source row y to the columns, into out.
    void widen(int y, quint32 *out) const
    {
        const auto *source = reinterpret_cast<const quint32 *>(image.constScanLine(y));
        const qsizetype done = quads.widen(source, out);
        for (size_t i = size_t(done); i < columns.size(); ++i) {
            const Tap &tap = columns[i];
            out[i] = blendPixels(source[tap.first], source[tap.second], tap.weight);
        }
    }

    Quads quads;
};

// Source rows widened to the device columns drawn; the two last asked for are kept, since the
// device rows between two source rows all need the same pair.
class WidenedRows
{
public:
    explicit WidenedRows(const Stretch &stretch)
        : stretch(stretch)
    {
        for (auto &row : rows)
            row.resize(stretch.columns.size());
    }

    // Device row y of the rectangle (counted from its top), written to out.
    void makeRow(int y, uchar *out)
    {
        const Tap &tap = stretch.rows[size_t(y)];
        const quint32 *upper = row(tap.first, tap.second);
        const qsizetype bytes = qsizetype(stretch.columns.size()) * 4;
        if (tap.weight == 0) {
            std::memcpy(out, upper, size_t(bytes));
            return;
        }
        const quint32 *lower = row(tap.second, tap.first);
        blendRows(reinterpret_cast<const uchar *>(upper), reinterpret_cast<const uchar *>(lower),
                  tap.weight, out, bytes);
    }

private:
    // Source row y, keeping row kept if it is there.
    const quint32 *row(int y, int kept)
    {
        for (int slot = 0; slot < 2; ++slot) {
            if (rowIndex[slot] == y)
                return rows[slot].data();
        }
        const int slot = rowIndex[0] == kept ? 1 : 0;
        stretch.widen(y, rows[slot].data());
        rowIndex[slot] = y;
        return rows[slot].data();
    }

    const Stretch &stretch;
    std::vector<quint32> rows[2];
    int rowIndex[2] = {-1, -1};
};

// Fills the rectangle's rows straight into the device image, sharing them with a pool thread
// when there are many. The calling thread takes rows too and never waits for a helper that has
// not started, so a busy machine costs no more than one thread doing it all.
void writeRows(const Stretch &stretch, QImage &device)
{
    const int height = stretch.pixels.height();
    const int chunks = (height + chunkRows - 1) / chunkRows;
    // Taken here, before any helper runs: the first write access may detach the image.
    uchar *const origin = device.bits() + qsizetype(stretch.pixels.top()) * device.bytesPerLine() +
                          qsizetype(stretch.pixels.left()) * 4;
    const qsizetype stride = device.bytesPerLine();
    const auto fill = [&stretch, origin, stride, height](std::atomic<int> &next) {
        WidenedRows widened(stretch);
        for (int chunk = next++; chunk * chunkRows < height; chunk = next++) {
            const int end = std::min(height, (chunk + 1) * chunkRows);
            for (int y = chunk * chunkRows; y < end; ++y)
                widened.makeRow(y, origin + y * stride);
        }
    };

    // What the helper shares with this call, kept alive for a helper that starts after it.
    struct Shared
    {
        std::atomic<int> next{0};
        // 0 while the helper has not started, 1 once it runs, 2 once it is not wanted.
        std::atomic<int> state{0};
        QSemaphore finished;
    };
    const auto shared = std::make_shared<Shared>();
    const bool helped = chunks > 1 && qsizetype(stretch.pixels.width()) * height >= sharedPixels &&
                        QThreadPool::globalInstance()->tryStart([shared, &fill] {
                            int idle = 0;
                            if (!shared->state.compare_exchange_strong(idle, 1))
                                return;
                            fill(shared->next);
                            shared->finished.release();
                        });
    fill(shared->next);
    int idle = 0;
    if (helped && !shared->state.compare_exchange_strong(idle, 2))
        shared->finished.acquire();
}

// Makes the rectangle's rows a band at a time and lays each on the device through the painter,
// which blends and clips it as drawImage would.
void drawRows(const Stretch &stretch, QPainter &painter)
{
    QImage band(stretch.pixels.width(), std::min(bandRows, stretch.pixels.height()),
                stretch.image.format());
    if (band.isNull())
        return;
    WidenedRows widened(stretch);
    for (int top = 0; top < stretch.pixels.height(); top += band.height()) {
        const int rows = std::min(band.height(), stretch.pixels.height() - top);
        for (int y = 0; y < rows; ++y)
            widened.makeRow(top + y, band.scanLine(y));
        painter.drawImage(stretch.pixels.topLeft() + QPoint(0, top), band,
                          QRect(0, 0, band.width(), rows));
    }
}

// Whether the fast way draws what QPainter::drawImage would: a raster device, a transform that
// only scales (up or down, not mirrored) and moves, pixels as the filter reads them, and no clip
// of the painter's own. That clip comes back only in the painter's units, rounded to whole
// ones, so the pixels it leaves are known to the painter alone; the strips a zoom view adds to
// a kept frame have one, and are few pixels.
bool canStretch(const QPainter &painter, const QImage &image)
{
    const QPaintEngine *engine = painter.paintEngine();
    const QTransform toDevice = painter.deviceTransform();
    return engine && engine->type() == QPaintEngine::Raster && !image.isNull() &&
           (image.format() == QImage::Format_RGB32 ||
            image.format() == QImage::Format_ARGB32_Premultiplied) &&
           painter.testRenderHint(QPainter::SmoothPixmapTransform) && !painter.hasClipping() &&
           toDevice.type() <= QTransform::TxScale && toDevice.m11() > 0 && toDevice.m22() > 0;
}

// The device image, when opaque pixels can be written into it as they are: drawing them
// source-over at full opacity would replace what is there.
QImage *writableDevice(const QPainter &painter, const QImage &image)
{
    QPaintDevice *device = painter.paintEngine()->paintDevice();
    if (!device || device->devType() != QInternal::Image ||
        image.format() != QImage::Format_RGB32 || painter.opacity() < 1.0 ||
        (painter.compositionMode() != QPainter::CompositionMode_SourceOver &&
         painter.compositionMode() != QPainter::CompositionMode_Source))
        return nullptr;
    auto *target = static_cast<QImage *>(device);
    const bool plain = target->format() == QImage::Format_RGB32 ||
                       target->format() == QImage::Format_ARGB32_Premultiplied;
    return plain ? target : nullptr;
}

// The device pixels that can show, as rectangles: the system clip (the region being painted, in
// device pixels) and the device itself.
QRegion paintable(const QPainter &painter, const QRect &pixels)
{
    QRegion region(pixels);
    const QPaintEngine *engine = painter.paintEngine();
    if (const QPaintDevice *device = engine->paintDevice();
        device && device->devType() == QInternal::Image)
        region &= static_cast<const QImage *>(device)->rect();
    if (const QRegion system = engine->systemClip(); !system.isEmpty())
        region &= system;
    return region;
}

} // namespace

void drawStretched(QPainter &painter, const QRectF &target, const QImage &image)
{
    const QRectF box = painter.deviceTransform().mapRect(target);
    // Widened rows pay only when several device rows share them (half as tall again or more),
    // and four neighbouring columns fit in one load when the picture is a third wider or more; a
    // picture shown about its own size, as a legend decoded for its box is, Qt copies as it is.
    const bool enlarged =
        box.width() >= image.width() * 4.0 / 3 && box.height() >= image.height() * 1.5;
    if (!enlarged || !canStretch(painter, image)) {
        painter.drawImage(target, image);
        return;
    }
    // Qt fills the device pixels between the box's rounded edges.
    const QRect filled(QPoint(qRound(box.left()), qRound(box.top())),
                       QPoint(qRound(box.right()) - 1, qRound(box.bottom()) - 1));
    const QRegion shown = paintable(painter, filled);
    if (shown.isEmpty())
        return;

    if (QImage *device = writableDevice(painter, image)) {
        for (const QRect &pixels : shown)
            writeRows(Stretch(image, box, pixels), *device);
        return;
    }
    painter.save();
    // Device pixels from here on: the bands are laid on the device as they are.
    const QTransform toDevice = painter.worldTransform().inverted() * painter.deviceTransform();
    painter.setWorldTransform(toDevice.inverted());
    for (const QRect &pixels : shown)
        drawRows(Stretch(image, box, pixels), painter);
    painter.restore();
}
