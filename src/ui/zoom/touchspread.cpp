// Reads where the fingers of a touch event are and how far apart.
#include "ui/zoom/touchspread.h"

#include <QTouchEvent>
#include <algorithm>
#include <cmath>

TouchSpread TouchSpread::of(const QTouchEvent &event)
{
    const bool ending = event.type() == QEvent::TouchEnd;
    TouchSpread spread;
    QList<QPointF> positions;
    for (const QEventPoint &point : event.points()) {
        if (point.state() == QEventPoint::Released && !ending)
            continue;
        spread.ids.append(point.id());
        positions.append(point.position());
    }
    // After this, ids and positions no longer match index by index; the sums below do not depend
    // on order.
    std::sort(spread.ids.begin(), spread.ids.end());
    // With no finger left, centre and span stay zero instead of being divided by zero.
    if (positions.isEmpty())
        return spread;
    for (const QPointF &point : positions)
        spread.centre += point;
    spread.centre /= double(positions.size());
    // Fingers at (0, 0) and (6, 8) have their centre at (3, 4) and a span of 5, half the distance
    // between them.
    for (const QPointF &point : positions)
        spread.span += std::hypot(point.x() - spread.centre.x(), point.y() - spread.centre.y());
    spread.span /= double(positions.size());
    return spread;
}
