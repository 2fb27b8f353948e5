#pragma once

// The mask drawn over the forecast: which one fits a picture's width, and the picture kept as
// the rows that show. Its cache is maskcache.h, its painter the overlay's in blended.h.
#include <QImage>
#include <QSize>
#include <QString>

// The asset key of the mask that fits a forecast picture of this width: the service draws its
// meteogram at two widths, and any other gets the clear mask.
QString maskForWidth(int width);

// A mask picture kept as the rows that show anything, with the size of the whole, ready to
// draw (premultiplied). The masks shipped are mostly or wholly clear: kept whole, a clear one
// would hold a megabyte of nothing for the whole run, and blending it over the meteogram at
// every frame would cost as much as drawing the meteogram itself.
class MaskPicture final
{
public:
    MaskPicture() = default;
    explicit MaskPicture(const QImage &whole);

    // The size of the whole picture; empty for none.
    QSize size() const { return wholeSize; }
    bool isNull() const { return wholeSize.isEmpty(); }
    // Rows top() to top() + band().height() of the whole, with two clear rows kept on each
    // side where there are any, so that a smooth filter finds the same neighbours at the
    // band's edges as in the whole; null when nothing shows.
    const QImage &band() const { return visible; }
    int top() const { return bandTop; }

private:
    QSize wholeSize;
    QImage visible;
    int bandTop = 0;
};
