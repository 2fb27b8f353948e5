// Comparing two paintings that may round differently by a level or two but must not differ more.
#pragma once

#include <QImage>
#include <algorithm>
#include <cstdlib>

// The largest difference of one channel of one pixel; 255 for images of different sizes.
inline int largestDifference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return 255;
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto *lineA = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *lineB = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            for (const int shift : {0, 8, 16, 24})
                largest = std::max(largest, std::abs(int((lineA[x] >> shift) & 0xff) -
                                                     int((lineB[x] >> shift) & 0xff)));
        }
    }
    return largest;
}
