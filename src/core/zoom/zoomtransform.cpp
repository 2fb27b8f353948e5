// The zoom and pan arithmetic: fitting, bounding, zooming about a point and panning.
#include "core/zoom/zoomtransform.h"

#include <QtGlobal>
#include <algorithm>
#include <cmath>

namespace {

// Along one axis: where the content's leading edge may lie. A content larger than the view
// keeps the view covered; a smaller one sits in the middle.
double boundedPosition(double position, double contentLength, double viewLength)
{
    if (contentLength <= viewLength)
        return (viewLength - contentLength) / 2;
    // With content 300 long in a view of 200 the edge may lie from -100 to 0. The branch above has
    // taken shorter content, so the lower bound stays below the upper one, as std::clamp requires.
    return std::clamp(position, viewLength - contentLength, 0.0);
}

bool isUsableFactor(double factor)
{
    return std::isfinite(factor) && factor > 0;
}

} // namespace

ZoomTransform::ZoomTransform(QSizeF viewSize, QSizeF contentSize)
    : view(viewSize)
    , content(contentSize)
{
    boundOffset();
}

void ZoomTransform::resize(QSizeF viewSize, QSizeF contentSize)
{
    // Without an area there is no centre fraction to preserve, so the stored transform is bounded
    // against the new sizes instead.
    if (isEmpty()) {
        view = viewSize;
        content = contentSize;
        setTransform(currentScale, currentOffset);
        return;
    }
    const QRectF before = contentRect();
    const QPointF centre(view.width() / 2, view.height() / 2);
    // Taken before the sizes change. In a 200 wide view, content shown 400 wide at offset -50 has
    // its 0.375 point at the centre. If the view and the shown width both double, the new offset
    // is 200 - 0.375 * 800 = -100.
    const QPointF centreFraction((centre.x() - before.x()) / before.width(),
                                 (centre.y() - before.y()) / before.height());
    view = viewSize;
    content = contentSize;
    // The offset stays as it was, and the next resize takes the branch for empty sizes.
    if (isEmpty())
        return;
    const QSizeF shown = content * (fitFactor() * currentScale);
    currentOffset = QPointF(view.width() / 2 - centreFraction.x() * shown.width(),
                            view.height() / 2 - centreFraction.y() * shown.height());
    boundOffset();
}

void ZoomTransform::setScaleRange(double minimum, double maximum)
{
    if (!isUsableFactor(minimum) || !std::isfinite(maximum))
        return;
    minScale = minimum;
    maxScale = std::max(maximum, minimum);
    // Brings a current scale that the new range excludes back inside it.
    setTransform(currentScale, currentOffset);
}

double ZoomTransform::lowestScale() const
{
    return std::max(minScale, 1.0);
}

double ZoomTransform::highestScale() const
{
    // A range of 0.5 to 0.8 gives 1 for both limits, which keeps the bounds in boundScale() in
    // order.
    return std::max(maxScale, lowestScale());
}

QRectF ZoomTransform::contentRect() const
{
    if (isEmpty())
        return {};
    return QRectF(currentOffset, content * (fitFactor() * currentScale));
}

bool ZoomTransform::canPan() const
{
    const QRectF shown = contentRect();
    return shown.width() > view.width() || shown.height() > view.height();
}

void ZoomTransform::setTransform(double scale, QPointF offset)
{
    if (!isUsableFactor(scale) || !std::isfinite(offset.x()) || !std::isfinite(offset.y()))
        return;
    // The scale is bounded even while the sizes are empty; only the offset then waits.
    currentScale = boundScale(scale);
    currentOffset = offset;
    boundOffset();
}

void ZoomTransform::reset()
{
    currentScale = lowestScale();
    currentOffset = QPointF();
    if (isEmpty())
        return;
    const QSizeF shown = content * (fitFactor() * currentScale);
    currentOffset =
        QPointF((view.width() - shown.width()) / 2, (view.height() - shown.height()) / 2);
    boundOffset();
}

void ZoomTransform::zoom(double factor, QPointF anchor)
{
    zoomAndMove(factor, anchor, anchor);
}

void ZoomTransform::zoomAndMove(double factor, QPointF from, QPointF to)
{
    if (isEmpty() || !isUsableFactor(factor))
        return;
    const double newScale = boundScale(currentScale * factor);
    // The ratio after bounding, not factor itself: at scale 2 with a maximum of 3, a factor of 2
    // applies only 1.5. Using factor would shift the content at the limits.
    const double applied = newScale / currentScale;
    currentScale = newScale;
    // With from and to both at 100, offset 0 and a ratio of 1.5, the corner moves to -50. Bounding
    // comes afterwards, so near an edge the point can still slip from under to.
    currentOffset = to - (from - currentOffset) * applied;
    boundOffset();
}

void ZoomTransform::pan(QPointF delta)
{
    // A NaN would pass through std::clamp and remain in the offset for every later pan.
    if (isEmpty() || !std::isfinite(delta.x()) || !std::isfinite(delta.y()))
        return;
    currentOffset += delta;
    boundOffset();
}

QPointF ZoomTransform::mapToContent(QPointF viewPoint) const
{
    if (isEmpty())
        return {};
    return (viewPoint - currentOffset) / (fitFactor() * currentScale);
}

QPointF ZoomTransform::mapFromContent(QPointF contentPoint) const
{
    if (isEmpty())
        return {};
    return currentOffset + contentPoint * (fitFactor() * currentScale);
}

double ZoomTransform::fitFactor() const
{
    // The smaller ratio lets both sides fit: a 200 by 100 view of 100 by 100 content gives 1, not
    // 2. Callers check isEmpty() first, which keeps the divisors above zero.
    return std::min(view.width() / content.width(), view.height() / content.height());
}

double ZoomTransform::boundScale(double scale) const
{
    return std::clamp(scale, lowestScale(), highestScale());
}

void ZoomTransform::boundOffset()
{
    if (isEmpty())
        return;
    const QSizeF shown = content * (fitFactor() * currentScale);
    currentOffset = QPointF(boundedPosition(currentOffset.x(), shown.width(), view.width()),
                            boundedPosition(currentOffset.y(), shown.height(), view.height()));
}
