// The forecast's run and load time in Russian.
#include "ui/forecast/forecastage.h"

#include "core/forecast/modelrun.h"

#include <QDateTime>

QString forecastAgeText(const QString &forecastDate, qint64 lastLoadMs)
{
    if (lastLoadMs == 0)
        return {};
    const QString loaded =
        QDateTime::fromMSecsSinceEpoch(lastLoadMs).toLocalTime().toString(QStringLiteral("HH:mm"));
    const std::optional<QDateTime> run = modelRunOf(forecastDate);
    // A run stamp in another form says nothing the user could read; the load time still does.
    if (!run)
        return QStringLiteral("Загружен в %1").arg(loaded);
    return QStringLiteral("Прогноз модели от %1 UTC · загружен в %2")
        .arg(run->toString(QStringLiteral("dd.MM.yyyy, HH")), loaded);
}
