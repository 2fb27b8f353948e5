// Where the fingers of a touch event are, as a pinch measures them.
#pragma once

#include <QList>
#include <QPointF>

class QTouchEvent;

// The fingers of a touch event that are on the screen: a pinch compares their spread from
// event to event, and a change of their ids tells that a finger came or went.
struct TouchSpread
{
    // In order, so the same fingers compare equal from event to event.
    QList<int> ids;
    QPointF centre;
    // The fingers' mean distance from their centre.
    double span = 0;

    // A finger lifted in the event is no longer on the screen, except in its last event, where
    // the fingers that lifted together tell where the touch ended.
    static TouchSpread of(const QTouchEvent &event);
};
