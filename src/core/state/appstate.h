#pragma once

// What the whole process shares, grouped by what belongs together, each part with the one
// place that writes it; everyone else reads it through const access or hears of it by signal.
// dummyStamp is the second put in a picture's address as its "dummy" value, so no cache reuses it.
#include "core/catalogue/catalogue.h"
#include "core/catalogue/citynames.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <optional>

// The place whose forecast is shown: its name and its cell of the model's grid.
struct Location
{
    QString cityName = QStringLiteral("Калининград");
    QString gridRow = QStringLiteral("339");
    QString gridCol = QStringLiteral("241");
};

// What the service's page last announced: the model run, and the second the picture address
// was stamped with so that no cache in between hands back an older picture.
struct ForecastAddress
{
    QString forecastDate{};
    QString dummyStamp{};
};

// Lives for the whole run and is touched only on the UI thread.
class AppState final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppState)

public:
    // Starts with the service's own picture address, which the remote configuration may replace.
    explicit AppState(QString builtInPictureUrlTemplate = {}, QObject *parent = nullptr);

    // Written by the saved location when it is read back at start and by the city choice.
    const Location &location() const { return place; }
    void setLocation(const Location &location);

    // Written by the service client alone, at every page that answers and every picture
    // address it builds.
    const ForecastAddress &forecastAddress() const { return address; }
    void setForecastAddress(const ForecastAddress &forecastAddress);

    // Written by the remote configuration alone; retrievals read it when they build a picture
    // address.
    const QString &pictureUrlTemplate() const { return pictureTemplate; }
    void setPictureUrlTemplate(const QString &pictureUrlTemplate);

    // Written once per run by the remote configuration; views that wait for it hear about it.
    const std::optional<QJsonObject> &remoteConfig() const { return config; }
    void setRemoteConfig(const QJsonObject &document);

    // Written once by the catalogue's load at start; the city list keeps it sorted in place,
    // so that every later opening finds it in order.
    std::optional<CitiesData> citiesData;
    // Written once by the load of the towns' other names at start. Empty until then, or when
    // their file cannot be read: the city list then finds a town by its catalogue name alone.
    CityNames cityNames;

signals:
    void remoteConfigArrived();

private:
    Location place;
    ForecastAddress address;
    QString pictureTemplate;
    std::optional<QJsonObject> config;
};
