#pragma once

// The retrievals of one page state against a service, with no window: what
// the fault matrix, the retrieval tests and their helpers share.
#include "core/forecast/imagecache.h"
#include "core/forecast/meteoservice.h"
#include "core/forecast/networkpicture.h"
#include "core/forecast/retrieval.h"
#include "core/net/httpclient.h"
#include "core/state/appstate.h"

#include <QObject>
#include <QTest>
#include <memory>
#include <optional>

// What a page state holds for the retrievals: its two fields, which go with it.
struct PageFields final : QObject
{
    NetworkPictureRef forecastPicture = std::make_shared<NetworkPicture>(QString());
    qint64 lastLoadMs = 0;
};

class Retrievals
{
public:
    Retrievals(MyHttpOverrides &http, const QString &serviceBaseUrl)
        : http(http)
    {
        serviceAt(serviceBaseUrl);
        state.setPictureUrlTemplate(MeteoService::pictureUrlTemplate(serviceBaseUrl));
    }

    // The page comes from there from now on.
    void serviceAt(const QString &baseUrl)
    {
        // Every reading of the clock is a second later, so no two picture URLs share a download.
        retriever = std::make_unique<ForecastRetriever>(http, baseUrl, state, images,
                                                        [this] { return nowMicros += 1'000'000; });
    }

    std::shared_ptr<Retrieval> start()
    {
        return retriever->retrieve(page.get(), page->forecastPicture, page->lastLoadMs);
    }
    const NetworkPictureRef &forecastPicture() const { return page->forecastPicture; }
    qint64 lastLoadMs() const { return page->lastLoadMs; }

    // The retrieval's one result, or nothing while it is still pending after the wait. A
    // result that comes later finds nothing of this call.
    static std::optional<RetrievalResult> finished(const std::shared_ptr<Retrieval> &retrieval,
                                                   int waitMs = 20000)
    {
        auto result = std::make_shared<std::optional<RetrievalResult>>();
        QObject::connect(retrieval.get(), &Retrieval::finished, retrieval.get(),
                         [result](const RetrievalResult &r) { *result = r; });
        (void)QTest::qWaitFor([&] { return result->has_value(); }, waitMs);
        return *result;
    }

    static constexpr qint64 startMicros = Q_INT64_C(1797458970000000);
    qint64 nowMicros = startMicros;
    MyHttpOverrides &http;
    AppState state;
    ImageCache images{http};
    std::unique_ptr<ForecastRetriever> retriever;
    std::unique_ptr<PageFields> page = std::make_unique<PageFields>();
};
