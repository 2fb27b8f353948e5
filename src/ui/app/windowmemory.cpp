// The window's place and the save folder, from the window's file and back.
#include "ui/app/windowmemory.h"

#include "core/store/windowfit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

WindowMemory::WindowMemory(QString folder, FileWriter &writer, QObject *parent)
    : QObject(parent)
    , store(std::move(folder), writer)
{
    rest.setSingleShot(true);
    rest.setInterval(restMs);
    connect(&rest, &QTimer::timeout, this, &WindowMemory::save);
}

WindowMemory::~WindowMemory() = default;

void WindowMemory::restore(QWidget &target, const QRect &firstPlace)
{
    const RememberedWindow remembered = store.read();
    QList<QRect> areas;
    for (const QScreen *screen : QGuiApplication::screens())
        areas.append(screen->availableGeometry());
    if (remembered.geometry && fitsAScreen(*remembered.geometry, areas)) {
        target.setGeometry(*remembered.geometry);
    } else {
        target.resize(firstPlace.size());
        target.move(firstPlace.topLeft());
    }
    // Maximised on the screen it opens on, even when its own place was lost.
    if (remembered.maximized)
        target.setWindowState(target.windowState() | Qt::WindowMaximized);
    window = &target;
    target.installEventFilter(this);
}

QString WindowMemory::saveFolder()
{
    return store.read().saveFolder;
}

void WindowMemory::rememberSaveFolder(const QString &folder)
{
    RememberedWindow remembered = store.read();
    remembered.saveFolder = folder;
    store.write(remembered);
}

bool WindowMemory::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == window) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowStateChange:
            if (window->isVisible())
                rest.start();
            break;
        case QEvent::Close:
            rest.stop();
            save();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void WindowMemory::save()
{
    if (!window)
        return;
    RememberedWindow remembered = store.read();
    // Some platforms know no place out of the maximised state until the window has had one,
    // and a minimised window's place is the platform's parking spot, not the user's.
    if (const QRect normal = window->normalGeometry(); !normal.isEmpty() && !window->isMinimized())
        remembered.geometry = normal;
    remembered.maximized = window->isMaximized();
    store.write(remembered);
}
