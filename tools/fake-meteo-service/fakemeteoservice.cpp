#include "fakemeteoservice.h"

#include <QBuffer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

namespace {

const QByteArray headerEnd = "\r\n\r\n";

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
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
bool hasNoBody(int status)
{
    return (status >= 100 && status < 200) || status == 204 || status == 304;
}

} // namespace

FakeMeteoService::FakeMeteoService(QObject *parent)
    : QObject(parent)
{
    connect(&server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readRequest(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

FakeMeteoService::~FakeMeteoService() = default;

bool FakeMeteoService::listen(quint16 port)
{
    return server.listen(QHostAddress::LocalHost, port);
}

void FakeMeteoService::close()
{
    server.close();
}

quint16 FakeMeteoService::port() const
{
    return server.serverPort();
}

QString FakeMeteoService::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

void FakeMeteoService::setPictureSize(int width, int height)
{
    pictureWidth = width;
    pictureHeight = height;
    pictures.clear();
}

void FakeMeteoService::clearFaults()
{
    faults.clear();
    queued.clear();
}

void FakeMeteoService::releaseHeld(Resource resource)
{
    std::deque<Held> still;
    std::deque<Held> due;
    for (Held &request : held)
        (resourceOf(request.url.path()) == resource ? due : still).push_back(std::move(request));
    held = std::move(still);
    for (Held &request : due) {
        request.fault.hold = false;
        if (request.socket)
            answer(request.socket, request.url, request.fault);
    }
}

FakeMeteoService::Resource FakeMeteoService::resourceOf(const QString &path)
{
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
    // One request per connection: the answer closes it.
    if (socket->property("answered").toBool())
        return;
    const QByteArray buffered = socket->peek(64 * 1024);
    if (!buffered.contains(headerEnd))
        return;
    socket->setProperty("answered", true);
    const QByteArray requestLine = buffered.left(buffered.indexOf("\r\n"));
    const QList<QByteArray> parts = requestLine.split(' ');
    const QUrl url(baseUrl() + QString::fromLatin1(parts.value(1)));
    const Resource resource = resourceOf(url.path());
    ++counts[resource];
    urls.append(url);
    emit requestReceived(resource, url);

    Fault fault = faults.value(resource);
    if (std::deque<Fault> &next = queued[resource]; !next.empty()) {
        fault = next.front();
        next.pop_front();
    }
    if (fault.hold) {
        held.push_back(Held{socket, url, fault});
        return;
    }
    if (fault.delayMs > 0) {
        QTimer::singleShot(fault.delayMs, socket,
                           [this, socket, url, fault] { answer(socket, url, fault); });
        return;
    }
    answer(socket, url, fault);
}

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
    if (hasNoBody(status))
        body.clear();
    else if (status != 200 && !fault.body)
        body = reasonPhrase(status);

    QByteArray response = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) +
                          "\r\nContent-Type: " + contentType;
    if (!hasNoBody(status))
        response += "\r\nContent-Length: " + QByteArray::number(body.size());
    response += "\r\nConnection: close\r\n\r\n";
    if (fault.cutMidBody) {
        const QByteArray cut = response + body.left(body.size() / 2);
        socket->write(cut);
        socket->flush();
        socket->abort();
        emit answered(resource, url, cut.size());
        return;
    }
    socket->write(response + body);
    socket->disconnectFromHost();
    emit answered(resource, url, response.size() + body.size());
}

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
                          "document on 127.0.0.1.");
}
