// The focus ring's showing and painting.
#include "ui/common/focusring.h"

#include "ui/common/theme.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QToolTip>

// Paints a two-tone ring and, separately, brings up tooltips for keyboard users. The ring starts
// hidden and appears when follow() finds that the watched widget holds a focus gained by key, so
// follow() has to be called again at each focus change. The tooltip side needs no such calls: an
// event filter arms on Tab focus and shows the tip at the key's release.
FocusRing::FocusRing(double cornerRadius, QWidget *parent)
    : QWidget(parent)
    , cornerRadius(cornerRadius)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void FocusRing::follow(const QWidget *watched)
{
    // The attribute belongs to the whole window, so the widget's own focus is tested along with
    // it.
    const bool keyboard = watched->window()->testAttribute(Qt::WA_KeyboardFocusChange);
    setVisible(watched->hasFocus() && keyboard);
    if (isVisible())
        raise();
}

void FocusRing::paintEvent(QPaintEvent *)
{
    // Dark outside, white inside: one of the two stands out on the white picture and on the blue
    // body alike.
    constexpr double darkWidth = 3.0;
    constexpr double lightWidth = 1.5;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    const QRectF outer =
        QRectF(rect()).adjusted(darkWidth / 2, darkWidth / 2, -darkWidth / 2, -darkWidth / 2);
    painter.setPen(QPen(QColor::fromRgba(theme::focusRing), darkWidth));
    painter.drawRoundedRect(outer, cornerRadius, cornerRadius);
    // Half of both widths sets the strokes edge to edge: dark covers 0 to 3 from the border, and
    // white, centred at 1.5 + 2.25 = 3.75, covers 3 to 4.5.
    const double inset = (darkWidth + lightWidth) / 2;
    const double innerRadius = qMax(0.0, cornerRadius - inset);
    painter.setPen(QPen(Qt::white, lightWidth));
    painter.drawRoundedRect(outer.adjusted(inset, inset, -inset, -inset), innerRadius, innerRadius);
}

namespace {

// Watches one widget for the focus a key gives it and the release of that key.
class KeyboardToolTip final : public QObject
{
public:
    KeyboardToolTip(QWidget &widget, ToolTipPlace place)
        : QObject(&widget)
        , widget(widget)
        , place(place)
    {
        widget.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != &widget)
            return false;
        switch (event->type()) {
        case QEvent::FocusIn: {
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            armed = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason;
            break;
        }
        case QEvent::FocusOut:
            armed = false;
            break;
        case QEvent::KeyRelease: {
            const int key = static_cast<QKeyEvent *>(event)->key();
            // The key press moved the focus here, so its release arrives here too. Disarming keeps
            // later releases silent until focus comes by Tab again.
            if (armed && (key == Qt::Key_Tab || key == Qt::Key_Backtab)) {
                armed = false;
                show();
            }
            break;
        }
        default:
            break;
        }
        return false;
    }

private:
    void show() const
    {
        if (widget.toolTip().isEmpty())
            return;
        // Qt puts a tooltip's corner at the point it is given; the tip is centred on it here.
        constexpr int tipFrame = 12;
        constexpr int insideTopGap = 24;
        const QRect area = widget.rect();
        // For a widget 100 wide and a tip of 80, the centre 49 less 40 starts the tip at x = 9.
        const int tipWidth =
            QFontMetrics(QToolTip::font()).horizontalAdvance(widget.toolTip()) + tipFrame;
        const int y = place == ToolTipPlace::Below ? area.bottom() : area.top() + insideTopGap;
        QToolTip::showText(widget.mapToGlobal(QPoint(area.center().x() - tipWidth / 2, y)),
                           widget.toolTip(), &widget, area);
    }

    QWidget &widget;
    const ToolTipPlace place;
    bool armed = false;
};

} // namespace

void showToolTipOnKeyboardFocus(QWidget &widget, ToolTipPlace place)
{
    // The widget owns the filter as its QObject parent, so both go together; a second call would
    // add a second filter.
    new KeyboardToolTip(widget, place);
}
