// The made-up weather: a cell's place, the run's time, sun times and the hourly series.
#include "meteogramweather.h"

#include <QList>
#include <QTimeZone>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace meteogram {

namespace {

constexpr double pi = std::numbers::pi;

// A generator with a fixed seed, so one cell at one run always gets the same weather.
class Random final
{
public:
    // Any seed will do, zero included, because next() adds an odd constant to the state before
    // mixing it.
    explicit Random(quint64 seed)
        : state(seed)
    {}

    quint64 next()
    {
        // The unsigned addition and multiplications wrap modulo 2^64, which is well defined in
        // C++; with a signed type the overflow would not be.
        quint64 z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    double uniform(double low, double high)
    {
        // The shift keeps the top 53 bits, as many as a double holds exactly, so the fraction runs
        // from 0 up to but not including 1.
        return low + (high - low) * double(next() >> 11) / double(1ull << 53);
    }

private:
    quint64 state;
};

// Weather that changes over a day or two: a few slow waves with random phases.
Series drift(Random &random, double amplitude)
{
    Series series{};
    for (int wave = 1; wave <= 3; ++wave) {
        const double period = random.uniform(14, 60);
        const double phase = random.uniform(0, 2 * pi);
        // Dividing by the wave number makes later waves weaker. The sum stays within amplitude *
        // (1 + 1/2 + 1/3), so an amplitude of 4 drifts by at most about 7.3 either way.
        const double size = amplitude * random.uniform(0.4, 1.0) / wave;
        for (int hour = 0; hour < samples; ++hour)
            series[hour] += size * std::sin(2 * pi * hour / period + phase);
    }
    return series;
}

QDate lastSunday(int year, int month)
{
    const QDate last(year, month, QDate(year, month, 1).daysInMonth());
    // Qt counts Monday as 1 and Sunday as 7, so the remainder is the number of days since Sunday,
    // and 0 on a Sunday. 31 March 2026 is a Tuesday, which gives 2 and steps back to the 29th.
    return last.addDays(-(last.dayOfWeek() % 7));
}

} // namespace

// A plane through three known cells of the model's grid.
Place placeOf(int row, int col)
{
    // Rows count southwards and columns eastwards. The default cell, row 339 and column 241, comes
    // out near 54.72 north, 20.07 east.
    return {66.19 - 0.0356 * row + 0.0025 * col, 4.016 + 0.0592 * col + 0.00528 * row};
}

QDateTime runTime(const QString &stamp)
{
    QDate date = QDate::fromString(stamp.left(8), QStringLiteral("yyyyMMdd"));
    bool hourOk = false;
    int hour = stamp.mid(8, 2).toInt(&hourOk);
    // left() and mid() look at the first ten characters only, so the size test is what rejects a
    // longer stamp. A bad part replaces both date and hour, so a valid date is not paired with the
    // fallback hour.
    if (stamp.size() != 10 || !date.isValid() || !hourOk || hour < 0 || hour > 23) {
        date = QDate(2026, 12, 16);
        hour = 6;
    }
    return QDateTime(date, QTime(hour, 0), QTimeZone::utc());
}

// Summer time runs from the last Sunday of March to the last Sunday of October,
// switching at 01:00 UTC.
int localOffset(const QDateTime &utc)
{
    const int year = utc.date().year();
    const QDateTime summerFrom(lastSunday(year, 3), QTime(1, 0), QTimeZone::utc());
    const QDateTime summerUntil(lastSunday(year, 10), QTime(1, 0), QTimeZone::utc());
    // The interval is half open: 01:00 UTC on the March Sunday already gives 2, and 01:00 UTC on
    // the October one gives 1 again.
    return utc >= summerFrom && utc < summerUntil ? 2 : 1;
}

// The usual sunrise equation, good to a few minutes.
std::pair<double, double> sunTimes(QDate date, Place place)
{
    const double day = date.dayOfYear();
    const double declination = -23.44 * pi / 180 * std::cos(2 * pi / 365 * (day + 10));
    const double b = 2 * pi * (day - 81) / 364;
    const double equationOfTime = 9.87 * std::sin(2 * b) - 7.53 * std::cos(b) - 1.5 * std::sin(b);
    // Solar noon in UTC hours: 15 degrees of longitude make one hour, and the equation of time is
    // in minutes. The results are not wrapped into 0 to 24.
    const double noon = 12 - place.longitude / 15 - equationOfTime / 60;
    const double latitude = place.latitude * pi / 180;
    const double cosine =
        (std::sin(-0.833 * pi / 180) - std::sin(latitude) * std::sin(declination)) /
        (std::cos(latitude) * std::cos(declination));
    // Near the poles the cosine can leave -1 to 1, where acos would return NaN. Clamped, a sunless
    // day gives sunrise equal to sunset, and a day without night gives 12 hours either side of
    // noon.
    const double halfDay = std::acos(std::clamp(cosine, -1.0, 1.0)) * 180 / pi / 15;
    return {noon - halfDay, noon + halfDay};
}

Weather simulate(int row, int col, const QDateTime &start, Place place)
{
    const quint64 stampValue = start.toSecsSinceEpoch();
    // The casts to quint32 stop a negative row or column from spreading its sign over the upper
    // bits. One generator feeds everything below, so adding, removing or moving a draw changes all
    // the weather drawn after it.
    Random random((quint64(quint32(row)) << 40) ^ (quint64(quint32(col)) << 20) ^ stampValue);

    // 0 in midwinter, 1 in midsummer.
    const double summer = 0.5 - 0.5 * std::cos(2 * pi * (start.date().dayOfYear() - 20) / 365);
    const double meanTemperature = -3 + 22 * summer + random.uniform(-3, 3);
    const Series temperatureDrift = drift(random, 4);
    const Series cloudiness = drift(random, 5);
    const double cloudBias = random.uniform(-2, 5);
    const double windiness = random.uniform(1, 8);
    const Series windDrift = drift(random, 3);
    const Series dewGap = drift(random, 2);
    const double meanDewGap = random.uniform(1.5, 3 + 4 * summer);
    const double meanPressure = 1013 + random.uniform(-16, 16);
    const double pressureTrend = random.uniform(-0.35, 0.35);
    const Series pressureDrift = drift(random, 4);
    const double meanDirection = random.uniform(0, 360);
    const Series directionDrift = drift(random, 70);
    // Braced lists are evaluated left to right, so each layer gets its draws in a fixed order; the
    // arguments of an ordinary function call carry no such guarantee.
    const std::array<Series, 4> layerDrift = {drift(random, 6), drift(random, 6), drift(random, 6),
                                              drift(random, 6)};
    const std::array<double, 4> layerBias = {random.uniform(-4, 5), random.uniform(-4, 5),
                                             random.uniform(-5, 4), random.uniform(-7, 3)};

    struct Shower
    {
        // At one width from the centre a shower has fallen to about 37% of its peak.
        double centre, width, peak;
    };
    QList<Shower> showers;
    // Truncation gives 0, 1, 2 or 3 showers with equal chance.
    const int showerCount = int(random.uniform(0, 4));
    for (int i = 0; i < showerCount; ++i)
        showers.append({random.uniform(0, hoursShown), random.uniform(1.5, 7),
                        random.uniform(0.2, 2.5) * (1 + 1.5 * summer)});

    Weather w;
    for (int hour = 0; hour < samples; ++hour) {
        const QDateTime time = start.addSecs(3600 * hour);
        const double solarHour = time.time().hour() + place.longitude / 15;
        // The wave peaks at 15 solar time and bottoms out at 3, so the warmest hour comes after
        // noon. A solar hour past 24 needs no wrapping, as the sine repeats daily.
        const double daylight = std::sin(2 * pi * (solarHour - 9) / 24);
        const double cloud = std::clamp(4 + cloudBias + cloudiness[hour], 0.0, 8.0);

        double precipitation = 0;
        for (const Shower &shower : showers) {
            const double distance = (hour - shower.centre) / shower.width;
            precipitation += shower.peak * std::exp(-distance * distance);
        }
        precipitation *= random.uniform(0.6, 1.4);
        // The bell curve has no end of its own. Cutting its tail to exactly 0 makes dry hours,
        // which the tests for rain and snow above 0 rely on.
        if (precipitation < 0.05)
            precipitation = 0;

        // Cloud damps the daily swing: in midsummer it is 7 degrees either way under a clear sky
        // and about 3.6 under 8 octants.
        const double swing = (2 + 5 * summer) * (1 - 0.06 * cloud);
        const double t = meanTemperature + temperatureDrift[hour] + swing * daylight;
        const double spread = random.uniform(0.4, 1.6);
        w.temperature[hour] = t;
        w.temperatureLow[hour] = t - spread;
        w.temperatureHigh[hour] = t + spread * random.uniform(0.6, 1.2);
        const double groundSwing = 1.5 * swing * std::max(0.0, daylight);
        w.groundHigh[hour] = t + 0.5 + groundSwing + random.uniform(0, 1.5);
        w.groundLow[hour] = t - 0.5 - (1 - summer) * random.uniform(0, 3);

        // The floor keeps the speed positive; a negative one would turn the fractional power in
        // the felt temperature into NaN.
        const double wind = std::max(0.3, windiness + windDrift[hour] + 0.8 * daylight);
        w.wind[hour] = wind;
        w.gust[hour] = wind * random.uniform(1.4, 1.9) + random.uniform(0.5, 2.5);
        // The angle is not wrapped, so it may be negative or exceed 360.
        w.direction[hour] = meanDirection + directionDrift[hour] + random.uniform(-12, 12);

        // The wind chill of the cold months; in the warm ones the wind cools less.
        const double kmh = wind * 3.6;
        // The wind chill formula takes km/h, the other branch m/s. At 0 degrees and 5 m/s (18
        // km/h) it gives about -4.9.
        const double felt = t <= 10 ? 13.12 + 0.6215 * t - 11.37 * std::pow(kmh, 0.16) +
                                          0.3965 * t * std::pow(kmh, 0.16)
                                    : t - 0.25 * wind;
        w.felt[hour] = felt;
        w.feltLow[hour] = felt - random.uniform(0.4, 1.4);
        w.feltHigh[hour] = felt + random.uniform(0.4, 1.4);

        // Rain narrows the gap and daytime widens it, but the dew point stays at least 0.2 below
        // the air temperature.
        const double dew =
            t - std::max(0.2, meanDewGap + dewGap[hour] + 1.5 * daylight - 2 * precipitation);
        w.dewPoint[hour] = dew;
        const auto magnus = [](double c) { return 17.62 * c / (243.12 + c); };
        // Relative humidity is the ratio of two vapour pressures, so the Magnus formula's leading
        // factor cancels out. Air at 10 degrees with a dew point of 5 gives about 71%.
        w.humidity[hour] = std::clamp(100 * std::exp(magnus(dew) - magnus(t)), 20.0, 100.0);

        // All snow at -0.5 degrees and below, all rain from 1.5 up, half of each at 0.5. Rain is
        // taken as the remainder, so the two add up to the precipitation.
        const double snowShare = std::clamp((1.5 - t) / 2, 0.0, 1.0);
        w.snow[hour] = precipitation * snowShare;
        w.rain[hour] = precipitation - w.snow[hour];
        w.convective[hour] = w.rain[hour] * summer * random.uniform(0, 0.8);
        // The maximum is drawn only when there is rain, so a wet hour uses up more random numbers
        // than a dry one and shifts the draws of later hours.
        w.rainMaximum[hour] = w.rain[hour] > 0 ? w.rain[hour] * random.uniform(1.5, 4) : 0;
        w.snowMaximum[hour] = w.snow[hour] > 0 ? w.snow[hour] * random.uniform(1.5, 3) : 0;
        // Thunder jumps from 0 to just over 0.3 at the threshold and reaches 1 at a convective
        // amount of 0.5.
        w.thunder[hour] = w.convective[hour] > 0.15 ? std::min(1.0, 2 * w.convective[hour]) : 0;

        w.pressure[hour] = meanPressure + pressureTrend * hour + pressureDrift[hour];

        std::array<double, 4> layers{};
        // Index 0 is the highest layer and 3 the lowest, in octants. Precipitation thickens only
        // the two lowest, by up to 4.
        for (int layer = 0; layer < 4; ++layer)
            layers[layer] =
                std::clamp(layerBias[layer] + layerDrift[layer][hour] + random.uniform(-1.2, 1.2) +
                               (layer >= 2 ? 4 * std::min(1.0, precipitation) : 0),
                           0.0, 8.0);
        w.highClouds[hour] = layers[0];
        w.mediumClouds[hour] = layers[1];
        w.lowClouds[hour] = layers[2];
        w.veryLowClouds[hour] = layers[3];

        // The base is that of the lowest layer worth a dot, the top that of the highest.
        constexpr std::array<std::pair<double, double>, 4> heights = {
            {{6.5, 11.0}, {2.2, 5.5}, {0.6, 1.8}, {0.1, 0.5}}};
        // With no layer above 0.1 the cover stays 0, and base and top keep their initial 0, so a
        // cover of 0 means there is no base to show. Both searches use the same threshold, so base
        // and top are set together or not at all.
        w.baseCover[hour] = 0;
        for (int layer = 3; layer >= 0; --layer) {
            if (layers[layer] > 0.1) {
                const auto [low, high] = heights[layer];
                w.cloudBase[hour] = random.uniform(low, high);
                w.baseCover[hour] = layers[layer];
                break;
            }
        }
        for (int layer = 0; layer < 4; ++layer) {
            if (layers[layer] > 0.1) {
                w.cloudTop[hour] = heights[layer].second + random.uniform(0.5, 4);
                break;
            }
        }

        // Fog settles in still, dry hours of saturated air; rain does not count as fog.
        const double mist = std::max(0.0, w.humidity[hour] - 94) / 6;
        const bool still = wind < 4 && precipitation < 0.1;
        w.fog[hour] = still && mist > 0.2 ? std::min(1.0, mist * random.uniform(0.3, 1.0)) : 0;
        // Mist cuts visibility even when wind or rain rules out fog. Saturated air could push the
        // sum below zero, hence the lower limit.
        w.visibility[hour] =
            std::clamp(random.uniform(22, 35) - 6 * precipitation - 30 * mist, 0.2, 90.0);
    }
    return w;
}

} // namespace meteogram
