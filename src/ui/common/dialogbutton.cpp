// The closing button of a dialog, styled in the theme's accent.
#include "ui/common/dialogbutton.h"

#include "ui/common/theme.h"

#include <QColor>
#include <QPushButton>

namespace {

// The least width of a text button, so that a short label such as "OK" still makes a target.
constexpr int minimumWidth = 64;
// How strong the washes of the seed colour are, out of 255.
constexpr int hoverWash = 30;
constexpr int focusWash = 45;
constexpr int pressedWash = 70;

} // namespace

QPushButton *makeDialogButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setAccessibleName(text);
    // Outside a QDialog a push button ignores Enter unless told otherwise.
    button->setAutoDefault(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumWidth(minimumWidth);
    // Washes of the seed colour answer the pointer and mark the focus.
    const QColor seed = QColor::fromRgba(theme::seed);
    const QString wash =
        QStringLiteral("rgba(%1, %2, %3, %4)").arg(seed.red()).arg(seed.green()).arg(seed.blue());
    button->setStyleSheet(
        QStringLiteral("QPushButton { border: none; border-radius: 18px; padding: 8px 14px;"
                       " color: palette(highlight); font-weight: 600; background: transparent;"
                       " outline: none; }"
                       "QPushButton:hover { background: %1; }"
                       "QPushButton:focus { background: %2; }"
                       "QPushButton:pressed { background: %3; }")
            .arg(wash.arg(hoverWash), wash.arg(focusWash), wash.arg(pressedWash)));
    return button;
}
