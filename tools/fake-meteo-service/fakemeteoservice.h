#pragma once

#include "meteogramdrawing.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QUrl>
#include <deque>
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

    // How one resource answers. The defaults are a healthy service.
    struct Fault
    {
        int status = 200;
        int delayMs = 0;
        // Keeps the request open until releaseHeld().
        bool hold = false;
        // Sends the headers and half the body, then closes the connection.
        bool cutMidBody = false;
        // Answers the picture with bytes that are not a picture.
        bool notPicture = false;
        // Replaces the content type (for instance one naming a charset).
        QByteArray contentType;
        // Replaces the body.
        std::optional<QByteArray> body;
    };

    explicit FakeMeteoService(QObject *parent = nullptr);
    ~FakeMeteoService() override;

    bool listen(quint16 port = 0);
    // Stops listening: later connections to the port are refused.
    void close();
    quint16 port() const;
    // "http://127.0.0.1:PORT", no trailing slash.
    QString baseUrl() const;

    void setStamp(const QString &runStamp) { stamp = runStamp; }
    void setPictureSize(int width, int height);
    // Served at "/<anything>.json"; without one that path answers 404.
    void setConfigDocument(const QByteArray &document) { configDocument = document; }

    // Every later request of the resource answers so.
    void setFault(Resource resource, const Fault &fault) { faults[resource] = fault; }
    // Only the next request of the resource answers so, then the standing one.
    void pushFault(Resource resource, const Fault &fault) { queued[resource].push_back(fault); }
    void clearFaults();
    // Answers the held requests of the resource, oldest first.
    void releaseHeld(Resource resource);

    int requestCount(Resource resource) const { return counts.value(resource); }
    QList<QUrl> requestedUrls() const { return urls; }

    static Resource resourceOf(const QString &path);
    static QString usage();

signals:
    void requestReceived(FakeMeteoService::Resource resource, const QUrl &url);
    // Headers and body handed to the socket for one answer.
    void answered(FakeMeteoService::Resource resource, const QUrl &url, qint64 bytes);

private:
    struct Held
    {
        QPointer<QTcpSocket> socket;
        QUrl url;
        Fault fault;
    };

    void readRequest(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const QUrl &url, const Fault &fault);
    QByteArray pageBody() const;
    QByteArray pictureBody(const QUrl &url);

    QTcpServer server;
    QString stamp = QStringLiteral("2026121606");
    int pictureWidth = 540;
    int pictureHeight = 660;
    std::optional<QByteArray> configDocument;
    QHash<Resource, Fault> faults;
    QHash<Resource, std::deque<Fault>> queued;
    std::deque<Held> held;
    QHash<Resource, int> counts;
    QList<QUrl> urls;
    QHash<QString, QByteArray> pictures;
};
