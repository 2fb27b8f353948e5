// The spinner's animation and painting, and the error mark's painting.
#include "ui/forecast/indicators.h"

#include "ui/common/accessibleroles.h"
#include "ui/common/theme.h"

#include <QPainter>
#include <QVariantAnimation>
#include <cmath>
#include <numbers>

namespace {

constexpr int indicatorSize = 60;

// The reason in the words of someone who has to decide what to do: wait, check the network or
// the proxy's settings, or tell the service. Nothing for a reason the user cannot act on.
QString reasonText(const FailureReason &reason)
{
    using Kind = FailureReason::Kind;
    switch (reason.kind) {
    case Kind::NoConnection:
        return QStringLiteral("нет связи с сервером");
    case Kind::ServerError:
        return QStringLiteral("сервер ответил кодом %1").arg(reason.status);
    case Kind::NoAnswerInTime:
        return QStringLiteral("сервер не ответил вовремя");
    case Kind::ProxyRefused:
        return QStringLiteral("прокси-сервер недоступен или не пропустил запрос");
    case Kind::ProxyCredentials:
        return QStringLiteral("прокси-сервер требует имя пользователя и пароль");
    case Kind::NotPicture:
        return QStringLiteral("сервер прислал не картинку");
    case Kind::TooLarge:
        return QStringLiteral("ответ сервера слишком велик");
    case Kind::Other:
        break;
    }
    return {};
}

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
    animation->setDuration(1333);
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
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double stroke = 4.0;
    const QRectF circle = QRectF(rect()).adjusted(stroke, stroke, -stroke, -stroke);
    painter.setPen(QPen(Qt::white, stroke, Qt::SolidLine, Qt::RoundCap));
    // The arc grows and shrinks while the whole turns, like a material spinner.
    const double sweep = 30.0 + 240.0 * (0.5 - 0.5 * std::cos(phase * 2.0 * std::numbers::pi));
    const double start = -phase * 720.0;
    painter.drawArc(circle, int(start * 16), int(sweep * 16));
}

ErrorMark::ErrorMark(QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(indicatorSize, indicatorSize);
    accessibleroles::setRole(this, QAccessible::Graphic);
    setAccessibleName(QStringLiteral("Ошибка"));
    setReason({});
}

void ErrorMark::setReason(const FailureReason &reason)
{
    // The mark alone does not say what went wrong or what to do. The pointer has to reach the
    // mark for its tooltip; the presses it does not use go on to the forecast area under it.
    const QString why = reasonText(reason);
    const QString explanation = QStringLiteral("Не удалось загрузить прогноз%1. Нажмите F5, чтобы "
                                               "попробовать снова.")
                                    .arg(why.isEmpty() ? QString() : QStringLiteral(": ") + why);
    setToolTip(explanation);
    setAccessibleDescription(explanation);
}

void ErrorMark::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor red = QColor::fromRgba(theme::errorRed);
    const double unit = width() / 24.0;
    painter.scale(unit, unit);
    // A white disc under the mark: red alone hardly stands out from the blue body.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(theme::errorDisc));
    painter.drawEllipse(QPointF(12, 12), 11.5, 11.5);
    // An outlined circle of radius 10 with a bar and a dot, on a 24-unit grid.
    painter.setPen(QPen(red, 2.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QPointF(12, 12), 9, 9);
    painter.setPen(Qt::NoPen);
    painter.setBrush(red);
    painter.drawRect(QRectF(11, 7, 2, 6));
    painter.drawRect(QRectF(11, 15, 2, 2));
}
