#pragma once

#include <QString>
#include <memory>

// What a forecast picture shows: the place whose grid cell its address names, the model run
// that the service's page announced for it, and when that page answered. All empty for a
// picture that is no forecast, such as the one of a page state that has loaded none yet.
struct ForecastOrigin
{
    QString cityName{};
    QString gridRow{};
    QString gridCol{};
    QString forecastDate{};
    qint64 loadedMs = 0;

    bool isCell(const QString &row, const QString &col) const
    {
        return !gridRow.isEmpty() && gridRow == row && gridCol == col;
    }
};

// A picture found at one URL, shown at its natural size times the scale and
// stretched to fill its box. Immutable: retrievals hand the very same one on.
class NetworkPicture final
{
public:
    explicit NetworkPicture(QString url, double scale = 1.0, ForecastOrigin origin = {})
        : address(std::move(url))
        , pictureScale(scale)
        , forecastOrigin(std::move(origin))
    {}

    const QString &url() const { return address; }
    double scale() const { return pictureScale; }
    const ForecastOrigin &origin() const { return forecastOrigin; }

private:
    QString address;
    double pictureScale;
    ForecastOrigin forecastOrigin;
};

using NetworkPictureRef = std::shared_ptr<const NetworkPicture>;
