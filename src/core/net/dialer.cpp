// Looking up a server, racing its addresses, or leaving a proxied connection to the socket.
#include "core/net/dialer.h"

#include "core/net/connectionbudget.h"

#include <QHostInfo>
#include <QSslSocket>

namespace {

// One family after the other, starting with the family the resolver put
// first, so that a broken family costs one short wait, not one per address.
QList<QHostAddress> interleavedByFamily(const QList<QHostAddress> &addresses)
{
    if (addresses.isEmpty())
        return addresses;
    const auto firstFamily = addresses.constFirst().protocol();
    QList<QHostAddress> first;
    QList<QHostAddress> other;
    for (const QHostAddress &address : addresses)
        (address.protocol() == firstFamily ? first : other).append(address);
    QList<QHostAddress> ordered;
    for (qsizetype i = 0; i < std::max(first.size(), other.size()); ++i) {
        if (i < first.size())
            ordered.append(first.at(i));
        if (i < other.size())
            ordered.append(other.at(i));
    }
    return ordered;
}

} // namespace

Dialer::Dialer(Target target, ConnectionBudget *budget, QObject *holder, QObject *parent)
    : QObject(parent)
    , target(std::move(target))
    , budget(budget)
    , holder(holder)
{
    nextAttemptTimer.setSingleShot(true);
    connect(&nextAttemptTimer, &QTimer::timeout, this, &Dialer::startAttempt);
}

Dialer::~Dialer()
{
    stop();
}

void Dialer::stop()
{
    if (lookupId >= 0)
        QHostInfo::abortHostLookup(std::exchange(lookupId, -1));
    nextAttemptTimer.stop();
    nextAddress = addresses.size();
    for (QTcpSocket *socket : std::as_const(attempts))
        close(socket);
    attempts.clear();
    disconnect();
}

void Dialer::start()
{
    if (target.proxy.type() != QNetworkProxy::NoProxy) {
        // The proxy looks the host up, or Qt looks the proxy up: one attempt.
        addresses = {QHostAddress()};
        startAttempt();
        return;
    }
    QHostAddress literal;
    if (literal.setAddress(target.host)) {
        addresses = {literal};
        startAttempt();
        return;
    }
    if (!target.knownAddresses.isEmpty()) {
        addresses = interleavedByFamily(target.knownAddresses);
        startAttempt();
        return;
    }
    lookupId = QHostInfo::lookupHost(target.host, this, &Dialer::addressesFound);
}

void Dialer::addressesFound(const QHostInfo &info)
{
    lookupId = -1;
    addresses = interleavedByFamily(info.addresses());
    if (info.error() != QHostInfo::NoError || addresses.isEmpty()) {
        emit failed(QAbstractSocket::HostNotFoundError, info.errorString().isEmpty()
                                                            ? QStringLiteral("Host not found")
                                                            : info.errorString());
        return;
    }
    startAttempt();
}

void Dialer::startAttempt()
{
    if (nextAddress >= addresses.size())
        return;
    // The first attempt may make room by closing others' sockets; one beside
    // it only takes room that is free, or tries again after the next delay.
    if (budget && !budget->mayOpen(holder, attempts.isEmpty())) {
        if (attempts.isEmpty())
            budget->waitForRoom(this, [this] { startAttempt(); });
        else
            nextAttemptTimer.start(nextAddressAfter);
        return;
    }
    const QHostAddress address = addresses.at(nextAddress++);
    QTcpSocket *socket = newSocket();
    attempts.append(socket);
    connect(socket, &QTcpSocket::connected, this, [this, socket] { attemptConnected(socket); });
    connect(socket, &QTcpSocket::errorOccurred, this, [this, socket] { attemptFailed(socket); });
    if (budget)
        budget->track(socket, holder);
    if (nextAddress < addresses.size())
        nextAttemptTimer.start(nextAddressAfter);
    const QString host = address.isNull() ? target.host : address.toString();
    // A failure may come within the call, and start the next attempt.
    if (auto *secure = qobject_cast<QSslSocket *>(socket))
        secure->connectToHostEncrypted(host, target.port, target.host);
    else
        socket->connectToHost(host, target.port);
}

QTcpSocket *Dialer::newSocket()
{
    QTcpSocket *socket = nullptr;
    if (target.tls) {
        auto *secure = new QSslSocket(this);
        secure->setSslConfiguration(*target.tls);
        socket = secure;
    } else {
        socket = new QTcpSocket(this);
    }
    // Never the socket's own choice of proxy: it would ask for one by host and
    // port, and tunnel a plain request that belongs in a proxy's absolute form.
    socket->setProxy(target.proxy);
    return socket;
}

void Dialer::attemptConnected(QTcpSocket *socket)
{
    nextAttemptTimer.stop();
    attempts.removeOne(socket);
    for (QTcpSocket *other : std::as_const(attempts))
        close(other);
    attempts.clear();
    socket->disconnect(this);
    socket->setParent(nullptr);
    emit connected(socket);
}

void Dialer::attemptFailed(QTcpSocket *socket)
{
    lastError = socket->error();
    lastReason = socket->errorString();
    attempts.removeOne(socket);
    close(socket);
    // A refusal tells at once what silence tells only after the delay.
    if (nextAddress < addresses.size()) {
        startAttempt();
        return;
    }
    if (attempts.isEmpty())
        emit failed(lastError, lastReason);
}

void Dialer::close(QTcpSocket *socket)
{
    socket->disconnect(this);
    socket->abort();
    // Perhaps within one of its own signals.
    socket->deleteLater();
}
