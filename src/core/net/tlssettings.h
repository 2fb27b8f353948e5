#pragma once

#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <optional>

// The secure-channel settings that every client of the process shares, made at the first
// request that needs them: a session that speaks only plain HTTP never loads the TLS library,
// its plugin or the system's certificate store.
class TlsSettings final
{
public:
    // The system's certificate authorities; or, when certificates are given (a local secure
    // server in tests and the benchmark), these instead of the roots the system would be asked
    // for.
    explicit TlsSettings(QList<QSslCertificate> alsoTrusted = {});

    const QSslConfiguration &configuration();

private:
    QList<QSslCertificate> alsoTrusted;
    std::optional<QSslConfiguration> made;
};
