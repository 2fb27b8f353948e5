// One retrieval of the forecast, the service page and then its picture through the shared cache:
// its result, the pending retrieval, and the retriever that starts them.
#pragma once

#include "core/base/clock.h"
#include "core/forecast/meteoservice.h"
#include "core/forecast/networkpicture.h"
#include "core/net/failurereason.h"

#include <QObject>
#include <QString>
#include <memory>
#include <optional>

class AppState;
class ImageCache;
class MyHttpOverrides;

// How one retrieval of the forecast ended: the picture view it resolved,
// with the width of the picture that came, or the failure.
struct RetrievalResult
{
    NetworkPictureRef picture{};
    int width = 0;
    QString error{};
    // What the failure comes to for the user.
    FailureReason reason{};
    // Set when the page answered another status than 200 and the picture is the one loaded
    // before for the same place: the forecast shown is not the refreshed one it was asked for.
    std::optional<FailureReason> refreshFailure{};
    // When the attempt failed, or found that it could not refresh the forecast; 0 otherwise.
    qint64 failedAtMs = 0;

    bool failed() const { return !picture; }
};

// The pending result of one retrieval; finishes once.
class Retrieval final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Retrieval)

public:
    Retrieval() = default;

    void finish(const RetrievalResult &result);

signals:
    void finished(const RetrievalResult &result);

private:
    bool done = false;
};

// The road of one retrieval: the service page, then the picture through the
// shared cache, so its width is known before anything shows it.
class ForecastRetriever final
{
public:
    ForecastRetriever(MyHttpOverrides &http, QString serviceBaseUrl, AppState &state,
                      ImageCache &images, Clock clock = systemClockMicros);

    // Starts one retrieval for the current location. After a page answered
    // 200 it stores the new picture view in forecastPicture and stamps
    // lastLoadMs; after any other status it resolves forecastPicture as it
    // is, when that picture is of the current location's grid cell, and fails
    // otherwise. The result is always the picture view this retrieval resolved,
    // whatever an overlapping one stored since. Both fields belong to owner
    // and are touched only while it lives; a late answer finds it gone.
    std::shared_ptr<Retrieval> retrieve(QObject *owner, NetworkPictureRef &forecastPicture,
                                        qint64 &lastLoadMs);

private:
    // Resolves the picture through the shared cache and finishes the retrieval with it. A page
    // answer given means the page failed and the picture is the one loaded before.
    void resolveInto(const std::shared_ptr<Retrieval> &retrieval, QObject *owner,
                     const NetworkPictureRef &resolved, quint64 number,
                     std::optional<FailureReason> pageAnswer);

    MyHttpOverrides &http;
    const AppState &state;
    MeteoService service;
    ImageCache &images;
    Clock clock;
};
