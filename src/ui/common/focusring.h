// What the keyboard focus shows on the widgets that paint themselves: a ring, for a widget that
// draws its content edge to edge such as the picture (a style's focus frame would be painted
// under the content), and the widget's tooltip, which the pointer alone would reach.
#pragma once

#include <QWidget>

// A ring laid over another widget's area, on top of everything in it, and shown only while the
// watched widget has the keyboard focus that a key gave it: a click or the program's own choice
// of focus shows nothing, as Qt's styles do. Its parent places it with setGeometry().
class FocusRing final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FocusRing)

public:
    // Rounded by cornerRadius; a radius of half the side or more makes a circle.
    FocusRing(double cornerRadius, QWidget *parent);

    // Shows or hides the ring for the widget, which has or has lost the focus.
    void follow(const QWidget *watched);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const double cornerRadius;
};

// Where a tooltip that a key brought shows: centred under a small widget, or centred near the top
// of a large one, where the pointer's tooltip would cover the middle of what it explains.
enum class ToolTipPlace { Below, InsideTop };

// Shows the widget's tooltip whenever a key gives it the focus (Tab, Shift+Tab), as the pointer's
// resting on it does. Shown once the key is released: a tooltip hides at any key.
void showToolTipOnKeyboardFocus(QWidget &widget, ToolTipPlace place);
