// What the forecast area says of what it shows, in Russian: how old the forecast is, or when and
// why the last attempt to load it failed.
#pragma once

#include "core/forecast/networkpicture.h"
#include "core/net/failurereason.h"

#include <QString>

// The model run (when forecastDate names one) and the local time of the page's load, such as
// "Прогноз модели от 16.12.2026, 06 UTC · загружен в 14:05"; empty for a picture that no page
// loaded.
QString forecastAgeText(const ForecastOrigin &origin);

// The reason in the words of someone who has to decide what to do: wait, check the network or
// the proxy's settings, or tell the service. Empty for a reason the user cannot act on.
QString failureReasonText(const FailureReason &reason);

// That the forecast could not be loaded, at what local time (none when failedAtMs is 0), why, and
// that F5 tries again.
QString failureText(const FailureReason &reason, qint64 failedAtMs);

// That a refresh failed at failedAtMs and why, and that the forecast shown is the one loaded
// before for the same place, with its age.
QString notRefreshedText(const FailureReason &reason, qint64 failedAtMs,
                         const ForecastOrigin &shown);
