#pragma once

#include <QImage>

// The program's own pictures, 256 x 256 on a transparent background, in the
// theme's blue-grey; bold shapes and thick strokes keep them readable down to
// 16 x 16.
inline constexpr int iconSize = 256;

// The window icon and the About box's picture: a meteogram in small, a
// temperature curve over precipitation bars under a cloud. Drawn at other
// sizes from the same shapes for the desktop's icon theme, each size scaled
// as vectors rather than shrunk from the large picture.
QImage drawAppIcon(int size = iconSize);

// The gestures help picture: a hand with a downward swipe and a pinch.
QImage drawGesturesIcon();
