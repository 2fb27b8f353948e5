// The socket errors the user can tell apart: no connection, no answer in time, a proxy's refusal.
#include "core/net/failurereason.h"

// Folds Qt's socket errors into the few kinds a user can tell apart. A proxy that wants
// credentials is kept apart from one that is out of reach or breaks off. An error without a case
// here, a failed TLS handshake among them, comes out as Other.
FailureReason::Kind failureKindOf(QAbstractSocket::SocketError error)
{
    using Kind = FailureReason::Kind;
    switch (error) {
    case QAbstractSocket::HostNotFoundError:
    case QAbstractSocket::ConnectionRefusedError:
    case QAbstractSocket::RemoteHostClosedError:
    case QAbstractSocket::NetworkError:
    case QAbstractSocket::TemporaryError:
        return Kind::NoConnection;
    case QAbstractSocket::SocketTimeoutError:
        return Kind::NoAnswerInTime;
    case QAbstractSocket::ProxyAuthenticationRequiredError:
        return Kind::ProxyCredentials;
    case QAbstractSocket::ProxyConnectionRefusedError:
    case QAbstractSocket::ProxyConnectionClosedError:
    case QAbstractSocket::ProxyConnectionTimeoutError:
    case QAbstractSocket::ProxyNotFoundError:
    case QAbstractSocket::ProxyProtocolError:
        return Kind::ProxyRefused;
    default:
        return Kind::Other;
    }
}
