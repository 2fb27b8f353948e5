#include "appstate.h"

AppState::AppState(QObject *parent)
    : QObject(parent)
{}

void AppState::setRemoteConfig(const QJsonObject &document)
{
    config = document;
    emit remoteConfigArrived();
}
