#pragma once

#include "meteogramdrawing.h"

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QUrl>
#include <deque>
#include <memory>
#include <optional>

class QTcpSocket;

// A local stand-in for the meteogram service and the configuration server,
// on 127.0.0.1: the page with the run stamp, a synthetic meteogram picture
// and a configuration document, with the faults that tests need.
class FakeMeteoService final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FakeMeteoService)

public:
    enum class Resource { Page, Picture, Config, Other };
    Q_ENUM(Resource)

    // How a body without end is framed.
    enum class Endless { No, Chunked, Unsized };

    // Chunked bodies that break the framing, each sent after a chunked head,
    // followed by a close.
    enum class BadChunks {
        No,
        // A chunk size of -1.
        NegativeSize,
        // A chunk size of "zz".
        LettersForSize,
        // A chunk size of twenty F's, far past any length.
        SizeTooLong,
        // A chunk that says 5 bytes and carries 50, then a proper end.
        LongerThanSaid,
    };
    Q_ENUM(BadChunks)

    // How one resource answers. The defaults are a healthy service.
    struct Fault
    {
        int status = 200;
        int delayMs = 0;
        // Keeps the request open until releaseHeld().
        bool hold = false;
        // Closes the connection on the request, without a byte of answer, as a
        // server does whose keep-alive time ran out just as the request came.
        bool closeUnanswered = false;
        // Sends the headers and half the body, then closes the connection.
        bool cutMidBody = false;
        // Sends the body without a length, so that only the end of the connection ends it.
        bool unsized = false;
        // Ends the connection once the answer has left with a reset (RST), not a close, as a
        // server that crashed or a middlebox that dropped the connection ends it.
        bool resetAtEnd = false;
        // Sends half the headers, then closes the connection.
        bool cutMidHeaders = false;
        // Sends the headers, then the body one byte every so many milliseconds.
        int dripMs = 0;
        // Answers the picture with bytes that are not a picture.
        bool notPicture = false;
        // Replaces the content type (for instance one naming a charset).
        QByteArray contentType;
        // Replaces the body.
        std::optional<QByteArray> body;
        // Replaces the body with this many filler bytes, streamed as the
        // client takes them and never held whole.
        qint64 bodyBytes = 0;
        // Further header lines, such as "Location: /elsewhere" or
        // "Content-Encoding: gzip".
        QList<QByteArray> headers;
        // Answers 200 with a body that never ends: 64 KiB pieces as fast as the
        // client takes them, until the client closes or a minute has passed.
        Endless endless = Endless::No;
        // The endless body as a gzip stream of stored blocks, which expand
        // one to one and so never trip a compression-ratio check.
        bool gzipped = false;
        BadChunks badChunks = BadChunks::No;
        // Sends the status line, then header lines without end, until the
        // client closes or a minute has passed: as fast as the client takes
        // them when zero, else one line every so many milliseconds.
        std::optional<int> endlessHeadersMs;
        // Puts one header line of this many bytes before the others.
        qint64 headerLineBytes = 0;
    };

    explicit FakeMeteoService(QObject *parent = nullptr);
    ~FakeMeteoService() override;

    // Where listen() and listenSecure() listen: 127.0.0.1 unless set.
    void setAddress(const QHostAddress &address) { listenAddress = address; }
    bool listen(quint16 port = 0);
    // Listens over TLS with the given certificate and key instead.
    bool listenSecure(const QSslConfiguration &tls, quint16 port = 0);
    // The certificate (for 127.0.0.1 and meteo.test) and its key that the build laid beside the
    // test program (local-tls/); nothing when the build host had no openssl tool.
    static std::optional<QSslConfiguration> makeLocalTls();
    // Stops listening: later connections to the port are refused.
    void close();
    quint16 port() const;
    // "http://127.0.0.1:PORT" (https when secure), no trailing slash; the
    // address listened on when it is not 127.0.0.1, loopback for any address.
    QString baseUrl() const;

    void setStamp(const QString &runStamp) { stamp = runStamp; }
    // Healthy answers keep their connection open for the client's next
    // request, as a real web server does; otherwise every answer closes it.
    void setKeepAlive(bool on) { keepAlive = on; }
    void setPictureSize(int width, int height);
    // Served at "/<anything>.json"; without one that path answers 404.
    void setConfigDocument(const QByteArray &document) { configDocument = document; }

    // Every later request of the resource answers so.
    void setFault(Resource resource, const Fault &fault) { faults[resource] = fault; }
    // Only the next request of the resource answers so, then the standing one.
    void pushFault(Resource resource, const Fault &fault) { queued[resource].push_back(fault); }
    // Holds the Nth, 2Nth, ... request of the resource (as requestCount() numbers them) until
    // releaseHeld(); the others answer as they would anyway.
    void holdEvery(Resource resource, int n) { heldEvery[resource] = n; }
    void clearFaults();
    // Answers the held requests of the resource, oldest first.
    void releaseHeld(Resource resource);

    int requestCount(Resource resource) const { return counts.value(resource); }
    // Connections taken so far; over TLS each one is a completed handshake.
    int connectionCount() const { return connections; }
    // Connections that the client closed (not the service).
    int closedByClientCount() const { return closesByClient; }
    // Answers still being sent, one byte at a time or in streamed chunks.
    int answersInFlight() const;
    QList<QUrl> requestedUrls() const { return urls; }

    static Resource resourceOf(const QString &fullPath);
    static QString usage();

signals:
    void requestReceived(FakeMeteoService::Resource resource, const QUrl &url);
    // Headers and body handed to the socket for one answer.
    void answered(FakeMeteoService::Resource resource, const QUrl &url, qint64 bytes);
    // The client closed a connection; url is its last request, empty when it sent none.
    void closedByClient(FakeMeteoService::Resource resource, const QUrl &url);

private:
    struct Held
    {
        QPointer<QTcpSocket> socket;
        QUrl url;
        Fault fault;
    };

    void adopt();
    void readRequest(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const QUrl &url, const Fault &fault);
    void drip(QTcpSocket *socket, const QByteArray &bytes, int intervalMs);
    void stream(QTcpSocket *socket, qint64 bytesLeft);
    void streamWithoutEnd(QTcpSocket *socket, Endless framing, bool gzipped);
    void headersWithoutEnd(QTcpSocket *socket, int intervalMs);
    QByteArray pageBody() const;
    QByteArray pictureBody(const QUrl &url);

    std::unique_ptr<QTcpServer> server;
    QHostAddress listenAddress{QHostAddress::LocalHost};
    bool secure = false;
    bool keepAlive = false;
    int connections = 0;
    int closesByClient = 0;
    QString stamp = QStringLiteral("2026121606");
    int pictureWidth = 540;
    int pictureHeight = 660;
    std::optional<QByteArray> configDocument;
    QHash<Resource, Fault> faults;
    QHash<Resource, std::deque<Fault>> queued;
    QHash<Resource, int> heldEvery;
    std::deque<Held> held;
    QHash<Resource, int> counts;
    QList<QUrl> urls;
    QHash<QString, QByteArray> pictures;
};
