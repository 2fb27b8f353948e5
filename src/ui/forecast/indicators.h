// The forecast area's indicators: the spinner while a retrieval runs and the error mark after it
// failed. Both paint themselves: a busy QProgressBar is a bar, and the spinner is a turning arc
// on the blue body.
#pragma once

#include <QWidget>

class QVariantAnimation;

// A white, indeterminate circular spinner, 60 x 60; it turns only while it
// is visible.
class Spinner final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Spinner)

public:
    explicit Spinner(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QVariantAnimation *animation;
    double phase = 0.0;
};

// A red outlined circle with an exclamation mark on a white disc, 60 x 60; its tooltip and
// accessible description say that the forecast could not be loaded, when, why, and that F5 tries
// again. It takes the keyboard focus, so that a keyboard or screen-reader user reaches what the
// pointer's tooltip says: a key that gives it the focus shows the tooltip too.
class ErrorMark final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ErrorMark)

public:
    explicit ErrorMark(QWidget *parent = nullptr);

    // What the failure that the mark stands for now comes to, in words.
    void setExplanation(const QString &explanation);

protected:
    void paintEvent(QPaintEvent *event) override;
};
