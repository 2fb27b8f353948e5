// HttpClient's GETs, MyHttpOverrides making the clients, and a body decoded by its charset.
#include "core/net/httpclient.h"

#include "core/net/connectionbudget.h"
#include "core/net/httpexchange.h"
#include "core/net/idleconnections.h"

#include <QStringDecoder>
#include <QTimer>

namespace {

// Hands each GET with a usable URL to an HttpExchange, which gets the limits, the TLS settings and
// pointers to the shared connections. MyHttpOverrides owns the idle connections and the socket
// budget; the clients it makes only point to them. decodeBody works apart from this on a finished
// body: it splits the content type into essence and charset, then picks a decoder. Where a decoder
// is used it is strict, so bytes that do not fit give no text, not replacement characters.
struct MediaType
{
    QByteArray essence;
    std::optional<QByteArray> charset{};
};

MediaType parseContentType(const QByteArray &contentType)
{
    // "Text/HTML; Charset=UTF-8" comes out as essence "text/html" and charset "utf-8". An empty
    // header gives an empty essence and no charset.
    const QList<QByteArray> parts = contentType.split(';');
    MediaType media{.essence = parts.value(0).trimmed().toLower()};
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray parameter = parts.at(i).trimmed();
        const qsizetype equals = parameter.indexOf('=');
        if (equals < 0 || parameter.left(equals).trimmed().toLower() != "charset")
            continue;
        QByteArray value = parameter.mid(equals + 1).trimmed();
        // The size check keeps a lone quote, which both starts and ends the value, from passing
        // for a pair.
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        media.charset = value.toLower();
        // The first charset parameter counts; later ones are not looked at.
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
    // decode() returns a lazy proxy, and the conversion to QString does the work. With auto here,
    // hasError() would be asked before any byte was decoded.
    QString text = decoder.decode(body);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

HttpClient::HttpClient(std::shared_ptr<TlsSettings> tls, const HttpTimeLimits &times,
                       IdleConnections *idle, ConnectionBudget *budget,
                       QHash<QString, QList<QHostAddress>> hostAddresses)
    : tls(std::move(tls))
    , times(times)
    , idle(idle)
    , budget(budget)
    , hostAddresses(std::move(hostAddresses))
{}

void HttpClient::get(const QUrl &url, QObject *context,
                     std::function<void(const HttpResult &)> done, const HttpLimits &limits) const
{
    if (!url.isValid() || url.isRelative()) {
        // Still later, like every other outcome, so callers see one order.
        const QString reason =
            url.isValid() ? QStringLiteral("No host specified in URI %1").arg(url.toString())
                          : QStringLiteral("Invalid URL: %1").arg(url.errorString());
        QTimer::singleShot(0, context, [done = std::move(done), reason] {
            done(HttpResult{
                .failed = true, .error = reason, .failureKind = FailureReason::Kind::Other});
        });
        return;
    }
    HttpExchange::Settings settings;
    settings.tls = tls;
    settings.silence = limits.transferTimeout.count() > 0 ? limits.transferTimeout : times.silence;
    settings.headWithin = times.head;
    settings.deadline = limits.deadline;
    settings.maxBodyBytes = limits.maxBodyBytes;
    settings.idle = idle;
    settings.budget = budget;
    settings.retrieval = limits.retrieval;
    settings.hostAddresses = hostAddresses;
    // It belongs to the context from here on.
    new HttpExchange(url, std::move(settings), context, std::move(done));
}

MyHttpOverrides::MyHttpOverrides()
    : MyHttpOverrides({}, {})
{}

MyHttpOverrides::MyHttpOverrides(const QList<QSslCertificate> &alsoTrusted,
                                 const HttpTimeLimits &times)
    : tls(std::make_shared<TlsSettings>(alsoTrusted))
    , times(times)
    , idle(std::make_unique<IdleConnections>())
    , budget(std::make_unique<ConnectionBudget>())
{
    // The budget keeps this bare pointer. It is declared after idle and so destroyed before it,
    // which keeps the pointer valid as long as the budget lives.
    budget->setIdleCloser([idle = idle.get()] { return idle->closeOldest(); });
}

// Defined here because the header only forward-declares the two classes that the unique_ptrs must
// delete.
MyHttpOverrides::~MyHttpOverrides() = default;

HttpClient MyHttpOverrides::createHttpClient() const
{
    // The client gets its own copy of the host addresses, so a later setHostAddresses() reaches
    // only clients made after it.
    return HttpClient(tls, times, idle.get(), budget.get(), hostAddresses);
}

quint64 MyHttpOverrides::beginRetrieval()
{
    return budget->beginRetrieval();
}

void MyHttpOverrides::setHostAddresses(const QHash<QString, QList<QHostAddress>> &hosts)
{
    hostAddresses.clear();
    // HttpExchange looks hosts up in lower case, so the keys must be stored that way.
    for (auto it = hosts.begin(); it != hosts.end(); ++it)
        hostAddresses.insert(it.key().toLower(), it.value());
}

int MyHttpOverrides::openSockets() const
{
    return budget->openSockets();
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
            // Latin-1 would turn 0xE9 into a letter, but ASCII has no such byte. Without the cast,
            // a signed char would hold it as -23 and pass the test.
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
