// The least-squares estimate of a released pointer's velocity from its recent samples.
#include "core/zoom/velocitytracker.h"

#include "core/base/clock.h"

#include <cmath>

void VelocityTracker::addSample(qint64 timestampMs, QPointF position)
{
    // A repeated position is still stored but leaves lastMoveMs alone. A pointer that last moved
    // at 0 ms and reports the same place at 50 ms is past restMs, so estimate() gives zero.
    if (samples.empty() || samples.back().position != position)
        lastMoveMs = timestampMs;
    samples.push_back({.timestampMs = timestampMs, .position = position});
    // The sample just added has age zero, so the loop stops before the deque is empty.
    while (timestampMs - samples.front().timestampMs > horizonMs)
        samples.pop_front();
}

void VelocityTracker::clear()
{
    samples.clear();
    lastMoveMs = 0;
}

QPointF VelocityTracker::estimate() const
{
    if (samples.size() < 2 || samples.back().timestampMs - lastMoveMs > restMs)
        return {};
    // Times relative to the newest sample keep the sums small and exact enough.
    const qint64 newest = samples.back().timestampMs;
    const double count = double(samples.size());
    double sumT = 0;
    QPointF sumP;
    for (const Sample &sample : samples) {
        sumT += double(sample.timestampMs - newest);
        sumP += sample.position;
    }
    const double meanT = sumT / count;
    const QPointF meanP = sumP / count;
    double varianceT = 0;
    QPointF covariance;
    for (const Sample &sample : samples) {
        // The slope is covariance over variance. Samples at 0, 10 and 20 ms with x at 0, 5 and 10
        // give 100 / 200, or 0.5 per millisecond: 500 per second.
        const double t = double(sample.timestampMs - newest) - meanT;
        varianceT += t * t;
        covariance += (sample.position - meanP) * t;
    }
    // Samples that all share one timestamp have no spread in time, and the division below would be
    // by zero.
    if (varianceT <= 0)
        return {};
    return covariance / varianceT * double(millisPerSecond);
}

QPointF VelocityTracker::releaseVelocity() const
{
    const QPointF velocity = estimate();
    const double speed = std::hypot(velocity.x(), velocity.y());
    if (speed < minimumSpeed)
        return {};
    // Scaling both components by one ratio keeps the direction: (12000, 16000) has speed 20000 and
    // becomes (4800, 6400).
    if (speed > maximumSpeed)
        return velocity * (maximumSpeed / speed);
    return velocity;
}
