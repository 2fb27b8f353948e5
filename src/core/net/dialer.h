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
// handshake then still under way). A server's addresses are raced the way
// browsers race them ("Happy Eyeballs", RFC 8305 section 5): while none has
// connected, the next address starts beside those still trying every 250 ms,
// and at once when one fails, until one connects or every address has been
// tried; the first to connect wins. So each broken route (an IPv6 one that
// swallows packets, a server whose queue is full) costs a quarter of a
// second, not the half minute a socket waits for it, however many addresses
// stand before the one that answers.
class Dialer final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Dialer)

public:
    // How long the latest attempt has before the next address starts beside it: RFC 8305's
    // recommended "Connection Attempt Delay".
    static constexpr std::chrono::milliseconds nextAddressAfter{250};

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
