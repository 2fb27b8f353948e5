// The model run that a forecast comes from, read from the run stamp the service's page announced.
#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

// The run's start in UTC when forecastDate has the service's usual form, ten digits of year,
// month, day and hour (for instance "2026121606"), naming a real hour; none otherwise, since the
// stamp is only passed on to the picture's address and a page may announce anything.
std::optional<QDateTime> modelRunOf(const QString &forecastDate);
