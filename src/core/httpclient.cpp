#include "httpclient.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QTimer>

namespace {

constexpr int maxRedirects = 10;

// Any reply that carries an HTTP status is an answer with that status and its
// body, whatever the code: Qt reports many statuses (400, 404, 407, 418, 500,
// ...) as errors of its own, and those are not failures here. Only what
// happened below the HTTP layer fails the request: no connection, a name
// that does not resolve, a broken secure channel, an answer that cannot be
// read to its end.
bool isHttpAnswer(const QNetworkReply &reply)
{
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return false;
    switch (reply.error()) {
    case QNetworkReply::NoError:
    case QNetworkReply::ProtocolInvalidOperationError:
        return true;
    case QNetworkReply::ProxyAuthenticationRequiredError:
        // An origin server may answer 407 too; a proxy of ours never does.
        return status.toInt() == 407;
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::InsecureRedirectError:
        // A redirect that is not followed (no Location, a loop, https to http) is still the
        // answer that came, with its 3xx status.
        return status.toInt() >= 300 && status.toInt() < 400;
    default:
        break;
    }
    // Qt reports 4xx and 5xx answers as these errors. Below 400 the same
    // errors mean the body could not be read as sent (a compressed body
    // that expands past the safety threshold comes as UnknownContentError
    // with status 200 and an empty body): that is a failure, not an answer.
    const QNetworkReply::NetworkError error = reply.error();
    if (status.toInt() < 400)
        return false;
    return (error >= QNetworkReply::ContentAccessDenied &&
            error <= QNetworkReply::UnknownContentError) ||
           (error >= QNetworkReply::InternalServerError &&
            error <= QNetworkReply::UnknownServerError);
}

struct MediaType
{
    QByteArray essence;
    std::optional<QByteArray> charset;
};

MediaType parseContentType(const QByteArray &contentType)
{
    const QList<QByteArray> parts = contentType.split(';');
    MediaType media{parts.value(0).trimmed().toLower(), std::nullopt};
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray parameter = parts.at(i).trimmed();
        const qsizetype equals = parameter.indexOf('=');
        if (equals < 0 || parameter.left(equals).trimmed().toLower() != "charset")
            continue;
        QByteArray value = parameter.mid(equals + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        media.charset = value.toLower();
        break;
    }
    return media;
}

bool isOneOf(const QByteArray &name, std::initializer_list<const char *> names)
{
    for (const char *candidate : names) {
        if (name == candidate)
            return true;
    }
    return false;
}

std::optional<QString> decodeStrict(const QByteArray &body, QStringDecoder decoder)
{
    QString text = decoder.decode(body);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

HttpClient::HttpClient(QNetworkAccessManager *pool, const QSslConfiguration &tls)
    : pool(pool)
    , tls(tls)
{}

void HttpClient::get(const QUrl &url, QObject *context,
                     std::function<void(const HttpResult &)> done, const HttpLimits &limits)
{
    const qint64 maxBodyBytes = limits.maxBodyBytes;
    if (!url.isValid() || url.isRelative()) {
        // Still later, like every other outcome, so callers see one order.
        const QString reason =
            url.isValid() ? QStringLiteral("No host specified in URI %1").arg(url.toString())
                          : QStringLiteral("Invalid URL: %1").arg(url.errorString());
        QTimer::singleShot(0, context, [done = std::move(done), reason] {
            done(HttpResult{true, reason, 0, {}, {}});
        });
        return;
    }
    QNetworkRequest request(url);
    if (limits.transferTimeout.count() > 0)
        request.setTransferTimeout(int(limits.transferTimeout.count()));
    request.setSslConfiguration(tls);
    // Redirects to the same or a safer scheme are followed, https to http is
    // not, and a loop ends after a few turns as the 3xx answer it is.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(maxRedirects);
    // Qt stops a compressed body that expands more than 40-fold once it
    // passes this many bytes (10 MiB by default); at the body cap it can never
    // grow past the cap in the first place.
    request.setDecompressedSafetyCheckThreshold(maxBodyBytes);
    QNetworkReply *reply = pool->get(request);
    // The answer is dropped the moment it is known to be too large: from its
    // announced length, or from the bytes that have come so far.
    const auto tooLarge = std::make_shared<bool>(false);
    const auto checkSize = [reply, tooLarge, maxBodyBytes] {
        if (*tooLarge)
            return;
        const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
        if ((announced.isValid() && announced.toLongLong() > maxBodyBytes) ||
            reply->bytesAvailable() > maxBodyBytes) {
            *tooLarge = true;
            reply->abort();
        }
    };
    const auto overdue = std::make_shared<bool>(false);
    if (limits.deadline.count() > 0) {
        QTimer::singleShot(limits.deadline, reply, [reply, overdue] {
            if (reply->isFinished())
                return;
            *overdue = true;
            reply->abort();
        });
    }
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, checkSize);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, checkSize);
    const QMetaObject::Connection delivery = QObject::connect(
        reply, &QNetworkReply::finished, context,
        [reply, tooLarge, overdue, maxBodyBytes, done = std::move(done)] {
            reply->deleteLater();
            HttpResult result;
            if (*overdue) {
                result.failed = true;
                result.error = QStringLiteral("The answer did not come in time");
            } else if (*tooLarge) {
                result.failed = true;
                result.error =
                    QStringLiteral("The answer is larger than %1 bytes").arg(maxBodyBytes);
            } else if (!isHttpAnswer(*reply)) {
                result.failed = true;
                result.error = reply->errorString();
            } else {
                result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                result.contentType =
                    reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
                result.body = reply->readAll();
            }
            done(result);
        });
    // A context that dies first takes the continuation with it. Its
    // connections still stand while it is being destroyed, and aborting
    // finishes the reply at once, so the continuation goes first.
    QObject::connect(context, &QObject::destroyed, reply, [reply, delivery] {
        QObject::disconnect(delivery);
        reply->abort();
        reply->deleteLater();
    });
}

MyHttpOverrides::MyHttpOverrides() = default;

MyHttpOverrides::MyHttpOverrides(const QList<QSslCertificate> &alsoTrusted)
{
    tls.addCaCertificates(alsoTrusted);
}

MyHttpOverrides::~MyHttpOverrides()
{
    delete connectionPool;
}

HttpClient MyHttpOverrides::createHttpClient()
{
    // Ordinary certificate validation: a server must prove who it is.
    if (!connectionPool)
        connectionPool = new QNetworkAccessManager(QCoreApplication::instance());
    return HttpClient(connectionPool, tls);
}

std::optional<QString> decodeBody(const QByteArray &body, const QByteArray &contentType)
{
    const MediaType media = parseContentType(contentType);
    // Keep a byte-order mark as text: the page must begin with its tag.
    const auto flags = QStringDecoder::Flag::ConvertInitialBom | QStringDecoder::Flag::Stateless;
    if (!media.charset) {
        if (media.essence == "application/json")
            return decodeStrict(body, QStringDecoder(QStringDecoder::Utf8, flags));
        return QString::fromLatin1(body);
    }
    const QByteArray &name = *media.charset;
    if (isOneOf(name, {"utf-8", "utf8", "csutf8"}))
        return decodeStrict(body, QStringDecoder(QStringDecoder::Utf8, flags));
    if (isOneOf(name, {"us-ascii", "ascii", "us", "csascii", "iso-ir-6", "ansi_x3.4-1968",
                       "ansi_x3.4-1986", "iso_646.irv:1991", "iso646-us", "ibm367", "cp367"})) {
        for (const char byte : body) {
            if (static_cast<unsigned char>(byte) > 0x7f)
                return std::nullopt;
        }
        return QString::fromLatin1(body);
    }
    QStringDecoder named(name.constData(), flags);
    if (!named.isValid())
        return QString::fromLatin1(body);
    return decodeStrict(body, std::move(named));
}
