#pragma once

#include "catalogue.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <optional>

// The state that the whole process shares: the current location, what the
// retrievals leave behind, and the two documents loaded at start. It lives
// for the whole run and is touched only on the UI thread.
class AppState final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppState)

public:
    explicit AppState(QObject *parent = nullptr);

    QString cityName = QStringLiteral("Калининград");
    QString gridRow = QStringLiteral("339");
    QString gridCol = QStringLiteral("241");
    QString pictureUrlTemplate;
    QString forecastDate;
    QString dummyStamp;
    int forecastWidth = 0;
    std::optional<CitiesData> citiesData;

    const std::optional<QJsonObject> &remoteConfig() const { return config; }
    // Written once per run; views that wait for it hear about it.
    void setRemoteConfig(const QJsonObject &document);

signals:
    void remoteConfigArrived();

private:
    std::optional<QJsonObject> config;
};
