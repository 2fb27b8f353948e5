// A retrieval's road: the service page, then the picture through the cache, then its result.
#include "core/forecast/retrieval.h"

#include "core/base/global.h"
#include "core/forecast/imagecache.h"
#include "core/net/httpclient.h"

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
                                                  .reason = {.kind = outcome.failureKind}});
                return;
            }
            if (outcome.status == 200) {
                forecastPicture = std::make_shared<NetworkPicture>(outcome.pictureUrl);
                lastLoadMs = millisOf(clock());
            }
            debugPrintEx(QStringLiteral("-> getPage(forecast):  ") +
                         loggedValue(outcome.pictureUrl));
            const NetworkPictureRef resolved = forecastPicture;
            // After a page that answered with an error, the previous picture that failed as well
            // (or never was, before the first good page) is not news to the user: the server's
            // answer is.
            const std::optional<FailureReason> pageAnswer =
                outcome.status == 200
                    ? std::nullopt
                    : std::optional(FailureReason{.kind = FailureReason::Kind::ServerError,
                                                  .status = outcome.status});
            // The cache outlives the owner: a late picture must find it gone.
            const QPointer<QObject> alive(owner);
            images.resolve(resolved->url(), resolved->scale(), number)
                ->addListener([alive, retrieval, resolved,
                               pageAnswer](const PictureOutcome &picture) {
                    if (!alive)
                        return;
                    if (picture.failed()) {
                        retrieval->finish(RetrievalResult{
                            .error = picture.error, .reason = pageAnswer.value_or(picture.reason)});
                        return;
                    }
                    // The width travels with the result, which is where the mask is chosen by it.
                    const int width = picture.image.width();
                    debugPrintEx(QStringLiteral("-> Forecast width:  ") + QString::number(width));
                    retrieval->finish(RetrievalResult{.picture = resolved, .width = width});
                });
        },
        number);
    return retrieval;
}
