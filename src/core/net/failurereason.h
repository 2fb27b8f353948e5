// Why a load failed, in the terms the user can act on: known where the failure happens and
// carried with its own text up to the forecast view, which says it in words.
#pragma once

#include <QAbstractSocket>
#include <QObject>

struct FailureReason
{
    Q_GADGET

public:
    enum class Kind {
        // A wrong address, a malformed answer, a secure channel that failed: nothing the user
        // can do about it but try again.
        Other,
        // The server's name is unknown, or the connection was refused, reset or closed.
        NoConnection,
        // The server answered with an error status.
        ServerError,
        // Nothing or too little came within the client's time limits.
        NoAnswerInTime,
        // A proxy cannot be reached or would not carry the request.
        ProxyRefused,
        // A proxy wants credentials: none are set for it, or it refused those that are.
        ProxyCredentials,
        // An answer came, but not a picture.
        NotPicture,
        // The answer, or the picture it decodes to, is larger than a forecast can be.
        TooLarge,
    };
    Q_ENUM(Kind)

    Kind kind = Kind::Other;
    // The server's answer, for ServerError.
    int status = 0;
};

// What a socket's error comes to for the user.
FailureReason::Kind failureKindOf(QAbstractSocket::SocketError error);
