// Drawing the Russian legend's sections, samples and captions.
#include "legenddrawing.h"

#include "meteogramstyle.h"

#include <QFont>
#include <QFontMetricsF>
#include <QList>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <functional>
#include <numbers>

namespace {

using namespace meteogram;

// Turns the picture's units into legend pixels: band positions, pen widths and mark sizes are
// multiplied by it, while the column positions below are already in pixels.
constexpr double k = legendScale;
constexpr QRgb legendPaper = 0xFFFDF9EE;
constexpr QRgb sectionFill = 0xFFFFFFFF;
constexpr QRgb sectionBorder = 0xFFB8B4A8;
constexpr QRgb captionText = 0xFF1A1A1A;
constexpr int textPixels = 19;

// Where the rows of a section go: a sample on the left, its caption beside it.
constexpr double boxLeft = 6;
constexpr double boxRight = legendWidth - 6;
constexpr double sampleLeft = 16;
constexpr double sampleWidth = 84;
// The sample runs from 16 to 100, so captions start at 112.
constexpr double captionLeft = sampleLeft + sampleWidth + 12;
constexpr double captionRight = boxRight - 6;
// How many pixels a section's box reaches above and below its band.
constexpr double boxOverhang = 4;

using Sample = std::function<void(QPainter &, const QRectF &)>;

// One entry of a section. Its height is the number of caption lines times the section's line
// height, and an empty caption still takes one line.
struct Row
{
    QString caption;
    // May be empty: drawSection tests for that and lets the caption start at the sample's left
    // edge instead.
    Sample sample;
    // A sample drawn across the whole row, captions included.
    bool wide = false;
};

// The rows that explain one panel of the picture. The band alone decides where the box goes, so
// the legend lines up with the panel beside it whatever the order of the list.
struct Section
{
    Band band;
    QString heading;
    // Also decides the frame: drawSection outlines a sample only when this is colour::plot.
    QRgb sampleBackground;
    QList<Row> rows;
};

// Used both for drawing and for measuring, so the overflow checks see the widths that are painted.
// The size is in pixels, which keeps it independent of the image's resolution setting.
QFont legendFont(bool bold = false)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStretch(QFont::Unstretched);
    font.setPixelSize(textPixels);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    return font;
}

// fromRgba keeps the alpha byte, which QColor's constructor from a QRgb would ignore.
QColor rgb(QRgb value)
{
    return QColor::fromRgba(value);
}

// Flat caps end a line exactly at its end points, so columns and dashes keep the length computed
// for them.
QPen pen(QRgb colour, double width)
{
    return QPen(rgb(colour), width, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin);
}

// A gentle wave across a sample, as the picture's curves run.
QPolygonF wave(const QRectF &r, double amplitude, double phase = 0)
{
    QPolygonF points;
    // 25 points make one full period. As y grows downwards, a wave of phase 0 dips first: at i =
    // 6, a quarter of the way across, the sine is 1 and the point lies a full amplitude below the
    // centre. The phase is in radians.
    for (int i = 0; i <= 24; ++i) {
        const double x = r.left() + r.width() * i / 24;
        points << QPointF(x, r.center().y() +
                                 amplitude * std::sin(i / 24.0 * 2 * std::numbers::pi + phase));
    }
    return points;
}

// A range with its middle curve: the same wave is shifted up and down by 0.28 of the height to
// make the filled ribbon, then drawn unshifted on top. With the amplitude of 0.12 the ribbon
// reaches at most 0.4 of the height from the centre, so it stays inside the sample.
void band(QPainter &p, const QRectF &r, QRgb fill, QRgb line)
{
    QPolygonF area = wave(r, r.height() * 0.12);
    area.translate(0, -r.height() * 0.28);
    QPolygonF lower = wave(r, r.height() * 0.12);
    lower.translate(0, r.height() * 0.28);
    // The lower edge is added from right to left so that the outline runs round the ribbon; in the
    // same direction as the upper edge it would cross itself.
    for (qsizetype i = lower.size() - 1; i >= 0; --i)
        area << lower[i];
    p.setPen(Qt::NoPen);
    p.setBrush(rgb(fill));
    p.drawPolygon(area);
    p.setPen(pen(line, 2 * k));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(wave(r, r.height() * 0.12));
}

// Heights are fractions of the rectangle's height, the width is in pixels. Each bar stands on the
// bottom in the middle of its equal share of the width, so two calls with equally many heights put
// their bars at the same places.
void bars(QPainter &p, const QRectF &r, const QList<double> &heights, double width, QRgb colour)
{
    const double step = r.width() / heights.size();
    for (qsizetype i = 0; i < heights.size(); ++i) {
        const double h = r.height() * heights[i];
        p.fillRect(QRectF(r.left() + i * step + (step - width) / 2, r.bottom() - h, width, h),
                   rgb(colour));
    }
}

// The scale's top line with two triangles whose tips touch it from below, each 6k wide and 6k
// high. The parameter hides the namespace of the same name in plain uses, but colour::grid still
// finds the namespace, because a name before :: is not looked up among variables.
void aboveScaleMark(QPainter &p, const QRectF &r, QRgb colour)
{
    p.setPen(pen(colour::grid, 1 * k));
    p.drawLine(r.topLeft(), r.topRight());
    const double half = 3 * k;
    p.setPen(Qt::NoPen);
    p.setBrush(rgb(colour));
    for (double x : {r.left() + r.width() * 0.3, r.left() + r.width() * 0.7})
        p.drawPolygon(QPolygonF({QPointF(x - half, r.top() + 2 * half),
                                 QPointF(x + half, r.top() + 2 * half), QPointF(x, r.top())}));
}

// At 0 degrees the arrow points up, and the angle grows clockwise because y runs downwards.
// Translating first makes it turn about its own centre; save and restore keep the turn from
// reaching later drawing.
void arrow(QPainter &p, QPointF centre, double degrees, double length)
{
    p.save();
    p.translate(centre);
    p.rotate(degrees);
    p.setPen(pen(colour::arrow, 1.2 * k));
    // The shaft stops 2k short of the tip, under the head, which is 5.5k long; otherwise its flat
    // end would blunt the point.
    p.drawLine(QPointF(0, length / 2), QPointF(0, -length / 2 + 2 * k));
    p.setPen(Qt::NoPen);
    p.setBrush(rgb(colour::arrow));
    const double head = 2.5 * k;
    p.drawPolygon(QPolygonF({QPointF(0, -length / 2), QPointF(-head, -length / 2 + 2.2 * head),
                             QPointF(head, -length / 2 + 2.2 * head)}));
    p.restore();
}

void dot(QPainter &p, QPointF centre, QRgb colour)
{
    p.setPen(Qt::NoPen);
    p.setBrush(rgb(colour));
    p.drawEllipse(centre, 3 * k, 3 * k);
}

// A cloud layer as the picture shades it: a ridge rising from the panel's floor.
void ridge(QPainter &p, const QRectF &r, QRgb colour)
{
    // Seen from the floor, the outline starts at 0.3 of the height, peaks at 0.9, dips to 0.55,
    // rises again to 0.8 and ends at 0.35.
    const QPolygonF ridge({r.bottomLeft(), QPointF(r.left(), r.bottom() - r.height() * 0.3),
                           QPointF(r.left() + r.width() * 0.3, r.top() + r.height() * 0.1),
                           QPointF(r.left() + r.width() * 0.55, r.top() + r.height() * 0.45),
                           QPointF(r.left() + r.width() * 0.8, r.top() + r.height() * 0.2),
                           QPointF(r.right(), r.bottom() - r.height() * 0.35), r.bottomRight()});
    p.setPen(Qt::NoPen);
    p.setBrush(rgb(colour));
    p.drawPolygon(ridge);
}

// The colours a panel fills with, from the lowest value to the highest.
Sample scale(const ValueColour *first, const ValueColour *last)
{
    // Only the two pointers are captured, so the colour table must outlive the returned function.
    // Each entry gets the same width, however far apart the values are.
    return [first, last](QPainter &p, const QRectF &r) {
        const double step = r.width() / (last - first);
        for (const ValueColour *entry = first; entry != last; ++entry)
            p.fillRect(QRectF(r.left() + (entry - first) * step, r.top(), step + 0.5, r.height()),
                       rgb(entry->colour));
    };
}

// Binds the colour by value, as the returned function is called long after the argument is gone.
Sample ridgeSample(QRgb colour)
{
    return [colour](QPainter &p, const QRectF &r) { ridge(p, r, colour); };
}

// Builds the legend's whole content: first the small drawing functions, then the table that pairs
// them with captions. The functions capture nothing or capture by value, so they stay valid after
// this returns. Their shapes are made-up examples given as fractions of the sample, not forecast
// data.
QList<Section> sections()
{
    const Sample groundTemperature = [](QPainter &p, const QRectF &r) {
        p.setPen(pen(colour::groundTemperature, 1 * k));
        const QList<double> spans = {0.5, 0.8, 0.6, 0.95, 0.7, 0.45, 0.8};
        for (qsizetype i = 0; i < spans.size(); ++i) {
            // Whole pixel positions make the thin strokes look alike. In a sample from 16 to 100
            // the seven strokes are 12 apart and the first stands at 22.
            const double x = std::round(r.left() + r.width() * (i + 0.5) / spans.size());
            const double half = r.height() * spans[i] / 2;
            p.drawLine(QPointF(x, r.center().y() - half), QPointF(x, r.center().y() + half));
        }
    };
    const Sample dewPoint = [](QPainter &p, const QRectF &r) {
        p.setPen(Qt::NoPen);
        p.setBrush(rgb(colour::dewPoint));
        const QPolygonF line = wave(r, r.height() * 0.15);
        // Takes points 1, 4, 7 and so on to 22 of the wave's 25, which gives eight separate
        // squares rather than a line.
        for (qsizetype i = 1; i < line.size(); i += 3)
            p.drawRect(QRectF(line[i].x() - 1.5 * k, line[i].y() - 1.5 * k, 3 * k, 3 * k));
    };
    // The phase of 1 starts the curve at another point of the wave than the temperature curves.
    const Sample humidity = [](QPainter &p, const QRectF &r) {
        p.setPen(pen(colour::humidity, 2 * k));
        p.drawPolyline(wave(r, r.height() * 0.3, 1));
    };
    // Three dashes centred at 20, 50 and 80 percent of the width, each 5k long and lying between
    // 1k and 3k above the bottom.
    const Sample thunder = [](QPainter &p, const QRectF &r) {
        for (int i = 0; i < 3; ++i)
            p.fillRect(QRectF(r.left() + r.width() * (0.2 + 0.3 * i) - 2.5 * k, r.bottom() - 3 * k,
                              5 * k, 2 * k),
                       rgb(colour::thunder));
    };
    // Makes the sample for rain or snow from its two colours. Peaks and means have five entries
    // each, so every thin peak line rises from the middle of its bar.
    const auto precipitation = [](QRgb maximum, QRgb mean) -> Sample {
        return [maximum, mean](QPainter &p, const QRectF &r) {
            const QList<double> peaks = {0.55, 0.95, 0.7, 1.0, 0.5};
            const double step = r.width() / peaks.size();
            p.setPen(pen(maximum, 1 * k));
            for (qsizetype i = 0; i < peaks.size(); ++i) {
                // In a sample 84 wide the step is 16.8, so the first line falls at 16 + 8.4 =
                // 24.4, rounded to 24.
                const double x = std::round(r.left() + step * (i + 0.5));
                p.drawLine(QPointF(x, r.bottom()), QPointF(x, r.bottom() - r.height() * peaks[i]));
            }
            // Drawn after the lines, so a bar covers the foot of its line and the part above it
            // shows how far the maximum exceeds the mean.
            bars(p, r, {0.2, 0.35, 0.3, 0.45, 0.2}, 6 * k, mean);
        };
    };
    const Sample convective = [](QPainter &p, const QRectF &r) {
        // The order matters: the convective bars are lower at every position and are painted over
        // these, which leaves the rest of the total visible above them.
        bars(p, r, {0.35, 0.6, 0.75, 0.5, 0.3}, 6 * k, colour::rainMean);
        bars(p, r, {0.15, 0.35, 0.5, 0.3, 0.1}, 6 * k, colour::convective);
    };
    const Sample aboveScale = [](QPainter &p, const QRectF &r) {
        p.setPen(pen(colour::rainMaximum, 1 * k));
        // The same 0.3 and 0.7 as in aboveScaleMark, so that each column runs up into its
        // triangle.
        for (double x : {r.left() + r.width() * 0.3, r.left() + r.width() * 0.7})
            p.drawLine(QPointF(std::round(x), r.bottom()), QPointF(std::round(x), r.top()));
        aboveScaleMark(p, r, colour::aboveScale);
    };
    const Sample pressure = [](QPainter &p, const QRectF &r) {
        // These values only choose the colours; the heights come from the index.
        const QList<double> values = {1003, 1007, 1011, 1015, 1018, 1021, 1024, 1027};
        const double step = r.width() / values.size();
        QPolygonF line;
        for (qsizetype i = 0; i < values.size(); ++i) {
            // Climbs evenly from 0.3 of the height at the first value to 0.8 at the last. The
            // product with 0.5 comes first, so the division is not an integer one.
            const double y = r.bottom() - r.height() * (0.3 + 0.5 * i / (values.size() - 1));
            p.fillRect(
                QRectF(r.left() + i * step, y, step + 0.5, r.bottom() - y),
                rgb(colourFor(values[i], std::begin(pressureColours), std::end(pressureColours))));
            // Two points at one height for each value make the line a staircase that follows the
            // tops of the filled columns.
            line << QPointF(r.left() + i * step, y) << QPointF(r.left() + (i + 1) * step, y);
        }
        p.setPen(pen(colour::pressureLine, 2 * k));
        p.drawPolyline(line);
    };
    const Sample gustAboveScale = [](QPainter &p, const QRectF &r) {
        aboveScaleMark(p, r, colour::gust);
    };
    const Sample gusts = [](QPainter &p, const QRectF &r) {
        p.setPen(pen(colour::gust, 1 * k));
        // Measured from the top, so 0.25 is the strongest gust here. Each dash is shortened by k
        // at both ends, which leaves a gap of 2k between neighbours.
        const QList<double> levels = {0.5, 0.3, 0.35, 0.6, 0.45, 0.25, 0.4};
        const double step = r.width() / levels.size();
        for (qsizetype i = 0; i < levels.size(); ++i) {
            const double y = std::round(r.top() + r.height() * levels[i]);
            p.drawLine(QPointF(r.left() + i * step + k, y),
                       QPointF(r.left() + (i + 1) * step - k, y));
        }
    };
    const Sample wind = [](QPainter &p, const QRectF &r) {
        const QList<double> speeds = {1, 2, 3.5, 5, 6, 7.5, 6.5, 4.5};
        const double step = r.width() / speeds.size();
        QPolygonF line;
        for (qsizetype i = 0; i < speeds.size(); ++i) {
            // Unlike in the pressure sample, the value sets the height as well as the colour: 1
            // gives about 0.23 of the height and 7.5 gives 0.775.
            const double y = r.bottom() - r.height() * (0.15 + speeds[i] / 12);
            p.fillRect(QRectF(r.left() + i * step, y, step + 0.5, r.bottom() - y),
                       rgb(colourFor(speeds[i], std::begin(windColours), std::end(windColours))));
            line << QPointF(r.left() + i * step, y) << QPointF(r.left() + (i + 1) * step, y);
        }
        p.setPen(pen(colour::windLine, 2 * k));
        p.drawPolyline(line);
    };
    const Sample arrows = [](QPainter &p, const QRectF &r) {
        // Directions the wind comes from. Adding 180 turns the arrow to where it blows: 200
        // becomes 380, that is 20 degrees, up and slightly to the right. The length is capped so
        // that a turned arrow fits the sample's height.
        const QList<double> directions = {200, 240, 260, 290};
        for (qsizetype i = 0; i < directions.size(); ++i)
            arrow(p, QPointF(r.left() + r.width() * (i + 0.5) / directions.size(), r.center().y()),
                  directions[i] + 180, std::min(r.height() - 2 * k, 15.0 * k));
    };
    const Sample cover = [](QPainter &p, const QRectF &r) {
        // Five dots, each with the cover above which the base gets its shade.
        p.setFont(legendFont());
        // The row is split evenly among the entries of cloudBaseCover, so another entry there
        // narrows the room for each label.
        const double step = r.width() / std::size(cloudBaseCover);
        for (std::size_t i = 0; i < std::size(cloudBaseCover); ++i) {
            const double left = r.left() + i * step;
            const QRectF swatch(left, r.top(), 12 * k, r.height());
            // This sample spans the whole row, for which drawSection paints no background, so each
            // dot gets its own patch of sky.
            p.fillRect(swatch, rgb(colour::sky));
            dot(p, swatch.center(), cloudBaseCover[i].colour);
            p.setPen(rgb(captionText));
            p.drawText(QRectF(swatch.right() + 2 * k, r.top(), step - swatch.width(), r.height()),
                       Qt::AlignLeft | Qt::AlignVCenter,
                       QStringLiteral("> %1").arg(cloudBaseCover[i].above, 0, 'f', 1));
        }
    };
    const Sample cloudTop = [](QPainter &p, const QRectF &r) {
        // The middle dot sits 2k higher than its neighbours. The exact comparison holds because
        // both sides are the same literal, 0.5.
        for (double f : {0.2, 0.5, 0.8})
            dot(p, QPointF(r.left() + r.width() * f, r.center().y() + (f == 0.5 ? -2 * k : 0)),
                colour::cloudTop);
    };
    const Sample visibility = [](QPainter &p, const QRectF &r) {
        p.setPen(pen(colour::visibility, 2 * k));
        p.drawPolyline(wave(r, r.height() * 0.25, 2));
    };
    const Sample fog = [](QPainter &p, const QRectF &r) {
        const QList<double> heights = {0.3, 0.7, 1.0, 0.5, 0.2};
        const double step = r.width() / heights.size();
        for (qsizetype i = 0; i < heights.size(); ++i) {
            const double h = r.height() * heights[i];
            p.fillRect(QRectF(r.left() + i * step + (step - 4 * k) / 2, r.bottom() - h, 4 * k, h),
                       rgb(colour::fog));
        }
    };

    // Rows appear from top to bottom in this order. Each line break in a caption adds a line to
    // its section, and more lines can make all of that section's lines lower: the temperature
    // section has one heading line and six caption lines, so seven share its panel.
    return {
        {temperaturePanel,
         QStringLiteral("Температура, °C"),
         colour::plot,
         {{QStringLiteral("Температура почвы (max/min)"), groundTemperature},
          {QStringLiteral("Температура в центре области;\nполоса: её max/min в области"),
           [](QPainter &p, const QRectF &r) {
               band(p, r, colour::temperatureRange, colour::temperature);
           }},
          {QStringLiteral("Ощущаемая температура"),
           [](QPainter &p, const QRectF &r) {
               band(p, r, colour::feltTemperatureRange, colour::feltTemperature);
           }},
          {QStringLiteral("Точка росы"), dewPoint},
          {QStringLiteral("Фон ниже 0 °C"),
           [](QPainter &p, const QRectF &r) { p.fillRect(r, rgb(colour::belowFreezing)); }}}},
        {precipitationPanel,
         QStringLiteral("Осадки, мм/ч"),
         colour::plot,
         {{QStringLiteral("Осадки выше шкалы"), aboveScale},
          {QStringLiteral("Относительная влажность, % (справа)"), humidity},
          {QStringLiteral("Вероятность грозы"), thunder},
          {QStringLiteral("Дождь: максимум / среднее"),
           precipitation(colour::rainMaximum, colour::rainMean)},
          {QStringLiteral("Снег: максимум / среднее"),
           precipitation(colour::snowMaximum, colour::snowMean)},
          {QStringLiteral("Конвективные осадки"), convective}}},
        {pressurePanel,
         QStringLiteral("Давление"),
         colour::plot,
         {{QStringLiteral("Давление, приведённое\nк уровню моря"), pressure},
          {QStringLiteral("Цвет: от низкого к высокому"),
           scale(std::begin(pressureColours), std::end(pressureColours))},
          {QStringLiteral("гПа слева, мм рт. ст. справа"), {}}}},
        {windPanel,
         QStringLiteral("Ветер на высоте 10 м"),
         colour::plot,
         {{QStringLiteral("Порывы выше шкалы"), gustAboveScale},
          {QStringLiteral("Максимальные порывы"), gusts},
          {QStringLiteral("Скорость ветра в центре области"), wind},
          {QStringLiteral("Цвет: от слабого к сильному"),
           scale(std::begin(windColours), std::end(windColours))},
          {QStringLiteral("м/с слева, км/ч справа"), {}}}},
        {arrowPanel,
         QString(),
         colour::plot,
         {{QStringLiteral("Направление ветра\n(стрелка: куда дует ветер)"), arrows}}},
        {cloudBasePanel,
         QStringLiteral("Облака*, км"),
         colour::sky,
         {{QStringLiteral("Основание облаков, цвет точки\nпо покрытию неба (октанты):"), {}},
          {QString(), cover, true},
          {QStringLiteral("Вершина облаков"), cloudTop},
          {QStringLiteral("Видимость, км (справа)"), visibility}}},
        {cloudCoverPanel,
         QStringLiteral("Облака по ярусам, октанты"),
         colour::sky,
         {{QStringLiteral("высокие"), ridgeSample(colour::highClouds)},
          {QStringLiteral("средние"), ridgeSample(colour::mediumClouds)},
          {QStringLiteral("низкие"), ridgeSample(colour::lowClouds)},
          {QStringLiteral("очень низкие"), ridgeSample(colour::veryLowClouds)},
          {QStringLiteral("Туман, доля (справа)"), fog}}},
    };
}

// Paints the legend onto an image it does not own. The painter is open for as long as this object
// lives, so the object must be gone before the image is handed on.
class LegendPainter final
{
public:
    LegendPainter(QImage &image, QStringList *overflows)
        : p(&image)
        , overflows(overflows)
    {
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
    }

    void draw()
    {
        // Comes first because a new QImage holds undefined pixels, and everything else is painted
        // over the paper.
        p.fillRect(QRectF(0, 0, legendWidth, legendHeight), rgb(legendPaper));
        drawNightRow();
        centred(localHours, QStringLiteral("Местное время (CET/CEST)"), true, captionText);
        for (const Section &section : sections())
            drawSection(section);
        // One band from the top of the UTC hours to the bottom of the dates, so that a single
        // caption is centred on both.
        centred(Band{utcHours.top, dates.bottom}, QStringLiteral("Всемирное время (UTC)"), true,
                captionText);
        centred(footer, QStringLiteral("* над уровнем моря"), false, captionText);
    }

private:
    // The grey bands of the picture: the nights, from sunset to sunrise.
    void drawNightRow()
    {
        const QRectF area(boxLeft, header.top * k, boxRight - boxLeft, header.height() * k);
        const QRectF sample(sampleLeft, area.center().y() - 6.5 * k, sampleWidth, 13 * k);
        p.fillRect(sample, rgb(colour::plot));
        // The night covers 30 to 75 percent of the sample, which leaves daytime background on both
        // sides.
        p.fillRect(QRectF(sample.left() + sample.width() * 0.3, sample.top(), sample.width() * 0.45,
                          sample.height()),
                   rgb(colour::night));
        p.setPen(pen(0xFFC8C8C8, 1));
        p.setBrush(Qt::NoBrush);
        // Half a pixel outwards puts the one-pixel frame just outside the sample: with the left
        // edge at 16 the line is centred on 15.5 and covers the pixel from 15 to 16.
        p.drawRect(sample.adjusted(-0.5, -0.5, 0.5, 0.5));
        p.setFont(legendFont());
        p.setPen(rgb(captionText));
        const QString text = QStringLiteral("Ночь: от заката до восхода");
        const QRectF caption(captionLeft, area.top(), captionRight - captionLeft, area.height());
        fits(text, caption.width());
        p.drawText(caption, Qt::AlignLeft | Qt::AlignVCenter, text);
    }

    // Records a text that is wider than its room; the text is drawn all the same. It measures with
    // the painter's current font, so callers set the font first. A null list turns the check off.
    void fits(const QString &text, double width)
    {
        if (overflows && QFontMetricsF(p.font()).horizontalAdvance(text) > width)
            overflows->append(text);
    }

    // Writes one line in the middle of a band, across the full width of the section boxes.
    void centred(Band band, const QString &text, bool bold, QRgb colour)
    {
        p.setFont(legendFont(bold));
        p.setPen(rgb(colour));
        const QRectF area(boxLeft, band.top * k, boxRight - boxLeft, band.height() * k);
        fits(text, area.width());
        p.drawText(area, Qt::AlignCenter, text);
    }

    // Counts the section's lines, derives one line height from them, centres the block in the box
    // and then walks down it with y. Every branch below must move y by exactly the lines counted
    // for its row, or later rows drift out of place.
    void drawSection(const Section &section)
    {
        // A little into the gaps between the panels, still centred on the panel.
        const QRectF box(QPointF(boxLeft, section.band.top * k - boxOverhang),
                         QPointF(boxRight, section.band.bottom * k + boxOverhang));
        p.setPen(pen(sectionBorder, 1));
        p.setBrush(rgb(sectionFill));
        // Half a pixel inwards keeps the whole one-pixel border within the box.
        p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 3 * k, 3 * k);

        qsizetype lines = section.heading.isEmpty() ? 0 : 1;
        // Must agree with the split further down, which yields one empty string for an empty
        // caption and one more string for each line break.
        for (const Row &row : section.rows)
            lines += row.caption.isEmpty() ? 1 : row.caption.count(u'\n') + 1;
        const QRectF inner = box.adjusted(0, 2 * k, 0, -2 * k);
        // Rows share the panel's height; a section of few rows keeps them
        // together in its middle rather than spreading them apart.
        const double lineHeight = std::min(inner.height() / lines, 15.0 * k);
        // Less than the font's height, with one pixel of tolerance, means that neighbouring lines
        // would touch, so the section is reported under its heading.
        if (overflows && lineHeight < QFontMetricsF(legendFont()).height() - 1)
            overflows->append(section.heading + QStringLiteral(": rows too close"));

        // Five lines at the full 15k take 75k, so the first starts 37.5k above the middle.
        double y = inner.center().y() - lineHeight * lines / 2;
        if (!section.heading.isEmpty()) {
            p.setFont(legendFont(true));
            p.setPen(rgb(colour::label));
            const QRectF area(sampleLeft, y, captionRight - sampleLeft, lineHeight);
            fits(section.heading, area.width());
            p.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, section.heading);
            y += lineHeight;
        }
        for (const Row &row : section.rows) {
            const QStringList captionLines = row.caption.split(u'\n');
            const double height = lineHeight * captionLines.size();
            // Calling an empty std::function would throw, so a row without a sample is finished
            // here, with its caption using the sample's column too.
            if (!row.sample) {
                p.setFont(legendFont());
                p.setPen(rgb(captionText));
                for (const QString &line : captionLines) {
                    const QRectF area(sampleLeft, y, captionRight - sampleLeft, lineHeight);
                    fits(line, area.width());
                    p.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, line);
                    y += lineHeight;
                }
                continue;
            }
            // Leaves at least 3k free in the row. At the full line height of 15k a one-line row
            // gets a sample of 12k, and a two-line row, with 27k available, stops at 20k.
            const double sampleHeight =
                std::min(height - 3 * k, (captionLines.size() > 1 ? 20.0 : 13.0) * k);
            const QRectF sample = row.wide ? QRectF(sampleLeft, y + (height - sampleHeight) / 2,
                                                    captionRight - sampleLeft, sampleHeight)
                                           : QRectF(sampleLeft, y + (height - sampleHeight) / 2,
                                                    sampleWidth, sampleHeight);
            if (!row.wide)
                p.fillRect(sample, rgb(section.sampleBackground));
            p.save();
            // Marks may reach 3k beyond the sample, as strokes at its edge do, but not into the
            // rest of the row. The save and restore around it also undo whatever pen, brush and
            // font the sample function sets.
            p.setClipRect(sample.adjusted(-3 * k, -3 * k, 3 * k, 3 * k));
            row.sample(p, sample);
            p.restore();
            // Comes after the sample so that the frame lies on top of it.
            if (!row.wide && section.sampleBackground == colour::plot) {
                p.setPen(pen(0xFFC8C8C8, 1));
                p.setBrush(Qt::NoBrush);
                p.drawRect(sample.adjusted(-0.5, -0.5, 0.5, 0.5));
            }
            // Needed for each row: the heading has left a bold font and the label colour behind,
            // and the restore above brings them back.
            p.setFont(legendFont());
            p.setPen(rgb(captionText));
            for (const QString &line : captionLines) {
                if (line.isEmpty())
                    continue;
                const QRectF area(captionLeft, y, captionRight - captionLeft, lineHeight);
                fits(line, area.width());
                p.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, line);
                y += lineHeight;
            }
            // The loop above skipped the empty line without moving y; without this step the next
            // row would be painted over the wide sample.
            if (row.caption.isEmpty())
                y += lineHeight;
        }
    }

    QPainter p;
    // Not owned, and null when the caller wants no report.
    QStringList *overflows;
};

} // namespace

// Returns the finished legend. Texts too wide for their place and sections too tight for their
// lines are appended to the list, which is not cleared first.
QImage drawLegend(QStringList *overflows)
{
    QImage image(legendWidth, legendHeight, QImage::Format_RGB32);
    // The temporary is destroyed at the end of this statement, which ends its painter before the
    // image is returned.
    LegendPainter(image, overflows).draw();
    return image;
}
