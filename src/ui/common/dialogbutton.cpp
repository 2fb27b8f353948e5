// The closing button of a dialog, styled in the theme's accent.
#include "ui/common/dialogbutton.h"

#include "ui/common/theme.h"

#include <QColor>
#include <QPushButton>

QPushButton *makeDialogButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setAccessibleName(text);
    // Outside a QDialog a push button ignores Enter unless told otherwise.
    button->setAutoDefault(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumWidth(64);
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
            .arg(wash.arg(30), wash.arg(45), wash.arg(70)));
    return button;
}
