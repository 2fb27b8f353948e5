// Where the window opens on its screen, and how large.
#pragma once

#include <QRect>
#include <QSize>

// Where the window opens on a screen whose free area (without panels and docks) is available:
// at preferred, or, where that does not fit in nine tenths of the area, at the largest size of
// the same shape that does, centred on the area. Never below minimum: on a screen too small even
// for that, the window keeps its top left corner on the screen, so that its title stays in reach.
QRect firstWindowGeometry(const QRect &available, QSize preferred, QSize minimum);
