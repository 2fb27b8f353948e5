// The keys a zoomable view answers to and what each asks of it.
#include "ui/zoom/zoomkey.h"

#include "core/zoom/zoomtransform.h"
#include "ui/zoom/zoominput.h"

namespace {

// How far one arrow key pans, in parts of the view's size: small enough to keep the eye on what
// it was looking at.
constexpr double keyPanFraction = 0.1;

} // namespace

ZoomKey ZoomKey::of(int key, Qt::KeyboardModifiers modifiers, const ZoomTransform &transform)
{
    ZoomKey asked;
    switch (key) {
    case Qt::Key_Plus:
    case Qt::Key_Equal: // + without Shift on most layouts
        asked.factor = ZoomInput::wheelStep;
        break;
    case Qt::Key_Minus:
    case Qt::Key_Underscore:
        asked.factor = 1 / ZoomInput::wheelStep;
        break;
    case Qt::Key_0:
        asked.factor = transform.lowestScale() / transform.scale();
        break;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down: {
        if (modifiers != Qt::NoModifier)
            break;
        // An arrow moves the view over the content, as a scroll bar would: Right shows what
        // lies to the right.
        const QSizeF view = transform.viewSize();
        const QPointF step(view.width() * keyPanFraction, view.height() * keyPanFraction);
        if (key == Qt::Key_Left)
            asked.pan = QPointF(step.x(), 0);
        else if (key == Qt::Key_Right)
            asked.pan = QPointF(-step.x(), 0);
        else if (key == Qt::Key_Up)
            asked.pan = QPointF(0, step.y());
        else
            asked.pan = QPointF(0, -step.y());
        break;
    }
    default:
        break;
    }
    return asked;
}
