// The shared secure-channel settings, made when first asked for.
#include "core/net/tlssettings.h"

#include <utility>

TlsSettings::TlsSettings(QList<QSslCertificate> alsoTrusted)
    : alsoTrusted(std::move(alsoTrusted))
{}

const QSslConfiguration &TlsSettings::configuration()
{
    if (!made) {
        made = QSslConfiguration::defaultConfiguration();
        // Adding certificates, even none, stops Qt from looking the server's root up in the
        // system's store when it needs it: no public server would be trusted any more.
        if (!alsoTrusted.isEmpty())
            made->addCaCertificates(alsoTrusted);
    }
    return *made;
}
