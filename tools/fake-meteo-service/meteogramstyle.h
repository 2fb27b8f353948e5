// The layout and colours of a meteogram picture, shared by the synthetic picture and the legend.
#pragma once

#include <QColor>

// How the service lays out and colours a meteogram picture at its usual
// 540 x 660 size. The synthetic meteogram is drawn from it, and the legend
// shipped beside the program lines its rows up with the same panels and
// draws its samples in the same colours, so the two can be read together.
namespace meteogram {

// The top and bottom frame lines of a horizontal strip of the picture.
struct Band
{
    int top;
    int bottom;
    constexpr int height() const { return bottom - top; }
};

inline constexpr int baseWidth = 540;
inline constexpr int baseHeight = 660;

inline constexpr Band header{0, 22};
inline constexpr Band localHours{29, 51};
inline constexpr Band temperaturePanel{57, 134};
inline constexpr Band precipitationPanel{143, 220};
inline constexpr Band pressurePanel{229, 306};
inline constexpr Band windPanel{315, 392};
inline constexpr Band arrowPanel{398, 430};
inline constexpr Band cloudBasePanel{436, 514};
inline constexpr Band cloudCoverPanel{523, 601};
inline constexpr Band utcHours{603, 615};
inline constexpr Band dates{619, 627};
inline constexpr Band footer{642, 655};

// The plot frame: one hour every seven pixels, a dotted line every three.
inline constexpr int frameLeft = 63;
inline constexpr int frameRight = 476;
inline constexpr int pixelsPerHour = 7;
inline constexpr int hoursShown = (frameRight - frameLeft) / pixelsPerHour;

// The left column: rotated labels, then tick values; the right column mirrors it.
inline constexpr int leftLabelLeft = 2;
inline constexpr int leftLabelRight = 35;
inline constexpr int leftTicksRight = 60;
inline constexpr int rightTicksLeft = 480;

namespace colour {
inline constexpr QRgb paper = 0xFFFFFBF0;
inline constexpr QRgb plot = 0xFFFFFFFF;
inline constexpr QRgb night = 0xFFE0E0E0;
inline constexpr QRgb sky = 0xFF87CEFA;
inline constexpr QRgb skyNight = 0xFF82BEE6;
inline constexpr QRgb label = 0xFF00008B;
inline constexpr QRgb grid = 0xFF000000;

inline constexpr QRgb temperature = 0xFFFF0000;
inline constexpr QRgb temperatureRange = 0xFFFADCDC;
inline constexpr QRgb feltTemperature = 0xFF0000FF;
inline constexpr QRgb feltTemperatureRange = 0xFFB9DCFF;
inline constexpr QRgb groundTemperature = 0xFFA52A2A;
inline constexpr QRgb dewPoint = 0xFF6A5ACD;
inline constexpr QRgb belowFreezing = sky;

inline constexpr QRgb humidity = 0xFFDE5426;
inline constexpr QRgb rainMaximum = 0xFF00AA00;
inline constexpr QRgb rainMean = 0xFF1EC800;
inline constexpr QRgb convective = 0xFF007800;
inline constexpr QRgb snowMaximum = 0xFF2642CC;
inline constexpr QRgb snowMean = 0xFF122EB8;
inline constexpr QRgb thunder = 0xFFFF1414;
inline constexpr QRgb aboveScale = 0xFFFF1414;

inline constexpr QRgb pressureLine = 0xFF000000;

inline constexpr QRgb windLine = 0xFF00008B;
inline constexpr QRgb gust = 0xFFFF0000;
inline constexpr QRgb arrow = 0xFF00008B;

inline constexpr QRgb cloudTop = 0xFFA52A2A;
inline constexpr QRgb visibility = 0xFFFF9600;
inline constexpr QRgb fog = 0xFFFFB400;

// Cloud cover by layer, from the highest to the lowest.
inline constexpr QRgb highClouds = 0xFFFFFFFF;
inline constexpr QRgb mediumClouds = 0xFFC8C8C8;
inline constexpr QRgb lowClouds = 0xFF969696;
inline constexpr QRgb veryLowClouds = 0xFF5A5A5A;
} // namespace colour

// The cloud base dot's colour by how much of the sky the cloud covers, in
// octants: the thicker the cover, the darker the dot.
struct CoverColour
{
    double above;
    QRgb colour;
};
inline constexpr CoverColour cloudBaseCover[] = {
    {7.9, 0xFF141414}, {6.5, 0xFF5A5A5A}, {4.5, 0xFF969696}, {2.5, 0xFFC8C8C8}, {0.1, 0xFFFAFFFF}};

// Sea-level pressure fills the panel under its line in a colour by value, hPa.
struct ValueColour
{
    double from;
    QRgb colour;
};
inline constexpr ValueColour pressureColours[] = {
    {0, 0xFF008200},    {995, 0xFF1EC800},  {1000, 0xFF4BFF1E}, {1005, 0xFFC8FF82},
    {1009, 0xFFFFFF14}, {1013, 0xFFFFDA14}, {1016, 0xFFFFB400}, {1019, 0xFFFF9014},
    {1022, 0xFFFA6B14}, {1025, 0xFFE65700}, {1028, 0xFFE13200}, {1032, 0xFFD8001B}};

// Mean wind fills the panel under its line in a colour by speed, m/s.
inline constexpr ValueColour windColours[] = {
    {0, 0xFF80FFFF},    {1.5, 0xFF00FFFF}, {3, 0xFF00C3FF},   {4, 0xFF82FF4B},
    {5.5, 0xFF4BFF1E},  {7, 0xFF1EC800},   {8.5, 0xFF008200}, {10, 0xFFFFFF4B},
    {11.5, 0xFFFFB514}, {13, 0xFFFF8200},  {15, 0xFFC84B00},  {18, 0xFF821E00}};

inline QRgb colourFor(double value, const ValueColour *first, const ValueColour *last)
{
    QRgb result = first->colour;
    for (const ValueColour *step = first; step != last; ++step) {
        if (value >= step->from)
            result = step->colour;
    }
    return result;
}

} // namespace meteogram
