// The shared state's writes, each a plain store; the one that others wait for also signals.
#include "core/state/appstate.h"

AppState::AppState(QString builtInPictureUrlTemplate, QObject *parent)
    : QObject(parent)
    , pictureTemplate(std::move(builtInPictureUrlTemplate))
{}

void AppState::setLocation(const Location &location)
{
    place = location;
}

void AppState::setForecastAddress(const ForecastAddress &forecastAddress)
{
    address = forecastAddress;
}

void AppState::setPictureUrlTemplate(const QString &pictureUrlTemplate)
{
    pictureTemplate = pictureUrlTemplate;
}

void AppState::setRemoteConfig(const QJsonObject &document)
{
    config = document;
    emit remoteConfigArrived();
}
