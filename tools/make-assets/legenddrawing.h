#pragma once

#include <QImage>
#include <QStringList>

// The Russian legend shown beside the meteogram: tall and narrow, at twice the
// picture's height so that it stays sharp when zoomed, with each panel's rows
// at the height of that panel in the picture.
inline constexpr int legendScale = 2;
inline constexpr int legendWidth = 280 * legendScale;
inline constexpr int legendHeight = 660 * legendScale;

// Draws the legend; captions that do not fit their place are listed in
// overflows (when given) so the tool can refuse to write a clipped legend.
QImage drawLegend(QStringList *overflows = nullptr);
