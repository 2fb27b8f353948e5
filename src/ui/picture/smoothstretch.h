#pragma once

// Stretching a picture over a box with smooth (bilinear) filtering, as
// QPainter::drawImage(target, image) with SmoothPixmapTransform draws it, only cheaper when the
// picture is enlarged a lot: each source row is widened once, and every device row between two
// source rows is a blend of those two widened rows. Qt's own filter works out all four
// neighbours of every device pixel, which at a zoomed 4K window is most of a frame's time.
class QImage;
class QPainter;
class QRectF;

// Draws image stretched to fill target in both directions, smoothly, with the painter's
// composition mode and opacity. Painters that are not raster, or whose transform does more
// than scale and move, are handed to QPainter::drawImage.
void drawStretched(QPainter &painter, const QRectF &target, const QImage &image);
