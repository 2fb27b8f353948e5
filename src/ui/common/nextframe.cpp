// Watching a window's repaints to run a callback after its next frame.
#include "ui/common/nextframe.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace {

// Watches the whole application's events only while it waits: Widgets
// sends a paint to each widget it repaints, but no event when the frame is
// complete. So it notes where a repaint of the window begins, whether any
// of the window's widgets paints during it, and looks again once the event
// loop is back, when that repaint has been flushed to the screen.
class NextFrameWatcher final : public QObject
{
    Q_DISABLE_COPY_MOVE(NextFrameWatcher)

public:
    NextFrameWatcher(QWidget *window, QObject *context, std::function<void()> callback)
        : QObject(context)
        , window(window->window())
        , callback(std::move(callback))
    {
        QCoreApplication::instance()->installEventFilter(this);
        // A window gone before its frame takes the callback with it.
        connect(this->window, &QObject::destroyed, this, &QObject::deleteLater);
    }

    ~NextFrameWatcher() override
    {
        if (QCoreApplication *app = QCoreApplication::instance())
            app->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!window || done)
            return false;
        if (!repainting && beginsRepaint(watched, event->type())) {
            repainting = true;
            // Delivered after the event that started the repaint has been
            // handled, and with it the whole repaint and its flush.
            QMetaObject::invokeMethod(this, &NextFrameWatcher::repaintEnded, Qt::QueuedConnection);
        } else if (repainting && event->type() == QEvent::Paint && watched->isWidgetType() &&
                   static_cast<QWidget *>(watched)->window() == window) {
            painted = true;
        }
        return false;
    }

private:
    bool beginsRepaint(QObject *watched, QEvent::Type type) const
    {
        // The top-level widget repaints on a request (posted by update(),
        // sent by repaint()); its platform window repaints on the window
        // system's expose, resize and paint, and forwards its own requests.
        if (watched == window)
            return type == QEvent::UpdateRequest;
        if (watched == window->windowHandle())
            return type == QEvent::UpdateRequest || type == QEvent::Expose ||
                   type == QEvent::Paint || type == QEvent::Resize;
        return false;
    }

    void repaintEnded()
    {
        repainting = false;
        if (!painted || !window)
            return;
        done = true;
        QCoreApplication::instance()->removeEventFilter(this);
        deleteLater();
        // The callback may end the context, and this watcher with it.
        const std::function<void()> run = std::move(callback);
        run();
    }

    QPointer<QWidget> window;
    std::function<void()> callback;
    bool repainting = false;
    bool painted = false;
    bool done = false;
};

} // namespace

void runAfterNextFrame(QWidget *window, QObject *context, std::function<void()> callback)
{
    if (!window || !context || !callback)
        return;
    new NextFrameWatcher(window, context, std::move(callback));
}
