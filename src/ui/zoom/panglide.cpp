// Steps a released pan's glide frame by frame through the pan it was given.
#include "ui/zoom/panglide.h"

#include <cmath>

namespace {

// A frame at 60 Hz.
constexpr int glideIntervalMs = 16;

} // namespace

PanGlide::PanGlide(std::function<double()> devicePixelRatio, Pan pan)
    : devicePixelRatio(std::move(devicePixelRatio))
    , pan(std::move(pan))
{
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(glideIntervalMs);
    QObject::connect(&timer, &QTimer::timeout, &timer, [this] { step(); });
}

void PanGlide::start(QPointF velocity)
{
    glide = KineticGlide(velocity);
    if (glide.duration() <= 0)
        return;
    travelled = QPointF();
    blockedX = velocity.x() == 0;
    blockedY = velocity.y() == 0;
    clock.start();
    timer.start();
}

void PanGlide::step()
{
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    // By whole pixels of the screen, so each frame of the glide shifts the one before.
    const double dpr = devicePixelRatio();
    const QPointF exact = glide.displacement(seconds);
    const QPointF now(std::round(exact.x() * dpr) / dpr, std::round(exact.y() * dpr) / dpr);
    QPointF delta = now - travelled;
    travelled = now;
    if (blockedX)
        delta.setX(0);
    if (blockedY)
        delta.setY(0);
    const QPointF moved = pan(delta);
    // An edge stops the glide along its axis.
    if (std::abs(moved.x()) + 1e-6 < std::abs(delta.x()))
        blockedX = true;
    if (std::abs(moved.y()) + 1e-6 < std::abs(delta.y()))
        blockedY = true;
    if (seconds >= glide.duration() || (blockedX && blockedY))
        stop();
}
