// One GET on sockets of its own: connecting, the request, the answer, redirects and time limits.
#include "core/net/httpexchange.h"

#include "core/net/connectionbudget.h"
#include "core/net/dialer.h"
#include "core/net/idleconnections.h"
#include "core/net/resetprobe.h"

#include <QSslSocket>
#include <QTcpSocket>

namespace {

// More than any real site asks for; a loop of redirects ends here.
constexpr int maxRedirects = 10;
constexpr int httpPort = 80;
constexpr int httpsPort = 443;
// What a proxy that forwards a plain request answers when it wants credentials.
constexpr int proxyAuthenticationRequired = 407;
// How much the socket may hold before this thread reads it: a server that
// sends faster than the answer is read waits in its own buffers, not ours.
constexpr qint64 socketBuffer = 256 * 1024;
// A full socket buffer of 256 KiB is thus fed to the reader in four pieces.
constexpr qint64 readPiece = 64 * 1024;

double secondsOf(std::chrono::milliseconds time)
{
    // A fractional result keeps short limits readable in the messages: 1500 ms gives 1.5.
    return std::chrono::duration<double>(time).count();
}

// Other 3xx statuses, such as 300 and 304, count as ordinary answers.
bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Compares exactly, so the scheme must already be in lower case, as both callers make it.
bool isWebScheme(const QString &scheme)
{
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

int defaultPortOf(const QUrl &url)
{
    return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? httpsPort
                                                                                  : httpPort;
}

QByteArray requestFor(const QUrl &url, const ProxyRoute &route)
{
    QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty())
        target = "/";
    if (url.hasQuery())
        target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    // QUrl gives an IPv6 address without its brackets; they must be put back, or its colons would
    // run into the port's.
    if (host.contains(':'))
        host = '[' + host + ']';
    const int defaultPort = defaultPortOf(url);
    if (url.port(defaultPort) != defaultPort)
        host += ':' + QByteArray::number(url.port());
    // Filled only for a forwarded request. On the other routes connectTo() hands the proxy to the
    // socket, credentials included, and the server behind it must not see them.
    QByteArray proxyHeaders;
    if (route.way == ProxyRoute::Way::Forwarded) {
        // A proxy is told the whole address; the server's own name stays in Host.
        target = url.scheme().toLower().toLatin1() + "://" + host + target;
        if (!route.proxy.user().isEmpty()) {
            const QString credentials = route.proxy.user() + u':' + route.proxy.password();
            proxyHeaders = "Proxy-Authorization: Basic " + credentials.toUtf8().toBase64() + "\r\n";
        }
    }
    // The user agent and the encodings a browser names, so that servers answer
    // as they answer everybody.
    return "GET " + target + " HTTP/1.1\r\nHost: " + host + "\r\n" + proxyHeaders +
           "User-Agent: Mozilla/5.0\r\nAccept-Encoding: gzip, deflate\r\n\r\n";
}

} // namespace

// Wires the timers and enters the budget before connecting, because connectTo() may already fail
// the request or ask the budget for room. The settings parameter has been moved from by the time
// the body runs, hence this->settings throughout.
HttpExchange::HttpExchange(const QUrl &url, Settings settings, QObject *context,
                           std::function<void(const HttpResult &)> done)
    : QObject(context)
    , settings(std::move(settings))
    , done(std::move(done))
    , url(url)
{
    for (QTimer *timer : {&silenceTimer, &headTimer, &deadlineTimer})
        timer->setSingleShot(true);
    connect(&silenceTimer, &QTimer::timeout, this, [this] {
        // The proxy is asked about first, so that the message names it when it is the silent one.
        // A true result means the request has already been failed.
        if (!failedForSilentProxy(this->settings.silence))
            fail(QStringLiteral("Nothing came from the server for %1 seconds")
                     .arg(secondsOf(this->settings.silence)),
                 FailureReason::Kind::NoAnswerInTime);
    });
    connect(&headTimer, &QTimer::timeout, this, [this] {
        if (!failedForSilentProxy(this->settings.headWithin))
            fail(QStringLiteral("The answer's headers did not come in time"),
                 FailureReason::Kind::NoAnswerInTime);
    });
    connect(&deadlineTimer, &QTimer::timeout, this, [this] {
        fail(QStringLiteral("The answer did not come in time"),
             FailureReason::Kind::NoAnswerInTime);
    });
    // Started once here and stopped only in finish(), so redirects and a retry all share the one
    // deadline.
    if (this->settings.deadline.count() > 0)
        deadlineTimer.start(this->settings.deadline);
    if (this->settings.budget) {
        this->settings.budget->enter(this, this->settings.retrieval, [this] {
            fail(QString::fromLatin1(gaveWayToNewerRetrieval), FailureReason::Kind::Other);
        });
    }
    // At once: the connection and the request are under way while the caller goes on with its
    // own work. The outcome still comes later, as every outcome does.
    connectTo(this->url);
}

HttpExchange::~HttpExchange()
{
    // When the context is destroyed first, done is not called. The connection is dropped here,
    // while the members its signals would reach still exist.
    dropConnection();
}

// Starts the first request, each redirect and the retry after a stale connection. Route and reader
// are replaced, so nothing of an earlier answer is left; the redirect and the retry call
// dropConnection() beforehand, since dialer and socket are overwritten without being closed.
void HttpExchange::connectTo(const QUrl &target, bool mayReuse)
{
    url = target;
    const QString scheme = url.scheme().toLower();
    if (!isWebScheme(scheme)) {
        fail(QStringLiteral("Protocol \"%1\" is unknown").arg(scheme), FailureReason::Kind::Other);
        return;
    }
    const std::optional<ProxyRoute> found = proxyRouteFor(url);
    if (!found) {
        fail(QStringLiteral("No proxy that the system's settings name can carry %1")
                 .arg(url.toDisplayString(QUrl::RemoveUserInfo)),
             FailureReason::Kind::ProxyRefused);
        return;
    }
    route = *found;
    reader = std::make_unique<HttpResponseReader>(settings.maxBodyBytes);
    // Starts the silence limit before there is a connection, so that connecting counts against it
    // too.
    heard();
    // connectionKey() reads url and route, so both must be set by now.
    QTcpSocket *kept = mayReuse && settings.idle ? settings.idle->take(connectionKey()) : nullptr;
    reused = kept != nullptr;
    if (reused) {
        listenTo(kept);
        sendRequest();
        return;
    }
    Dialer::Target dialed;
    // For a forwarded request the proxy is dialled as if it were the server: plain TCP, with no
    // proxy set on the socket.
    if (route.way == ProxyRoute::Way::Forwarded) {
        dialed.host = route.proxy.hostName();
        dialed.port = route.proxy.port();
    } else {
        dialed.host = url.host();
        dialed.port = quint16(url.port(defaultPortOf(url)));
        if (scheme == QLatin1String("https"))
            dialed.tls = settings.tls->configuration();
        dialed.proxy = route.proxy;
    }
    // For a forwarded request this looks up the proxy's own name. In a tunnel the proxy resolves
    // the host, and the dialer would not use the addresses.
    if (route.way != ProxyRoute::Way::Tunnelled)
        dialed.knownAddresses = settings.hostAddresses.value(dialed.host.toLower());
    dialer = new Dialer(std::move(dialed), settings.budget, this, this);
    connect(dialer, &Dialer::connected, this, &HttpExchange::connectionMade);
    connect(dialer, &Dialer::failed, this, &HttpExchange::connectionFailed);
    // Comes last because an attempt may fail within the call: both signals must be connected by
    // then, and the failure may already have cleared dialer on return.
    dialer->start();
}

void HttpExchange::connectionMade(QTcpSocket *made)
{
    // A set dialer means "still connecting" to failedForSilentProxy() and dropConnection(), so it
    // is cleared first. Its deletion waits because this runs within its own signal.
    std::exchange(dialer, nullptr)->deleteLater();
    listenTo(made);
    heard();
    // The dialer hands a TLS socket over before its handshake is done, so the request waits for
    // encrypted(). Until then only the silence limit and the deadline apply; the headers' limit
    // starts in sendRequest().
    if (auto *secure = qobject_cast<QSslSocket *>(made))
        connect(secure, &QSslSocket::encrypted, this, &HttpExchange::sendRequest);
    else
        sendRequest();
}

void HttpExchange::connectionFailed(QAbstractSocket::SocketError error, const QString &reason)
{
    if (error == QAbstractSocket::ProxyAuthenticationRequiredError) {
        fail(proxyAsksForCredentials(), FailureReason::Kind::ProxyCredentials);
        return;
    }
    // Whatever went wrong on the way to a proxy, or behind it, the proxy is where the user looks.
    switch (route.way) {
    case ProxyRoute::Way::Direct:
        fail(reason, failureKindOf(error));
        break;
    case ProxyRoute::Way::Forwarded:
        fail(QStringLiteral("The proxy %1 cannot be reached: %2").arg(route.proxyName(), reason),
             FailureReason::Kind::ProxyRefused);
        break;
    case ProxyRoute::Way::Tunnelled:
        fail(QStringLiteral("Through the proxy %1: %2").arg(route.proxyName(), reason),
             FailureReason::Kind::ProxyRefused);
        break;
    }
}

// Serves both ways a proxy can ask: the socket's error while a tunnel is set up, and a 407 answer
// to a forwarded request.
QString HttpExchange::proxyAsksForCredentials() const
{
    return route.proxy.user().isEmpty()
               ? QStringLiteral("The proxy %1 asks for credentials; none are set for it")
                     .arg(route.proxyName())
               : QStringLiteral("The proxy %1 asks for credentials; it refused the ones set "
                                "for it")
                     .arg(route.proxyName());
}

bool HttpExchange::failedForSilentProxy(std::chrono::milliseconds waited)
{
    // Nothing from the proxy: no connection, a tunnel's handshake included, or, where it
    // forwards the request itself, not a byte of its answer.
    const bool silentProxy =
        route.way != ProxyRoute::Way::Direct &&
        (dialer || (route.way == ProxyRoute::Way::Forwarded && reader->nothingYet()));
    if (!silentProxy)
        return false;
    fail(QStringLiteral("Nothing came from the proxy %1 for %2 seconds")
             .arg(route.proxyName())
             .arg(secondsOf(waited)),
         FailureReason::Kind::ProxyRefused);
    return true;
}

void HttpExchange::listenTo(QTcpSocket *made)
{
    socket = made;
    socket->setParent(this);
    // complete() counted a kept socket as the idle connections' own; this counts it as the
    // exchange's again.
    if (settings.budget)
        settings.budget->track(socket, this);
    socket->setReadBufferSize(socketBuffer);
    connect(socket, &QTcpSocket::bytesWritten, this, &HttpExchange::heard);
    connect(socket, &QTcpSocket::readyRead, this, &HttpExchange::heard);
    connect(socket, &QTcpSocket::readyRead, this, &HttpExchange::readAnswer);
    connect(socket, &QTcpSocket::disconnected, this, &HttpExchange::connectionClosed);
    connect(socket, &QTcpSocket::errorOccurred, this, &HttpExchange::socketFailed);
}

void HttpExchange::heard()
{
    // Starting a running timer begins its wait anew: with a limit of 60 seconds, a byte at second
    // 59 moves the failure to second 119.
    if (settings.silence.count() > 0)
        silenceTimer.start(settings.silence);
}

void HttpExchange::sendRequest()
{
    // Unlike the silence limit, this one is not extended by arriving bytes. Each request sent,
    // after a redirect as well, gets the full time.
    if (settings.headWithin.count() > 0)
        headTimer.start(settings.headWithin);
    socket->write(requestFor(url, route));
}

void HttpExchange::readAnswer()
{
    // Qt does not signal readyRead again for bytes left lying, so everything available is read
    // now.
    while (socket && socket->bytesAvailable() > 0) {
        // Remembered before feeding, so that the steps below run once, on the piece that completes
        // the headers.
        const bool hadHead = reader->headComplete();
        const QByteArray piece = socket->read(readPiece);
        const HttpResponseReader::State state = reader->feed(piece);
        if (state == HttpResponseReader::State::Failed) {
            fail(reader->error(), reader->failureKind());
            return;
        }
        if (!hadHead && reader->headComplete()) {
            headTimer.stop();
            // From a server reached directly or through a tunnel, 407 is passed on like any other
            // status.
            if (route.way == ProxyRoute::Way::Forwarded &&
                reader->status() == proxyAuthenticationRequired) {
                fail(proxyAsksForCredentials(), FailureReason::Kind::ProxyCredentials);
                return;
            }
            // Comes before the check for a complete answer, so a followed redirect's body is never
            // delivered. Afterwards socket and reader belong to the next request or are gone,
            // hence the return.
            if (followRedirect())
                return;
            // While the socket still holds the connection: Qt reports a reset as a close.
            if (reader->bodyRunsToClose())
                resetProbe = std::make_unique<ResetProbe>(socket->socketDescriptor());
        }
        // A short answer may bring its headers and whole body in one piece, so this follows the
        // steps for the headers.
        if (state == HttpResponseReader::State::Complete) {
            complete();
            return;
        }
    }
}

void HttpExchange::connectionClosed()
{
    if (!socket)
        return;
    // What came with the close is still to be read.
    readAnswer();
    if (!socket || finished || retriedAfterStaleConnection())
        return;
    // The reader judges whether the answer is whole now that the connection has ended. The probe
    // exists only for a body that runs to the close, where a reset must be told from a proper end;
    // otherwise the end is reported as a plain close.
    const bool reset = resetProbe && resetProbe->wasReset();
    if ((reset ? reader->reset() : reader->closed()) == HttpResponseReader::State::Complete) {
        complete();
        return;
    }
    fail(reader->error(), reader->failureKind());
}

void HttpExchange::socketFailed()
{
    if (!socket)
        return;
    // A server's close arrives as an error too, yet may be the proper end of a body, so it is
    // judged there. Other errors, a failed TLS handshake included, fail the request unless a stale
    // connection explains them.
    if (socket->error() == QAbstractSocket::RemoteHostClosedError) {
        connectionClosed();
        return;
    }
    if (!retriedAfterStaleConnection())
        fail(socket->errorString(), failureKindOf(socket->error()));
}

// A server may close an idle connection just as a request goes out on it. If not a byte of the
// answer has come, the GET is sent again on a new connection. That happens once at most per
// address: passing false leaves reused unset.
bool HttpExchange::retriedAfterStaleConnection()
{
    if (!reused || !reader->nothingYet())
        return false;
    dropConnection();
    connectTo(url, false);
    return true;
}

void HttpExchange::complete()
{
    HttpResult result{.status = reader->status(),
                      .contentType = reader->header("Content-Type"),
                      .body = reader->takeBody()};
    if (reader->connectionReusable() && settings.idle &&
        socket->state() == QAbstractSocket::ConnectedState) {
        silenceTimer.stop();
        headTimer.stop();
        // Taken out of the member so that dropConnection(), called through finish(), does not
        // abort the connection being kept.
        QTcpSocket *kept = std::exchange(socket, nullptr);
        kept->disconnect(this);
        if (settings.budget)
            settings.budget->track(kept, settings.idle);
        settings.idle->keep(connectionKey(), kept);
    }
    finish(std::move(result));
}

bool HttpExchange::followRedirect()
{
    // With ten redirects followed, the next one is not: its 3xx answer goes to the caller as it
    // came.
    if (!isRedirect(reader->status()) || redirects >= maxRedirects)
        return false;
    const QByteArray location = reader->header("Location");
    if (location.isEmpty())
        return false;
    const QUrl target = url.resolved(QUrl::fromEncoded(location));
    const QString scheme = target.scheme().toLower();
    // Never from a secure channel to a plain one; an answer that names such a
    // place is the answer that came, with its 3xx status.
    if (!target.isValid() || target.host().isEmpty() || !isWebScheme(scheme) ||
        (url.scheme().toLower() == QLatin1String("https") && scheme != QLatin1String("https")))
        return false;
    ++redirects;
    dropConnection();
    connectTo(target);
    return true;
}

QString HttpExchange::connectionKey() const
{
    QString key = url.scheme().toLower() + u' ' + url.host().toLower() + u' ' +
                  QString::number(url.port(defaultPortOf(url)));
    if (route.way != ProxyRoute::Way::Direct)
        key += u' ' + QString::number(int(route.proxy.type())) + u' ' + route.proxyName();
    return key;
}

// Ends whatever stage the connection is in and does nothing to one already gone. The deadline runs
// on, since a redirect or retry may follow.
void HttpExchange::dropConnection()
{
    silenceTimer.stop();
    headTimer.stop();
    resetProbe.reset();
    if (dialer) {
        dialer->stop();
        std::exchange(dialer, nullptr)->deleteLater();
    }
    if (!socket)
        return;
    // Cleared and disconnected before abort(), which may signal the close at once and would lead
    // back into connectionClosed().
    QTcpSocket *closing = std::exchange(socket, nullptr);
    closing->disconnect(this);
    closing->abort();
    // Perhaps within one of its own signals.
    closing->deleteLater();
}

void HttpExchange::finish(HttpResult result)
{
    // The first outcome wins; any later one is ignored, so done is called at most once.
    if (finished)
        return;
    finished = true;
    deadlineTimer.stop();
    dropConnection();
    // Queued on the context, so done runs after the present call has returned and is dropped if
    // the context dies first. It captures nothing of this object, which may be gone by then.
    QMetaObject::invokeMethod(
        parent(), [done = std::move(done), result = std::move(result)] { done(result); },
        Qt::QueuedConnection);
    // Not deleted directly: this may run within a signal of its own timer or socket, or even
    // within the constructor, when the first connectTo() fails.
    deleteLater();
}
