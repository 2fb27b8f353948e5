// The service's page fetched and its run stamp read, and the picture address built from it.
#include "core/forecast/meteoservice.h"

#include "core/base/global.h"
#include "core/net/httpclient.h"
#include "core/state/appstate.h"

#include <QRegularExpression>
#include <QUrl>

namespace {

const QString ntype = QStringLiteral("0u");
const QString lang = QStringLiteral("en");
const QString scriptTag = QStringLiteral("<script language='javascript'>");

} // namespace

QString fillTemplate(QString text, const std::vector<std::pair<QString, QString>> &values)
{
    for (const auto &[placeholder, value] : values)
        text.replace(placeholder, value);
    return text;
}

MeteoService::MeteoService(MyHttpOverrides &http, QString serviceBaseUrl, AppState &state,
                           Clock clock)
    : http(http)
    , serviceBaseUrl(std::move(serviceBaseUrl))
    , state(state)
    , clock(std::move(clock))
{}

QString MeteoService::pageUrlTemplate(const QString &serviceBaseUrl)
{
    return serviceBaseUrl +
           QStringLiteral("/um/php/meteorogram_map_um.php?ntype=%ntype%&row=%row%&col=%col%"
                          "&lang=%lang%");
}

QString MeteoService::pictureUrlTemplate(const QString &serviceBaseUrl)
{
    return serviceBaseUrl +
           QStringLiteral("/um/metco/mgram_pict.php?ntype=%ntype%&fdate=%fdate%&row=%row%"
                          "&col=%col%&lang=%lang%&dummy=%dummy%");
}

QString MeteoService::pageUrl() const
{
    const Location &location = state.location();
    return fillTemplate(pageUrlTemplate(serviceBaseUrl),
                        {{QStringLiteral("%ntype%"), ntype},
                         {QStringLiteral("%row%"), location.gridRow},
                         {QStringLiteral("%col%"), location.gridCol},
                         {QStringLiteral("%lang%"), lang}});
}

void MeteoService::fetchPage(QObject *context, std::function<void(const PageOutcome &)> done,
                             quint64 retrieval)
{
    const QString url = pageUrl();
    debugPrintEx(QStringLiteral("-> getPage(mainpage):  ") + loggedValue(url));
    http.createHttpClient().get(
        QUrl(url), context,
        [this, done = std::move(done)](const HttpResult &result) {
            PageOutcome outcome;
            if (result.failed) {
                debugPrintEx(QStringLiteral("<!> Error during HTTP request: ") +
                             loggedValue(result.error));
                outcome.failed = true;
                outcome.error = result.error;
                outcome.failureKind = result.failureKind;
                done(outcome);
                return;
            }
            outcome.status = result.status;
            if (result.status == 200) {
                const std::optional<QString> body = decodeBody(result.body, result.contentType);
                if (!body) {
                    outcome.failed = true;
                    outcome.error = QStringLiteral("The page's body does not decode as %1")
                                        .arg(QString::fromLatin1(result.contentType));
                    done(outcome);
                    return;
                }
                ForecastAddress address = state.forecastAddress();
                address.forecastDate = getMeteoJSVarS(*body, QStringLiteral("UM_SYYYY")) +
                                       getMeteoJSVarS(*body, QStringLiteral("UM_SMM")) +
                                       getMeteoJSVarS(*body, QStringLiteral("UM_SDD")) +
                                       getMeteoJSVarS(*body, QStringLiteral("UM_SST"));
                state.setForecastAddress(address);
                outcome.pictureUrl = makeURL();
            }
            done(outcome);
        },
        HttpLimits{.maxBodyBytes = textBodyLimit, .retrieval = [retrieval] { return retrieval; }});
}

QString MeteoService::getMeteoJSVarS(const QString &body, const QString &name)
{
    if (body.isEmpty() || !body.toLower().startsWith(scriptTag))
        return {};
    const QRegularExpression variable(name + QStringLiteral("=\"([0-9]*)\""));
    const QRegularExpressionMatch match = variable.match(body);
    return match.hasMatch() ? match.captured(1) : QString();
}

QString MeteoService::makeURL()
{
    const QString pictureTemplate = state.pictureUrlTemplate();
    ForecastAddress address = state.forecastAddress();
    address.dummyStamp = QString::number(millisOf(clock()) / millisPerSecond);
    state.setForecastAddress(address);
    const Location &location = state.location();
    return fillTemplate(pictureTemplate, {{QStringLiteral("%ntype%"), ntype},
                                          {QStringLiteral("%fdate%"), address.forecastDate},
                                          {QStringLiteral("%row%"), location.gridRow},
                                          {QStringLiteral("%col%"), location.gridCol},
                                          {QStringLiteral("%lang%"), lang},
                                          {QStringLiteral("%dummy%"), address.dummyStamp}});
}
