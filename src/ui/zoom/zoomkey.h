// What a key asks of a zoomable view.
#pragma once

#include <QPointF>
#include <optional>
#include <qnamespace.h>

class ZoomTransform;

// What a key asks of a zoomable view: + and - a zoom step about the centre, 0 the fitted view,
// an arrow without modifiers a pan by part of the view's size.
struct ZoomKey
{
    // The factor to zoom by about the view's centre; 0 when the key asks for no zoom.
    double factor = 0;
    // How far to pan the content.
    std::optional<QPointF> pan;

    static ZoomKey of(int key, Qt::KeyboardModifiers modifiers, const ZoomTransform &transform);
};
