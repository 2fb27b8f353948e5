// Drawing the synthetic meteogram: its panels, axes, captions and weather.
#include "meteogramdrawing.h"

#include "meteogramstyle.h"
#include "meteogramweather.h"

#include <QDateTime>
#include <QFont>
#include <QFontMetricsF>
#include <QList>
#include <QPainter>
#include <QPainterPath>
#include <QTimeZone>
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <utility>

namespace {

using namespace meteogram;

// Smaller pictures than this hold no legible text; they are left blank.
constexpr int smallestDrawnWidth = baseWidth / 10;
constexpr int smallestDrawnHeight = baseHeight / 10;

// Rounds to whole minutes before splitting them off, so a value just under a full degree carries
// over: 16.9999 becomes 1020 minutes and reads 17°0', not 16°60'. Zero takes the positive letter.
QString degrees(double value, char positive, char negative)
{
    const int minutes = int(std::lround(std::abs(value) * 60));
    return QStringLiteral("%1°%2'%3")
        .arg(minutes / 60)
        .arg(minutes % 60)
        .arg(QLatin1Char(value >= 0 ? positive : negative));
}

// Any offset other than 2 hours reads as CET.
QString zoneName(int offset)
{
    return offset == 2 ? QStringLiteral("CEST") : QStringLiteral("CET");
}

// Rounding comes before the wrap at 24 hours, so 23.9999 gives 1440 minutes and reads 00:00, and
// 25.5 reads 01:30. Hours must not be negative, because the remainder keeps the sign.
QString clockTime(double hours)
{
    const int minutes = int(std::lround(hours * 60)) % (24 * 60);
    return QStringLiteral("%1:%2")
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

// Maps values to heights through ticks spaced evenly from the panel's bottom to
// its top, so an axis can be uneven (cloud base in km) and still read at a glance.
struct Axis
{
    // At least two values in strictly rising order; fraction() divides by the number of gaps and
    // by the width of one gap.
    QList<double> ticks;

    // Finds the gap that holds the value and interpolates within it. With ticks 0, 0.5, 2, 7, 15
    // the value 4.5 lies halfway through the third of four gaps, giving (2 + 0.5) / 4 = 0.625.
    // Values beyond the ends are extrapolated along the outer gaps, so 19 gives 1.125 and anything
    // under the first tick is negative; callers clip or cap what would leave the panel.
    double fraction(double value) const
    {
        const qsizetype last = ticks.size() - 1;
        qsizetype segment = 0;
        // Stopping at last - 1 keeps segment + 1 a valid index, even for values above the last
        // tick.
        while (segment < last - 1 && value > ticks[segment + 1])
            ++segment;
        const double low = ticks[segment];
        const double high = ticks[segment + 1];
        return (segment + (value - low) / (high - low)) / last;
    }
};

// Makes intervals + 1 ticks, both ends included. Multiplying instead of adding up the step keeps
// rounding errors from accumulating.
Axis evenAxis(double from, double step, int intervals)
{
    Axis axis;
    for (int i = 0; i <= intervals; ++i)
        axis.ticks.append(from + i * step);
    return axis;
}

// The smallest round scale from zero that holds the value in five intervals.
Axis scaleFromZero(double maximum, std::initializer_list<double> tops)
{
    // The last candidate stands in when none is large enough, and the value then runs off the
    // scale. The list must be non-empty and rising: a maximum of 3.2 against 1, 2.5, 5, 10 picks
    // 5, with ticks 0 to 5.
    double top = *std::prev(tops.end());
    for (double candidate : tops) {
        if (candidate >= maximum) {
            top = candidate;
            break;
        }
    }
    return evenAxis(0, top / 5, 5);
}

// Multiples of 5 °C around the temperature range, the low end of the felt range and the dew point.
// With a low of -3.2 and a high of 8.1 the ticks are -5, 0, 5 and 10. The ground range and the top
// of the felt range take no part, so drawTemperature() relies on its clip for them.
Axis temperatureAxis(const Weather &w)
{
    double low = w.temperature[0];
    double high = low;
    for (int hour = 0; hour < samples; ++hour) {
        low = std::min({low, w.temperatureLow[hour], w.feltLow[hour], w.dewPoint[hour]});
        high = std::max({high, w.temperatureHigh[hour]});
    }
    const int from = int(std::floor(low / 5));
    // At least two intervals, so nearly constant weather still gets a usable axis: 6 to 9 °C
    // yields 5, 10, 15.
    const int to = std::max(from + 2, int(std::ceil(high / 5)));
    return evenAxis(from * 5.0, 5, to - from);
}

Axis pressureAxis(const Weather &w)
{
    const auto [low, high] = std::minmax_element(w.pressure.begin(), w.pressure.end());
    // Ticks every 5 hPa, or every 10 when a deep low would crowd them.
    const double step = *high - *low > 22 ? 10 : 5;
    // The margins of 2 hPa below and 1 above keep the line off the frame. Pressures from 1003 to
    // 1018 give floor(1001 / 5) = 200 and ceil(1019 / 5) = 204, an axis from 1000 to 1020. At
    // least three intervals are kept when the pressure hardly changes.
    const int from = int(std::floor((*low - 2) / step));
    const int to = std::max(from + 3, int(std::ceil((*high + 1) / step)));
    return evenAxis(from * step, step, to - from);
}

// The top is fixed at 100 % and five intervals reach down to 75, 50 or 25, whichever is the first
// to hold the lowest value: 62 % fails with a step of 5 and gets 50 to 100. Air drier than 25 %
// keeps the widest scale, and its curve leaves the panel at the bottom.
Axis humidityAxis(const Weather &w)
{
    const double lowest = *std::min_element(w.humidity.begin(), w.humidity.end());
    for (double step : {5.0, 10.0, 15.0}) {
        if (100 - 5 * step <= lowest)
            return evenAxis(100 - 5 * step, step, 5);
    }
    return evenAxis(25, 15, 5);
}

// Four significant digits without trailing zeros: 0.25, 2.5 and 1015 print as such. A value of
// 10000 or more would switch to exponent notation.
QString tickText(double value)
{
    return QString::number(value, 'g', 4);
}

// The picture's coordinates are those of a 540 x 660 meteogram, stretched to
// the requested size; text keeps its size unless the picture shrinks.
class Canvas final
{
public:
    // The painter stays active on the image for the lifetime of the canvas, so the image must
    // outlive it. A 1080 x 660 picture gets sx = 2 and sy = 1, and its text keeps its size.
    explicit Canvas(QImage &image)
        : painter(&image)
        , sx(double(image.width()) / baseWidth)
        , sy(double(image.height()) / baseHeight)
        , textScale(std::min({sx, sy, 1.0}))
    {}

    double x(double base) const { return base * sx; }
    double y(double base) const { return base * sy; }
    // Hour 0 is the frame's left edge; fractions and hours outside the frame are valid, as
    // half-hour column edges and clipped nights need.
    double hourX(double hour) const { return x(frameLeft + hour * pixelsPerHour); }
    // Follows the smaller of the two scales, and never drops under one pixel so that thin lines
    // survive shrinking.
    double pen(double base) const { return std::max(1.0, base * std::min(sx, sy)); }

    QRectF rect(double left, double top, double right, double bottom) const
    {
        return QRectF(QPointF(x(left), y(top)), QPointF(x(right), y(bottom)));
    }
    QRectF panel(Band band) const { return rect(frameLeft, band.top, frameRight, band.bottom); }
    // Picture heights grow downwards, so the fraction is taken off the bottom edge: 0 lands on the
    // bottom, 1 on the top.
    double valueY(Band band, const Axis &axis, double value) const
    {
        return y(band.bottom) - axis.fraction(value) * (y(band.bottom) - y(band.top));
    }

    // The font stays set on the painter until the next call, so each drawing step that writes text
    // chooses its own first. The size is kept at one pixel or more because Qt refuses a pixel size
    // of zero.
    void setFont(double basePixels, bool bold = false)
    {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setStretch(QFont::Unstretched);
        font.setPixelSize(std::max(1, int(std::lround(basePixels * textScale))));
        font.setWeight(bold ? QFont::Bold : QFont::Normal);
        painter.setFont(font);
    }

    // Leaves its colour behind as the painter's pen; line drawing that follows has to set a pen of
    // its own.
    void text(const QRectF &area, int flags, const QString &text, QRgb colour = colour::label)
    {
        painter.setPen(QColor::fromRgba(colour));
        painter.drawText(area, flags, text);
    }

    QPainter painter;
    // The scales must be declared before textScale, which is computed from them in member order.
    const double sx;
    const double sy;
    const double textScale;
};

// Qt measures dashes in pen widths, so the dots grow along with the line.
QPen dottedPen(const Canvas &canvas)
{
    QPen pen(QColor::fromRgba(colour::grid), canvas.pen(1));
    pen.setDashPattern({1.5, 1.5});
    return pen;
}

// Draws one request onto one image. The constructor settles the times, the place and the simulated
// weather; draw() then paints panel after panel from these constants. The panels share nothing but
// the painter, whose pen, brush and font carry over between steps, so each step sets what it uses.
class MeteogramPainter final
{
public:
    // The frame starts one hour after the run. Each initialiser uses the ones before it: start
    // needs run, and the weather needs start and place. The nights come last because they need
    // start and place too.
    MeteogramPainter(QImage &image, const MeteogramRequest &request)
        : canvas(image)
        , p(canvas.painter)
        , request(request)
        , run(runTime(request.stamp))
        , start(run.addSecs(3600))
        , place(placeOf(request.row, request.col))
        , w(simulate(request.row, request.col, start, place))
    {
        nights = nightHours();
    }

    void draw()
    {
        p.fillRect(QRectF(0, 0, canvas.x(baseWidth), canvas.y(baseHeight)),
                   QColor::fromRgba(colour::paper));
        drawHeader();
        drawTimeStrips();
        drawTemperature();
        drawPrecipitation();
        drawPressure();
        drawWind();
        drawArrows();
        drawCloudBase();
        drawCloudCover();
        drawFooter();
    }

private:
    // Night from sunset to sunrise, in hours after the frame's left edge.
    QList<std::pair<double, double>> nightHours() const
    {
        QList<std::pair<double, double>> result;
        // Begins a day early because a frame that starts before dawn lies in the night of the
        // previous evening. With a start at 03:00, a sunset at 19.5 and a sunrise at 4.25, that
        // night runs from -7.5 to 1.25 and is trimmed to 0 to 1.25.
        const QDate first = start.date().addDays(-1);
        for (QDate day = first; day <= start.date().addDays(3); day = day.addDays(1)) {
            // secsTo() counts from midnight to the start, so the negative divisor turns it into
            // the position of midnight on the frame: -7 for a start at 07:00 on the same day. Sun
            // times are hours after UTC midnight and are simply added.
            const double midnight =
                QDateTime(day, QTime(0, 0), QTimeZone::utc()).secsTo(start) / -3600.0;
            const double sunset = midnight + sunTimes(day, place).second;
            const double sunrise = midnight + 24 + sunTimes(day.addDays(1), place).first;
            // Nights wholly outside the frame are dropped and the rest cut to its edges, so users
            // of the list get positions from 0 to hoursShown.
            if (sunrise > 0 && sunset < hoursShown)
                result.append({std::max(0.0, sunset), std::min<double>(hoursShown, sunrise)});
        }
        return result;
    }

    // Lays the day colour over the whole area and then the nights on top. The nights sit at their
    // hours whatever the area is, and the intersection cuts them to it.
    void fillWithNights(const QRectF &area, QRgb day, QRgb night)
    {
        p.fillRect(area, QColor::fromRgba(day));
        for (const auto &[from, to] : nights) {
            const QRectF band(QPointF(canvas.hourX(from), area.top()),
                              QPointF(canvas.hourX(to), area.bottom()));
            p.fillRect(band & area, QColor::fromRgba(night));
        }
    }

    void drawGrid(Band band, const Axis &axis)
    {
        p.setPen(dottedPen(canvas));
        const QRectF frame = canvas.panel(band);
        // The first and last ticks are skipped, as they coincide with the frame's bottom and top
        // edges.
        for (qsizetype i = 1; i + 1 < axis.ticks.size(); ++i) {
            const double y = std::round(canvas.valueY(band, axis, axis.ticks[i]));
            p.drawLine(QPointF(frame.left(), y), QPointF(frame.right(), y));
        }
        drawHourLines(band);
    }

    void drawHourLines(Band band)
    {
        p.setPen(dottedPen(canvas));
        const QRectF frame = canvas.panel(band);
        for (int hour = firstGridHour(); hour < hoursShown; hour += 3) {
            const double x = std::round(canvas.hourX(hour));
            p.drawLine(QPointF(x, frame.top()), QPointF(x, frame.bottom()));
        }
    }

    // Hours from the start to the next clock hour divisible by three: a start at 07:00 gives 2,
    // that is 09:00. The outer remainder turns 3 into 0 when the start itself is such an hour.
    int firstGridHour() const { return (3 - start.time().hour() % 3) % 3; }

    // Called after the panel's clip is lifted, which would otherwise cut the outline. Without
    // clearing the brush, the rectangle would be filled with the last colour used and hide the
    // panel.
    void drawFrame(Band band)
    {
        p.setPen(QPen(QColor::fromRgba(colour::grid), canvas.pen(1)));
        p.setBrush(Qt::NoBrush);
        p.drawRect(canvas.panel(band));
    }

    // The rotated two-line captions beside a panel and the values of its ticks.
    void drawCaption(Band band, const QString &name, const QString &unit, bool left)
    {
        canvas.setFont(10.5);
        const double columnLeft = left ? leftLabelLeft : rightTicksLeft + 24;
        const double columnRight = left ? leftLabelRight : baseWidth - 2;
        const double centreX = canvas.x((columnLeft + columnRight) / 2);
        const double centreY = canvas.y((band.top + band.bottom) / 2.0);
        const double length = canvas.y(band.height() + 14);
        const double lineHeight = QFontMetricsF(p.font()).height();
        p.save();
        // After the turn, the text's x axis runs up the picture and its y axis to the right, so
        // the first line lies left of the centre and the second right of it. Swapping the two
        // strings by side keeps the unit next to the panel and the name on the outside.
        p.translate(centreX, centreY);
        p.rotate(-90);
        const QString first = left ? name : unit;
        const QString second = left ? unit : name;
        canvas.text(QRectF(-length / 2, -lineHeight, length, lineHeight), Qt::AlignCenter, first);
        canvas.text(QRectF(-length / 2, 0, length, lineHeight), Qt::AlignCenter, second);
        p.restore();
    }

    // The label function turns a tick's value into text without moving the tick, which lets the
    // right side show the same axis in another unit.
    void drawTicks(Band band, const Axis &axis, bool left, QRgb colour,
                   const std::function<QString(double)> &label = tickText)
    {
        canvas.setFont(10.5);
        for (double tick : axis.ticks) {
            const double y = canvas.valueY(band, axis, tick);
            // Just the left edge and width of this rectangle count; the height comes from the
            // tick, in a box of 16 pixels centred on it.
            const QRectF area = left ? canvas.rect(leftLabelRight, 0, leftTicksRight, 0)
                                     : canvas.rect(rightTicksLeft, 0, rightTicksLeft + 30, 0);
            canvas.text(QRectF(area.left(), y - 8, area.width(), 16),
                        Qt::AlignVCenter | (left ? Qt::AlignRight : Qt::AlignLeft), label(tick),
                        colour);
        }
    }

    // The point at index i belongs to hour i, which the column loops of the pressure and wind
    // panels depend on. Points are not limited to the panel, so callers set a clip first.
    QPolygonF curve(Band band, const Axis &axis, const Series &series) const
    {
        QPolygonF points;
        for (int hour = 0; hour < samples; ++hour)
            points << QPointF(canvas.hourX(hour), canvas.valueY(band, axis, series[hour]));
        return points;
    }

    // Runs along the upper curve from left to right and back along the lower one. Without the
    // reversal the outline would cross itself.
    QPolygonF rangeArea(Band band, const Axis &axis, const Series &low, const Series &high) const
    {
        QPolygonF area = curve(band, axis, high);
        const QPolygonF bottom = curve(band, axis, low);
        for (qsizetype i = bottom.size() - 1; i >= 0; --i)
            area << bottom[i];
        return area;
    }

    // Leaves the painter without a pen and with this brush set, so a following outline needs its
    // own pen.
    void fillPolygon(const QPolygonF &polygon, QRgb colour)
    {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(colour));
        p.drawPolygon(polygon);
    }

    void drawLine(const QPolygonF &line, QRgb colour, double width)
    {
        p.setPen(QPen(QColor::fromRgba(colour), canvas.pen(width), Qt::SolidLine, Qt::FlatCap,
                      Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(line);
    }

    void drawHeader()
    {
        canvas.setFont(10.5);
        const auto [sunrise, sunset] = sunTimes(start.date(), place);
        // Sun times are in UTC, so the offset is added before formatting: 19.5 with an offset of 2
        // reads 21:30 CEST. The offset at the frame's start serves both lines.
        const int offset = localOffset(start);
        const double rowHeight = header.height() / 2.0;
        const auto line = [&](int index, double left, double right, int align, const QString &s) {
            canvas.text(canvas.rect(left, header.top + index * rowHeight, right,
                                    header.top + (index + 1) * rowHeight),
                        align | Qt::AlignVCenter, s);
        };
        line(0, 4, 180, Qt::AlignLeft,
             QStringLiteral("sunrise: %1 %2").arg(clockTime(sunrise + offset), zoneName(offset)));
        line(1, 4, 180, Qt::AlignLeft,
             QStringLiteral("sunset: %1 %2").arg(clockTime(sunset + offset), zoneName(offset)));
        line(0, 180, 360, Qt::AlignHCenter,
             QStringLiteral("%1, %2").arg(degrees(place.longitude, 'E', 'W'),
                                          degrees(place.latitude, 'N', 'S')));
        line(1, 180, 360, Qt::AlignHCenter,
             QStringLiteral("(row=%1, col=%2)").arg(request.row).arg(request.col));
        const int mean = int(std::abs(request.row * 7 + request.col * 13) % 180) + 5;
        line(0, 340, baseWidth - 4, Qt::AlignRight, QStringLiteral("altitude (min, mean, max)"));
        line(1, 340, baseWidth - 4, Qt::AlignRight,
             QStringLiteral("%1 - %2 - %3 m").arg(mean * 2 / 3).arg(mean).arg(mean * 3 / 2));
    }

    // The strips of local hours above the panels and of UTC hours and dates below them.
    void drawTimeStrips()
    {
        const QRectF top = canvas.rect(frameLeft, localHours.top, frameRight, localHours.bottom);
        // One area spans the UTC hours and the dates, so the night shading runs through both
        // without a gap.
        const QRectF bottom = canvas.rect(frameLeft, utcHours.top, frameRight, dates.bottom + 1);
        fillWithNights(top, colour::plot, colour::night);
        fillWithNights(bottom, colour::plot, colour::night);

        const int offset = localOffset(start);
        canvas.setFont(11.5);
        const double middle = (localHours.top + localHours.bottom) / 2.0;
        canvas.text(canvas.rect(0, middle, frameLeft, localHours.bottom + 2), Qt::AlignCenter,
                    zoneName(offset), colour::grid);
        canvas.text(canvas.rect(frameRight, middle, baseWidth, localHours.bottom + 2),
                    Qt::AlignCenter, zoneName(offset), colour::grid);
        canvas.text(canvas.rect(0, utcHours.top, frameLeft, utcHours.bottom + 2), Qt::AlignCenter,
                    QStringLiteral("UTC"), colour::grid);
        canvas.text(canvas.rect(frameRight, utcHours.top, baseWidth, utcHours.bottom + 2),
                    Qt::AlignCenter, QStringLiteral("UTC"), colour::grid);

        const QRectF frame = canvas.rect(frameLeft, 0, frameRight, 0);
        // The box is cut one pixel inside the frame, so a label near an edge gets narrower and
        // moves inwards. For hours outside the frame it can shrink to nothing, which is why the
        // day and date labels check the width left.
        const auto centredAt = [&](double hour, double half) {
            const double x = canvas.hourX(hour);
            return std::pair{std::max(frame.left() + 1, x - half),
                             std::min(frame.right() - 1, x + half)};
        };
        for (int hour = firstGridHour(); hour < hoursShown; hour += 3) {
            // Labels go to 03, 09, 15 and 21 UTC, which is every other vertical grid line. The
            // local number takes the offset of its own instant, so it follows a clock change
            // within the frame.
            const QDateTime utc = start.addSecs(3600 * hour);
            if (utc.time().hour() % 6 != 3)
                continue;
            const auto [left, right] = centredAt(hour, canvas.x(12));
            canvas.text(QRectF(left, canvas.y(middle), right - left, canvas.y(11)), Qt::AlignCenter,
                        QStringLiteral("%1").arg((utc.time().hour() + localOffset(utc)) % 24, 2, 10,
                                                 QLatin1Char('0')),
                        colour::grid);
            canvas.text(
                QRectF(left, canvas.y(utcHours.top), right - left, canvas.y(utcHours.height() + 1)),
                Qt::AlignCenter,
                QStringLiteral("%1").arg(utc.time().hour(), 2, 10, QLatin1Char('0')), colour::grid);
        }

        // The day above its local afternoon, the date below its UTC noon.
        const QStringList weekdays = {QStringLiteral("Mon"), QStringLiteral("Tue"),
                                      QStringLiteral("Wed"), QStringLiteral("Thu"),
                                      QStringLiteral("Fri"), QStringLiteral("Sat"),
                                      QStringLiteral("Sun")};
        for (QDate day = start.date().addDays(-1); day <= start.date().addDays(3);
             day = day.addDays(1)) {
            // Same conversion as in nightHours(): with a start at 07:00, noon of that day lies at
            // 5.
            const double noon =
                QDateTime(day, QTime(12, 0), QTimeZone::utc()).secsTo(start) / -3600.0;
            // This is 14:00 local time. With noon at 5, an offset of 2 gives 5 (12 UTC) and an
            // offset of 1 gives 6 (13 UTC).
            const double localNoon = noon - offset + 2;
            if (localNoon > -4 && localNoon < hoursShown + 4) {
                const auto [left, right] = centredAt(localNoon, canvas.x(34));
                // A full box is 68 units wide; a label with 50 or less left at the frame's edge is
                // dropped rather than squeezed.
                if (right - left > canvas.x(50))
                    canvas.text(QRectF(left, canvas.y(localHours.top), right - left,
                                       canvas.y(middle - localHours.top)),
                                Qt::AlignCenter,
                                QStringLiteral("%1, %2").arg(weekdays[day.dayOfWeek() - 1],
                                                             day.toString(QStringLiteral("dd.MM"))),
                                colour::grid);
            }
            if (noon > -3 && noon < hoursShown + 3) {
                // The same rule for the shorter date: 36 units when whole, dropped at 30 or less.
                const auto [left, right] = centredAt(noon, canvas.x(18));
                if (right - left > canvas.x(30))
                    canvas.text(QRectF(left, canvas.y(dates.top - 2), right - left,
                                       canvas.y(dates.height() + 3)),
                                Qt::AlignCenter, day.toString(QStringLiteral("dd.MM")),
                                colour::grid);
            }
        }
    }

    void drawTemperature()
    {
        const Band band = temperaturePanel;
        const Axis axis = temperatureAxis(w);
        const QRectF frame = canvas.panel(band);
        fillWithNights(frame, colour::plot, colour::night);
        // The tint covers the part of the panel under 0 °C. An axis starting at zero or higher
        // puts this line at or below the bottom edge and gets no tint; an axis wholly under zero
        // puts it above the top, where the max() limits the tint to the panel.
        const double freezing = canvas.valueY(band, axis, 0);
        if (freezing < frame.bottom())
            fillWithNights(
                QRectF(QPointF(frame.left(), std::max(frame.top(), freezing)), frame.bottomRight()),
                colour::belowFreezing, colour::skyNight);
        // Felt and ground temperatures can exceed the axis, so the clip holds them inside the
        // frame. It must be lifted again before the ticks and captions, which lie outside the
        // frame.
        p.save();
        p.setClipRect(frame);
        fillPolygon(rangeArea(band, axis, w.feltLow, w.feltHigh), colour::feltTemperatureRange);
        fillPolygon(rangeArea(band, axis, w.temperatureLow, w.temperatureHigh),
                    colour::temperatureRange);
        drawGrid(band, axis);
        p.setPen(QPen(QColor::fromRgba(colour::groundTemperature), canvas.pen(1)));
        // Starts at 1 because the bar of hour 0 would fall on the frame's left edge.
        for (int hour = 1; hour < samples; ++hour) {
            const double x = std::round(canvas.hourX(hour));
            p.drawLine(QPointF(x, canvas.valueY(band, axis, w.groundLow[hour])),
                       QPointF(x, canvas.valueY(band, axis, w.groundHigh[hour])));
        }
        drawLine(curve(band, axis, w.felt), colour::feltTemperature, 2);
        drawLine(curve(band, axis, w.temperature), colour::temperature, 2);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(colour::dewPoint));
        const double dot = canvas.pen(3);
        for (const QPointF &point : curve(band, axis, w.dewPoint))
            p.drawRect(QRectF(point.x() - dot / 2, point.y() - dot / 2, dot, dot));
        p.restore();
        drawFrame(band);
        drawTicks(band, axis, true, colour::grid);
        drawTicks(band, axis, false, colour::grid);
        drawCaption(band, QStringLiteral("Temperature"), QStringLiteral("[°C]"), true);
        drawCaption(band, QStringLiteral("Temperature"), QStringLiteral("[°C]"), false);
    }

    void drawPrecipitation()
    {
        const Band band = precipitationPanel;
        const QRectF frame = canvas.panel(band);
        // The scale follows the hourly means, not the maxima, with room of 60 % above: 1.4 mm/h
        // asks for 2.24 and gets a top of 2.5. Maxima beyond that are cut and marked by a
        // triangle. A dry period keeps the smallest scale, 0 to 1.
        double wettest = 0;
        for (int hour = 0; hour < samples; ++hour)
            wettest = std::max(wettest, w.rain[hour] + w.snow[hour]);
        const Axis axis = scaleFromZero(wettest * 1.6, {1, 2.5, 5, 10, 15, 20, 30, 50});
        const Axis humidity = humidityAxis(w);
        fillWithNights(frame, colour::plot, colour::night);
        drawGrid(band, axis);
        p.save();
        p.setClipRect(frame);
        const double top = axis.ticks.last();
        // One pixel short of an hour, which leaves a gap between neighbouring bars.
        const double barWidth = canvas.x(pixelsPerHour) - 1;
        const auto bar = [&](int hour, double from, double to, QRgb colour) {
            if (to <= from)
                return;
            const double left = canvas.hourX(hour - 0.5) + 0.5;
            p.fillRect(QRectF(QPointF(left, canvas.valueY(band, axis, std::min(to, top))),
                              QPointF(left + barWidth, canvas.valueY(band, axis, from))),
                       QColor::fromRgba(colour));
        };
        const auto stick = [&](int hour, double value, QRgb colour) {
            if (value <= 0)
                return;
            const double x = std::round(canvas.hourX(hour));
            p.setPen(QPen(QColor::fromRgba(colour), canvas.pen(1)));
            p.drawLine(QPointF(x, canvas.valueY(band, axis, 0)),
                       QPointF(x, canvas.valueY(band, axis, std::min(value, top))));
        };
        // Sticks come first so that the bars cover their lower ends. The bars stack snow, other
        // rain and convective rain, the last being a share of the rain: snow 0.2, rain 1.0 and
        // convective 0.4 give 0 to 0.2, 0.2 to 0.8 and 0.8 to 1.2.
        for (int hour = 0; hour < samples; ++hour) {
            stick(hour, w.rainMaximum[hour], colour::rainMaximum);
            stick(hour, w.snowMaximum[hour], colour::snowMaximum);
            bar(hour, 0, w.snow[hour], colour::snowMean);
            bar(hour, w.snow[hour], w.snow[hour] + w.rain[hour] - w.convective[hour],
                colour::rainMean);
            bar(hour, w.snow[hour] + w.rain[hour] - w.convective[hour], w.snow[hour] + w.rain[hour],
                colour::convective);
            if (std::max(w.rainMaximum[hour], w.snowMaximum[hour]) > top)
                drawAboveScale(canvas.hourX(hour), frame.top(), colour::aboveScale);
            if (w.thunder[hour] > 0)
                p.fillRect(QRectF(canvas.hourX(hour) - canvas.x(2.5),
                                  frame.bottom() - canvas.pen(3), canvas.x(5), canvas.pen(2)),
                           QColor::fromRgba(colour::thunder));
        }
        // Uses the humidity axis, not the precipitation one, and is drawn last to stay on top of
        // the bars.
        drawLine(curve(band, humidity, w.humidity), colour::humidity, 2);
        p.restore();
        drawFrame(band);
        drawTicks(band, axis, true, colour::grid);
        drawTicks(band, humidity, false, colour::humidity);
        drawCaption(band, QStringLiteral("Precipitation"), QStringLiteral("[mm/h]"), true);
        drawCaption(band, QStringLiteral("Rel. humidity"), QStringLiteral("[%]"), false);
    }

    // A small triangle on the frame's top where a value runs off the scale.
    void drawAboveScale(double x, double top, QRgb colour)
    {
        // Leaves the painter without a pen, so a caller that goes on drawing lines must set its
        // pen again.
        const double half = canvas.pen(3);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(colour));
        p.drawPolygon(QPolygonF({QPointF(x - half, top + 2 * half),
                                 QPointF(x + half, top + 2 * half), QPointF(x, top)}));
    }

    void drawPressure()
    {
        const Band band = pressurePanel;
        const Axis axis = pressureAxis(w);
        const QRectF frame = canvas.panel(band);
        fillWithNights(frame, colour::plot, colour::night);
        drawGrid(band, axis);
        p.save();
        p.setClipRect(frame);
        const QPolygonF line = curve(band, axis, w.pressure);
        // Each hour fills a column from the midpoint before it to the midpoint after it, following
        // the curve on top, so neighbours share an edge and every column has the colour of its own
        // hour. At the ends the index is held in range and the missing neighbour becomes the hour
        // itself, which leaves half a column.
        for (int hour = 0; hour < samples; ++hour) {
            QPolygonF column;
            const double left = std::max(0, hour - 1);
            const double right = std::min(hoursShown, hour + 1);
            const QPointF from = (line[int(left)] + line[hour]) / 2;
            const QPointF to = (line[hour] + line[int(right)]) / 2;
            column << QPointF(from.x(), frame.bottom()) << from << line[hour] << to
                   << QPointF(to.x(), frame.bottom());
            fillPolygon(column, colourFor(w.pressure[hour], std::begin(pressureColours),
                                          std::end(pressureColours)));
        }
        drawLine(line, colour::pressureLine, 2);
        p.restore();
        drawFrame(band);
        drawTicks(band, axis, true, colour::grid);
        // The right side relabels the same ticks in mm Hg: 1010 hPa reads 758.
        drawTicks(band, axis, false, colour::grid,
                  [](double hpa) { return QString::number(std::lround(hpa * 0.750062)); });
        drawCaption(band, QStringLiteral("Pressure"), QStringLiteral("[hPa]"), true);
        drawCaption(band, QStringLiteral("Pressure"), QStringLiteral("[mm Hg]"), false);
    }

    void drawWind()
    {
        const Band band = windPanel;
        const QRectF frame = canvas.panel(band);
        const double strongest = *std::max_element(w.wind.begin(), w.wind.end());
        // Scaled by the mean wind with 70 % of room for gusts: 6 m/s asks for 10.2 and gets a top
        // of 15. Stronger gusts become triangles at the top edge.
        const Axis axis = scaleFromZero(strongest * 1.7, {10, 15, 20, 25, 30, 40, 50});
        const double top = axis.ticks.last();
        fillWithNights(frame, colour::plot, colour::night);
        p.save();
        p.setClipRect(frame);
        const QPolygonF line = curve(band, axis, w.wind);
        for (int hour = 0; hour < samples; ++hour) {
            QPolygonF column;
            const QPointF from = (line[std::max(0, hour - 1)] + line[hour]) / 2;
            const QPointF to = (line[hour] + line[std::min(hoursShown, hour + 1)]) / 2;
            column << QPointF(from.x(), frame.bottom()) << from << line[hour] << to
                   << QPointF(to.x(), frame.bottom());
            fillPolygon(column,
                        colourFor(w.wind[hour], std::begin(windColours), std::end(windColours)));
        }
        // The grid goes over the coloured columns here, which would otherwise paint over it.
        drawGrid(band, axis);
        p.setPen(QPen(QColor::fromRgba(colour::gust), canvas.pen(1)));
        for (int hour = 0; hour < samples; ++hour) {
            if (w.gust[hour] > top) {
                drawAboveScale(canvas.hourX(hour), frame.top(), colour::gust);
                // The triangle has switched the pen off; without setting it again the gust marks
                // of later hours would not show.
                p.setPen(QPen(QColor::fromRgba(colour::gust), canvas.pen(1)));
                continue;
            }
            const double y = std::round(canvas.valueY(band, axis, w.gust[hour]));
            p.drawLine(QPointF(canvas.hourX(hour - 0.5), y), QPointF(canvas.hourX(hour + 0.5), y));
        }
        drawLine(line, colour::windLine, 2);
        p.restore();
        drawFrame(band);
        drawTicks(band, axis, true, colour::grid);
        // The same ticks in km/h: 15 m/s reads 54.
        drawTicks(band, axis, false, colour::grid,
                  [](double ms) { return QString::number(std::lround(ms * 3.6)); });
        drawCaption(band, QStringLiteral("Wind speed"), QStringLiteral("[m/s]"), true);
        drawCaption(band, QStringLiteral("Wind speed"), QStringLiteral("[km/h]"), false);
    }

    void drawCompass(double centreX, double centreY)
    {
        canvas.setFont(8.5);
        const double reach = canvas.x(6.5);
        const double rise = canvas.y(8);
        // A cell centred on the origin, so that moving it by a letter's position centres the
        // letter there.
        const QRectF cell(-canvas.x(6), -canvas.y(6), canvas.x(12), canvas.y(12));
        canvas.text(cell.translated(centreX, centreY - rise), Qt::AlignCenter, QStringLiteral("N"));
        canvas.text(cell.translated(centreX, centreY + rise), Qt::AlignCenter, QStringLiteral("S"));
        canvas.text(cell.translated(centreX - reach, centreY), Qt::AlignCenter,
                    QStringLiteral("W"));
        canvas.text(cell.translated(centreX + reach, centreY), Qt::AlignCenter,
                    QStringLiteral("E"));
    }

    void drawArrows()
    {
        const Band band = arrowPanel;
        const QRectF frame = canvas.panel(band);
        fillWithNights(frame, colour::plot, colour::night);
        drawHourLines(band);
        p.save();
        p.setClipRect(frame);
        // Limited by the panel's height as well as by a fixed width, since a turned arrow needs
        // its length in both directions.
        const double length = std::min(canvas.y(band.height() - 8), canvas.x(18));
        const QColor colour = QColor::fromRgba(colour::arrow);
        // The first and last hours are left out, as the clip would cut their arrows in half at the
        // frame.
        for (int hour = 1; hour < hoursShown; ++hour) {
            // Saving and restoring around each arrow keeps shifts and turns from adding up. A
            // direction of 270, wind from the west, turns the upright arrow by 450 degrees, a
            // quarter turn clockwise, so it points east.
            p.save();
            p.translate(canvas.hourX(hour), frame.center().y());
            // The arrow flies with the wind: from where it blows, towards north up.
            p.rotate(w.direction[hour] + 180);
            p.setPen(QPen(colour, canvas.pen(1.2)));
            // The shaft stops two pixels short of the tip so that its blunt end stays under the
            // head.
            p.drawLine(QPointF(0, length / 2), QPointF(0, -length / 2 + 2));
            p.setPen(Qt::NoPen);
            p.setBrush(colour);
            const double head = canvas.pen(2.5);
            p.drawPolygon(
                QPolygonF({QPointF(0, -length / 2), QPointF(-head, -length / 2 + 2.2 * head),
                           QPointF(head, -length / 2 + 2.2 * head)}));
            p.restore();
        }
        p.restore();
        drawFrame(band);
        const double middle = canvas.y((band.top + band.bottom) / 2.0);
        drawCompass(canvas.x(frameLeft / 2.0), middle);
        drawCompass(canvas.x((frameRight + baseWidth) / 2.0), middle);
    }

    void drawCloudBase()
    {
        const Band band = cloudBasePanel;
        const QRectF frame = canvas.panel(band);
        // Both axes need the same number of ticks, because the one grid drawn for the heights also
        // serves the visibility: 2 km of height and 5 km of visibility share the middle line.
        const Axis height{{0, 0.5, 2, 7, 15}};
        const Axis visibility{{0, 1, 5, 20, 100}};
        fillWithNights(frame, colour::sky, colour::skyNight);
        drawGrid(band, height);
        p.save();
        p.setClipRect(frame);
        drawLine(curve(band, visibility, w.visibility), colour::visibility, 2);
        const double dot = canvas.pen(6);
        p.setPen(Qt::NoPen);
        for (int hour = 1; hour < hoursShown; ++hour) {
            if (w.baseCover[hour] <= 0.1)
                continue;
            // The first entry whose threshold is exceeded wins, so the table has to run from the
            // highest threshold down. The last entry's colour is kept when none matches.
            QRgb shade = cloudBaseCover[std::size(cloudBaseCover) - 1].colour;
            for (const CoverColour &cover : cloudBaseCover) {
                if (w.baseCover[hour] > cover.above) {
                    shade = cover.colour;
                    break;
                }
            }
            const double x = canvas.hourX(hour);
            // The top's dot is drawn before the base's, so the base stays visible where a thin
            // cloud makes them overlap.
            p.setBrush(QColor::fromRgba(colour::cloudTop));
            p.drawEllipse(QPointF(x, canvas.valueY(band, height, w.cloudTop[hour])), dot / 2,
                          dot / 2);
            p.setBrush(QColor::fromRgba(shade));
            p.drawEllipse(QPointF(x, canvas.valueY(band, height, w.cloudBase[hour])), dot / 2,
                          dot / 2);
        }
        p.restore();
        drawFrame(band);
        drawTicks(band, height, true, colour::grid,
                  [](double km) { return QString::number(km, 'f', 1); });
        drawTicks(band, visibility, false, colour::visibility);
        drawCaption(band, QStringLiteral("Cloud base, top"), QStringLiteral("[km]"), true);
        drawCaption(band, QStringLiteral("Visibility"), QStringLiteral("[km]"), false);
    }

    void drawCloudCover()
    {
        const Band band = cloudCoverPanel;
        const QRectF frame = canvas.panel(band);
        // Four intervals each, so the grid of the octants fits the fog as well: 6 octants lie
        // level with a fraction of 0.75.
        const Axis octants = evenAxis(0, 2, 4);
        const Axis fraction = evenAxis(0, 0.25, 4);
        fillWithNights(frame, colour::sky, colour::skyNight);
        p.save();
        p.setClipRect(frame);
        // The order is the painting order: lower layers come later and cover the higher ones where
        // they overlap.
        const std::array<std::pair<const Series *, QRgb>, 4> layers = {
            {{&w.highClouds, colour::highClouds},
             {&w.mediumClouds, colour::mediumClouds},
             {&w.lowClouds, colour::lowClouds},
             {&w.veryLowClouds, colour::veryLowClouds}}};
        for (const auto &[series, shade] : layers) {
            QPolygonF area = curve(band, octants, *series);
            // Corner points on the bottom edge close the area under the curve. Without them the
            // polygon would close straight from the last hour to the first.
            area.prepend(QPointF(area.first().x(), frame.bottom()));
            area.append(QPointF(area.last().x(), frame.bottom()));
            fillPolygon(area, shade);
        }
        for (int hour = 0; hour < samples; ++hour) {
            if (w.fog[hour] <= 0)
                continue;
            const double x = canvas.hourX(hour);
            p.fillRect(QRectF(QPointF(x - canvas.x(2), canvas.valueY(band, fraction, w.fog[hour])),
                              QPointF(x + canvas.x(2), frame.bottom())),
                       QColor::fromRgba(colour::fog));
        }
        drawGrid(band, octants);
        p.restore();
        drawFrame(band);
        drawTicks(band, octants, true, colour::grid);
        drawTicks(band, fraction, false, colour::fog);
        drawCaption(band, QStringLiteral("Cloud cover"), QStringLiteral("[octants]"), true);
        drawCaption(band, QStringLiteral("Fog"), QStringLiteral("[fraction]"), false);
    }

    void drawFooter()
    {
        canvas.setFont(11.5);
        canvas.text(canvas.rect(12, footer.top, baseWidth / 2.0 + 100, footer.bottom),
                    Qt::AlignLeft | Qt::AlignVCenter,
                    QStringLiteral("Synthetic meteogram - fake service for tests"));
        // Shows the run itself, one hour before the frame's left edge, as ten digits from year to
        // hour.
        canvas.text(canvas.rect(baseWidth / 2.0 + 100, footer.top, baseWidth - 12, footer.bottom),
                    Qt::AlignRight | Qt::AlignVCenter,
                    QStringLiteral("run %1").arg(run.toString(QStringLiteral("yyyyMMddHH"))));
    }

    // The order of these members is the order of their construction: the canvas must precede the
    // reference to its painter, and run, start, place and the weather each build on earlier ones.
    Canvas canvas;
    QPainter &p;
    const MeteogramRequest &request;
    const QDateTime run;
    const QDateTime start;
    const Place place;
    const Weather w;
    // In hours from the frame's left edge, cut to the frame; filled once by the constructor and
    // read by fillWithNights().
    QList<std::pair<double, double>> nights;
};

} // namespace

QImage drawMeteogram(const MeteogramRequest &request)
{
    // Sizes are raised to one pixel because QImage yields a null image for an empty size, which no
    // painter can draw on. The format has no transparency, so translucent colours blend into the
    // paper.
    QImage image(std::max(1, request.width), std::max(1, request.height), QImage::Format_RGB32);
    image.fill(QColor::fromRgba(colour::paper));
    if (image.width() < smallestDrawnWidth || image.height() < smallestDrawnHeight)
        return image;
    // The temporary ends with this statement and with it the painter, so nothing is still drawing
    // on the image when it is returned.
    MeteogramPainter(image, request).draw();
    return image;
}
