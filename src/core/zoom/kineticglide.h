#pragma once

#include <QPointF>

// How a released pan keeps gliding: it starts at the release velocity and slows down
// exponentially, as if sliding against friction, until it is too slow to see.
class KineticGlide final
{
public:
    // How fast the speed decays, per second: it falls to 1/e in a quarter of a second, so a
    // fling at 4000 px/s travels about 1000 px.
    static constexpr double decayRate = 4.0;
    // Pixels per second below which the glide has stopped.
    static constexpr double stopSpeed = 10.0;

    explicit KineticGlide(QPointF velocity = {});

    QPointF initialVelocity() const { return startVelocity; }
    // Seconds until the speed falls below stopSpeed; zero for a glide too slow to start.
    double duration() const { return length; }
    // Since the start, in pixels; it stays put after duration().
    QPointF displacement(double seconds) const;
    QPointF velocity(double seconds) const;

private:
    QPointF startVelocity;
    double length = 0;
};
