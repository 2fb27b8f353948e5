#include "appstate.h"

AppState::AppState(QObject *parent)
    : QObject(parent)
{}

AppState &AppState::instance()
{
    static AppState state;
    return state;
}

void AppState::setRemoteConfig(const QJsonObject &document)
{
    config = document;
    emit remoteConfigArrived();
}
