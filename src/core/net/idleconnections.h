// The connections kept open for a few seconds after their answer, for the next request to the
// same server by the same way (directly or through the same proxy).
#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <chrono>

class QTcpSocket;

// Connections whose answer has been read in full and that the server offered
// to keep, held for a few seconds so that the picture which follows a page
// does not pay for a second handshake. Only a connection that nobody uses is
// ever here: a request takes one away or makes its own, so no request waits
// for another's.
class IdleConnections final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(IdleConnections)

public:
    explicit IdleConnections(QObject *parent = nullptr);
    ~IdleConnections() override;

    // Long enough for the picture that follows its page, short enough that
    // no server or NAT forgets the connection meanwhile.
    static constexpr std::chrono::milliseconds keptFor = std::chrono::seconds(5);

    // Takes the socket over, filed under the key its requests name (the
    // server and the way to it); it is closed once kept for keptFor, when the
    // server sends anything or closes it, or when closeOldest picks it.
    void keep(const QString &key, QTcpSocket *socket);
    // A kept connection filed under the key that is still open and silent, now
    // the caller's; nullptr when none. Those found closed meanwhile are dropped.
    QTcpSocket *take(const QString &key);
    // Closes the connection kept longest; false when none is kept.
    bool closeOldest();

    int count() const { return int(kept.size()); }

private:
    void drop(QTcpSocket *socket);

    QMultiHash<QString, QTcpSocket *> kept;
    quint64 keeps = 0;
};
