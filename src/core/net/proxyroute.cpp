// Asking Qt's proxy factory for a URL's proxies and taking the first that can carry the request.
#include "core/net/proxyroute.h"

#include <QNetworkProxyFactory>
#include <QUrl>

QString ProxyRoute::proxyName() const
{
    const QString host = proxy.hostName();
    return (host.contains(u':') ? u'[' + host + u']' : host) + u':' + QString::number(proxy.port());
}

namespace {

// The ports Qt gives a proxy named without one.
constexpr quint16 socksProxyPort = 1080;
constexpr quint16 httpProxyPort = 8080;

} // namespace

std::optional<ProxyRoute> proxyRouteFor(const QUrl &url)
{
    const bool secure = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    const QList<QNetworkProxy> proxies =
        QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(url));
    if (proxies.isEmpty())
        return ProxyRoute{};
    for (QNetworkProxy proxy : proxies) {
        // A proxy named without a port, as Qt's own reading of the environment takes it.
        if (proxy.port() == 0)
            proxy.setPort(proxy.type() == QNetworkProxy::Socks5Proxy ? socksProxyPort
                                                                     : httpProxyPort);
        switch (proxy.type()) {
        case QNetworkProxy::NoProxy:
        case QNetworkProxy::DefaultProxy:
            return ProxyRoute{};
        case QNetworkProxy::HttpProxy:
            return ProxyRoute{.way =
                                  secure ? ProxyRoute::Way::Tunnelled : ProxyRoute::Way::Forwarded,
                              .proxy = proxy};
        case QNetworkProxy::HttpCachingProxy:
            if (!secure)
                return ProxyRoute{.way = ProxyRoute::Way::Forwarded, .proxy = proxy};
            break;
        case QNetworkProxy::Socks5Proxy:
            return ProxyRoute{.way = ProxyRoute::Way::Tunnelled, .proxy = proxy};
        case QNetworkProxy::FtpCachingProxy:
            break;
        }
    }
    return std::nullopt;
}
