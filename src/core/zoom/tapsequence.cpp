// The double-tap test: a tap close enough in time and place to the previous one.
#include "core/zoom/tapsequence.h"

#include <cmath>

TapSequence::TapSequence(qint64 intervalMs, double maximumDistance)
    : interval(intervalMs)
    , distance(maximumDistance)
{}

bool TapSequence::addTap(qint64 timestampMs, QPointF position)
{
    const bool completes = previous && timestampMs - previous->timestampMs <= interval &&
                           std::hypot(position.x() - previous->position.x(),
                                      position.y() - previous->position.y()) <= distance;
    if (completes)
        previous.reset();
    else
        previous = Tap{.timestampMs = timestampMs, .position = position};
    return completes;
}
