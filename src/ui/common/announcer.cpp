// The announcer's notification and alert.
#include "ui/common/announcer.h"

#include "ui/common/accessibleroles.h"

#include <QAccessible>

namespace {

// Long enough for a screen reader to ask for the notification's text after it showed.
constexpr int shownMs = 5000;

} // namespace

Announcer::Announcer(QWidget *parent)
    : QWidget(parent)
{
    accessibleroles::setRole(this, QAccessible::Notification);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    // A point in the corner: it has to be shown to be spoken, and must not be seen.
    setFixedSize(1, 1);
    hide();
    hideLater.setSingleShot(true);
    hideLater.setInterval(shownMs);
    connect(&hideLater, &QTimer::timeout, this, &QWidget::hide);
}

void Announcer::announce(const QString &text)
{
    if (text.isEmpty())
        return;
    // Shown anew each time, so that a text said twice is spoken twice.
    hide();
    setAccessibleName(text);
    show();
    hideLater.start();
    QAccessibleEvent alert(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}
