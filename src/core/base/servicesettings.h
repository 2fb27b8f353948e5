#pragma once

#include <QString>

// The three settings fixed when the program is built; tests make their own.
struct ServiceSettings
{
    // Scheme and host of the meteogram service, no trailing "/".
    QString serviceBaseUrl{};
    // Scheme and host of the configuration server with a trailing "/"; empty: none.
    QString configBaseUrl{};
    // Shown in the About box as the forecast's source.
    QString serviceSiteName{};
};
