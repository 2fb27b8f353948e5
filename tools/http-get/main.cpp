// Fetches one address through the program's own HTTP client and says what
// came, so the client, its TLS and its limits can be tried on a machine (under
// Wine, say) without the window.
//
//     http-get [--trust CERTIFICATE.pem] [--resolve NAME=ADDRESS]... [--silence SECONDS] URL
//
// The proxy is the one the system's settings name for the URL: the http_proxy,
// https_proxy and no_proxy variables on Linux, the user's Internet settings on
// Windows.

#include "core/net/httpclient.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QHostAddress>
#include <QMetaEnum>
#include <QUrl>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("GET one address with the program's HTTP client and say what came."));
    parser.addHelpOption();
    const QCommandLineOption trust(QStringLiteral("trust"),
                                   QStringLiteral("Also trust this certificate (PEM)."),
                                   QStringLiteral("FILE"));
    parser.addOption(trust);
    // For names that resolve nowhere, as the tests' meteo.test; only where the
    // client connects directly, a proxy finds the name itself.
    const QCommandLineOption resolve(
        QStringLiteral("resolve"),
        QStringLiteral("Connect to ADDRESS for NAME when going directly; repeat for more."),
        QStringLiteral("NAME=ADDRESS"));
    parser.addOption(resolve);
    // So that a server or proxy that never answers can be tried without waiting a minute.
    const QCommandLineOption silence(
        QStringLiteral("silence"),
        QStringLiteral("Fail once nothing has come for this long (the program's own limit: %1).")
            .arg(std::chrono::duration_cast<std::chrono::seconds>(requestSilenceLimit).count()),
        QStringLiteral("SECONDS"));
    parser.addOption(silence);
    parser.addPositionalArgument(QStringLiteral("url"), QStringLiteral("The address to GET."));
    parser.process(app);
    if (parser.positionalArguments().size() != 1)
        parser.showHelp(2);

    QList<QSslCertificate> trusted;
    if (parser.isSet(trust)) {
        QFile file(parser.value(trust));
        if (file.open(QIODevice::ReadOnly))
            trusted = QSslCertificate::fromData(file.readAll());
        if (trusted.isEmpty()) {
            std::fprintf(stderr, "no certificate in %s\n", qPrintable(file.fileName()));
            return 2;
        }
    }
    QHash<QString, QList<QHostAddress>> hosts;
    for (const QString &value : parser.values(resolve)) {
        const qsizetype equals = value.indexOf(u'=');
        const QHostAddress address(value.mid(equals + 1));
        if (equals <= 0 || address.isNull()) {
            std::fprintf(stderr, "--resolve takes NAME=ADDRESS, not %s\n", qPrintable(value));
            return 2;
        }
        hosts[value.left(equals)].append(address);
    }
    HttpTimeLimits times;
    if (parser.isSet(silence)) {
        bool ok = false;
        const double seconds = parser.value(silence).toDouble(&ok);
        if (!ok || seconds <= 0) {
            std::fprintf(stderr, "--silence takes a number of seconds, not %s\n",
                         qPrintable(parser.value(silence)));
            return 2;
        }
        times.silence = std::chrono::milliseconds(qint64(seconds * 1000));
    }
    MyHttpOverrides http(trusted, times);
    http.setHostAddresses(hosts);
    int exitCode = 1;
    http.createHttpClient().get(
        QUrl(parser.positionalArguments().constFirst()), &app, [&](const HttpResult &result) {
            if (result.failed) {
                // The kind too, which is what the window tells the user.
                std::fprintf(
                    stderr, "failed: %s [%s]\n", qPrintable(result.error),
                    QMetaEnum::fromType<FailureReason::Kind>().valueToKey(int(result.failureKind)));
            } else {
                std::printf("HTTP %d, %s, %lld bytes\n", result.status,
                            result.contentType.constData(),
                            static_cast<long long>(result.body.size()));
                exitCode = 0;
            }
            app.quit();
        });
    app.exec();
    return exitCode;
}
