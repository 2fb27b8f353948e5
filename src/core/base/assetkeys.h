#pragma once

// The keys of the files shipped beside the program, relative to its asset root (assetPath):
// every place that reads one names it from here, so a file moved in assets/ moves here once.
#include <QString>

namespace assetkeys {

// The city list of the city choice.
inline const QString catalogue = QStringLiteral("assets/cities.json");
// The other names of the catalogue's towns, by which typing in the city list finds them too.
inline const QString cityNames = QStringLiteral("assets/city-names.json");
// The program's picture: the window's icon and the About box.
inline const QString appPicture = QStringLiteral("assets/images/app.png");
// The gestures help's picture.
inline const QString gesturesPicture = QStringLiteral("assets/images/info.png");
// The colour scale of the meteogram, in the legend pane and the legend dialog.
inline const QString legend = QStringLiteral("assets/images/leg_um_ru_cbase_256.png");
// The masks drawn over the forecast, chosen by the picture's width (maskForWidth).
inline const QString mask540 = QStringLiteral("assets/images/mgram_mask_540.png");
inline const QString mask630 = QStringLiteral("assets/images/mgram_mask_630.png");
inline const QString clearMask = QStringLiteral("assets/images/transp_mask.png");

} // namespace assetkeys
