// The glide's exponential slowing: how far it has gone and how fast it moves after a time.
#include "core/zoom/kineticglide.h"

#include <algorithm>
#include <cmath>

KineticGlide::KineticGlide(QPointF velocity)
    : startVelocity(velocity)
{
    const double speed = std::hypot(velocity.x(), velocity.y());
    if (std::isfinite(speed) && speed > stopSpeed)
        length = std::log(speed / stopSpeed) / decayRate;
    else
        startVelocity = QPointF();
}

QPointF KineticGlide::displacement(double seconds) const
{
    const double t = std::clamp(seconds, 0.0, length);
    return startVelocity * ((1 - std::exp(-decayRate * t)) / decayRate);
}

QPointF KineticGlide::velocity(double seconds) const
{
    if (seconds < 0 || seconds >= length)
        return {};
    return startVelocity * std::exp(-decayRate * seconds);
}
