#pragma once

#include <QColor>
#include <QPalette>

class QApplication;

namespace theme {

// The program's blue-grey seed.
inline constexpr QRgb seed = 0xFF607D8B;
// Behind the forecast, so the white spinner shows.
inline constexpr QRgb bodyBackground = 0xFF2196F3;
// Menu labels and city entries.
inline constexpr QRgb labelBlue = 0xFF1565C0;

// A light palette whose tones all come from the seed's hue.
QPalette paletteFromSeed(QColor seedColor);

// Fusion with the seed's palette; never changes while the program runs.
void apply(QApplication &app);

} // namespace theme
