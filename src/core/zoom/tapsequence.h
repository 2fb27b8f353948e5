#pragma once

#include <QPointF>
#include <QtGlobal>
#include <optional>

// Tells the tap that completes a double tap from a single one: it lands soon after the
// previous tap and near it. A completed double tap starts no new sequence, so a third quick
// tap is a single one again.
class TapSequence final
{
public:
    TapSequence(qint64 intervalMs, double maximumDistance);

    // Records a tap; true when it completes a double tap.
    bool addTap(qint64 timestampMs, QPointF position);
    void reset() { previous.reset(); }

private:
    struct Tap
    {
        qint64 timestampMs = 0;
        QPointF position;
    };

    qint64 interval;
    double distance;
    std::optional<Tap> previous;
};
