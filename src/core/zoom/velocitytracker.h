#pragma once

#include <QPointF>
#include <QtGlobal>
#include <deque>

// Estimates how fast a pointer was moving when it was let go, from its recent positions and
// their event timestamps (milliseconds), so the same events always give the same answer.
//
// The estimate is the least-squares slope of the positions of the last 100 ms before the
// newest one. A pointer that had rested for 40 ms when the newest position came has not been
// moving at all. Positions may stand for any value that changes over time, such as the zoom
// factor of a pinch in x.
class VelocityTracker final
{
public:
    static constexpr qint64 horizonMs = 100;
    static constexpr qint64 restMs = 40;
    // The release velocity is clamped to this speed in magnitude, pixels per second ...
    static constexpr double maximumSpeed = 8000;
    // ... and a slower one than this is no fling at all.
    static constexpr double minimumSpeed = 50;

    void addSample(qint64 timestampMs, QPointF position);
    void clear();
    bool isEmpty() const { return samples.empty(); }

    // Units per second; zero when it cannot tell, such as from one sample or one instant.
    QPointF estimate() const;
    // The estimate as a pan's release velocity: clamped to maximumSpeed and zero below
    // minimumSpeed.
    QPointF releaseVelocity() const;

private:
    struct Sample
    {
        qint64 timestampMs = 0;
        QPointF position;
    };

    std::deque<Sample> samples;
    qint64 lastMoveMs = 0;
};
