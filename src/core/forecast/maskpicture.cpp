// Choosing the mask for a picture's width, and trimming a mask to the rows that show.
#include "core/forecast/maskpicture.h"

#include "core/base/assetkeys.h"

#include <algorithm>

namespace {

// Clear rows kept on either side of the band, so that a smooth stretch sees the same
// neighbours at the band's edges as in the whole mask.
constexpr int clearRowsAround = 2;

bool rowShows(const QImage &picture, int y)
{
    const auto *line = reinterpret_cast<const QRgb *>(picture.constScanLine(y));
    return std::any_of(line, line + picture.width(), [](QRgb pixel) { return qAlpha(pixel); });
}

} // namespace

QString maskForWidth(int width)
{
    switch (width) {
    case 540:
        return assetkeys::mask540;
    case 630:
        return assetkeys::mask630;
    default:
        return assetkeys::clearMask;
    }
}

MaskPicture::MaskPicture(const QImage &whole)
    : wholeSize(whole.size())
{
    if (whole.isNull())
        return;
    if (!whole.hasAlphaChannel()) {
        visible = whole.convertToFormat(QImage::Format_RGB32);
        return;
    }
    // Only the band is made ready to draw: the clear rows around it are never converted, and a
    // wholly clear mask costs nothing beyond its decoding.
    const QImage straight = whole.format() == QImage::Format_ARGB32 ||
                                    whole.format() == QImage::Format_ARGB32_Premultiplied
                                ? whole
                                : whole.convertToFormat(QImage::Format_ARGB32);
    const int height = straight.height();
    int first = 0;
    while (first < height && !rowShows(straight, first))
        ++first;
    if (first == height)
        return;
    int last = height;
    while (!rowShows(straight, last - 1))
        --last;
    bandTop = std::max(0, first - clearRowsAround);
    const int bottom = std::min(height, last + clearRowsAround);
    const QImage band = bandTop == 0 && bottom == height
                            ? straight
                            : straight.copy(0, bandTop, straight.width(), bottom - bandTop);
    visible = band.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}
