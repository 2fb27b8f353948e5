// The spinner's animation and painting, and the error mark's painting.
#include "ui/forecast/indicators.h"

#include "ui/common/accessibleroles.h"
#include "ui/common/focusring.h"
#include "ui/common/theme.h"

#include <QPainter>
#include <QVariantAnimation>
#include <cmath>
#include <numbers>

namespace {

constexpr int indicatorSize = 60;
// One cycle of the spinner, as long as a material spinner's.
constexpr int spinnerCycleMs = 1333;

} // namespace

Spinner::Spinner(QWidget *parent)
    : QWidget(parent)
    , animation(new QVariantAnimation(this))
{
    setFixedSize(indicatorSize, indicatorSize);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    accessibleroles::setRole(this, QAccessible::Animation);
    setAccessibleName(QStringLiteral("Загрузка"));
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(spinnerCycleMs);
    animation->setLoopCount(-1);
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        phase = value.toDouble();
        update();
    });
}

void Spinner::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    animation->start();
}

void Spinner::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    animation->stop();
}

void Spinner::paintEvent(QPaintEvent *)
{
    // The arc grows from its shortest to its longest and back while the whole turns twice, once a
    // cycle, as a material spinner does.
    constexpr double stroke = 4.0;
    constexpr double shortestArcDegrees = 30.0;
    constexpr double arcGrowthDegrees = 240.0;
    constexpr double degreesTurnedPerCycle = 720.0;
    // QPainter::drawArc() counts its angles in sixteenths of a degree.
    constexpr int arcUnitsPerDegree = 16;

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle = QRectF(rect()).adjusted(stroke, stroke, -stroke, -stroke);
    painter.setPen(QPen(Qt::white, stroke, Qt::SolidLine, Qt::RoundCap));
    const double sweep = shortestArcDegrees +
                         arcGrowthDegrees * (0.5 - 0.5 * std::cos(phase * 2.0 * std::numbers::pi));
    const double start = -phase * degreesTurnedPerCycle;
    painter.drawArc(circle, int(start * arcUnitsPerDegree), int(sweep * arcUnitsPerDegree));
}

ErrorMark::ErrorMark(QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(indicatorSize, indicatorSize);
    setFocusPolicy(Qt::StrongFocus);
    showToolTipOnKeyboardFocus(*this, ToolTipPlace::Below);
    accessibleroles::setRole(this, QAccessible::Graphic);
    setAccessibleName(QStringLiteral("Ошибка"));
}

void ErrorMark::setExplanation(const QString &explanation)
{
    // The mark alone does not say what went wrong or what to do. The presses it does not use go
    // on to the forecast area under it.
    setToolTip(explanation);
    setAccessibleDescription(explanation);
}

void ErrorMark::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor red = QColor::fromRgba(theme::errorRed);
    // Drawn on a square grid of this many units a side.
    constexpr double markGridUnits = 24.0;
    const double unit = width() / markGridUnits;
    painter.scale(unit, unit);
    // A white disc under the mark: red alone hardly stands out from the blue body.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(theme::errorDisc));
    painter.drawEllipse(QPointF(12, 12), 11.5, 11.5);
    // An outlined circle of radius 10 with a bar and a dot.
    painter.setPen(QPen(red, 2.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QPointF(12, 12), 9, 9);
    painter.setPen(Qt::NoPen);
    painter.setBrush(red);
    painter.drawRect(QRectF(11, 7, 2, 6));
    painter.drawRect(QRectF(11, 15, 2, 2));
}
