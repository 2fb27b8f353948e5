// The fake service's server: requests read, resources answered, and every fault it can serve.
#include "fakemeteoservice.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

#ifdef Q_OS_WIN
#include <winsock2.h>
#else
#include <sys/socket.h>
#endif

namespace {

// Answers HTTP requests over plain TCP or TLS and can spoil each answer in a chosen way. A new
// connection goes to adopt(), whose signal handlers pass arriving bytes to readRequest(); that
// picks the fault for the resource and answers now, later, on releaseHeld() or not at all.
// answer() builds the head and body, then closes, resets, keeps the connection or hands it to one
// of the senders that work by timer or as the queue empties. State of one connection lives in
// dynamic properties of its socket: "answered" blocks a second request, "sending" marks a running
// sender, and the two "closedBy" marks decide whose close is counted.
const QByteArray headerEnd = "\r\n\r\n";
// Also the most that readRequest() peeks at, so the blank line after the headers must end within
// the first 65536 bytes or the request is refused with 414.
constexpr qsizetype requestLimit = 64 * 1024;
// A body without end stops by itself after this long, so nothing of a test
// that has gone wrong keeps a core busy.
constexpr int endlessLimitMs = 60 * 1000;
// A gzip stored block holds one byte less than this, because its length field has 16 bits and ends
// at 65535.
constexpr qsizetype endlessPiece = 64 * 1024;

// Ends a connection of the service's own accord, so that the end is never
// taken for the client's.
void closeOwn(QTcpSocket *socket)
{
    // Set before the socket is touched, because the call below may emit disconnected at once, and
    // adopt()'s handler reads the mark to tell this close from the client's.
    socket->setProperty("closedByService", true);
    socket->disconnectFromHost();
}

// Unlike closeOwn(), this drops what Qt still has queued, so a caller that wants its bytes to
// arrive flushes first.
void abortOwn(QTcpSocket *socket)
{
    socket->setProperty("closedByService", true);
    socket->abort();
}

// Ends a connection with a reset once the socket has handed all that was written to the system,
// which on the loopback sends it at once: a close that does not linger sends a reset (RST)
// instead of an orderly end (FIN), and drops whatever the system still held.
void resetOwn(QTcpSocket *socket)
{
    socket->setProperty("closedByService", true);
    // The linger option has to be set while the descriptor is still open, so it comes right before
    // the abort that closes it.
    const auto reset = [socket] {
        linger none{};
        none.l_onoff = 1;
        none.l_linger = 0;
#ifdef Q_OS_WIN
        setsockopt(SOCKET(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER,
                   reinterpret_cast<const char *>(&none), sizeof none);
#else
        setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &none, sizeof none);
#endif
        socket->abort();
    };
    // Aborting with bytes still in Qt's queue would lose the end of the answer. If the flush
    // empties the queue the reset follows at once, otherwise it waits for the bytesWritten signal
    // that finds the queue empty.
    socket->flush();
    if (socket->bytesToWrite() == 0) {
        reset();
        return;
    }
    QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [socket, reset] {
        if (socket->bytesToWrite() == 0)
            reset();
    });
}

// Tries to write what waits every 100 ms. On Windows (under Wine at least) a
// client's reset of a connection whose queue is full may come neither as a
// close nor as a chance to write, so only a write attempt finds it.
void keepWriting(QTcpSocket *socket)
{
    // A child of the socket, so it stops when the socket is deleted.
    auto *timer = new QTimer(socket);
    QObject::connect(timer, &QTimer::timeout, socket, [socket] {
        if (socket->bytesToWrite() > 0)
            socket->flush();
    });
    timer->start(100);
}

// Serves the status line and also, in answer(), as the body of an answer other than 200 that has
// no body of its own. A number not listed still gets a phrase, so the status line keeps its three
// parts.
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 304:
        return "Not Modified";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 407:
        return "Proxy Authentication Required";
    case 410:
        return "Gone";
    case 418:
        return "I'm a teapot";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

// Answers that never carry a body, whatever their headers say.
// The framing of a broken chunked body around the resource's own bytes.
QByteArray badlyChunked(FakeMeteoService::BadChunks kind, const QByteArray &body)
{
    using BadChunks = FakeMeteoService::BadChunks;
    switch (kind) {
    case BadChunks::NegativeSize:
        // Nothing follows the size line, so the close comes right after the bad size.
        return "-1\r\n";
    case BadChunks::LettersForSize:
        return "zz\r\n" + body + "\r\n0\r\n\r\n";
    case BadChunks::SizeTooLong:
        // Twenty hexadecimal digits need 80 bits, so the size does not fit a 64-bit integer.
        return QByteArray(20, 'F') + "\r\n" + body + "\r\n0\r\n\r\n";
    case BadChunks::LongerThanSaid:
        // A client takes five x's as the chunk and then meets the sixth where the line break
        // should be; 45 are left over.
        return "5\r\n" + QByteArray(50, 'x') + "\r\n0\r\n\r\n";
    case BadChunks::No:
        break;
    }
    return {};
}

// For these answer() drops even a body set by the fault and leaves out Content-Length.
bool hasNoBody(int status)
{
    return (status >= 100 && status < 200) || status == 204 || status == 304;
}

} // namespace

FakeMeteoService::FakeMeteoService(QObject *parent)
    : QObject(parent)
{}

FakeMeteoService::~FakeMeteoService() = default;

// Port 0 lets the system choose a free one, which port() and baseUrl() then report. A second call
// replaces the earlier server. The result is false when the port cannot be taken.
bool FakeMeteoService::listen(quint16 port)
{
    server = std::make_unique<QTcpServer>();
    secure = false;
    connect(server.get(), &QTcpServer::newConnection, this, [this] { adopt(); });
    return server->listen(listenAddress, port);
}

void FakeMeteoService::adopt()
{
    // One signal may stand for several waiting connections, so the queue is emptied each time.
    while (QTcpSocket *socket = server->nextPendingConnection()) {
        ++connections;
        // Owned by the service, so none outlives it.
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readRequest(socket); });
        // One close can arrive both as an error and as a disconnection. The first to come sets
        // "closedByClient", so it is counted and announced once. A connection that sent no
        // complete request has no "url" property, hence an empty path, and is reported as Other.
        const auto clientClosed = [this, socket] {
            if (socket->property("closedByService").toBool() ||
                socket->property("closedByClient").toBool())
                return;
            socket->setProperty("closedByClient", true);
            ++closesByClient;
            const QUrl url = socket->property("url").toUrl();
            emit closedByClient(resourceOf(url.path()), url);
        };
        // The client's close or reset comes as RemoteHostClosedError. On
        // Windows a write into a connection the client reset fails with
        // NetworkError, and a close may come as a plain disconnection.
        connect(socket, &QTcpSocket::errorOccurred, this,
                [clientClosed](QAbstractSocket::SocketError error) {
                    if (error == QAbstractSocket::RemoteHostClosedError ||
                        error == QAbstractSocket::NetworkError)
                        clientClosed();
                });
        connect(socket, &QTcpSocket::disconnected, this, clientClosed);
        // The socket is deleted only after control is back in the event loop, so handlers still
        // running on it can finish.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

bool FakeMeteoService::listenSecure(const QSslConfiguration &tls, quint16 port)
{
    // Kept under its own type until the configuration is set, since the member points to the base
    // class, which has no such setter.
    auto sslServer = std::make_unique<QSslServer>();
    sslServer->setSslConfiguration(tls);
    server = std::move(sslServer);
    secure = true;
    // Sockets come out only once their handshake is done, which Qt 6.4
    // announces with pendingConnectionAvailable alone; a client that refuses
    // the certificate just goes away.
    connect(server.get(), &QTcpServer::pendingConnectionAvailable, this, [this] { adopt(); });
    return server->listen(listenAddress, port);
}

// Gives nothing when either file cannot be opened, when the certificate file yields no certificate
// or when the key cannot be read as RSA, so a caller must check the result before listenSecure().
std::optional<QSslConfiguration> FakeMeteoService::makeLocalTls()
{
    const QDir folder(QCoreApplication::applicationDirPath() + QStringLiteral("/local-tls"));
    QFile keyFile(folder.filePath(QStringLiteral("key.pem")));
    QFile certificateFile(folder.filePath(QStringLiteral("cert.pem")));
    if (!keyFile.open(QIODevice::ReadOnly) || !certificateFile.open(QIODevice::ReadOnly))
        return std::nullopt;
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Rsa));
    const QList<QSslCertificate> chain = QSslCertificate::fromData(certificateFile.readAll());
    if (chain.isEmpty() || tls.privateKey().isNull())
        return std::nullopt;
    tls.setLocalCertificate(chain.first());
    // As the server side, this asks clients for no certificate of their own.
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    return tls;
}

// Connections already adopted belong to the service and not to the server, so they go on and can
// still be answered.
void FakeMeteoService::close()
{
    if (server)
        server->close();
}

quint16 FakeMeteoService::port() const
{
    return server ? server->serverPort() : 0;
}

QString FakeMeteoService::baseUrl() const
{
    QUrl url;
    url.setScheme(secure ? QStringLiteral("https") : QStringLiteral("http"));
    // Listening everywhere is reached here through the loopback address.
    const bool anywhere = listenAddress == QHostAddress::Any ||
                          listenAddress == QHostAddress::AnyIPv4 ||
                          listenAddress == QHostAddress::AnyIPv6;
    url.setHost(anywhere ? QStringLiteral("127.0.0.1") : listenAddress.toString());
    url.setPort(port());
    return url.toString();
}

int FakeMeteoService::answersInFlight() const
{
    int count = 0;
    // Finds the connections because adopt() makes each socket a child of the service. The senders
    // set "sending" when they start and clear it when they finish.
    for (const QTcpSocket *socket : findChildren<QTcpSocket *>()) {
        if (socket->property("sending").toBool())
            ++count;
    }
    return count;
}

void FakeMeteoService::setPictureSize(int width, int height)
{
    pictureWidth = width;
    pictureHeight = height;
    // The cache key holds row, column and stamp but not the size, so pictures drawn in the old
    // size have to go.
    pictures.clear();
}

// Requests already held keep the fault they were held with and still wait for releaseHeld(). The
// request counts go on too, so a later holdEvery() counts from where they stand.
void FakeMeteoService::clearFaults()
{
    faults.clear();
    queued.clear();
    heldEvery.clear();
}

// The due requests are taken out of the queue before the first is answered, because answer() emits
// a signal whose receiver may call back into the service. Answers go straight to answer(), so a
// delay or an unanswered close in the same fault has no effect on a held request.
void FakeMeteoService::releaseHeld(Resource resource)
{
    std::deque<Held> still;
    std::deque<Held> due;
    for (Held &request : held)
        (resourceOf(request.url.path()) == resource ? due : still).push_back(std::move(request));
    held = std::move(still);
    for (Held &request : due) {
        request.fault.hold = false;
        // The pointer turns null when the socket is deleted, which happens if the client left
        // while its request was held.
        if (request.socket)
            answer(request.socket, request.url, request.fault);
    }
}

// Only the six characters of "/moved" are cut, so the slash after them stays: "/moved/a.json"
// becomes "/a.json" and counts as Config. The page and picture paths must match exactly, while any
// path ending in ".json" is the configuration document.
FakeMeteoService::Resource FakeMeteoService::resourceOf(const QString &fullPath)
{
    // Everything is served under "/moved" too, as the target of a redirect.
    const QString path = fullPath.startsWith(QLatin1String("/moved/")) ? fullPath.mid(6) : fullPath;
    if (path == QLatin1String("/um/php/meteorogram_map_um.php"))
        return Resource::Page;
    if (path == QLatin1String("/um/metco/mgram_pict.php"))
        return Resource::Picture;
    if (path.endsWith(QLatin1String(".json")))
        return Resource::Config;
    return Resource::Other;
}

void FakeMeteoService::readRequest(QTcpSocket *socket)
{
    // One request at a time: the next one, if the connection stays open, is
    // read once this one is answered.
    if (socket->property("answered").toBool())
        return;
    // Peeking leaves the bytes in place, so a request that comes in pieces is looked at again from
    // its start on the next readyRead.
    const QByteArray buffered = socket->peek(requestLimit);
    const qsizetype end = buffered.indexOf(headerEnd);
    if (end < 0) {
        // As a real server does with an address it will not read.
        if (buffered.size() >= requestLimit) {
            socket->setProperty("answered", true);
            socket->write("HTTP/1.1 414 URI Too Long\r\nContent-Length: 0\r\n"
                          "Connection: close\r\n\r\n");
            closeOwn(socket);
        }
        return;
    }
    // Set before anything can be delayed or held, so more bytes arriving meanwhile do not start a
    // second answer on this connection. answer() clears it when the connection stays open.
    socket->setProperty("answered", true);
    // Requests carry no body here: the headers are the whole request.
    socket->skip(end + headerEnd.size());
    // Lower case because header names may come in any case; the line break in front makes sure the
    // name starts a line.
    socket->setProperty("clientCloses",
                        buffered.left(end).toLower().contains("\r\nconnection: close"));
    const QByteArray requestLine = buffered.left(buffered.indexOf("\r\n"));
    const QList<QByteArray> parts = requestLine.split(' ');
    // A request line without a second word yields an empty target, so the URL is the bare base
    // address and the resource is Other.
    const QUrl url(baseUrl() + QString::fromLatin1(parts.value(1)));
    const Resource resource = resourceOf(url.path());
    socket->setProperty("url", url);
    ++counts[resource];
    urls.append(url);
    emit requestReceived(resource, url);

    Fault fault = faults.value(resource);
    // A queued fault replaces the standing one whole, with no mixing of fields, and is used up
    // even if the request is then held.
    if (std::deque<Fault> &next = queued[resource]; !next.empty()) {
        fault = next.front();
        next.pop_front();
    }
    // The count already includes this request, so with 3 the third, sixth and ninth are held. The
    // hold is added to whichever fault was picked above.
    if (const int every = heldEvery.value(resource); every > 0 && counts[resource] % every == 0)
        fault.hold = true;
    if (fault.hold) {
        held.push_back(Held{socket, url, fault});
        return;
    }
    if (fault.closeUnanswered) {
        closeOwn(socket);
        return;
    }
    if (fault.delayMs > 0) {
        // With the socket as context the timer does nothing once the socket is deleted. The fault
        // is copied, so later changes to the standing one do not reach this answer.
        QTimer::singleShot(fault.delayMs, socket,
                           [this, socket, url, fault] { answer(socket, url, fault); });
        return;
    }
    answer(socket, url, fault);
}

// When a fault sets several things, the first in this order wins: endless headers, bad chunks,
// endless body, cut headers, drip, filler bytes, cut body. The first three send status 200
// whatever the fault says. The signal answered is emitted only for a cut body and for answers
// written whole.
void FakeMeteoService::answer(QTcpSocket *socket, const QUrl &url, const Fault &fault)
{
    const Resource resource = resourceOf(url.path());
    QByteArray body;
    QByteArray contentType = "text/html";
    int status = fault.status;
    switch (resource) {
    case Resource::Page:
        body = pageBody();
        break;
    case Resource::Picture:
        if (fault.notPicture) {
            body = "<html><body>This is not a picture.</body></html>";
        } else {
            body = pictureBody(url);
            contentType = "image/png";
        }
        break;
    case Resource::Config:
        if (configDocument) {
            body = *configDocument;
            contentType = "application/json";
        } else if (status == 200) {
            // Only a 200 turns into 404, so a status chosen by a fault, such as 500, is kept.
            status = 404;
        }
        break;
    case Resource::Other:
        if (status == 200)
            status = 404;
        break;
    }
    if (fault.body)
        body = *fault.body;
    if (!fault.contentType.isEmpty())
        contentType = fault.contentType;
    if (fault.endlessHeadersMs) {
        socket->write("HTTP/1.1 200 OK\r\n");
        headersWithoutEnd(socket, *fault.endlessHeadersMs);
        return;
    }
    if (fault.endless != Endless::No || fault.badChunks != BadChunks::No) {
        QByteArray response = "HTTP/1.1 200 OK\r\nContent-Type: " + contentType;
        if (fault.endless != Endless::Unsized)
            response += "\r\nTransfer-Encoding: chunked";
        if (fault.gzipped)
            response += "\r\nContent-Encoding: gzip";
        response += "\r\nConnection: close\r\n\r\n";
        socket->write(response);
        if (fault.badChunks != BadChunks::No) {
            socket->write(badlyChunked(fault.badChunks, body));
            closeOwn(socket);
            return;
        }
        streamWithoutEnd(socket, fault.endless, fault.gzipped);
        return;
    }
    // A 503 without a body of its own carries the 19 bytes "Service Unavailable"; a body given by
    // the fault is kept, even an empty one.
    if (hasNoBody(status))
        body.clear();
    else if (status != 200 && !fault.body)
        body = reasonPhrase(status);

    if (fault.bodyBytes > 0)
        body.clear();
    // The length promised is always that of the full body, so with a cut body of 100 bytes the
    // client is told 100 and receives 50.
    const qint64 length = fault.bodyBytes > 0 ? fault.bodyBytes : body.size();

    // Three digits, whatever the number: a fault may ask for a status below 100.
    QByteArray response = "HTTP/1.1 " + QByteArray::number(status).rightJustified(3, '0') + ' ' +
                          reasonPhrase(status);
    if (fault.headerLineBytes > 0)
        response += "\r\nX-Filler: " + QByteArray(fault.headerLineBytes, 'x');
    response += "\r\nContent-Type: " + contentType;
    if (!hasNoBody(status) && !fault.unsized)
        response += "\r\nContent-Length: " + QByteArray::number(length);
    // These are added to the headers above and do not replace them.
    for (const QByteArray &header : fault.headers)
        response += "\r\n" + header;
    // A connection can be used again only if the client can tell where the body ends and the
    // answer is complete when this method returns. Each fault listed here breaks one of these or
    // ends the connection itself.
    const bool healthy = !fault.cutMidHeaders && fault.dripMs == 0 && fault.bodyBytes == 0 &&
                         !fault.cutMidBody && !fault.unsized && !fault.resetAtEnd;
    const bool staysOpen = keepAlive && healthy && !socket->property("clientCloses").toBool();
    response += staysOpen ? "\r\nConnection: keep-alive\r\n\r\n" : "\r\nConnection: close\r\n\r\n";
    if (fault.cutMidHeaders) {
        // Sends the status line and ten characters of the next one, which is "Content-Ty" or, with
        // a filler header, "X-Filler: ". The flush must come before the abort, which would throw
        // the bytes away.
        socket->write(response.left(response.indexOf("\r\n") + 2 + 10));
        socket->flush();
        abortOwn(socket);
        return;
    }
    if (fault.dripMs > 0) {
        socket->write(response);
        drip(socket, body, fault.dripMs);
        return;
    }
    if (fault.bodyBytes > 0) {
        socket->write(response);
        stream(socket, fault.bodyBytes);
        return;
    }
    if (fault.cutMidBody) {
        const QByteArray cut = response + body.left(body.size() / 2);
        socket->write(cut);
        socket->flush();
        abortOwn(socket);
        emit answered(resource, url, cut.size());
        return;
    }
    socket->write(response + body);
    emit answered(resource, url, response.size() + body.size());
    if (fault.resetAtEnd) {
        resetOwn(socket);
        return;
    }
    if (!staysOpen) {
        closeOwn(socket);
        return;
    }
    // Bytes of the next request may already be buffered, and readyRead does not come again for
    // those, so the read is started by hand. It is queued so that many requests sent together do
    // not nest readRequest() inside answer().
    socket->setProperty("answered", false);
    if (socket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(
            socket, [this, socket] { readRequest(socket); }, Qt::QueuedConnection);
}

// The first byte leaves after one interval and the close comes one interval after the last: three
// bytes at 100 ms go at 100, 200 and 300, and the close at 400. An empty body is closed on the
// first tick.
void FakeMeteoService::drip(QTcpSocket *socket, const QByteArray &bytes, int intervalMs)
{
    socket->setProperty("sending", true);
    auto *timer = new QTimer(socket);
    // Shared, because the handler holds its captures as constants and the position must survive
    // from tick to tick.
    auto sent = std::make_shared<qsizetype>(0);
    connect(timer, &QTimer::timeout, socket, [socket, timer, bytes, sent] {
        if (*sent >= bytes.size()) {
            timer->stop();
            socket->setProperty("sending", false);
            closeOwn(socket);
            return;
        }
        socket->write(bytes.mid((*sent)++, 1));
    });
    timer->start(intervalMs);
}

void FakeMeteoService::stream(QTcpSocket *socket, qint64 bytesLeft)
{
    // Keeps about a megabyte queued, topping it up as the client reads.
    socket->setProperty("sending", true);
    const QByteArray chunk(256 * 1024, 'x');
    auto left = std::make_shared<qint64>(bytesLeft);
    // With 600 KiB the pieces are 256, 256 and 88 KiB. A piece is added only below 1 MiB, so the
    // queue stays under 1.25 MiB however large the body is.
    const auto topUp = [socket, chunk, left] {
        while (*left > 0 && socket->bytesToWrite() < 1024 * 1024) {
            const qint64 size = std::min<qint64>(*left, chunk.size());
            socket->write(chunk.constData(), size);
            *left -= size;
        }
        // bytesWritten goes on coming while the queue drains, so "sending" makes sure the close is
        // asked for once. That close still lets the queued bytes go out first.
        if (*left == 0 && socket->property("sending").toBool()) {
            socket->setProperty("sending", false);
            closeOwn(socket);
        }
    };
    connect(socket, &QTcpSocket::bytesWritten, socket, topUp);
    // A client that stops reading leaves nothing here to hold.
    connect(socket, &QTcpSocket::disconnected, socket,
            [socket] { socket->setProperty("sending", false); });
    topUp();
}

void FakeMeteoService::streamWithoutEnd(QTcpSocket *socket, Endless framing, bool gzipped)
{
    socket->setProperty("sending", true);
    // Puts the size in hexadecimal before the bytes: a plain piece of 65536 is announced as
    // "10000", a gzip one of 65540 (five bytes of block header and 65535 of data) as "10004".
    const auto framed = [framing](const QByteArray &bytes) {
        if (framing != Endless::Chunked)
            return bytes;
        return QByteArray::number(bytes.size(), 16) + "\r\n" + bytes + "\r\n";
    };
    QByteArray piece;
    if (gzipped) {
        // A stored deflate block that is not the last: its header byte, then
        // its length and the length's complement, little-endian.
        const quint16 size = quint16(endlessPiece - 1);
        piece = QByteArray(1, '\0');
        piece += char(size & 0xff);
        piece += char(size >> 8);
        piece += char(~size & 0xff);
        piece += char((~size >> 8) & 0xff);
        piece += QByteArray(size, 'x');
        // The gzip header: magic, deflate, no flags, no time, unknown system.
        socket->write(framed(QByteArray("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", 10)));
    } else {
        piece = QByteArray(endlessPiece, 'x');
    }
    // Framed once and sent again and again, as every piece is the same.
    piece = framed(piece);
    // Keeps about a megabyte queued, topping it up as the client reads.
    const auto topUp = [socket, piece] {
        if (!socket->property("sending").toBool())
            return;
        while (socket->bytesToWrite() < 1024 * 1024)
            socket->write(piece);
    };
    connect(socket, &QTcpSocket::bytesWritten, socket, topUp);
    connect(socket, &QTcpSocket::disconnected, socket,
            [socket] { socket->setProperty("sending", false); });
    QTimer::singleShot(endlessLimitMs, socket, [socket] {
        // Cleared before the abort, since the abort may emit signals that lead back into the
        // top-up.
        socket->setProperty("sending", false);
        abortOwn(socket);
    });
    keepWriting(socket);
    topUp();
}

// answer() has written the status line already. No blank line is ever sent, so the client goes on
// waiting for the end of the headers.
void FakeMeteoService::headersWithoutEnd(QTcpSocket *socket, int intervalMs)
{
    socket->setProperty("sending", true);
    auto sent = std::make_shared<qint64>(0);
    // The running number gives each line a name of its own, so a client cannot fold them into one
    // header. The first line is 62 bytes long: 12 for the name and separator, 48 of filler and the
    // line break.
    const auto line = [sent] {
        return "X-Filler-" + QByteArray::number((*sent)++) + ": " + QByteArray(48, 'x') + "\r\n";
    };
    connect(socket, &QTcpSocket::disconnected, socket,
            [socket] { socket->setProperty("sending", false); });
    QTimer::singleShot(endlessLimitMs, socket, [socket] {
        socket->setProperty("sending", false);
        abortOwn(socket);
    });
    keepWriting(socket);
    if (intervalMs > 0) {
        auto *timer = new QTimer(socket);
        connect(timer, &QTimer::timeout, socket, [socket, line] {
            if (socket->property("sending").toBool())
                socket->write(line());
        });
        timer->start(intervalMs);
        return;
    }
    // Keeps about a megabyte queued, topping it up as the client reads.
    const auto topUp = [socket, line] {
        // The same guard as in streamWithoutEnd(): once the socket is closed its queue cannot
        // fill, and the loop would not end.
        if (!socket->property("sending").toBool())
            return;
        while (socket->bytesToWrite() < 1024 * 1024)
            socket->write(line());
    };
    connect(socket, &QTcpSocket::bytesWritten, socket, topUp);
    topUp();
}

// Cuts the stamp by position: "2026121606" gives "2026", "12", "16" and "06", then the whole. All
// five go in through one arg() call, so text already put in is not searched for place markers.
QByteArray FakeMeteoService::pageBody() const
{
    const QString page =
        QStringLiteral("<script language='JavaScript'>var UM_SYYYY=\"%1\";var UM_SMM=\"%2\";"
                       "var UM_SDD=\"%3\";var UM_SST=\"%4\";var UM_SYYYYMMDDHH=\"%5\";</script>\n"
                       "<html><head><title>Meteogram</title></head><body>"
                       "<img src=\"/um/metco/mgram_pict.php\"></body></html>\n")
            .arg(stamp.mid(0, 4), stamp.mid(4, 2), stamp.mid(6, 2), stamp.mid(8, 2), stamp);
    return page.toLatin1();
}

// A row or column that is missing or not a number becomes 0 and is still drawn. The PNG bytes are
// kept by row, column and stamp, so repeated requests get the same bytes without drawing again.
QByteArray FakeMeteoService::pictureBody(const QUrl &url)
{
    const QUrlQuery query(url);
    MeteogramRequest request;
    request.row = query.queryItemValue(QStringLiteral("row")).toInt();
    request.col = query.queryItemValue(QStringLiteral("col")).toInt();
    request.stamp = query.queryItemValue(QStringLiteral("fdate"));
    request.width = pictureWidth;
    request.height = pictureHeight;
    const QString key =
        QStringLiteral("%1/%2/%3").arg(request.row).arg(request.col).arg(request.stamp);
    if (const auto cached = pictures.constFind(key); cached != pictures.cend())
        return *cached;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    drawMeteogram(request).save(&buffer, "PNG");
    pictures.insert(key, png);
    return png;
}

QString FakeMeteoService::usage()
{
    return QStringLiteral("Serves the meteogram page, the meteogram picture and a configuration "
                          "document on 127.0.0.1 or another address, optionally with a proxy "
                          "beside it.");
}
