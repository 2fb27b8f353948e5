// Holding a view's transform and telling the views when it changes.
#include "core/zoom/zoomcontroller.h"

#include <limits>

ZoomController::ZoomController(QObject *parent)
    : QObject(parent)
{
    // No view has said how far it zooms yet: a transform set before one does is kept.
    model.setScaleRange(1.0, std::numeric_limits<double>::max());
}

void ZoomController::setTransform(double scale, QPointF offset)
{
    change([scale, offset](ZoomTransform &transform) { transform.setTransform(scale, offset); });
}

void ZoomController::change(const std::function<void(ZoomTransform &)> &step)
{
    const ZoomTransform before = model;
    step(model);
    if (model.scale() != before.scale() || model.offset() != before.offset() ||
        model.viewSize() != before.viewSize() || model.contentSize() != before.contentSize())
        emit transformChanged();
}
