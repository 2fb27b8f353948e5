/*
 * Trims a picture with an alpha channel to the rows that show anything, keeping a small margin,
 * the band's top and the whole size; a fully transparent picture leaves no visible image.
 */
#include "maskpicture.h"

#include <algorithm>

namespace {

bool rowShows(const QImage &picture, int y)
{
    const auto *line = reinterpret_cast<const QRgb *>(picture.constScanLine(y));
    return std::any_of(line, line + picture.width(), [](QRgb pixel) { return qAlpha(pixel); });
}

} // namespace

MaskPicture::MaskPicture(const QImage &whole)
    : wholeSize(whole.size())
{
    if (whole.isNull())
        return;
    if (!whole.hasAlphaChannel()) {
        visible = whole.convertToFormat(QImage::Format_RGB32);
        return;
    }
    const QImage ready = whole.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int height = ready.height();
    int first = 0;
    while (first < height && !rowShows(ready, first))
        ++first;
    if (first == height)
        return;
    int last = height;
    // Needs no lower bound, as row first is known to show.
    while (!rowShows(ready, last - 1))
        --last;
    // With rows 10 to 19 showing out of 100, rows 8 to 21 are kept.
    bandTop = std::max(0, first - 2);
    const int bottom = std::min(height, last + 2);
    visible = bandTop == 0 && bottom == height
                  ? ready
                  : ready.copy(0, bandTop, ready.width(), bottom - bandTop);
}
