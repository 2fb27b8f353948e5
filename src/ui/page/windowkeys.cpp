// The window's closing keys, and the filter that lets them through an open dialog.
#include "ui/page/windowkeys.h"

#include <QKeyEvent>
#include <QShortcut>
#include <QWidget>

WindowKeys::WindowKeys(QWidget &page, QWidget &holder)
    : QObject(&page)
{
    for (const QKeySequence &keys : closingKeys()) {
        auto *shortcut = new QShortcut(keys, &page);
        connect(shortcut, &QShortcut::activated, &page, [&page] { page.window()->close(); });
    }
    holder.installEventFilter(this);
}

QList<QKeySequence> WindowKeys::closingKeys()
{
    return {QKeySequence(QStringLiteral("Ctrl+Q")), QKeySequence(QStringLiteral("Ctrl+W"))};
}

bool WindowKeys::eventFilter(QObject *watched, QEvent *event)
{
    // The holder claims every key pressed in it before the shortcuts are looked at. Kept from
    // it, and left unclaimed, a closing key goes on up past it and reaches its shortcut.
    if (event->type() == QEvent::ShortcutOverride) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const QKeySequence pressed(key->keyCombination());
        if (closingKeys().contains(pressed))
            return true;
    }
    return QObject::eventFilter(watched, event);
}
