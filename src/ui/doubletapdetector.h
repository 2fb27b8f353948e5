#pragma once

#include "tapsequence.h"

#include <QObject>
#include <QPointF>

class QTouchEvent;
class QWidget;

// Watches a widget for a double click, a double tap of one finger on a touch screen, or a
// touchpad's two-finger double tap (smart zoom).
class DoubleTapDetector final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DoubleTapDetector)

public:
    explicit DoubleTapDetector(QWidget *target);

signals:
    void doubleTapped(QPointF position);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void followTouch(const QTouchEvent *event);

    TapSequence taps;
    // Whether the touch under way can still be a tap: one finger that has not moved away.
    bool touchIsTap = false;
    QPointF touchStart;
};
