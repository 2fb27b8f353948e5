// The fake proxy's connections: a request head or a SOCKS5 handshake read, the way to the server
// opened, and the bytes relayed both ways until either side closes.
#include "fakeproxy.h"

#include <QNetworkProxy>
#include <QTcpSocket>
#include <QUrl>
#include <QtEndian>
#include <functional>
#include <optional>
#include <utility>

namespace {

// The blank line that ends a request head. readHead() searches for it and adds its four bytes to
// what it skips.
const QByteArray headerEnd = "\r\n\r\n";
// Both the most that readHead() peeks at and the size at which it gives up: 65536 bytes without a
// blank line get a 431.
constexpr qsizetype headLimit = 64 * 1024;

// Hop-by-hop headers that are the proxy's business, not the server's.
bool isProxyHeader(const QByteArray &name)
{
    // Header names ignore case, so they are compared in lower case. Connection has to go because
    // readHead() adds its own "Connection: close". Transfer-Encoding passes, as the server needs
    // it to read a body that is relayed raw.
    const QByteArray lower = name.toLower();
    return lower == "proxy-authorization" || lower == "proxy-connection" || lower == "connection" ||
           lower == "keep-alive";
}

QByteArray answer(const QByteArray &statusLine, const QByteArray &headers, const QByteArray &body)
{
    // Each line in headers must bring its own "\r\n", as the parts are simply joined. The length
    // lets a client find the end of a 407, after which the connection stays open: "Not a request
    // line.\n" gives 20, an empty body 0.
    return "HTTP/1.1 " + statusLine + "\r\n" + headers + "Content-Type: text/plain\r\n" +
           "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// The user and password of "Basic base64(user:password)"; none for any other scheme.
std::optional<std::pair<QString, QString>> basicCredentials(const QByteArray &value)
{
    const QByteArray trimmed = value.trimmed();
    const qsizetype space = trimmed.indexOf(' ');
    if (space < 0 || trimmed.left(space).toLower() != "basic")
        return std::nullopt;
    const QString pair =
        QString::fromUtf8(QByteArray::fromBase64(trimmed.mid(space + 1).trimmed()));
    // The first colon splits the pair, so a password may hold more of them: "u:p:q" is user "u"
    // with password "p:q".
    const qsizetype colon = pair.indexOf(u':');
    if (colon < 0)
        return std::nullopt;
    return std::pair{pair.left(colon), pair.mid(colon + 1)};
}

// "host:port" with an IPv6 address in brackets, as CONNECT and the log write it.
QString authority(const QString &host, quint16 port)
{
    // The brackets keep the address's colons apart from the port's: "::1" and 443 give
    // "[::1]:443", while "meteo.test" gives "meteo.test:443".
    return (host.contains(u':') ? u'[' + host + u']' : host) + u':' + QString::number(port);
}

} // namespace

// One client's connection, from its first byte to whichever side closes first.
class ProxiedConnection final : public QObject
{
public:
    ProxiedConnection(FakeProxy *proxy, QTcpSocket *client);

private:
    // An HTTP connection starts in Head, a SOCKS5 one in SocksGreeting, with SocksLogin passed
    // over when no login is chosen. Both reach Connecting in open() and Relaying once the server
    // answers. Done is the end after a refusal or in a silent proxy, where further input is thrown
    // away.
    enum class State { Head, SocksGreeting, SocksLogin, SocksCommand, Connecting, Relaying, Done };

    void read();
    // Each returns whether it used what was buffered and may be called again.
    bool readHead();
    bool readSocksGreeting();
    bool readSocksLogin();
    bool readSocksCommand();

    // Returns at once. Later connected runs with the state already at Relaying, or failed runs if
    // the attempt ends in an error.
    void open(const QString &host, quint16 port, std::function<void()> connected,
              std::function<void(QAbstractSocket::SocketError)> failed);
    void relay();
    void refuse(const QByteArray &bytes);
    void record(const QString &line);

    FakeProxy *const proxy;
    QTcpSocket *const client;
    // Null until open(). read() touches it in the Relaying state alone, which is set after the
    // socket exists.
    QTcpSocket *upstream = nullptr;
    State state;
    // Who logged in over SOCKS5, for the log of the command that follows.
    QString socksUser;
    // True from the start, so that a client that needs no login is logged without a note. A failed
    // login or a greeting without a usable method turns it false.
    bool socksAccepted = true;
};

ProxiedConnection::ProxiedConnection(FakeProxy *proxy, QTcpSocket *client)
    : QObject(proxy)
    , proxy(proxy)
    , client(client)
    , state(proxy->protocol() == FakeProxy::Protocol::Socks5 ? State::SocksGreeting : State::Head)
{
    // The server owns the sockets it hands out. Taking this one over ties its life to the
    // connection, so it outlasts a server that listen() replaces.
    client->setParent(this);
    connect(client, &QTcpSocket::readyRead, this, [this] { read(); });
    // The server's side goes with the client's: the object holds both.
    connect(client, &QTcpSocket::disconnected, this, &QObject::deleteLater);
}

void ProxiedConnection::read()
{
    // One readyRead may bring several messages, say a SOCKS5 greeting with the login behind it,
    // and no second signal need follow for the rest. A reader returns true only after it has
    // skipped bytes, so the loop cannot spin on the same input.
    bool more = true;
    while (more && client->bytesAvailable() > 0) {
        switch (state) {
        case State::Head:
            more = readHead();
            break;
        case State::SocksGreeting:
            more = readSocksGreeting();
            break;
        case State::SocksLogin:
            more = readSocksLogin();
            break;
        case State::SocksCommand:
            more = readSocksCommand();
            break;
        case State::Connecting:
            // Kept in the socket until the way to the server is open.
            return;
        case State::Done:
            client->readAll();
            return;
        case State::Relaying:
            upstream->write(client->readAll());
            return;
        }
    }
}

bool ProxiedConnection::readHead()
{
    // Peeking leaves an incomplete head in the socket, so the next readyRead looks at it again
    // from its first byte.
    const QByteArray buffered = client->peek(headLimit);
    const qsizetype end = buffered.indexOf(headerEnd);
    if (end < 0) {
        if (buffered.size() >= headLimit)
            refuse(answer("431 Request Header Fields Too Large", "Connection: close\r\n", {}));
        return false;
    }
    // Only the head and its blank line are taken. A request body or early tunnel bytes stay
    // buffered until relay() sends them on.
    client->skip(end + headerEnd.size());
    QList<QByteArray> lines = buffered.left(end).split('\n');
    for (QByteArray &line : lines)
        line = line.trimmed();
    // split() gives at least one item, so there is a first line to take even from an empty head,
    // which then fails the check for three parts.
    const QByteArray requestLine = lines.takeFirst();
    const QList<QByteArray> parts = requestLine.split(' ');
    const QByteArray method = parts.value(0);
    const QByteArray target = parts.value(1);

    FakeProxy::Request request{QString::fromLatin1(requestLine), {}, true};
    QByteArray forwardedHeaders;
    bool hasHost = false;
    for (const QByteArray &line : std::as_const(lines)) {
        const qsizetype colon = line.indexOf(':');
        const QByteArray name = line.left(colon).trimmed();
        if (name.compare("proxy-authorization", Qt::CaseInsensitive) == 0) {
            const auto credentials = basicCredentials(line.mid(colon + 1));
            // The "?" marks a header that could not be read as Basic credentials. Being non-empty,
            // it also keeps the check after the loop from treating the request as one without
            // credentials.
            request.user = credentials ? credentials->first : QStringLiteral("?");
            request.credentialsAccepted =
                credentials && proxy->accepts(credentials->first, credentials->second);
        }
        hasHost = hasHost || name.compare("host", Qt::CaseInsensitive) == 0;
        if (!isProxyHeader(name))
            forwardedHeaders += line + "\r\n";
    }
    // Without a user the request passes only if the proxy demands none, which is what accepts()
    // tells for an empty pair.
    if (request.user.isEmpty())
        request.credentialsAccepted = proxy->accepts({}, {});
    // Recorded ahead of every check below, so malformed, refused and unanswered requests are in
    // the log too. A client that retries after a 407 leaves two entries.
    proxy->record(request);
    if (proxy->silent) {
        state = State::Done;
        return false;
    }

    // Method, target and version. A doubled space makes a fourth, empty part and is refused as
    // well.
    if (parts.size() != 3) {
        refuse(answer("400 Bad Request", "Connection: close\r\n", "Not a request line.\n"));
        return false;
    }
    if (!request.credentialsAccepted) {
        // The connection stays open for the retry with credentials, as Squid
        // keeps it.
        client->write(answer("407 Proxy Authentication Required",
                             "Proxy-Authenticate: Basic realm=\"fake proxy\"\r\n"
                             "Connection: keep-alive\r\n",
                             "This proxy wants a user name and a password.\n"));
        // The state is still Head, so read() parses the retry as a new request, whether it is
        // already buffered or comes later.
        return true;
    }

    const auto unreachable = [this](QAbstractSocket::SocketError) {
        refuse(
            answer("502 Bad Gateway", "Connection: close\r\n", "The server cannot be reached.\n"));
    };
    if (method == "CONNECT") {
        // The leading "//" makes QUrl take "meteo.test:443" as host and port; without it the host
        // would be read as a scheme. A missing port comes back as -1.
        const QUrl url(QStringLiteral("//") + QString::fromLatin1(target));
        const int port = url.port();
        if (url.host().isEmpty() || port <= 0) {
            refuse(
                answer("400 Bad Request", "Connection: close\r\n", "CONNECT takes host:port.\n"));
            return false;
        }
        if (proxy->only443 && port != 443) {
            refuse(answer("403 Forbidden", "Connection: close\r\n",
                          "This proxy tunnels to port 443 only.\n"));
            return false;
        }
        open(
            url.host(), quint16(port),
            [this] {
                // Written before relay() starts, so the client reads this answer ahead of the
                // server's first byte.
                client->write("HTTP/1.1 200 Connection established\r\n\r\n");
                relay();
            },
            unreachable);
        return false;
    }

    const QUrl url(QString::fromLatin1(target));
    if (url.scheme() != QLatin1String("http") || url.host().isEmpty()) {
        refuse(answer("400 Bad Request", "Connection: close\r\n",
                      "This proxy forwards http:// addresses in absolute form.\n"));
        return false;
    }
    // The target as the server expects it, from the client's own bytes so
    // that nothing is encoded anew.
    const qsizetype pathStart = target.indexOf('/', target.indexOf("//") + 2);
    const qsizetype queryStart = target.indexOf('?', target.indexOf("//") + 2);
    const QByteArray originForm =
        pathStart >= 0 && (queryStart < 0 || pathStart < queryStart)
            ? target.mid(pathStart)
            : "/" + target.mid(queryStart < 0 ? target.size() : queryStart);
    QByteArray head = method + ' ' + originForm + ' ' + parts.value(2) + "\r\n";
    if (!hasHost)
        head += "Host: " + authority(url.host(), quint16(url.port(80))).toLatin1() + "\r\n";
    // One request for each connection to the server; the server's answer
    // then says close to the client too, so the client never sends a second
    // request into this relay. A request body, if any, follows raw.
    head += forwardedHeaders + "Connection: close\r\n\r\n";
    open(
        url.host(), quint16(url.port(80)),
        [this, head] {
            // The head must go out first, as relay() at once sends any body bytes that are
            // waiting.
            upstream->write(head);
            relay();
        },
        unreachable);
    return false;
}

bool ProxiedConnection::readSocksGreeting()
{
    const QByteArray buffered = client->peek(2 + 255);
    // The second byte counts the methods that follow. The cast matters where char is signed: a
    // count above 127 would turn negative and pass as complete.
    if (buffered.size() < 2 || buffered.size() < 2 + quint8(buffered[1]))
        return false;
    if (buffered[0] != 5) {
        record(QStringLiteral("SOCKS%1 greeting").arg(int(quint8(buffered[0]))));
        refuse({});
        return false;
    }
    const QByteArray methods = buffered.mid(2, quint8(buffered[1]));
    client->skip(2 + methods.size());
    if (proxy->silent) {
        record(QStringLiteral("SOCKS5 greeting"));
        state = State::Done;
        return false;
    }
    const bool demands = !proxy->accepts({}, {});
    // Login is chosen if credentials are demanded, or if the client offers nothing else this proxy
    // speaks. With both methods offered and no demand, the plain one below wins.
    if (methods.contains('\x02') && (demands || !methods.contains('\0'))) {
        client->write("\x05\x02", 2);
        state = State::SocksLogin;
        return true;
    }
    if (methods.contains('\0') && !demands) {
        // The length is given because the reply holds a zero byte, at which a C string would end.
        client->write("\x05\x00", 2);
        state = State::SocksCommand;
        return true;
    }
    socksAccepted = false;
    record(QStringLiteral("SOCKS5 greeting without the username/password method"));
    refuse(QByteArray("\x05\xff", 2));
    return false;
}

bool ProxiedConnection::readSocksLogin()
{
    const QByteArray buffered = client->peek(3 + 255 + 255);
    if (buffered.size() < 2)
        return false;
    // The password's length lies behind the user name, so completeness is checked in steps. User
    // "ab" and password "xyz" need 5 bytes before that length can be read, then 8 in all.
    const int userLength = quint8(buffered[1]);
    if (buffered.size() < 3 + userLength)
        return false;
    const int passwordLength = quint8(buffered[2 + userLength]);
    if (buffered.size() < 3 + userLength + passwordLength)
        return false;
    client->skip(3 + userLength + passwordLength);
    // Kept before the check, so that a refused login is logged with its user too.
    socksUser = QString::fromUtf8(buffered.mid(2, userLength));
    const QString password = QString::fromUtf8(buffered.mid(3 + userLength, passwordLength));
    socksAccepted = proxy->accepts(socksUser, password);
    if (!socksAccepted) {
        record(QStringLiteral("SOCKS5 login"));
        refuse(QByteArray("\x01\x01", 2));
        return false;
    }
    client->write("\x01\x00", 2);
    state = State::SocksCommand;
    return true;
}

bool ProxiedConnection::readSocksCommand()
{
    const QByteArray buffered = client->peek(4 + 1 + 255 + 2);
    // Four fixed bytes and the first of the address, which is the length when the address is a
    // name.
    if (buffered.size() < 5)
        return false;
    const int command = quint8(buffered[1]);
    const int addressType = quint8(buffered[3]);
    qsizetype addressLength = 0;
    qsizetype addressStart = 4;
    switch (addressType) {
    case 1:
        addressLength = 4;
        break;
    case 3:
        addressLength = quint8(buffered[4]);
        addressStart = 5;
        break;
    case 4:
        addressLength = 16;
        break;
    default:
        record(QStringLiteral("SOCKS5 address type %1").arg(addressType));
        // Address type not supported.
        refuse(QByteArray("\x05\x08\x00\x01\0\0\0\0\0\0", 10));
        return false;
    }
    // The last two bytes are the port. The name "meteo.test" starts at 5 and takes 10 bytes, so 17
    // are needed; an IPv4 address needs 10 and an IPv6 one 22.
    if (buffered.size() < addressStart + addressLength + 2)
        return false;
    client->skip(addressStart + addressLength + 2);
    const QByteArray address = buffered.mid(addressStart, addressLength);
    QString host;
    if (addressType == 1)
        host = QHostAddress(qFromBigEndian<quint32>(address.constData())).toString();
    else if (addressType == 4)
        host = QHostAddress(reinterpret_cast<const quint8 *>(address.constData())).toString();
    else
        host = QString::fromLatin1(address);
    // The port is in network byte order: the bytes 4 and 210 make 1234. It is read from the peeked
    // copy, which the skip above leaves alone.
    const auto port = qFromBigEndian<quint16>(buffered.constData() + addressStart + addressLength);
    const QString name = command == 1   ? QStringLiteral("CONNECT")
                         : command == 2 ? QStringLiteral("BIND")
                         : command == 3 ? QStringLiteral("UDP ASSOCIATE")
                                        : QString::number(command);
    // Logged before the command is judged, so a BIND that is refused shows up as well.
    record(QStringLiteral("SOCKS5 %1 %2").arg(name, authority(host, port)));
    if (command != 1) {
        // Command not supported.
        refuse(QByteArray("\x05\x07\x00\x01\0\0\0\0\0\0", 10));
        return false;
    }
    open(
        host, port,
        [this] {
            // Succeeded, with the address the proxy connected from.
            QByteArray reply("\x05\x00\x00", 3);
            const QHostAddress bound = upstream->localAddress();
            if (bound.protocol() == QAbstractSocket::IPv6Protocol) {
                reply += '\x04';
                const Q_IPV6ADDR ipv6 = bound.toIPv6Address();
                reply.append(reinterpret_cast<const char *>(ipv6.c), 16);
            } else {
                reply += '\x01';
                // toIPv4Address() gives the number in the machine's byte order, while the reply
                // carries it in network order.
                quint32 ipv4 = qToBigEndian(bound.toIPv4Address());
                reply.append(reinterpret_cast<const char *>(&ipv4), 4);
            }
            const quint16 boundPort = qToBigEndian(upstream->localPort());
            reply.append(reinterpret_cast<const char *>(&boundPort), 2);
            client->write(reply);
            relay();
        },
        [this](QAbstractSocket::SocketError error) {
            // Connection refused, host unreachable, or a general failure.
            const char code = error == QAbstractSocket::ConnectionRefusedError ? '\x05'
                              : error == QAbstractSocket::HostNotFoundError    ? '\x04'
                                                                               : '\x01';
            refuse(QByteArray("\x05") + code + QByteArray("\x00\x01\0\0\0\0\0\0", 8));
        });
    return false;
}

void ProxiedConnection::open(const QString &host, quint16 port, std::function<void()> connected,
                             std::function<void(QAbstractSocket::SocketError)> failed)
{
    // Set before the attempt starts: it makes read() leave the client's bytes in the socket and
    // lets an error reach failed.
    state = State::Connecting;
    upstream = new QTcpSocket(this);
    // A proxy goes to the server itself, whatever proxy the machine names.
    upstream->setProxy(QNetworkProxy::NoProxy);
    connect(upstream, &QTcpSocket::connected, this, [this, connected] {
        state = State::Relaying;
        connected();
    });
    connect(upstream, &QTcpSocket::errorOccurred, this,
            [this, failed](QAbstractSocket::SocketError error) {
                if (state == State::Connecting)
                    failed(error);
            });
    // A mapped name goes straight to its address with no lookup. A null address means there is no
    // mapping, and Qt resolves the name.
    if (const QHostAddress address = proxy->mapped(host); !address.isNull())
        upstream->connectToHost(address, port);
    else
        upstream->connectToHost(host, port);
}

void ProxiedConnection::relay()
{
    connect(upstream, &QTcpSocket::readyRead, this, [this] { client->write(upstream->readAll()); });
    // Either side's end is the other's: the client sees the server close,
    // after every byte the server sent.
    connect(upstream, &QTcpSocket::disconnected, this, [this] {
        // Sends what is left before closing. disconnectFromHost() waits for written bytes to go
        // out, and the client's disconnected signal then deletes this object.
        client->write(upstream->readAll());
        client->disconnectFromHost();
    });
    // What the client sent after its request or handshake, a TLS hello say.
    if (client->bytesAvailable() > 0)
        upstream->write(client->readAll());
}

void ProxiedConnection::refuse(const QByteArray &bytes)
{
    // Done comes first, so that later input is dropped. The close waits until the refusal has been
    // sent.
    state = State::Done;
    client->write(bytes);
    client->disconnectFromHost();
}

void ProxiedConnection::record(const QString &line)
{
    proxy->record(FakeProxy::Request{line, socksUser, socksAccepted});
}

QString FakeProxy::Request::toString() const
{
    // arg() works on the note alone, so a "%1" inside a logged address stays as it came.
    if (user.isEmpty())
        return credentialsAccepted ? line : line + QStringLiteral(" [no credentials]");
    return line + (credentialsAccepted ? QStringLiteral(" [credentials of %1]")
                                       : QStringLiteral(" [wrong credentials of %1]"))
                      .arg(user);
}

FakeProxy::FakeProxy(Protocol protocol, QObject *parent)
    : QObject(parent)
    , kind(protocol)
{}

FakeProxy::~FakeProxy() = default;

bool FakeProxy::listen(const QHostAddress &address, quint16 port)
{
    // A second call replaces the server and its port. Connections already adopted go on, as they
    // belong to the proxy.
    server = std::make_unique<QTcpServer>();
    connect(server.get(), &QTcpServer::newConnection, this, [this] { adopt(); });
    return server->listen(address, port);
}

void FakeProxy::close()
{
    // Ends the listening only; open connections keep relaying.
    if (server)
        server->close();
}

quint16 FakeProxy::port() const
{
    return server ? server->serverPort() : 0;
}

QString FakeProxy::hostAndPort() const
{
    QHostAddress address = server ? server->serverAddress() : QHostAddress();
    // Listening everywhere is reached here through the loopback address.
    if (address == QHostAddress::AnyIPv4 || address == QHostAddress::Any)
        address = QHostAddress::LocalHost;
    else if (address == QHostAddress::AnyIPv6)
        address = QHostAddress::LocalHostIPv6;
    return authority(address.toString(), port());
}

void FakeProxy::setCredentials(const QString &user, const QString &password)
{
    wantedUser = user;
    wantedPassword = password;
}

void FakeProxy::mapHost(const QString &name, const QHostAddress &address)
{
    // mapped() lowers its argument in the same way, so "Meteo.TEST" finds "meteo.test". A second
    // mapping of a name replaces the first.
    hosts.insert(name.toLower(), address);
}

QStringList FakeProxy::log() const
{
    QStringList lines;
    for (const Request &request : received)
        lines.append(request.toString());
    return lines;
}

void FakeProxy::adopt()
{
    // One signal may stand for several waiting clients, so the queue is emptied. Each connection
    // is the proxy's child and deletes itself when its client leaves.
    while (QTcpSocket *socket = server->nextPendingConnection())
        new ProxiedConnection(this, socket);
}

void FakeProxy::record(const Request &request)
{
    // Appended before the signal, so a listener that calls log() finds the new entry there.
    received.append(request);
    emit requestReceived(request);
}

bool FakeProxy::accepts(const QString &user, const QString &password) const
{
    // With no user demanded every pair passes, including the empty one that stands for no
    // credentials.
    return wantedUser.isEmpty() || (user == wantedUser && password == wantedPassword);
}

QHostAddress FakeProxy::mapped(const QString &host) const
{
    return hosts.value(host.toLower());
}
