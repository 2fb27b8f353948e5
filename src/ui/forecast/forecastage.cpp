// The forecast's run and load time, and the failures of its loads, in Russian.
#include "ui/forecast/forecastage.h"

#include "core/forecast/modelrun.h"

#include <QDateTime>

namespace {

struct ReasonWords
{
    FailureReason::Kind kind;
    // A server's error puts its status in place of %1.
    const char16_t *words;
};

constexpr ReasonWords reasonWords[] = {
    {FailureReason::Kind::NoConnection, u"нет связи с сервером"},
    {FailureReason::Kind::ServerError, u"сервер ответил кодом %1"},
    {FailureReason::Kind::NoAnswerInTime, u"сервер не ответил вовремя"},
    {FailureReason::Kind::ProxyRefused, u"прокси-сервер недоступен или не пропустил запрос"},
    {FailureReason::Kind::ProxyCredentials, u"прокси-сервер требует имя пользователя и пароль"},
    {FailureReason::Kind::NotPicture, u"сервер прислал не картинку"},
    {FailureReason::Kind::TooLarge, u"ответ сервера слишком велик"},
};

QString localTime(qint64 msSinceEpoch)
{
    return QDateTime::fromMSecsSinceEpoch(msSinceEpoch)
        .toLocalTime()
        .toString(QStringLiteral("HH:mm"));
}

// " в 14:05", or nothing for a time that was not taken.
QString atTime(qint64 msSinceEpoch)
{
    return msSinceEpoch == 0 ? QString() : QStringLiteral(" в ") + localTime(msSinceEpoch);
}

// ": сервер ответил кодом 503", or nothing for a reason without words.
QString because(const FailureReason &reason)
{
    const QString why = failureReasonText(reason);
    return why.isEmpty() ? QString() : QStringLiteral(": ") + why;
}

} // namespace

QString forecastAgeText(const ForecastOrigin &origin)
{
    if (origin.loadedMs == 0)
        return {};
    const QString loaded = localTime(origin.loadedMs);
    const std::optional<QDateTime> run = modelRunOf(origin.forecastDate);
    // A run stamp in another form says nothing the user could read; the load time still does.
    if (!run)
        return QStringLiteral("Загружен в %1").arg(loaded);
    return QStringLiteral("Прогноз модели от %1 UTC · загружен в %2")
        .arg(run->toString(QStringLiteral("dd.MM.yyyy, HH")), loaded);
}

QString failureReasonText(const FailureReason &reason)
{
    for (const ReasonWords &entry : reasonWords) {
        if (entry.kind != reason.kind)
            continue;
        const QString words = QString::fromUtf16(entry.words);
        return reason.kind == FailureReason::Kind::ServerError ? words.arg(reason.status) : words;
    }
    return {};
}

QString failureText(const FailureReason &reason, qint64 failedAtMs)
{
    return QStringLiteral("Не удалось загрузить прогноз%1%2. Нажмите F5, чтобы попробовать снова.")
        .arg(atTime(failedAtMs), because(reason));
}

QString notRefreshedText(const FailureReason &reason, qint64 failedAtMs,
                         const ForecastOrigin &shown)
{
    const std::optional<QDateTime> run = modelRunOf(shown.forecastDate);
    const QString which =
        run ? QStringLiteral("прежний прогноз модели от %1 UTC, загруженный в %2")
                  .arg(run->toString(QStringLiteral("dd.MM.yyyy, HH")), localTime(shown.loadedMs))
            : QStringLiteral("прежний прогноз, загруженный в %1").arg(localTime(shown.loadedMs));
    return QStringLiteral("Прогноз не обновлён%1%2. Показан %3.")
        .arg(atTime(failedAtMs), because(reason), which);
}
