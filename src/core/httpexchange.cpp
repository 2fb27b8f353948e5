// One GET on sockets of its own: connecting, the request, the answer, redirects and time limits.
#include "httpexchange.h"

#include "idleconnections.h"

#include <QSslSocket>
#include <QTcpSocket>

namespace {

constexpr int maxRedirects = 10;
// How much the socket may hold before this thread reads it: a server that
// sends faster than the answer is read waits in its own buffers, not ours.
constexpr qint64 socketBuffer = 256 * 1024;
// Bounds each piece handed to the reader, so its verdict is checked at least once every 64 KiB.
constexpr qint64 readPiece = 64 * 1024;

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool isWebScheme(const QString &scheme)
{
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// Builds the whole request head. It has no Connection header, and HTTP/1.1 keeps connections open
// by default, which is what lets complete() hand the socket on.
QByteArray requestFor(const QUrl &url)
{
    QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty())
        target = "/";
    if (url.hasQuery())
        target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    // Only an IPv6 address contains a colon here. Brackets keep its colons apart from the port's,
    // as in [::1]:8080.
    if (host.contains(':'))
        host = '[' + host + ']';
    const int defaultPort = url.scheme() == QLatin1String("https") ? 443 : 80;
    if (url.port(defaultPort) != defaultPort)
        host += ':' + QByteArray::number(url.port());
    // The user agent and the encodings a browser names, so that servers answer
    // as they answer everybody.
    return "GET " + target + " HTTP/1.1\r\nHost: " + host +
           "\r\nUser-Agent: Mozilla/5.0\r\nAccept-Encoding: gzip, deflate\r\n\r\n";
}

} // namespace

// The context becomes the parent, so destroying it destroys the exchange too, and the continuation
// never runs.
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
        fail(QStringLiteral("Nothing came from the server for %1 seconds")
                 .arg(double(this->settings.silence.count()) / 1000.0));
    });
    connect(&headTimer, &QTimer::timeout, this,
            [this] { fail(QStringLiteral("The answer's headers did not come in time")); });
    connect(&deadlineTimer, &QTimer::timeout, this,
            [this] { fail(QStringLiteral("The answer did not come in time")); });
    // Started once and never restarted by connectTo(), so this limit spans all redirects and a
    // retry, while the other two timers start afresh with each connection.
    if (this->settings.deadline.count() > 0)
        deadlineTimer.start(this->settings.deadline);
    // Later, like every other outcome, so callers see one order.
    QMetaObject::invokeMethod(
        this, [this] { connectTo(this->url); }, Qt::QueuedConnection);
}

// Detaches the socket while the members still exist, so closing it cannot call back into a
// half-destroyed exchange.
HttpExchange::~HttpExchange()
{
    dropConnection();
}

// Starts one hop with a fresh reader and a kept or new socket. It overwrites the socket pointer
// without closing the old one, so callers with a live connection must call dropConnection() first.
void HttpExchange::connectTo(const QUrl &target, bool mayReuse)
{
    url = target;
    const QString scheme = url.scheme().toLower();
    if (!isWebScheme(scheme)) {
        fail(QStringLiteral("Protocol \"%1\" is unknown").arg(scheme));
        return;
    }
    reader = std::make_unique<HttpResponseReader>(settings.maxBodyBytes);
    socket = mayReuse && settings.idle ? settings.idle->take(url) : nullptr;
    reused = socket != nullptr;
    if (reused) {
        // A kept socket comes back without a parent; this exchange has to own it from here.
        socket->setParent(this);
    } else if (scheme == QLatin1String("https")) {
        auto *secure = new QSslSocket(this);
        // Ordinary certificate validation, against the host's own name: a
        // server must prove who it is, and no error is ever ignored.
        secure->setSslConfiguration(settings.tls);
        socket = secure;
        // Waits for the handshake, not just the TCP connection, before the request is written.
        connect(secure, &QSslSocket::encrypted, this, &HttpExchange::sendRequest);
    } else {
        socket = new QTcpSocket(this);
        connect(socket, &QTcpSocket::connected, this, &HttpExchange::sendRequest);
    }
    socket->setReadBufferSize(socketBuffer);
    const auto heard = [this] {
        if (settings.silence.count() > 0)
            silenceTimer.start(settings.silence);
    };
    connect(socket, &QTcpSocket::connected, this, heard);
    connect(socket, &QTcpSocket::bytesWritten, this, heard);
    connect(socket, &QTcpSocket::readyRead, this, heard);
    connect(socket, &QTcpSocket::readyRead, this, &HttpExchange::readAnswer);
    connect(socket, &QTcpSocket::disconnected, this, &HttpExchange::connectionClosed);
    connect(socket, &QTcpSocket::errorOccurred, this, &HttpExchange::socketFailed);
    // Also started before connecting, so a server that never accepts the connection runs into the
    // silence limit.
    heard();
    // A kept connection is already open and will not signal connected or encrypted again, so the
    // request goes out directly.
    if (reused) {
        sendRequest();
        return;
    }
    const auto port = quint16(url.port(scheme == QLatin1String("https") ? 443 : 80));
    if (auto *secure = qobject_cast<QSslSocket *>(socket))
        secure->connectToHostEncrypted(url.host(), port);
    else
        socket->connectToHost(url.host(), port);
}

// The header limit counts from here, so time spent connecting is not charged to it.
void HttpExchange::sendRequest()
{
    if (settings.headWithin.count() > 0)
        headTimer.start(settings.headWithin);
    socket->write(requestFor(url));
}

// Feeds the reader until the answer completes, fails or moves elsewhere. The socket is tested on
// every turn because handling a piece can drop it.
void HttpExchange::readAnswer()
{
    while (socket && socket->bytesAvailable() > 0) {
        const bool hadHead = reader->headComplete();
        const QByteArray piece = socket->read(readPiece);
        const HttpResponseReader::State state = reader->feed(piece);
        if (state == HttpResponseReader::State::Failed) {
            fail(reader->error());
            return;
        }
        // True only for the piece that finishes the headers, so a redirect is considered once per
        // answer. After one is followed, reader and socket belong to the new hop, hence the
        // immediate return. A redirect not followed is read on like any other answer.
        if (!hadHead && reader->headComplete()) {
            headTimer.stop();
            if (followRedirect())
                return;
        }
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
    if (reader->closed() == HttpResponseReader::State::Complete) {
        complete();
        return;
    }
    fail(reader->error());
}

void HttpExchange::socketFailed()
{
    if (!socket)
        return;
    // A server's close arrives as an error too, yet bytes may still be buffered, so it takes the
    // path of an ordinary close.
    if (socket->error() == QAbstractSocket::RemoteHostClosedError) {
        connectionClosed();
        return;
    }
    if (!retriedAfterStaleConnection())
        fail(socket->errorString());
}

// A server may close a kept connection just as the next request goes out. If no byte of an answer
// has come, the GET is sent again on a new connection. Passing false for mayReuse makes reused
// false, so the retry cannot itself be retried. On true the caller must stop, since the socket and
// reader have been replaced.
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
    // Taken from the reader before finish() drops the connection.
    HttpResult result{
        false, {}, reader->status(), reader->header("Content-Type"), reader->takeBody()};
    if (reader->connectionReusable() && settings.idle &&
        socket->state() == QAbstractSocket::ConnectedState) {
        silenceTimer.stop();
        headTimer.stop();
        // Clearing the member first keeps finish() from aborting the socket. Our slots are
        // detached before keep() attaches its own and takes ownership, so the connection outlives
        // this exchange.
        QTcpSocket *kept = std::exchange(socket, nullptr);
        kept->disconnect(this);
        settings.idle->keep(url, kept);
    }
    finish(std::move(result));
}

bool HttpExchange::followRedirect()
{
    // Ten redirects are followed; the eleventh redirect answer is delivered with its 3xx status.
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
    // The rest of the redirect's body is not read, so this connection is closed instead of kept.
    dropConnection();
    connectTo(target);
    return true;
}

// Can be called repeatedly; without a socket it only stops the timers. The pointer is cleared and
// our slots detached before abort(), which may emit signals at once and would otherwise re-enter
// connectionClosed().
void HttpExchange::dropConnection()
{
    silenceTimer.stop();
    headTimer.stop();
    if (!socket)
        return;
    QTcpSocket *closing = std::exchange(socket, nullptr);
    closing->disconnect(this);
    closing->abort();
    // Perhaps within one of its own signals.
    closing->deleteLater();
}

// The first outcome wins and later calls do nothing. The continuation and result move into a call
// queued on the parent, so they survive this object's deletion but are dropped if the parent dies
// first.
void HttpExchange::finish(HttpResult result)
{
    if (finished)
        return;
    finished = true;
    deadlineTimer.stop();
    dropConnection();
    QMetaObject::invokeMethod(
        parent(), [done = std::move(done), result = std::move(result)] { done(result); },
        Qt::QueuedConnection);
    deleteLater();
}
