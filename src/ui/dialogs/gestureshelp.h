#pragma once

#include <QList>
#include <QWidget>

class QAbstractButton;
class QLabel;

// The gestures help: its picture and heading centred, then one left-aligned line per gesture
// of the forecast picture, and "OK".
class GesturesHelp final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GesturesHelp)

public:
    explicit GesturesHelp(QWidget *parent = nullptr);
    ~GesturesHelp() override;

    QLabel *picture() const { return pictureBox; }
    QLabel *heading() const { return headingLabel; }
    // From the top.
    const QList<QLabel *> &lines() const { return gestureLines; }
    QAbstractButton *okButton() const { return ok; }

signals:
    void closeRequested();

private:
    QLabel *pictureBox;
    QLabel *headingLabel;
    QList<QLabel *> gestureLines;
    QAbstractButton *ok;
};
