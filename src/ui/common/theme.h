// The program's look: the blue-grey seed and the colours and sizes taken from it, its palette and
// style for the application, and the slim scrollbar of a dialog's card.
#pragma once

#include <QColor>
#include <QPalette>

class QApplication;
class QScrollBar;

namespace theme {

// The program's blue-grey seed.
inline constexpr QRgb seed = 0xFF607D8B;
// Behind the forecast, so the white spinner shows; deep enough for the white header text to
// read at 4.5:1.
inline constexpr QRgb bodyBackground = 0xFF1976D2;
// The error mark, and the white disc it sits on so that it stands out from the blue body.
inline constexpr QRgb errorRed = 0xFFD32F2F;
inline constexpr QRgb errorDisc = 0xFFFFFFFF;
// The keyboard focus ring of the floating button: dark, so it shows on the button's light
// surface and on the blue body alike.
inline constexpr QRgb focusRing = 0xFF102027;
// Menu labels and city entries.
inline constexpr QRgb labelBlue = 0xFF1565C0;
// The height of a menu label and of a city entry: a comfortable target for a finger.
inline constexpr double menuHeight = 30.0;
// The rounding of the wash behind a menu label or a city entry.
inline constexpr double labelCornerRadius = 4.0;

// The contrast ratio of two opaque colours, 1 to 21, as accessibility guidelines measure it.
double contrastRatio(QColor first, QColor second);

// A light palette whose tones all come from the seed's hue.
QPalette paletteFromSeed(QColor seedColor);

// Fusion with the seed's palette; never changes while the program runs.
void apply(QApplication &app);

// The scrollbar of a dialog's card: slim, without arrows, its thumb drawn plainly at rest and
// not only while scrolling.
void makeSlim(QScrollBar &bar);

} // namespace theme
