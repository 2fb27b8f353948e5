// The program's HTTP client: what a GET comes to and its limits, HttpClient, and MyHttpOverrides,
// the process-wide factory that makes every client with the TLS settings, time limits and idle
// connections they share; and a body's decoding by its charset.
#pragma once

#include "core/net/failurereason.h"
#include "core/net/tlssettings.h"

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QSslCertificate>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class ConnectionBudget;
class IdleConnections;
class QObject;
class QUrl;

// What one GET came to: either a complete response (status and body) or a
// failure with its own description (no connection, a body cut short, ...).
struct HttpResult
{
    bool failed = false;
    QString error{};
    int status = 0;
    QByteArray contentType{};
    QByteArray body{};
    // What a failure comes to for the user.
    FailureReason::Kind failureKind = FailureReason::Kind::Other;
};

// The most a body may hold before the request fails as unreadable. The
// service's page and the configuration document are a few kilobytes, its
// picture a few dozen; a larger answer is a fault (a captive portal, a wrong
// server), and the connection is closed as soon as it passes the cap, so such
// an answer is never held whole. The cap counts the bytes on the wire and,
// for a compressed body, the bytes it expands to.
inline constexpr qint64 textBodyLimit = 4 * 1024 * 1024;
inline constexpr qint64 pictureBodyLimit = 32 * 1024 * 1024;

// How long a request may stay silent (no connection made, no byte of the
// answer) before it fails like a lost connection. A server that accepts and
// never answers, or a connection that died while the laptop slept, would
// otherwise keep the request for good; a slow transfer that keeps moving is
// never cut.
inline constexpr std::chrono::milliseconds requestSilenceLimit = std::chrono::seconds(60);
// How long the headers of an answer may take once the request is sent,
// however busily they trickle in.
inline constexpr std::chrono::milliseconds headTimeLimit = std::chrono::seconds(30);

// Why a request of a superseded retrieval failed: a newer retrieval needed its socket.
inline constexpr char gaveWayToNewerRetrieval[] =
    "Given up to make room for a newer retrieval's connection";

struct HttpTimeLimits
{
    std::chrono::milliseconds silence = requestSilenceLimit;
    std::chrono::milliseconds head = headTimeLimit;
};

// What one request may take before it fails.
struct HttpLimits
{
    // Fails the request once no bytes have moved for this long; zero: the
    // silence limit of the factory that made the client.
    std::chrono::milliseconds transferTimeout{};
    // Fails it once this long has passed since get() was called, however
    // busy. Zero: no deadline.
    std::chrono::milliseconds deadline{};
    qint64 maxBodyBytes = textBodyLimit;
    // The retrieval the request serves, as the factory numbered it, read
    // whenever the connections are all taken: a superseded retrieval's
    // request gives way to newer ones. None, or 0: it never gives way.
    std::function<quint64()> retrieval{};
};

// Sends each GET on a connection that no other request is using (one the
// factory kept idle, or a new one), so a stalled or forgotten request never
// holds back another.
class HttpClient final
{
public:
    HttpClient(std::shared_ptr<TlsSettings> tls, const HttpTimeLimits &times, IdleConnections *idle,
               ConnectionBudget *budget, QHash<QString, QList<QHostAddress>> hostAddresses);

    // Sends no headers of the caller's. The continuation runs later, on the
    // context's thread, and is dropped with the context.
    void get(const QUrl &url, QObject *context, std::function<void(const HttpResult &)> done,
             const HttpLimits &limits = {}) const;

private:
    std::shared_ptr<TlsSettings> tls;
    HttpTimeLimits times;
    QPointer<IdleConnections> idle;
    QPointer<ConnectionBudget> budget;
    QHash<QString, QList<QHostAddress>> hostAddresses;
};

// The process-wide HTTP client factory, and the only place clients are made.
class MyHttpOverrides final
{
public:
    // Validates servers against the system's certificate authorities.
    MyHttpOverrides();
    // Validates them against the given certificates instead, for a local secure server in tests
    // and the benchmark, which may also shorten the time limits.
    explicit MyHttpOverrides(const QList<QSslCertificate> &alsoTrusted,
                             const HttpTimeLimits &times = {});
    ~MyHttpOverrides();
    MyHttpOverrides(const MyHttpOverrides &) = delete;
    MyHttpOverrides &operator=(const MyHttpOverrides &) = delete;

    HttpClient createHttpClient() const;

    // Numbers a new retrieval of the forecast: from now on the requests of
    // every earlier one give way when the connections are all taken.
    quint64 beginRetrieval();

    // Names that clients resolve themselves, as a private hosts file would,
    // when they connect without a proxy (tests).
    void setHostAddresses(const QHash<QString, QList<QHostAddress>> &hosts);

    // Sockets open now, the kept idle ones too.
    int openSockets() const;

private:
    std::shared_ptr<TlsSettings> tls;
    HttpTimeLimits times;
    std::unique_ptr<IdleConnections> idle;
    std::unique_ptr<ConnectionBudget> budget;
    QHash<QString, QList<QHostAddress>> hostAddresses;
};

// The body as text in the charset that the content type names; none named:
// UTF-8 for application/json, Latin-1 otherwise; an unknown name: Latin-1.
// Empty when the bytes do not decode in that charset.
std::optional<QString> decodeBody(const QByteArray &body, const QByteArray &contentType);
