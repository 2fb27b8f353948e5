// Whether a window's place from an earlier run is one where the user can still see and reach it.
#pragma once

#include <QList>
#include <QRect>

// True when at least half of the window lies on one of the screens' free areas (without panels
// and docks) and the middle of its top edge, where its title bar is, lies on that same area. A
// screen unplugged since, a resolution lowered, a place kept from another arrangement of
// screens: the window would open out of reach, and opens as on a first run instead.
bool fitsAScreen(const QRect &window, const QList<QRect> &availableAreas);
