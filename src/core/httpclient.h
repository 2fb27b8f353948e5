#pragma once

#include <QByteArray>
#include <QSslConfiguration>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QObject;
class QSslCertificate;
class QUrl;

// What one GET came to: either a complete response (status and body) or a
// failure with its own description (no connection, a body cut short, ...).
struct HttpResult
{
    bool failed = false;
    QString error;
    int status = 0;
    QByteArray contentType;
    QByteArray body;
};

// The most a body may hold before the request fails as unreadable. The
// service's page and the configuration document are a few kilobytes, its
// picture a few dozen; a larger answer is a fault (a captive portal, a wrong
// server), and the reply is aborted as soon as it passes the cap, so such an
// answer is never held whole. The cap counts the bytes after any
// Content-Encoding has been undone.
inline constexpr qint64 textBodyLimit = 4 * 1024 * 1024;
inline constexpr qint64 pictureBodyLimit = 32 * 1024 * 1024;

// How long a page or picture request may stay silent (no connection made, no
// header, no byte of the body) before it fails like a lost connection. A
// server that accepts and never answers would otherwise keep the request,
// and its connection, for good; a slow transfer that keeps moving is never cut.
inline constexpr std::chrono::milliseconds requestSilenceLimit = std::chrono::seconds(60);

// What one request may take before it fails.
struct HttpLimits
{
    // Fails the request once no bytes have moved for this long; zero: the
    // silence limit of the factory that made the client.
    std::chrono::milliseconds transferTimeout{};
    // Fails it once this long has passed since it was sent, however busy.
    // Zero: no deadline.
    std::chrono::milliseconds deadline{};
    qint64 maxBodyBytes = textBodyLimit;
};

// A handle over connections of its own: its copies share them, so the page
// and the picture of one retrieval go over one connection, while no other
// client's request ever waits for them. The connections close once the last
// copy is gone and every request sent through it is over.
class HttpClient final
{
public:
    HttpClient(const QSslConfiguration &tls, std::chrono::milliseconds silenceLimit);

    // Sends no headers of our own. The continuation runs later, on the
    // context's thread, and is dropped with the context.
    void get(const QUrl &url, QObject *context, std::function<void(const HttpResult &)> done,
             const HttpLimits &limits = {}) const;

private:
    struct Connections;

    std::shared_ptr<Connections> connections;
    QSslConfiguration tls;
    std::chrono::milliseconds silenceLimit;
};

// The process-wide HTTP client factory, and the only place clients are made.
class MyHttpOverrides final
{
public:
    // Validates servers against the system's certificate authorities.
    MyHttpOverrides();
    // The same, plus the given certificates, for a local secure server in
    // tests, and another silence limit, for a test that waits for it.
    explicit MyHttpOverrides(const QList<QSslCertificate> &alsoTrusted,
                             std::chrono::milliseconds silenceLimit = requestSilenceLimit);
    MyHttpOverrides(const MyHttpOverrides &) = delete;
    MyHttpOverrides &operator=(const MyHttpOverrides &) = delete;

    // A client with connections of its own, for one request or for the
    // requests of one retrieval.
    HttpClient createHttpClient();

private:
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    std::chrono::milliseconds silenceLimit = requestSilenceLimit;
};

// The body as text in the charset that the content type names; none named:
// UTF-8 for application/json, Latin-1 otherwise; an unknown name: Latin-1.
// Empty when the bytes do not decode in that charset.
std::optional<QString> decodeBody(const QByteArray &body, const QByteArray &contentType);
