// The page frame's body, floating button, notices and dialog, and their layout.
#include "ui/page/pageframe.h"

#include "ui/common/theme.h"
#include "ui/page/noticearea.h"

#include <QGraphicsDropShadowEffect>
#include <QIcon>
#include <QToolButton>

PageFrame::PageFrame(QWidget *parent)
    : QWidget(parent)
    , button(new QToolButton(this))
    , notices(new NoticeArea(this))
    , dialogs(new DialogHost(this))
{
    button->setIconSize(QSize(24, 24));
    button->setFixedSize(floatingButtonSize, floatingButtonSize);
    button->setCursor(Qt::PointingHandCursor);
    // The button takes the focus from Tab alone (a click leaves it where it was), so the ring
    // of its focused state is the keyboard's.
    button->setFocusPolicy(Qt::TabFocus);
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: %1px;"
                                         " background: palette(button); }"
                                         "QToolButton:hover { background: palette(midlight); }"
                                         "QToolButton:pressed { background: palette(mid); }"
                                         "QToolButton:focus { border: 3px solid %2; }")
                              .arg(floatingButtonSize / 2)
                              .arg(QColor::fromRgba(theme::focusRing).name()));
    // A soft shadow under it, as a button floating over the page has.
    auto *shadow = new QGraphicsDropShadowEffect(button);
    shadow->setBlurRadius(14);
    shadow->setOffset(0, 3);
    shadow->setColor(QColor(0, 0, 0, 110));
    button->setGraphicsEffect(shadow);
    button->hide();
    connect(button, &QToolButton::clicked, this, &PageFrame::floatingButtonClicked);

    connect(notices, &NoticeArea::visibleHeightChanged, this, &PageFrame::layOut);
    connect(dialogs, &DialogHost::opened, this, &PageFrame::dialogOpened);
    connect(dialogs, &DialogHost::closed, this, &PageFrame::dialogClosed);
}

PageFrame::~PageFrame() = default;

void PageFrame::setBody(QWidget *body)
{
    if (body == bodyWidget)
        return;
    delete bodyWidget;
    bodyWidget = body;
    if (body) {
        body->setParent(this);
        body->lower();
        body->show();
    }
    layOut();
}

void PageFrame::setFloatingButton(const QIcon &icon, const QString &toolTip)
{
    button->setIcon(icon);
    button->setToolTip(toolTip);
    button->setAccessibleName(toolTip);
    button->show();
    layOut();
}

void PageFrame::showNotice(const QString &text, int durationMs)
{
    notices->showNotice(text, durationMs);
    // Under an open dialog, never over it.
    dialogs->raise();
    layOut();
}

void PageFrame::openDialog(QWidget *content, const DialogOptions &options)
{
    dialogs->open(content, options);
}

void PageFrame::closeDialog()
{
    dialogs->close();
}

QWidget *PageFrame::dialog() const
{
    return dialogs->content();
}

void PageFrame::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layOut();
}

void PageFrame::layOut()
{
    if (bodyWidget)
        bodyWidget->setGeometry(rect());

    const int noticeHeight = notices->hasHeightForWidth() ? notices->heightForWidth(width())
                                                          : notices->sizeHint().height();
    notices->setGeometry(0, height() - notices->visibleHeight(), width(),
                         qMax(noticeHeight, notices->minimumHeight()));
    // The notice's height changed with the geometry: place it by its new height.
    notices->move(0, height() - notices->visibleHeight());

    button->move(width() - button->width() - floatingButtonMargin,
                 height() - button->height() - floatingButtonMargin - notices->visibleHeight());
    button->raise();
    notices->raise();
    dialogs->setGeometry(rect());
    dialogs->raise();
}
