// Saying a short text to the user's screen reader while the keyboard stays where it is: that a
// load failed, or that a new forecast came.
#pragma once

#include <QTimer>
#include <QWidget>

// An empty notification that names the text and shows for a moment: screen readers speak a
// notification as it shows (Orca does), and Qt's alert event goes out with it for the platforms
// that take it. Qt before 6.8 has no announcement of its own. Paints nothing and takes no
// pointer or keyboard.
class Announcer final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Announcer)

public:
    explicit Announcer(QWidget *parent);

    void announce(const QString &text);

private:
    QTimer hideLater;
};
