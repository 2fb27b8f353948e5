// The menu label's size, painting, hover and keys.
#include "ui/dialogs/menulabel.h"

#include "ui/common/theme.h"

#include <QKeyEvent>
#include <QPainter>

MenuLabel::MenuLabel(const QString &text, QWidget *parent)
    : QAbstractButton(parent)
{
    setText(text);
    setAccessibleName(text.trimmed());
    setFont(labelFont(font()));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    // Never wider than it asks for, even in a wide dialog.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

MenuLabel::~MenuLabel() = default;

QFont MenuLabel::labelFont(const QFont &base)
{
    QFont font = base;
    font.setWeight(QFont::Bold);
    return font;
}

QSize MenuLabel::sizeHint() const
{
    return QSize(preferredWidth, int(theme::menuHeight));
}

QSize MenuLabel::minimumSizeHint() const
{
    // May get less than it asks for in a narrow dialog.
    return QSize(0, int(theme::menuHeight));
}

void MenuLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QColor blue = QColor::fromRgba(theme::labelBlue);
    // Transparent at rest; a light wash of the label's blue answers the pointer and marks the
    // keyboard focus. Out of 255: strongest while pressed, faintest under the pointer.
    constexpr int pressedWash = 0x30;
    constexpr int focusWash = 0x24;
    constexpr int hoverWash = 0x14;
    const bool keyboardFocus = hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange);
    int wash = 0;
    if (isDown())
        wash = pressedWash;
    else if (keyboardFocus)
        wash = focusWash;
    else if (underMouse())
        wash = hoverWash;
    if (wash > 0) {
        QColor tint = blue;
        tint.setAlpha(wash);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(tint);
        painter.drawRoundedRect(QRectF(rect()), theme::labelCornerRadius, theme::labelCornerRadius);
    }
    painter.setPen(blue);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}

void MenuLabel::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers() == Qt::NoModifier) {
        click();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
        // The list that holds the label knows where these go.
        event->ignore();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

bool MenuLabel::event(QEvent *event)
{
    if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave)
        update();
    return QAbstractButton::event(event);
}
