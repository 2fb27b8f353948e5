// The transient notices at the bottom of the page frame.
#pragma once

#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

class QLabel;

// The transient notices at the bottom of the page frame, one at a time: a new one replaces the
// one showing. A notice slides in over the body, stays for its duration and slides out again. It
// never takes the focus and lets every pointer through to the page beneath, so the page stays
// fully usable while it shows.
class NoticeArea final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NoticeArea)

public:
    explicit NoticeArea(QWidget *parent = nullptr);
    ~NoticeArea() override;

    // The duration counts from the moment the notice is fully in.
    void showNotice(const QString &text, int durationMs);
    static constexpr int slideMs = 250;
    // Slides the notice out now.
    void dismiss();

    // The notice showing, empty when none; a notice sliding out still shows.
    QString text() const;
    bool isShowing() const { return progress > 0 || slide.state() == QAbstractAnimation::Running; }
    // How much of the notice rises above the frame's bottom edge.
    int visibleHeight() const;

signals:
    void visibleHeightChanged();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void slideTo(double target);
    void slid();

    QLabel *label;
    QVariantAnimation slide;
    QTimer stay;
    double progress = 0;
};
