// One GET on connections that no other request is using, from the first connection to the
// answer.
#pragma once

#include "core/net/httpclient.h"
#include "core/net/httpresponsereader.h"
#include "core/net/proxyroute.h"

#include <QAbstractSocket>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>

class ConnectionBudget;
class Dialer;
class IdleConnections;
class QTcpSocket;
class ResetProbe;

// One GET on a connection that no other request is using, and on another for
// each redirect it follows, each by the way the system's proxy settings give
// its URL: one kept idle for that server by that way, or else a new one. Once
// the answer is read in full, a connection that the server offered to keep is
// left idle for the next request to the same server by the same way; any other
// is closed the moment the answer is read or refused, and so is the one a
// redirect leaves. So no request ever waits for another's connection. It
// belongs to its context and goes with it, closing its connection; the
// continuation runs on the context's thread, after the exchange has let go of
// its connection.
class HttpExchange final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HttpExchange)

public:
    struct Settings
    {
        std::shared_ptr<TlsSettings> tls;
        std::chrono::milliseconds silence{};
        std::chrono::milliseconds headWithin{};
        std::chrono::milliseconds deadline{};
        qint64 maxBodyBytes = 0;
        // Where a kept connection is taken from, and where one is left once
        // its answer is read in full and the server offered to keep it; none:
        // every connection is new and closed after its answer.
        QPointer<IdleConnections> idle;
        // What every socket counts against; none: no bound.
        QPointer<ConnectionBudget> budget;
        // The retrieval the request serves (0: none), for the budget.
        std::function<quint64()> retrieval;
        // Names resolved without the system's resolver.
        QHash<QString, QList<QHostAddress>> hostAddresses;
    };

    HttpExchange(const QUrl &url, Settings settings, QObject *context,
                 std::function<void(const HttpResult &)> done);
    ~HttpExchange() override;

private:
    void connectTo(const QUrl &target, bool mayReuse = true);
    void connectionMade(QTcpSocket *made);
    void connectionFailed(QAbstractSocket::SocketError error, const QString &reason);
    void listenTo(QTcpSocket *made);
    void sendRequest();
    void readAnswer();
    void connectionClosed();
    void socketFailed();
    // A kept connection that the server had closed meanwhile: the request
    // goes again, on a new one.
    bool retriedAfterStaleConnection();
    void complete();
    // Follows a redirect the head names, when it may be followed.
    bool followRedirect();
    // What kept connections to the URL's server by the route are filed under.
    QString connectionKey() const;
    QString proxyAsksForCredentials() const;
    // Fails the request, naming the proxy, when nothing at all has come from the proxy it goes
    // through: the proxy is where the user looks, whatever stands behind it.
    bool failedForSilentProxy(std::chrono::milliseconds waited);
    void heard();
    void dropConnection();
    void finish(HttpResult result);
    void fail(const QString &reason, FailureReason::Kind kind)
    {
        finish(HttpResult{.failed = true, .error = reason, .failureKind = kind});
    }

    const Settings settings;
    std::function<void(const HttpResult &)> done;
    QUrl url;
    ProxyRoute route;
    int redirects = 0;
    Dialer *dialer = nullptr;
    QTcpSocket *socket = nullptr;
    bool reused = false;
    std::unique_ptr<HttpResponseReader> reader;
    // Held while a body runs to the close, which a reset must not pass for the end of.
    std::unique_ptr<ResetProbe> resetProbe;
    QTimer silenceTimer;
    QTimer headTimer;
    QTimer deadlineTimer;
    bool finished = false;
};
