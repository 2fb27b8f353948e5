// Collects what a zoom view or its input reports, for the zoom tests.
#pragma once

#include "ui/zoom/zoominput.h"

#include <QList>
#include <QObject>
#include <QPointF>

// Everything a zoom view or its input reported, in order.
class ZoomReports final : public QObject
{
public:
    template<typename Source> explicit ZoomReports(Source *source)
    {
        connect(source, &Source::interactionStarted, this, [this](int n) { starts.append(n); });
        connect(source, &Source::interactionUpdated, this,
                [this](const ZoomInteractionUpdate &update) { updates.append(update); });
        connect(source, &Source::interactionEnded, this,
                [this](const ZoomInteractionEnd &end) { ends.append(end); });
        connect(source, &Source::tapped, this, [this](QPointF at) { taps.append(at); });
        connect(source, &Source::doubleTapped, this, [this](QPointF at) { doubleTaps.append(at); });
    }

    QList<int> starts;
    QList<ZoomInteractionUpdate> updates;
    QList<ZoomInteractionEnd> ends;
    QList<QPointF> taps;
    QList<QPointF> doubleTaps;
};
