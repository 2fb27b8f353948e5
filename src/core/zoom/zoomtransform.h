#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

// The zoom and pan of a picture shown in a view, as plain arithmetic.
//
// At scale 1 the content is fitted into the view: whole, centred, its aspect kept. The scale
// multiplies that fitted size; the offset is where the content's top-left corner lies, in view
// pixels. The content stays bounded by its own edges: along an axis where it is larger than
// the view no gap opens at either end, along an axis where it is smaller it is centred. So
// zooming out stops at the fitted size even when the minimum scale is lower.
//
// With no view or no content there is nothing to bound: zoom and pan do nothing and the last
// transform set is kept as it is, to be bounded once both have a size.
class ZoomTransform final
{
public:
    ZoomTransform() = default;
    ZoomTransform(QSizeF viewSize, QSizeF contentSize);

    QSizeF viewSize() const { return view; }
    QSizeF contentSize() const { return content; }
    bool isEmpty() const { return view.isEmpty() || content.isEmpty(); }
    // Keeps the content point at the view's centre there, so a window resized while zoomed
    // still shows the same place; from empty sizes it bounds the transform last set.
    void resize(QSizeF viewSize, QSizeF contentSize);

    // A maximum below the minimum is raised to it.
    void setScaleRange(double minimum, double maximum);
    // The scales reachable: the range, but never below the fitted size. Not the range as set.
    double lowestScale() const;
    double highestScale() const;

    double scale() const { return currentScale; }
    QPointF offset() const { return currentOffset; }
    // Where the content lies in the view; empty when there is nothing to show.
    QRectF contentRect() const;
    // Whether the content is larger than the view along some axis, so a pan can move it.
    bool canPan() const;

    // Takes the transform as far as the scale range and the content's edges allow.
    void setTransform(double scale, QPointF offset);
    // The fitted view: scale 1 (or the minimum above it), centred.
    void reset();
    // Multiplies the scale by factor, keeping the content point under anchor in place.
    void zoom(double factor, QPointF anchor);
    // One step of a pinch: multiplies the scale by factor and carries the content point under
    // from to to.
    void zoomAndMove(double factor, QPointF from, QPointF to);
    void pan(QPointF delta);

    // In the content's own units, the ones contentSize() is measured in.
    QPointF mapToContent(QPointF viewPoint) const;
    QPointF mapFromContent(QPointF contentPoint) const;

private:
    // View pixels per content unit at scale 1.
    double fitFactor() const;
    double boundScale(double scale) const;
    void boundOffset();

    QSizeF view;
    QSizeF content;
    double minScale = 1.0;
    double maxScale = 1.0;
    double currentScale = 1.0;
    QPointF currentOffset;
};
