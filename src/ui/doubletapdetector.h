#pragma once

#include <QObject>
#include <QPointF>

class QWidget;

// Watches a widget for a double click or a double tap.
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
};
