// The page frame's one dialog, modal inside the window: DialogHost with its barrier and card, and
// the options for a card's look and size.
//
// Not a QDialog: that is a window of its own, placed by the window system. This dialog is a card
// inside the program's window, over the page it dims, as on a phone, and only one is ever open.
#pragma once

#include <QColor>
#include <QPointer>
#include <QScrollArea>
#include <QWidget>
#include <optional>

// How one dialog's card looks and how large it is.
struct DialogOptions
{
    // A look of the dialog's own in place of the theme's card.
    struct Look
    {
        QColor background;
        // Between the card's edge and the content, on every side.
        int padding = 0;
        // One pixel wide, drawn inside the edge; none when invalid.
        QColor border;
        int cornerRadius = 0;
    };

    std::optional<Look> look;
    // The content's size hint gives only its shape: the card takes the largest size the window
    // allows with that aspect ratio. Otherwise the card takes the content's size hint.
    bool fillKeepingAspect = false;
    // A content that scrolls itself is told the height it may take through its maximum height.
    // Any other content taller than the window allows is scrolled by the card.
    bool scrollsItself = false;
};

// The one dialog of a page frame, modal, inside the window: a barrier that dims the page and a
// card in its middle holding the dialog's content. A click on the barrier or Esc closes it. Only
// one dialog is ever open: opening another closes the first. Opening returns as soon as the
// dialog is up. While it is open the keyboard stays in the card: Tab goes round the card's own
// widgets, and the page's shortcuts are held off; the focus goes back where it was on closing.
//
// On opening, the keyboard goes to the content's focus proxy, the widget that the content names
// for its first focus; a content that names none gives it to its first widget in the Tab order.
class DialogHost final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DialogHost)

public:
    explicit DialogHost(QWidget *parent = nullptr);
    ~DialogHost() override;

    // Takes ownership of the content.
    void open(QWidget *content, const DialogOptions &options = {});
    // Does nothing when no dialog is open. The content is deleted on the next turn of the event
    // loop, so a content may ask for its own closing from its own handlers.
    void close();

    bool isOpen() const { return !contentWidget.isNull(); }
    QWidget *content() const { return contentWidget.data(); }
    QWidget *card() const { return cardWidget.data(); }
    // The card's own scrolling around a content that does not scroll itself.
    QScrollArea *scrollArea() const { return scroller.data(); }

    // The room always left between the window's edges and a card.
    static constexpr int insetX = 40;
    static constexpr int insetY = 24;
    // The theme's card: its padding, corners and least width, and its colour, a tonal surface
    // between the window's background and the buttons' container tone.
    static constexpr int themedPadding = 24;
    static constexpr int themedCornerRadius = 16;
    static constexpr int themedMinimumWidth = 280;
    static QColor themedSurface(const QPalette &palette);

signals:
    void opened(QWidget *content);
    void closed();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void layOutCard();
    QWidget *firstFocusable() const;
    // Scrolls the content so that the widget with the keyboard is in view.
    void revealFocus();
    bool onBarrier(QPointF position) const;

    QPointer<QWidget> cardWidget;
    QPointer<QWidget> contentWidget;
    QPointer<QScrollArea> scroller;
    DialogOptions options;
    QPointer<QWidget> returnFocus;
    bool pressedOnBarrier = false;
};
