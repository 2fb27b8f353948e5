#pragma once

#include "core/zoom/zoomtransform.h"

#include <QObject>
#include <functional>

// The one holder of a zoomable view's transform. A fresh one holds none: scale 1 and no
// offset, the initial view. The view that shows it reads it here and changes it only through
// here, so a page that hands a view a new controller gets exactly the transform it holds.
class ZoomController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ZoomController)

public:
    explicit ZoomController(QObject *parent = nullptr);

    const ZoomTransform &transform() const { return model; }
    double scale() const { return model.scale(); }
    // Where the content's top-left corner lies in the view, in view pixels.
    QPointF offset() const { return model.offset(); }

    // Until a view gives it a size and a range, the transform is kept as it is set.
    void setTransform(double scale, QPointF offset);
    // Any other change of the transform, announced once if it moved anything.
    void change(const std::function<void(ZoomTransform &)> &step);

signals:
    void transformChanged();

private:
    ZoomTransform model;
};
