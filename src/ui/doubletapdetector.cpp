/*
 * Turns a left double click, a smart-zoom gesture or two one-finger taps into one doubleTapped
 * signal. The event filter reports the first two at once and passes touch events to followTouch,
 * which judges each touch from begin to end and hands the taps to the TapSequence, whose answer
 * decides the signal.
 */
#include "doubletapdetector.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QStyleHints>
#include <QTouchEvent>
#include <QWidget>
#include <cmath>

DoubleTapDetector::DoubleTapDetector(QWidget *target)
    : QObject(target)
    , taps(QGuiApplication::styleHints()->mouseDoubleClickInterval(),
           QGuiApplication::styleHints()->touchDoubleTapDistance())
{
    target->installEventFilter(this);
}

bool DoubleTapDetector::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonDblClick: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton)
            emit doubleTapped(mouse->position());
        break;
    }
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        followTouch(static_cast<QTouchEvent *>(event));
        break;
    case QEvent::NativeGesture: {
        const auto *gesture = static_cast<QNativeGestureEvent *>(event);
        if (gesture->gestureType() == Qt::SmartZoomNativeGesture)
            emit doubleTapped(gesture->position());
        break;
    }
    default:
        break;
    }
    // The base filter returns false, so the target still receives every event watched here.
    return QObject::eventFilter(watched, event);
}

void DoubleTapDetector::followTouch(const QTouchEvent *event)
{
    // A touchpad's touches lie on the pad: its double tap arrives as a gesture.
    if (event->device() && event->device()->type() == QInputDevice::DeviceType::TouchPad)
        return;
    const QList<QEventPoint> &points = event->points();
    switch (event->type()) {
    case QEvent::TouchBegin:
        touchIsTap = points.size() == 1;
        if (touchIsTap)
            touchStart = points.first().position();
        return;
    case QEvent::TouchCancel:
        touchIsTap = false;
        taps.reset();
        return;
    default:
        break;
    }
    // Once cleared, the flag stays false until the next TouchBegin, so a finger that strays and
    // returns is no tap. With a drag distance of 10, a move of (6, 8) measures exactly 10 and
    // still counts; (8, 8) does not.
    if (points.size() != 1) {
        touchIsTap = false;
    } else {
        const QPointF moved = points.first().position() - touchStart;
        if (std::hypot(moved.x(), moved.y()) > QGuiApplication::styleHints()->startDragDistance())
            touchIsTap = false;
    }
    if (event->type() != QEvent::TouchEnd)
        return;
    if (!touchIsTap) {
        taps.reset();
        return;
    }
    // Here touchIsTap guarantees exactly one point, since any other number cleared it above, so
    // first() is valid.
    if (taps.addTap(qint64(event->timestamp()), points.first().position()))
        emit doubleTapped(points.first().position());
}
