#pragma once

#include "ui/dialogs/dialoghost.h"

#include <QPointer>
#include <QWidget>

class NoticeArea;
class QIcon;
class QToolButton;

// The page's frame: the body, a round floating button over the body's bottom right corner, a
// transient-notice area at the bottom and the host of the page's one dialog, in that order from
// bottom to top. A notice lifts the floating button above itself; a dialog covers all the rest.
class PageFrame final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PageFrame)

public:
    explicit PageFrame(QWidget *parent = nullptr);
    ~PageFrame() override;

    // Takes ownership; the previous body is deleted. The body fills the frame.
    void setBody(QWidget *body);
    QWidget *body() const { return bodyWidget.data(); }

    // Shows the floating button with this icon and tooltip; it stays hidden until then.
    void setFloatingButton(const QIcon &icon, const QString &toolTip);
    QToolButton *floatingButton() const { return button; }
    static constexpr int floatingButtonSize = 56;
    static constexpr int floatingButtonMargin = 16;

    // One notice at a time: a new one replaces the one showing.
    void showNotice(const QString &text, int durationMs);
    NoticeArea *noticeArea() const { return notices; }

    // Modal, inside the window, over the page; returns as soon as the dialog is up. An open
    // dialog is closed first: dialogs never stack. Takes ownership of the content.
    void openDialog(QWidget *content, const DialogOptions &options = {});
    void closeDialog();
    // The open dialog's content, null when none is open.
    QWidget *dialog() const;
    DialogHost *dialogHost() const { return dialogs; }

signals:
    void floatingButtonClicked();
    void dialogOpened(QWidget *content);
    void dialogClosed();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void layOut();

    QPointer<QWidget> bodyWidget;
    QToolButton *button;
    NoticeArea *notices;
    DialogHost *dialogs;
};
