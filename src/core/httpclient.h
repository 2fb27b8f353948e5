#pragma once

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QPointer>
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

// A cheap handle over the shared connection pool, so the page and the
// picture of one retrieval reuse one connection.
class HttpClient final
{
public:
    explicit HttpClient(QNetworkAccessManager *pool);

    // Sends no headers of our own. The continuation runs later, on the
    // context's thread, and is dropped with the context. A transfer timeout
    // fails the request once no bytes have moved for that long; zero: none.
    void get(const QUrl &url, QObject *context, std::function<void(const HttpResult &)> done,
             std::chrono::milliseconds transferTimeout = {});

private:
    QNetworkAccessManager *pool;
};

// The process-wide HTTP client factory, and the only place clients are made.
class MyHttpOverrides final
{
public:
    MyHttpOverrides();
    ~MyHttpOverrides();
    MyHttpOverrides(const MyHttpOverrides &) = delete;
    MyHttpOverrides &operator=(const MyHttpOverrides &) = delete;

    HttpClient createHttpClient();

private:
    // Made on first use and owned by the application object, so it goes
    // before the event loop's machinery does.
    QPointer<QNetworkAccessManager> connectionPool;
};

// The body as text in the charset that the content type names; none named:
// UTF-8 for application/json, Latin-1 otherwise; an unknown name: Latin-1.
// Empty when the bytes do not decode in that charset.
std::optional<QString> decodeBody(const QByteArray &body, const QByteArray &contentType);
