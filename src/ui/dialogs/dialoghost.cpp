// The in-window dialog: its barrier, its card, and the card's layout, scrolling and focus.
#include "ui/dialogs/dialoghost.h"

#include "ui/common/accessibleroles.h"
#include "ui/common/theme.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// The page shows through, darkened.
const QColor barrierColour(0, 0, 0, 0x8A);

// The dialog's card: the theme's tonal surface with rounded corners, or a look of the dialog's
// own. It keeps every click on it from reaching the barrier.
class DialogCard final : public QWidget
{
    Q_DISABLE_COPY_MOVE(DialogCard)

public:
    DialogCard(std::optional<DialogOptions::Look> look, QWidget *parent)
        : QWidget(parent)
        , look(std::move(look))
    {
        // Takes the focus when the content has nothing to focus, so the keys still reach the
        // host.
        setFocusPolicy(Qt::ClickFocus);
        auto *layout = new QVBoxLayout(this);
        const int padding = this->look ? this->look->padding : DialogHost::themedPadding;
        layout->setContentsMargins(padding, padding, padding, padding);
        layout->setSpacing(0);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        if (!look) {
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(DialogHost::themedSurface(palette()));
            painter.drawRoundedRect(QRectF(rect()), DialogHost::themedCornerRadius,
                                    DialogHost::themedCornerRadius);
            return;
        }
        if (look->cornerRadius > 0)
            painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(look->background);
        if (look->border.isValid()) {
            painter.setPen(QPen(look->border, 1));
            // The line's middle lies half a pixel inside the edge, so all of it is inside.
            const QRectF inside = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
            painter.drawRoundedRect(inside, look->cornerRadius, look->cornerRadius);
        } else {
            painter.setPen(Qt::NoPen);
            painter.drawRoundedRect(QRectF(rect()), look->cornerRadius, look->cornerRadius);
        }
    }

    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override { event->accept(); }

private:
    const std::optional<DialogOptions::Look> look;
};

bool takesTabFocus(const QWidget *widget)
{
    return widget->isVisible() && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus);
}

// Scrolls a content taller than the window allows, on the card's own background.
QScrollArea *makeScroller(QWidget *content)
{
    auto *scroller = new QScrollArea;
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setFocusPolicy(Qt::NoFocus);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    theme::makeSlim(*scroller->verticalScrollBar());
    scroller->setWidgetResizable(true);
    scroller->setWidget(content);
    // Only after setWidget(), which fills the content's background.
    scroller->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    return scroller;
}

// What a content asks for, never below the least it set for itself.
QSize askedSize(const QWidget &content)
{
    return content.sizeHint().expandedTo(content.minimumSize());
}

int heightAtWidth(const QWidget &content, int width)
{
    const int height =
        content.hasHeightForWidth() ? content.heightForWidth(width) : content.sizeHint().height();
    return qMax(height, content.minimumHeight());
}

} // namespace

DialogHost::DialogHost(QWidget *parent)
    : QWidget(parent)
{
    hide();
}

DialogHost::~DialogHost() = default;

QColor DialogHost::themedSurface(const QPalette &palette)
{
    const QColor window = palette.color(QPalette::Window);
    const QColor container = palette.color(QPalette::Button);
    return QColor::fromRgbF((window.redF() + container.redF()) / 2,
                            (window.greenF() + container.greenF()) / 2,
                            (window.blueF() + container.blueF()) / 2);
}

void DialogHost::open(QWidget *content, const DialogOptions &newOptions)
{
    if (!content)
        return;
    close();
    options = newOptions;

    QWidget *focus = window()->focusWidget();
    returnFocus = focus && !isAncestorOf(focus) ? focus : nullptr;

    auto *card = new DialogCard(options.look, this);
    // Assistive technology hears a dialog named as its content is named.
    accessibleroles::setRole(card, QAccessible::Dialog);
    card->setAccessibleName(content->accessibleName());
    const bool cardScrolls = !options.fillKeepingAspect && !options.scrollsItself;
    scroller = cardScrolls ? makeScroller(content) : nullptr;
    card->layout()->addWidget(cardScrolls ? static_cast<QWidget *>(scroller) : content);
    cardWidget = card;
    contentWidget = content;
    if (parentWidget())
        setGeometry(parentWidget()->rect());
    show();
    raise();
    card->show();
    layOutCard();
    firstFocusable()->setFocus(Qt::OtherFocusReason);
    // A content taller than the window may start with its button, which has the keyboard,
    // below the fold.
    revealFocus();
    emit opened(content);
}

void DialogHost::close()
{
    if (!cardWidget)
        return;
    QWidget *card = cardWidget;
    cardWidget = nullptr;
    contentWidget = nullptr;
    scroller = nullptr;
    pressedOnBarrier = false;

    // The focus goes back before the card hides, so that it does not wander off to whatever
    // widget of the page comes next.
    QWidget *focus = window()->focusWidget();
    if (!focus || focus == card || card->isAncestorOf(focus)) {
        if (returnFocus && returnFocus->isVisible())
            returnFocus->setFocus(Qt::OtherFocusReason);
        else if (parentWidget())
            parentWidget()->setFocus(Qt::OtherFocusReason);
    }
    returnFocus = nullptr;
    hide();
    card->hide();
    card->deleteLater();
    emit closed();
}

bool DialogHost::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // A key pressed in the dialog is the dialog's: none of the page's shortcuts runs.
        if (isOpen()) {
            event->accept();
            return true;
        }
        break;
    case QEvent::LayoutRequest:
        // The content asked for another size.
        layOutCard();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void DialogHost::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), barrierColour);
}

void DialogHost::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layOutCard();
}

void DialogHost::mousePressEvent(QMouseEvent *event)
{
    // The page beneath gets nothing while a dialog is open.
    event->accept();
    pressedOnBarrier = event->button() == Qt::LeftButton && onBarrier(event->position());
}

void DialogHost::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    const bool clicked =
        pressedOnBarrier && event->button() == Qt::LeftButton && onBarrier(event->position());
    pressedOnBarrier = false;
    if (clicked)
        close();
}

void DialogHost::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && isOpen()) {
        close();
        return;
    }
    // Nothing the card leaves unused reaches the page.
    event->accept();
}

bool DialogHost::focusNextPrevChild(bool next)
{
    if (!cardWidget)
        return QWidget::focusNextPrevChild(next);
    QWidget *start = window()->focusWidget();
    if (!start || !cardWidget->isAncestorOf(start))
        start = cardWidget;
    QWidget *candidate = start;
    do {
        candidate = next ? candidate->nextInFocusChain() : candidate->previousInFocusChain();
        if (cardWidget->isAncestorOf(candidate) && takesTabFocus(candidate)) {
            candidate->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            revealFocus();
            return true;
        }
    } while (candidate != start);
    return true;
}

void DialogHost::layOutCard()
{
    if (!cardWidget || !contentWidget)
        return;
    QRect room = rect().adjusted(insetX, insetY, -insetX, -insetY);
    if (room.width() < 1 || room.height() < 1)
        room = rect();
    const int padding = options.look ? options.look->padding : themedPadding;
    const QSize paddings(2 * padding, 2 * padding);

    QSize size;
    if (options.fillKeepingAspect) {
        const QSize shape = contentWidget->sizeHint();
        const QSize inner = (room.size() - paddings).expandedTo(QSize(0, 0));
        size = (shape.isEmpty() ? inner : shape.scaled(inner, Qt::KeepAspectRatio)) + paddings;
    } else {
        const int roomInside = qMax(0, room.height() - paddings.height());
        if (options.scrollsItself)
            contentWidget->setMaximumHeight(roomInside);
        const int minimumWidth = options.look ? 0 : themedMinimumWidth;
        const int width =
            qBound(qMin(minimumWidth, room.width()),
                   askedSize(*contentWidget).width() + paddings.width(), room.width());
        const int height = heightAtWidth(*contentWidget, width - paddings.width());
        if (scroller && height > roomInside) {
            // The bar takes its room beside the content, which wraps again to what is left.
            const int bar = scroller->verticalScrollBar()->sizeHint().width();
            size = QSize(qMin(width + bar, room.width()), room.height());
        } else {
            size = QSize(width, qMin(height + paddings.height(), room.height()));
        }
    }
    QRect geometry(QPoint(), size);
    geometry.moveCenter(rect().center());
    cardWidget->setGeometry(geometry);
    // A smaller window must not hide what has the keyboard.
    revealFocus();
}

void DialogHost::revealFocus()
{
    QWidget *focus = window()->focusWidget();
    if (scroller && contentWidget && focus && contentWidget->isAncestorOf(focus))
        scroller->ensureWidgetVisible(focus);
}

QWidget *DialogHost::firstFocusable() const
{
    QWidget *named = contentWidget->focusProxy();
    if (named && cardWidget->isAncestorOf(named) && takesTabFocus(named))
        return named;
    QWidget *candidate = cardWidget;
    while ((candidate = candidate->nextInFocusChain()) != cardWidget) {
        if (cardWidget->isAncestorOf(candidate) && takesTabFocus(candidate))
            return candidate;
    }
    return cardWidget;
}

bool DialogHost::onBarrier(QPointF position) const
{
    return !cardWidget || !cardWidget->geometry().contains(position.toPoint());
}
