// The tappable label of the main menu and the city list.
//
// A QAbstractButton that paints itself rather than a flat QPushButton: the style draws a push
// button's text centred within its own margins, and the menu wants bold blue text at its left
// edge, on a wash of its own over the whole row.
#pragma once

#include <QAbstractButton>

// A tappable label of the main menu or the city list: an area 200 wide and one menu height
// high, all of it reacting to a click, with a transparent background and the text left-aligned
// and vertically centred in bold blue. Enter and Return run it like a click; Up and Down are
// left to the list that holds it. Its accessible name is its text without the leading blank.
class MenuLabel final : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MenuLabel)

public:
    static constexpr int preferredWidth = 200;

    explicit MenuLabel(const QString &text, QWidget *parent = nullptr);
    ~MenuLabel() override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The text style that menu labels and city entries share.
    static QFont labelFont(const QFont &base);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;
};
