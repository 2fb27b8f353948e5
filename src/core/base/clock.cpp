// The system clock as a Clock: microseconds since the Unix epoch.
#include "core/base/clock.h"

#include <chrono>

qint64 systemClockMicros()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}
