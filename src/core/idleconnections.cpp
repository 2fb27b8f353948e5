// Keeping a finished connection a few seconds, and handing it to the next request to its server.
#include "idleconnections.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

IdleConnections::IdleConnections(QObject *parent)
    : QObject(parent)
{}

IdleConnections::~IdleConnections()
{
    for (QTcpSocket *socket : std::as_const(kept))
        socket->disconnect(this);
}

QString IdleConnections::keyOf(const QUrl &origin)
{
    const QString scheme = origin.scheme().toLower();
    return scheme + u' ' + origin.host().toLower() + u' ' +
           QString::number(origin.port(scheme == QLatin1String("https") ? 443 : 80));
}

void IdleConnections::keep(const QUrl &origin, QTcpSocket *socket)
{
    socket->setParent(this);
    kept.insert(keyOf(origin), socket);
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

QTcpSocket *IdleConnections::take(const QUrl &origin)
{
    const QString key = keyOf(origin);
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
