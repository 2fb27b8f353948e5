// The client side of the meteogram service: the page request and how it ended, the picture
// address filled in from its template, and the page's script variables.
#pragma once

#include "core/base/clock.h"
#include "core/net/failurereason.h"

#include <QString>
#include <functional>
#include <utility>
#include <vector>

class AppState;
class MyHttpOverrides;
class QObject;

// How the page request of one retrieval ended.
struct PageOutcome
{
    // The request failed or its body did not decode: the retrieval ends.
    bool failed = false;
    QString error{};
    // What a failure comes to for the user.
    FailureReason::Kind failureKind = FailureReason::Kind::Other;
    // The page's answer, when one came.
    int status = 0;
    // Built after a page answered 200, empty after any other status.
    QString pictureUrl{};
};

// Plain replace-all of each placeholder in turn, values inserted unescaped.
QString fillTemplate(QString text, const std::vector<std::pair<QString, QString>> &values);

// The client side of the meteogram service: the page that announces the
// model run, and the picture URL that names it.
class MeteoService final
{
public:
    MeteoService(MyHttpOverrides &http, QString serviceBaseUrl, AppState &state,
                 Clock clock = systemClockMicros);

    static QString pageUrlTemplate(const QString &serviceBaseUrl);
    static QString pictureUrlTemplate(const QString &serviceBaseUrl);

    // The page URL for the current location.
    QString pageUrl() const;

    // Fetches the page, records the run stamp and builds the picture URL.
    // retrieval: the retrieval it serves, as the client factory numbered it (0: none).
    void fetchPage(QObject *context, std::function<void(const PageOutcome &)> done,
                   quint64 retrieval = 0);

    // The picture URL for the current location and the last run announced, stamped with the
    // clock's current second, which it records as the forecast address's stamp.
    QString makeURL();

    // The digits of one script variable of the page; empty when the page
    // does not begin with its tag or the variable is not there as digits.
    static QString getMeteoJSVarS(const QString &body, const QString &name);

private:
    MyHttpOverrides &http;
    QString serviceBaseUrl;
    AppState &state;
    Clock clock;
};
