/*
 * Stores scale and offset before signalling, so listeners read both new values.
 */
#include "zoomcontroller.h"

ZoomController::ZoomController(QObject *parent)
    : QObject(parent)
{}

void ZoomController::setTransform(double scale, QPointF offset)
{
    // A rounding-sized scale difference alone is dropped without a signal.
    if (qFuzzyCompare(scale, currentScale) && offset == currentOffset)
        return;
    currentScale = scale;
    currentOffset = offset;
    emit transformChanged();
}
