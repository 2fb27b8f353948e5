#pragma once

#include <QKeySequence>
#include <QList>
#include <QObject>

class QWidget;

// Ctrl+Q and Ctrl+W close the window, wherever the keyboard is in it: over an open dialog too,
// although a dialog keeps the page's other shortcuts to itself.
class WindowKeys final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WindowKeys)

public:
    // The keys close page's window. holder is the widget that keeps the keys pressed in it from
    // the page's shortcuts; these keys go past it.
    WindowKeys(QWidget &page, QWidget &holder);

    static QList<QKeySequence> closingKeys();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
