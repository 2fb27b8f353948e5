// Reading a ten-digit run stamp as an hour in UTC.
#include "core/forecast/modelrun.h"

#include <QTimeZone>
#include <algorithm>

namespace {

// "YYYYMMDDHH".
constexpr qsizetype runStampLength = 10;

} // namespace

std::optional<QDateTime> modelRunOf(const QString &forecastDate)
{
    if (forecastDate.size() != runStampLength ||
        !std::all_of(forecastDate.cbegin(), forecastDate.cend(),
                     [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    const QDate day(forecastDate.first(4).toInt(), forecastDate.sliced(4, 2).toInt(),
                    forecastDate.sliced(6, 2).toInt());
    const int hour = forecastDate.sliced(8, 2).toInt();
    if (!day.isValid() || hour > 23)
        return std::nullopt;
    return QDateTime(day, QTime(hour, 0), QTimeZone::utc());
}
