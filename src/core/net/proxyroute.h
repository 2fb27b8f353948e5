// Which way a request goes: straight to its server, or through the proxy that the system's
// settings name for its URL.
#pragma once

#include <QNetworkProxy>
#include <QString>
#include <optional>

class QUrl;

struct ProxyRoute
{
    enum class Way {
        Direct,
        // A plain request handed to an HTTP proxy whole, its target in absolute form.
        Forwarded,
        // A connection the proxy opens to the server for us (CONNECT or SOCKS5),
        // the request inside it as if direct.
        Tunnelled,
    };

    Way way = Way::Direct;
    QNetworkProxy proxy{QNetworkProxy::NoProxy};

    // "host:port" of the proxy, for messages and for telling kept connections apart.
    QString proxyName() const;
};

// The route that the system's proxy settings give the URL, decided for each
// request as Qt's access manager decides it (the environment's http_proxy,
// https_proxy and no_proxy through libproxy on Linux, the user's Internet
// settings on Windows; never a proxy for a loopback address). Empty when the
// settings name only proxies that cannot carry the request.
std::optional<ProxyRoute> proxyRouteFor(const QUrl &url);
