// Opening one connection for a request: straight to the server, its addresses raced, or through
// a proxy that Qt's socket speaks to (an HTTP CONNECT tunnel or SOCKS5).
#pragma once

#include <QAbstractSocket>
#include <QHostAddress>
#include <QList>
#include <QNetworkProxy>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QTimer>
#include <chrono>
#include <optional>

class ConnectionBudget;
class QHostInfo;
class QTcpSocket;

// Opens one connection and hands it over the moment it is made (a TLS
// handshake then still under way). A server's addresses are tried the way
// browsers and Qt's access manager try them: when the first has not answered
// within a short while, the next one starts beside it and the first to
// connect wins, so a broken route (an IPv6 one that swallows packets, say)
// costs a fraction of a second, not the half minute a socket waits for it.
class Dialer final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Dialer)

public:
    // How long one address has before the next starts beside it.
    static constexpr std::chrono::milliseconds nextAddressAfter{300};

    struct Target
    {
        QString host;
        quint16 port = 0;
        // TLS verified against host; none: plain TCP.
        std::optional<QSslConfiguration> tls;
        // A proxy that the socket itself speaks to; it finds the host itself.
        QNetworkProxy proxy{QNetworkProxy::NoProxy};
        // The host's addresses when the caller knows them (tests); none: looked up.
        QList<QHostAddress> knownAddresses;
    };

    // Each socket counts against the budget as the holder's.
    Dialer(Target target, ConnectionBudget *budget, QObject *holder, QObject *parent);
    ~Dialer() override;

    void start();
    // Closes every attempt at once and gives up; nothing is signalled after.
    void stop();

signals:
    // The socket is the receiver's from now on, without a parent.
    void connected(QTcpSocket *socket);
    void failed(QAbstractSocket::SocketError error, const QString &reason);

private:
    void addressesFound(const QHostInfo &info);
    void startAttempt();
    void attemptConnected(QTcpSocket *socket);
    void attemptFailed(QTcpSocket *socket);
    QTcpSocket *newSocket();
    void close(QTcpSocket *socket);

    const Target target;
    QPointer<ConnectionBudget> budget;
    QPointer<QObject> holder;
    QList<QHostAddress> addresses;
    qsizetype nextAddress = 0;
    QList<QTcpSocket *> attempts;
    QTimer nextAttemptTimer;
    int lookupId = -1;
    QAbstractSocket::SocketError lastError = QAbstractSocket::UnknownSocketError;
    QString lastReason;
};
