// The label's size hint: the width of its longest line.
#include "ui/common/wrappinglabel.h"

// Sizes a plain-text label from its unwrapped text, then takes the height that wrapping at that
// width gives.
WrappingLabel::WrappingLabel(const QString &text, QWidget *parent)
    : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setWordWrap(true);
}

WrappingLabel::~WrappingLabel() = default;

QSize WrappingLabel::sizeHint() const
{
    // The rectangle is practically unbounded and no wrap flag is passed, so only the text's own
    // breaks end a line.
    const QRect lines = fontMetrics().boundingRect(QRect(0, 0, QWIDGETSIZE_MAX, QWIDGETSIZE_MAX),
                                                   Qt::AlignLeft | Qt::AlignTop, text());
    const QMargins margins = contentsMargins();
    const int width = lines.width() + 2 * margin() + margins.left() + margins.right();
    return QSize(width, heightForWidth(width));
}
