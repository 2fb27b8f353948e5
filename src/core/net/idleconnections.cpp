// Keeping a finished connection a few seconds, and handing it to the next request to its server.
#include "core/net/idleconnections.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

IdleConnections::IdleConnections(QObject *parent)
    : QObject(parent)
{}

IdleConnections::~IdleConnections()
{
    for (QTcpSocket *socket : std::as_const(kept))
        socket->disconnect(this);
}

void IdleConnections::keep(const QString &key, QTcpSocket *socket)
{
    socket->setParent(this);
    kept.insert(key, socket);
    // Whatever the server sends or does now ends the connection: it owes no
    // answer, and a close must not find it handed out.
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { drop(socket); });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] { drop(socket); });
    // A connection taken and kept again meanwhile has a time of its own.
    const quint64 turn = ++keeps;
    socket->setProperty("keptTurn", turn);
    QTimer::singleShot(keptFor, this, [this, socket = QPointer<QTcpSocket>(socket), turn] {
        if (socket && socket->property("keptTurn").toULongLong() == turn)
            drop(socket);
    });
}

QTcpSocket *IdleConnections::take(const QString &key)
{
    while (kept.contains(key)) {
        QTcpSocket *socket = kept.take(key);
        socket->disconnect(this);
        socket->setProperty("keptTurn", QVariant());
        if (socket->state() == QAbstractSocket::ConnectedState && socket->bytesAvailable() == 0) {
            socket->setParent(nullptr);
            return socket;
        }
        socket->abort();
        socket->deleteLater();
    }
    return nullptr;
}

bool IdleConnections::closeOldest()
{
    QTcpSocket *oldest = nullptr;
    for (QTcpSocket *socket : std::as_const(kept)) {
        if (!oldest ||
            socket->property("keptTurn").toULongLong() < oldest->property("keptTurn").toULongLong())
            oldest = socket;
    }
    if (!oldest)
        return false;
    drop(oldest);
    return true;
}

void IdleConnections::drop(QTcpSocket *socket)
{
    for (auto it = kept.begin(); it != kept.end(); ++it) {
        if (it.value() != socket)
            continue;
        kept.erase(it);
        socket->disconnect(this);
        socket->abort();
        // Perhaps within one of its own signals.
        socket->deleteLater();
        return;
    }
}
