// A retrieval's road: the service page, then the picture through the cache, then its result.
#include "core/forecast/retrieval.h"

#include "core/base/global.h"
#include "core/forecast/imagecache.h"
#include "core/net/httpclient.h"
#include "core/state/appstate.h"

#include <QPointer>
#include <optional>

void Retrieval::finish(const RetrievalResult &result)
{
    if (done)
        return;
    done = true;
    emit finished(result);
}

ForecastRetriever::ForecastRetriever(MyHttpOverrides &http, QString serviceBaseUrl, AppState &state,
                                     ImageCache &images, Clock clock)
    : http(http)
    , state(state)
    , service(http, std::move(serviceBaseUrl), state, clock)
    , images(images)
    , clock(std::move(clock))
{}

std::shared_ptr<Retrieval>
ForecastRetriever::retrieve(QObject *owner, NetworkPictureRef &forecastPicture, qint64 &lastLoadMs)
{
    auto retrieval = std::make_shared<Retrieval>();
    // Its requests make room for a newer retrieval's when the connections are all taken.
    const quint64 number = http.beginRetrieval();
    // The page's continuation is dropped with its owner.
    service.fetchPage(
        owner,
        [this, owner, &forecastPicture, &lastLoadMs, retrieval,
         number](const PageOutcome &outcome) {
            if (outcome.failed) {
                retrieval->finish(RetrievalResult{.error = outcome.error,
                                                  .reason = {.kind = outcome.failureKind},
                                                  .failedAtMs = millisOf(clock())});
                return;
            }
            if (outcome.status == 200) {
                // The address was filled in with the location of this moment: the picture is
                // that place's, whatever the user chooses next.
                const Location &place = state.location();
                const qint64 nowMs = millisOf(clock());
                forecastPicture = std::make_shared<NetworkPicture>(
                    outcome.pictureUrl, 1.0,
                    ForecastOrigin{.cityName = place.cityName,
                                   .gridRow = place.gridRow,
                                   .gridCol = place.gridCol,
                                   .forecastDate = state.forecastAddress().forecastDate,
                                   .loadedMs = nowMs});
                lastLoadMs = nowMs;
            }
            debugPrintEx(QStringLiteral("-> getPage(forecast):  ") +
                         loggedValue(outcome.pictureUrl));
            const NetworkPictureRef resolved = forecastPicture;
            std::optional<FailureReason> pageAnswer;
            if (outcome.status != 200) {
                // The page's answer, not the picture's, is what the user is told of.
                pageAnswer = FailureReason{.kind = FailureReason::Kind::ServerError,
                                           .status = outcome.status};
                const Location &place = state.location();
                // The picture at hand is no stand-in for another place's forecast: after a city
                // change it would show one town's weather under another's name. Nor is the
                // initial one, which has no address.
                if (!resolved->origin().isCell(place.gridRow, place.gridCol)) {
                    retrieval->finish(RetrievalResult{
                        .error = QStringLiteral("The page answered %1, and no forecast of this "
                                                "place was loaded before")
                                     .arg(outcome.status),
                        .reason = *pageAnswer,
                        .failedAtMs = millisOf(clock())});
                    return;
                }
            }
            resolveInto(retrieval, owner, resolved, number, pageAnswer);
        },
        number);
    return retrieval;
}

void ForecastRetriever::resolveInto(const std::shared_ptr<Retrieval> &retrieval, QObject *owner,
                                    const NetworkPictureRef &resolved, quint64 number,
                                    std::optional<FailureReason> pageAnswer)
{
    // Read now, when the page's answer came: the picture may take its time.
    const qint64 answeredAtMs = pageAnswer ? millisOf(clock()) : 0;
    // The cache outlives the owner: a late picture must find it gone.
    const QPointer<QObject> alive(owner);
    images.resolve(resolved->url(), resolved->scale(), number)
        ->addListener([alive, retrieval, resolved, pageAnswer, answeredAtMs,
                       clock = clock](const PictureOutcome &picture) {
            if (!alive)
                return;
            if (picture.failed()) {
                // After a page that answered with an error, the previous picture failing as well
                // is not news to the user: the server's answer is.
                retrieval->finish(RetrievalResult{.error = picture.error,
                                                  .reason = pageAnswer.value_or(picture.reason),
                                                  .failedAtMs = millisOf(clock())});
                return;
            }
            // The width travels with the result, which is where the mask is chosen by it.
            const int width = picture.image.width();
            debugPrintEx(QStringLiteral("-> Forecast width:  ") + QString::number(width));
            retrieval->finish(RetrievalResult{.picture = resolved,
                                              .width = width,
                                              .refreshFailure = pageAnswer,
                                              .failedAtMs = answeredAtMs});
        });
}
