#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

// Counts, while it lives, the paints of one window's widgets and the repaint
// requests that reach the window.
class FrameCounter final : public QObject
{
public:
    explicit FrameCounter(QWidget *window)
        : window(window)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~FrameCounter() override { QCoreApplication::instance()->removeEventFilter(this); }
    FrameCounter(const FrameCounter &) = delete;
    FrameCounter &operator=(const FrameCounter &) = delete;

    int paints = 0;
    int requests = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget *>(watched)->window() == window)
            ++paints;
        if (event->type() == QEvent::UpdateRequest &&
            (watched == window || watched == window->windowHandle()))
            ++requests;
        return false;
    }

private:
    QWidget *window;
};

// Delivers what is already queued, and what that queues in turn, without
// waiting for anything new: a repaint that was asked for happens here.
inline void settle()
{
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}
