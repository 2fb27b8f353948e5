#pragma once

#include <QObject>
#include <QPointF>

// Holds one zoomable view's transform. A fresh one holds none: scale 1 and
// no offset, the initial view.
class ZoomController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ZoomController)

public:
    explicit ZoomController(QObject *parent = nullptr);

    double scale() const { return currentScale; }
    // Where the content's top-left corner lies in the view, in view pixels.
    QPointF offset() const { return currentOffset; }
    void setTransform(double scale, QPointF offset);

signals:
    void transformChanged();

private:
    double currentScale = 1.0;
    QPointF currentOffset;
};
