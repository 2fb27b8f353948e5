// Where and how large the window opens on its screen.
#include "core/store/firstwindow.h"

#include <QtGlobal>

QRect firstWindowGeometry(const QRect &available, QSize preferred, QSize minimum)
{
    // A tenth of the area stays free around the window, for its frame and title.
    constexpr int usedTenths = 9;
    const QSize room(available.width() * usedTenths / 10, available.height() * usedTenths / 10);
    QSize size = preferred;
    if (!room.isEmpty() && (size.width() > room.width() || size.height() > room.height()))
        size = size.scaled(room, Qt::KeepAspectRatio);
    size = size.expandedTo(minimum);

    QRect geometry(QPoint(), size);
    geometry.moveCenter(available.center());
    geometry.moveTopLeft(
        QPoint(qMax(geometry.left(), available.left()), qMax(geometry.top(), available.top())));
    return geometry;
}
