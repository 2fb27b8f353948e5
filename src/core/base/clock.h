// Time as the program reads it: a replaceable clock of microseconds, the system's own, and the
// rounding of microseconds down to milliseconds.
#pragma once

#include <QtGlobal>
#include <functional>

// Microseconds since the Unix epoch. Components that stamp times take one of
// these so that tests can set the time.
using Clock = std::function<qint64()>;

qint64 systemClockMicros();

// Division that rounds toward minus infinity, for times before 1970 too.
constexpr qint64 floorDiv(qint64 value, qint64 divisor)
{
    const qint64 quotient = value / divisor;
    return (value % divisor != 0 && ((value < 0) != (divisor < 0))) ? quotient - 1 : quotient;
}

inline constexpr qint64 microsPerMilli = 1000;
inline constexpr qint64 millisPerSecond = 1000;

inline qint64 millisOf(qint64 micros)
{
    return floorDiv(micros, microsPerMilli);
}
