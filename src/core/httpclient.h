#pragma once

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QSslConfiguration>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

class QObject;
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

// What one request may take before it fails. Zero times: no limit.
struct HttpLimits
{
    // Fails the request once no bytes have moved for this long.
    std::chrono::milliseconds transferTimeout{};
    // Fails it once this long has passed since it was sent, however busy.
    std::chrono::milliseconds deadline{};
    qint64 maxBodyBytes = textBodyLimit;
};

// A cheap handle over the shared connection pool, so the page and the
// picture of one retrieval reuse one connection.
class HttpClient final
{
public:
    HttpClient(QNetworkAccessManager *pool, const QSslConfiguration &tls);

    // Sends no headers of our own. The continuation runs later, on the
    // context's thread, and is dropped with the context.
    void get(const QUrl &url, QObject *context, std::function<void(const HttpResult &)> done,
             const HttpLimits &limits = {});

private:
    QNetworkAccessManager *pool;
    QSslConfiguration tls;
};

// The process-wide HTTP client factory, and the only place clients are made.
class MyHttpOverrides final
{
public:
    // Validates servers against the system's certificate authorities.
    MyHttpOverrides();
    // The same, plus the given certificates, for a local secure server in tests.
    explicit MyHttpOverrides(const QList<QSslCertificate> &alsoTrusted);
    ~MyHttpOverrides();
    MyHttpOverrides(const MyHttpOverrides &) = delete;
    MyHttpOverrides &operator=(const MyHttpOverrides &) = delete;

    HttpClient createHttpClient();

private:
    // Made on first use and owned by the application object, so it goes
    // before the event loop's machinery does.
    QPointer<QNetworkAccessManager> connectionPool;
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
};

// The body as text in the charset that the content type names; none named:
// UTF-8 for application/json, Latin-1 otherwise; an unknown name: Latin-1.
// Empty when the bytes do not decode in that charset.
std::optional<QString> decodeBody(const QByteArray &body, const QByteArray &contentType);
