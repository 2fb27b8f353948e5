// A local proxy for trying the client's proxy routes: HTTP requests in absolute form, CONNECT
// tunnels and SOCKS5, with the refusals and credentials that real proxies ask for.
#pragma once

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <memory>

// Stands between a client and the fake service as an office proxy does. Test
// targets are names that resolve nowhere (meteo.test), so the proxy maps such
// names to addresses itself; any other name it looks up as usual. Every
// request it takes is logged, so a test can tell which way a request went.
class FakeProxy final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FakeProxy)

public:
    enum class Protocol {
        // GET in absolute form, relayed to its server, and CONNECT tunnels.
        Http,
        // RFC 1928 with its CONNECT command, no authentication or RFC 1929's.
        Socks5,
    };

    // What came to the proxy, one entry per request line or SOCKS5 command.
    struct Request
    {
        // "GET http://meteo.test:1234/um/... HTTP/1.1", "CONNECT meteo.test:443 HTTP/1.1",
        // "SOCKS5 CONNECT meteo.test:1234"; a SOCKS5 client turned away before
        // its command is logged by what it sent so far.
        QString line;
        // The user name of the credentials that came with it; empty: none came.
        QString user;
        // The credentials were the ones the proxy wants (or it wants none).
        bool credentialsAccepted = false;

        // The line with a note of the credentials, never their password.
        QString toString() const;
    };

    explicit FakeProxy(Protocol protocol = Protocol::Http, QObject *parent = nullptr);
    ~FakeProxy() override;

    bool listen(const QHostAddress &address = QHostAddress(QHostAddress::LocalHost),
                quint16 port = 0);
    void close();
    quint16 port() const;
    // "127.0.0.1:PORT", as a client names the proxy.
    QString hostAndPort() const;
    Protocol protocol() const { return kind; }

    // Answers CONNECT to any port but 443 with 403, as Squid does out of the box.
    void setTunnelsOnlyTo443(bool on) { only443 = on; }
    // Takes connections and logs the request line or the SOCKS5 greeting, but never answers,
    // as a proxy that hangs does.
    void setSilent(bool on) { silent = on; }
    // Demands these credentials: 407 over HTTP, the username/password method
    // over SOCKS5. An empty user demands none.
    void setCredentials(const QString &user, const QString &password);
    // Connects to the address for the name, keeping the port asked for.
    void mapHost(const QString &name, const QHostAddress &address);

    QList<Request> requests() const { return received; }
    // The requests as toString() gives them.
    QStringList log() const;

signals:
    void requestReceived(const FakeProxy::Request &request);

private:
    friend class ProxiedConnection;

    void adopt();
    void record(const Request &request);
    // Whether the user and password are the ones demanded.
    bool accepts(const QString &user, const QString &password) const;
    QHostAddress mapped(const QString &host) const;

    const Protocol kind;
    std::unique_ptr<QTcpServer> server;
    bool only443 = false;
    bool silent = false;
    QString wantedUser;
    QString wantedPassword;
    QHash<QString, QHostAddress> hosts;
    QList<Request> received;
};
