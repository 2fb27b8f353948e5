// The glide that carries a released pan on until it slows to a stop. Not QScroller, which
// scrolls a position over an area of a fixed size: this glide moves a zoom transform, whose edges
// stop it along each axis on their own.
#pragma once

#include "core/zoom/kineticglide.h"

#include <QElapsedTimer>
#include <QPointF>
#include <QTimer>
#include <functional>

// A released pan gliding on: a frame at a time, by whole pixels of the screen, until it has
// slowed to a stop or edges have stopped it along both axes.
class PanGlide final
{
public:
    // Moves the content by delta and tells how far it went: less where an edge stops it.
    using Pan = std::function<QPointF(QPointF delta)>;

    // devicePixelRatio tells the screen's pixels per logical pixel at each frame, as the
    // window may move to another screen while it glides.
    PanGlide(std::function<double()> devicePixelRatio, Pan pan);

    // From the release velocity, in logical pixels per second; too slow a one does not start.
    void start(QPointF velocity);
    void stop() { timer.stop(); }
    bool isActive() const { return timer.isActive(); }

private:
    void step();

    std::function<double()> devicePixelRatio;
    Pan pan;
    KineticGlide glide;
    QElapsedTimer clock;
    QTimer timer;
    QPointF travelled;
    bool blockedX = false;
    bool blockedY = false;
};
