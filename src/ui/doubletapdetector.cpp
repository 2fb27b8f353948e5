#include "doubletapdetector.h"

#include <QMouseEvent>
#include <QWidget>

DoubleTapDetector::DoubleTapDetector(QWidget *target)
    : QObject(target)
{
    target->installEventFilter(this);
}

bool DoubleTapDetector::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick)
        emit doubleTapped(static_cast<QMouseEvent *>(event)->position());
    return QObject::eventFilter(watched, event);
}
