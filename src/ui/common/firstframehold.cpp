// The hold on the window's first showing, and its release.
#include "ui/common/firstframehold.h"

#include <QPointer>
#include <QWidget>

namespace firstframehold {

namespace {

bool held = false;
QPointer<QWidget> heldWindow;

} // namespace

void hold()
{
    held = true;
}

void attach(QWidget *window)
{
    heldWindow = window;
    if (!held && window)
        window->show();
}

void release()
{
    if (!held)
        return;
    held = false;
    if (heldWindow)
        heldWindow->show();
}

bool isHeld()
{
    return held;
}

} // namespace firstframehold
