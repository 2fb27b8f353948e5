#pragma once

#include "meteogramstyle.h"

#include <QDateTime>
#include <QString>
#include <array>
#include <utility>

// The made-up weather of a synthetic meteogram: plausible for the season and
// the place, and the same every time for one cell at one run.
namespace meteogram {

inline constexpr int samples = hoursShown + 1;
using Series = std::array<double, samples>;

struct Place
{
    double latitude;
    double longitude;
};

// Where a grid cell is, right to a few tenths of a degree across Poland and
// its neighbours.
Place placeOf(int row, int col);

// The run's time from its YYYYMMDDHH stamp in UTC; a stamp that is not one is
// read as the default run.
QDateTime runTime(const QString &stamp);

// Hours that Polish civil time (CET or CEST) is ahead of UTC.
int localOffset(const QDateTime &utc);

// Sunrise and sunset in hours after midnight UTC of that date.
std::pair<double, double> sunTimes(QDate date, Place place);

// One value per hour of the picture, hour 0 at the frame's left edge.
struct Weather
{
    Series temperature{}, temperatureLow{}, temperatureHigh{};
    Series felt{}, feltLow{}, feltHigh{};
    Series groundLow{}, groundHigh{}, dewPoint{}, humidity{};
    Series rain{}, rainMaximum{}, snow{}, snowMaximum{}, convective{}, thunder{};
    Series pressure{}, wind{}, gust{}, direction{};
    Series cloudBase{}, cloudTop{}, baseCover{}, visibility{};
    Series highClouds{}, mediumClouds{}, lowClouds{}, veryLowClouds{}, fog{};
};

// The weather of a cell from the forecast's first hour on.
Weather simulate(int row, int col, const QDateTime &start, Place place);

} // namespace meteogram
