// The notice's look, its sliding in and out, and its timing.
#include "ui/page/noticearea.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <cmath>

namespace {

// Floor for a short notice: PageFrame::layOut gives the area at least this height even when its
// text needs less.
constexpr int leastHeight = 48;

} // namespace

NoticeArea::NoticeArea(QWidget *parent)
    : QWidget(parent)
    , label(new QLabel(this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setMinimumHeight(leastHeight);

    // The inverse of the page's surface, so the notice stands out over any body.
    QPalette colours = palette();
    colours.setColor(QPalette::Window, palette().color(QPalette::ToolTipBase));
    colours.setColor(QPalette::WindowText, palette().color(QPalette::ToolTipText));
    setPalette(colours);

    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setFocusPolicy(Qt::NoFocus);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->addWidget(label);

    slide.setEasingCurve(QEasingCurve::OutCubic);
    // Each step only records the progress and signals it; PageFrame::layOut answers by placing the
    // notice and the floating button by visibleHeight().
    connect(&slide, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        progress = value.toDouble();
        emit visibleHeightChanged();
    });
    connect(&slide, &QVariantAnimation::finished, this, &NoticeArea::slid);
    stay.setSingleShot(true);
    connect(&stay, &QTimer::timeout, this, &NoticeArea::dismiss);

    hide();
}

NoticeArea::~NoticeArea() = default;

void NoticeArea::showNotice(const QString &text, int durationMs)
{
    // The previous notice's timer must not run on, or it would dismiss the new text early.
    stay.stop();
    stay.setInterval(qMax(0, durationMs));
    label->setText(text);
    show();
    raise();
    // A notice already in stays in and only starts its duration again.
    if (progress >= 1 && slide.state() != QAbstractAnimation::Running) {
        stay.start();
        return;
    }
    // A notice caught sliding out turns back from where it is; slid() starts its duration once it
    // is in.
    slideTo(1);
}

void NoticeArea::dismiss()
{
    stay.stop();
    if (progress <= 0 && slide.state() != QAbstractAnimation::Running)
        return;
    slideTo(0);
}

QString NoticeArea::text() const
{
    return isShowing() ? label->text() : QString();
}

int NoticeArea::visibleHeight() const
{
    // At progress 0.5, a notice 48 high rises 24 pixels.
    return int(std::lround(progress * height()));
}

void NoticeArea::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
}

void NoticeArea::slideTo(double target)
{
    // Stopping a slide midway does not emit finished, so slid() runs only for a slide that reached
    // its end.
    slide.stop();
    slide.setStartValue(progress);
    slide.setEndValue(target);
    // The time shrinks with the distance left: from 0.4 down to 0 takes 0.4 * 250 = 100 ms.
    slide.setDuration(qMax(1, int(std::lround(std::abs(target - progress) * slideMs))));
    slide.start();
}

void NoticeArea::slid()
{
    // The end value tells the direction: 1 came in, 0 went out.
    if (slide.endValue().toDouble() >= 1) {
        stay.start();
        return;
    }
    hide();
    label->clear();
}
