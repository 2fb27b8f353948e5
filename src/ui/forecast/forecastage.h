// How old the forecast on the screen is, in words for the header's and the picture's tooltips.
#pragma once

#include <QString>

// The model run (when forecastDate names one) and the local time of the page's load, such as
// "Прогноз модели от 16.12.2026, 06 UTC · загружен в 14:05"; empty before the first load.
QString forecastAgeText(const QString &forecastDate, qint64 lastLoadMs);
