// The fake service as a program of its own, its resources and faults chosen on the command line.
#include "deeppng.h"
#include "fakemeteoservice.h"
#include "fakeproxy.h"

#include <QCommandLineParser>
#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <cstdio>
#include <thread>

namespace {

using Resource = FakeMeteoService::Resource;

// The words the command line and the standard input commands share. Any other word gives nullopt,
// which the option parsing below turns into a usage error.
std::optional<Resource> resourceNamed(const QString &name)
{
    if (name == QLatin1String("page"))
        return Resource::Page;
    if (name == QLatin1String("picture"))
        return Resource::Picture;
    if (name == QLatin1String("config"))
        return Resource::Config;
    return std::nullopt;
}

// Being noreturn, it lets callers use a value right after its check. The message goes to stderr,
// which keeps stdout for the lines that other programs read.
[[noreturn]] void fail(const QString &message)
{
    std::fprintf(stderr, "fake-meteo-service: %s\n", qPrintable(message));
    std::exit(2);
}

// QHostAddress parses literal addresses and looks nothing up, so "localhost" is refused here. The
// option is passed without its dashes, which the message adds.
QHostAddress addressOf(const QString &text, const QString &option)
{
    const QHostAddress address(text);
    if (address.isNull())
        fail(QStringLiteral("--%1 takes an IP address, not %2").arg(option, text));
    return address;
}

// Starts a proxy of the protocol on the port, logging each request on stdout.
std::unique_ptr<FakeProxy> startProxy(FakeProxy::Protocol protocol, const QString &port,
                                      const QHostAddress &address,
                                      const QHash<QString, QHostAddress> &hosts,
                                      const QString &credentials, bool only443, bool silent)
{
    auto proxy = std::make_unique<FakeProxy>(protocol);
    for (auto it = hosts.cbegin(); it != hosts.cend(); ++it)
        proxy->mapHost(it.key(), it.value());
    if (!credentials.isEmpty()) {
        // Split at the first colon, so "u:p:q" is user "u" with password "p:q". A colon at 0 is
        // refused along with a missing one, since an empty user would make the proxy demand
        // nothing.
        const qsizetype colon = credentials.indexOf(u':');
        if (colon <= 0)
            fail(QStringLiteral("--proxy-credentials takes USER:PASSWORD"));
        proxy->setCredentials(credentials.left(colon), credentials.mid(colon + 1));
    }
    proxy->setTunnelsOnlyTo443(only443);
    proxy->setSilent(silent);
    // Mappings, credentials and limits are in place before the port opens, so the first client
    // already meets them. Port 0 lets the system choose.
    if (!proxy->listen(address, quint16(port.toUInt())))
        fail(QStringLiteral("the proxy cannot listen on %1").arg(address.toString() + u':' + port));
    // Printed after listen(), as a port chosen by the system is known only then. The flush is left
    // to main(), which does it once both proxies have started.
    std::printf("fake %s proxy at %s\n",
                protocol == FakeProxy::Protocol::Socks5 ? "SOCKS5" : "HTTP",
                qPrintable(proxy->hostAndPort()));
    QObject::connect(proxy.get(), &FakeProxy::requestReceived, proxy.get(),
                     [](const FakeProxy::Request &request) {
                         std::printf("PROXY %s\n", qPrintable(request.toString()));
                         // Output into a pipe is held back in blocks. Flushing each line lets a
                         // waiting test see the request as it happens.
                         std::fflush(stdout);
                     });
    // The proxy lives as long as this pointer, so the caller has to hold it while the program
    // serves.
    return proxy;
}

} // namespace

// Options are parsed first and gathered into one fault per resource. The service then listens, the
// proxies start with its address, and the event loop takes over. The order matters: the proxies'
// default mapping needs the service's address, and nothing is served before the loop runs.
int main(int argc, char *argv[])
{
    // The pictures are drawn with QPainter and need fonts, not a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform variable above must be set by now, because this constructor chooses the
    // platform plugin.
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("fake-meteo-service"));

    QCommandLineParser parser;
    parser.setApplicationDescription(FakeMeteoService::usage());
    parser.addHelpOption();
    // The defaults are strings, like every value the parser hands out; numbers are converted where
    // they are used.
    const QCommandLineOption port({"p", "port"}, "Port to listen on; 0 picks a free one.", "N",
                                  "0");
    const QCommandLineOption address("address", "Address to listen on (0.0.0.0: all of them).",
                                     "IP", "127.0.0.1");
    const QCommandLineOption stamp("stamp", "Model run stamp in the page.", "YYYYMMDDHH",
                                   "2026121606");
    const QCommandLineOption width("width", "Width of the meteogram picture.", "N", "540");
    const QCommandLineOption height("height", "Height of the meteogram picture.", "N", "660");
    const QCommandLineOption config("config", "Configuration document served at /<name>.json.",
                                    "FILE");
    // Options of the form "resource=value" may be repeated, once for each resource. The
    // forEachPair() helper below splits them.
    const QCommandLineOption status("status", "Answer a resource with a status code.",
                                    "page|picture|config=CODE");
    const QCommandLineOption delay("delay", "Answer a resource after a delay.",
                                   "page|picture|config=MS");
    const QCommandLineOption hang("hang", "Never answer a resource.", "page|picture|config");
    const QCommandLineOption cut("cut", "Cut the connection mid-body.", "page|picture|config");
    const QCommandLineOption unsized(
        "unsized", "Answer a resource without a length: only the end of the connection ends it.",
        "page|picture|config");
    const QCommandLineOption reset(
        "reset", "End a resource's connection with a reset (RST), not a close, once it is sent.",
        "page|picture|config");
    // Takes no value, as it concerns the picture alone; isSet() is all that is asked of it.
    const QCommandLineOption notPicture("not-picture",
                                        "Answer the picture with a non-picture body.");
    const QCommandLineOption contentType("content-type", "Content type of a resource.",
                                         "page|picture|config=TYPE");
    const QCommandLineOption cutHeaders("cut-headers", "Cut the connection mid-headers.",
                                        "page|picture|config");
    const QCommandLineOption drip("drip", "Send a resource one byte every MS milliseconds.",
                                  "page|picture|config=MS");
    const QCommandLineOption bodyBytes("body-bytes", "Answer a resource with N filler bytes.",
                                       "page|picture|config=N");
    const QCommandLineOption header("header", "Add a header line to a resource's answer.",
                                    "page|picture|config=LINE");
    const QCommandLineOption body("body", "Answer a resource with the bytes of a file.",
                                  "page|picture|config=FILE");
    const QCommandLineOption deepPicture(
        "deep-picture",
        "Answer the picture with a blank PNG of 16 bits a channel: 8 bytes a pixel decoded.",
        "WIDTHxHEIGHT");
    const QCommandLineOption keepAlive("keep-alive",
                                       "Keep connections open after healthy answers.");
    // Unlike --hang, which sets a lasting fault, this one queues N faults of their own, so
    // "picture=2" adds two held answers for the picture.
    const QCommandLineOption hold("hold", "Accept the next N requests of a resource, never answer.",
                                  "page|picture|config=N");
    const QCommandLineOption holdEvery("hold-every",
                                       "Never answer the Nth, 2Nth, ... request of a resource.",
                                       "page|picture|config=N");
    // The part behind the dash is optional: "chunked" and "chunked-gzip" share a framing and
    // differ in the gzip flag.
    const QCommandLineOption endless(
        "endless", "Answer a resource with a body without end (stops after a minute).",
        "page|picture|config=chunked|unsized|chunked-gzip|unsized-gzip");
    const QCommandLineOption badChunks(
        "bad-chunks",
        "Answer a resource chunked with a broken framing, then close: a chunk size of -1, of "
        "\"zz\", of twenty F's, or a chunk of 5 bytes that carries 50.",
        "page|picture|config=negative|letters|long-size|overrun");
    // The only resource option whose number may be left out, so it has a parsing loop of its own
    // further down.
    const QCommandLineOption endlessHeaders(
        "endless-headers",
        "Answer a resource with header lines without end (stops after a minute), one every MS "
        "milliseconds or, without MS, as fast as the client takes them.",
        "page|picture|config[=MS]");
    const QCommandLineOption headerLine("header-line-bytes",
                                        "Put one header line of N bytes in a resource's answer.",
                                        "page|picture|config=N");
    // An option has to be registered here or in one of the calls below, all of them ahead of
    // process(); otherwise the parser rejects it as unknown.
    parser.addOptions({port,  stamp,     width,     height,         config,      status,
                       delay, hang,      cut,       notPicture,     contentType, cutHeaders,
                       drip,  bodyBytes, header,    body,           deepPicture, keepAlive,
                       hold,  endless,   badChunks, endlessHeaders, headerLine});
    parser.addOptions({holdEvery, unsized, reset});
    const QCommandLineOption tls(
        "tls", "Serve HTTPS with the certificate that the build laid in local-tls/ beside it.");
    parser.addOption(tls);
    const QCommandLineOption commands(
        "commands", "Read commands from standard input, one a line: \"healthy\" ends every fault "
                    "and answers \"HEALTHY\" once it has; \"status page=404\" answers a "
                    "resource with that status from then on and answers \"STATUS 404\".");
    parser.addOption(commands);
    const QCommandLineOption proxyPort(
        "proxy-port",
        "Also run an HTTP proxy on this port (0 picks a free one): it forwards GETs in absolute "
        "form and tunnels CONNECT, and prints every request it takes.",
        "N");
    const QCommandLineOption socksPort(
        "socks-port", "Also run a SOCKS5 proxy on this port (0 picks a free one).", "N");
    const QCommandLineOption proxyAddress("proxy-address", "Address the proxies listen on.", "IP",
                                          "127.0.0.1");
    const QCommandLineOption proxyCredentials(
        "proxy-credentials", "Make the proxies ask for this user and password.", "USER:PASSWORD");
    const QCommandLineOption proxyOnly443(
        "proxy-only-443", "Make the HTTP proxy refuse CONNECT to any port but 443, with 403.");
    const QCommandLineOption proxySilent(
        "proxy-silent", "Make the proxies take connections and requests, and never answer.");
    const QCommandLineOption proxyMap(
        "proxy-map",
        "Make the proxies connect to ADDRESS for NAME, keeping the port; meteo.test goes to the "
        "service's address unless mapped otherwise.",
        "NAME=ADDRESS");
    parser.addOptions({address, proxyPort, socksPort, proxyAddress, proxyCredentials, proxyOnly443,
                       proxySilent, proxyMap});
    // Ends the program itself on --help or an unknown option, so the code below sees only options
    // that were declared.
    parser.process(app);

    FakeMeteoService service;
    // Checks the form, not the calendar: nine digits or a letter are refused, while ten digits
    // pass whatever date they make.
    if (!QRegularExpression(QStringLiteral("^[0-9]{10}$")).match(parser.value(stamp)).hasMatch())
        fail(QStringLiteral("--stamp takes ten digits, YYYYMMDDHH"));
    service.setStamp(parser.value(stamp));
    service.setKeepAlive(parser.isSet(keepAlive));
    service.setPictureSize(parser.value(width).toInt(), parser.value(height).toInt());
    // The file is read once, at the start, so later changes to it are not served.
    if (parser.isSet(config)) {
        QFile file(parser.value(config));
        if (!file.open(QIODevice::ReadOnly))
            fail(QStringLiteral("cannot read %1").arg(file.fileName()));
        service.setConfigDocument(file.readAll());
    }

    // Gathers all options by resource, so that they combine: "--status page=404 --delay page=50"
    // fills two fields of one fault. The first use of a resource creates its entry with default
    // values.
    QHash<Resource, FakeMeteoService::Fault> faults;
    const auto forEachPair = [&](const QCommandLineOption &option, auto apply) {
        for (const QString &value : parser.values(option)) {
            // Only the first equals sign splits, so a value may hold more: "page=X-A: b=c" passes
            // "X-A: b=c" on for the page.
            const qsizetype equals = value.indexOf(u'=');
            const auto resource = resourceNamed(value.left(equals));
            if (equals < 0 || !resource)
                fail(QStringLiteral("bad value for --%1: %2").arg(option.names().first(), value));
            // fail() does not return, so the resource is known to hold a value here. The setter
            // gets a reference and changes the gathered fault in place.
            apply(faults[*resource], value.mid(equals + 1));
        }
    };
    const auto forEachName = [&](const QCommandLineOption &option, auto apply) {
        for (const QString &value : parser.values(option)) {
            // The whole value must be a resource name, so "page=1" is refused for these options.
            const auto resource = resourceNamed(value);
            if (!resource)
                fail(QStringLiteral("bad value for --%1: %2").arg(option.names().first(), value));
            apply(faults[*resource]);
        }
    };
    // These setters run in the order of the command line, so for a repeated resource the last
    // value stays. The header option differs, as it appends.
    forEachPair(status, [](auto &fault, const QString &v) { fault.status = v.toInt(); });
    forEachPair(delay, [](auto &fault, const QString &v) { fault.delayMs = v.toInt(); });
    forEachPair(contentType,
                [](auto &fault, const QString &v) { fault.contentType = v.toLatin1(); });
    forEachPair(body, [](auto &fault, const QString &v) {
        QFile file(v);
        if (!file.open(QIODevice::ReadOnly))
            fail(QStringLiteral("cannot read %1").arg(v));
        // The content is kept in memory from the start; the file is not opened again for each
        // request.
        fault.body = file.readAll();
    });
    // The same flag that --hold sets on its queued faults, here in the resource's lasting one.
    forEachName(hang, [](auto &fault) { fault.hold = true; });
    forEachName(cut, [](auto &fault) { fault.cutMidBody = true; });
    forEachName(unsized, [](auto &fault) { fault.unsized = true; });
    forEachName(reset, [](auto &fault) { fault.resetAtEnd = true; });
    forEachName(cutHeaders, [](auto &fault) { fault.cutMidHeaders = true; });
    forEachPair(drip, [](auto &fault, const QString &v) { fault.dripMs = v.toInt(); });
    forEachPair(bodyBytes, [](auto &fault, const QString &v) { fault.bodyBytes = v.toLongLong(); });
    // Appends, so each repetition adds a line to the answer instead of replacing the one before.
    forEachPair(header, [](auto &fault, const QString &v) { fault.headers.append(v.toLatin1()); });
    forEachPair(endless, [](auto &fault, const QString &v) {
        const QStringList parts = v.split(u'-');
        if (parts.value(0) == QLatin1String("chunked"))
            fault.endless = FakeMeteoService::Endless::Chunked;
        else if (parts.value(0) == QLatin1String("unsized"))
            fault.endless = FakeMeteoService::Endless::Unsized;
        else
            fail(QStringLiteral("bad value for --endless: %1").arg(v));
        // value(1) is empty when there is no dash, so a bare "chunked" leaves gzip off.
        fault.gzipped = parts.value(1) == QLatin1String("gzip");
    });
    forEachPair(badChunks, [](auto &fault, const QString &v) {
        using BadChunks = FakeMeteoService::BadChunks;
        const QHash<QString, BadChunks> kinds{
            {QStringLiteral("negative"), BadChunks::NegativeSize},
            {QStringLiteral("letters"), BadChunks::LettersForSize},
            {QStringLiteral("long-size"), BadChunks::SizeTooLong},
            {QStringLiteral("overrun"), BadChunks::LongerThanSaid}};
        // Checked first, because value() would return a default kind for an unknown word and hide
        // the mistake.
        if (!kinds.contains(v))
            fail(QStringLiteral("bad value for --bad-chunks: %1").arg(v));
        fault.badChunks = kinds.value(v);
    });
    for (const QString &value : parser.values(endlessHeaders)) {
        const QStringList parts = value.split(u'=');
        const auto resource = resourceNamed(parts.value(0));
        // True from the start only for a bare name such as "page", which means interval 0.
        // "page=20" leaves the verdict to toInt(), so "page=" and "page=x" fail, and so does
        // anything with two equals signs.
        bool ok = parts.size() == 1;
        const int interval = parts.size() == 2 ? parts.value(1).toInt(&ok) : 0;
        if (!resource || !ok || interval < 0 || parts.size() > 2)
            fail(QStringLiteral("bad value for --endless-headers: %1").arg(value));
        faults[*resource].endlessHeadersMs = interval;
    }
    forEachPair(headerLine,
                [](auto &fault, const QString &v) { fault.headerLineBytes = v.toLongLong(); });
    if (parser.isSet(notPicture))
        faults[Resource::Picture].notPicture = true;
    if (parser.isSet(deepPicture)) {
        // Each side has one to five digits and no leading zero, so it lies between 1 and 99999 and
        // toInt() cannot overflow. "0x10" does not match.
        const QRegularExpressionMatch size =
            QRegularExpression(QStringLiteral("^([1-9][0-9]{0,4})x([1-9][0-9]{0,4})$"))
                .match(parser.value(deepPicture));
        if (!size.hasMatch())
            fail(QStringLiteral("--deep-picture takes WIDTHxHEIGHT, each up to 99999"));
        // Runs after --body and --content-type were applied, so for the picture this option
        // overrides both.
        faults[Resource::Picture].body =
            deepBlankPng(QSize(size.captured(1).toInt(), size.captured(2).toInt()));
        faults[Resource::Picture].contentType = "image/png";
    }
    // Handed over once all options have been merged, one complete fault for each resource named.
    for (auto it = faults.cbegin(); it != faults.cend(); ++it)
        service.setFault(it.key(), it.value());
    // Each "resource=N" of the option, N no less than least.
    const auto forEachCount = [&](const QCommandLineOption &option, int least, auto apply) {
        for (const QString &value : parser.values(option)) {
            const qsizetype equals = value.indexOf(u'=');
            const auto resource = resourceNamed(value.left(equals));
            // toInt() returns 0 for text that is no number, and 0 is a valid count for --hold.
            // This flag tells the two apart.
            bool ok = false;
            const int count = value.mid(equals + 1).toInt(&ok);
            if (equals < 0 || !resource || !ok || count < least)
                fail(QStringLiteral("bad value for --%1: %2").arg(option.names().first(), value));
            apply(*resource, count);
        }
    };
    forEachCount(hold, 0, [&](Resource resource, int count) {
        // Starts from a copy of the resource's gathered fault, or a default one if there is none,
        // so the entry in faults itself is not turned into a held one.
        FakeMeteoService::Fault held = faults.value(resource);
        held.hold = true;
        for (int i = 0; i < count; ++i)
            service.pushFault(resource, held);
    });
    // The count means every Nth request, so it starts at 1; a 0 would name no request.
    forEachCount(holdEvery, 1,
                 [&](Resource resource, int every) { service.holdEvery(resource, every); });

    std::optional<QSslConfiguration> secure;
    // The certificate is loaded only when --tls asks for it. The assignment in the condition keeps
    // the result, and an empty one ends the program instead of falling back to plain HTTP.
    if (parser.isSet(tls) && !(secure = FakeMeteoService::makeLocalTls()))
        fail(QStringLiteral("no certificate in local-tls/ beside the program"));
    const auto portNumber = quint16(parser.value(port).toUInt());
    service.setAddress(addressOf(parser.value(address), address.names().first()));
    // An engaged secure chooses HTTPS. With port 0 the system picks the port, which is why the
    // lines below ask the service for it.
    if (!(secure ? service.listenSecure(*secure, portNumber) : service.listen(portNumber)))
        fail(QStringLiteral("cannot listen on %1:%2")
                 .arg(parser.value(address), parser.value(port)));
    // The bare number stands on a line of its own, so a program that asked for port 0 can read it
    // without parsing the address below.
    std::printf("%u\n", unsigned(service.port()));
    std::printf("fake meteogram service at %s\n", qPrintable(service.baseUrl()));

    // Read from the running service, so the name leads to where it listens. Only the address is
    // mapped: a client must still ask for the service's port, as in "meteo.test:1234".
    QHash<QString, QHostAddress> hosts{
        {QStringLiteral("meteo.test"), QHostAddress(QUrl(service.baseUrl()).host())}};
    for (const QString &value : parser.values(proxyMap)) {
        const qsizetype equals = value.indexOf(u'=');
        // Refuses a value without an equals sign and one with nothing before it, since a mapping
        // needs a name.
        if (equals <= 0)
            fail(QStringLiteral("bad value for --proxy-map: %1").arg(value));
        // insert() replaces an existing entry, which is how "meteo.test=ADDRESS" takes the place
        // of the default above.
        hosts.insert(value.left(equals),
                     addressOf(value.mid(equals + 1), proxyMap.names().first()));
    }
    // Parsed even if no proxy is asked for, so a bad --proxy-address is reported in either case.
    const QHostAddress proxiesAt =
        addressOf(parser.value(proxyAddress), proxyAddress.names().first());
    // Held here until main() ends, as the proxies stop with their pointers. A pointer stays null
    // if its option is not given.
    std::unique_ptr<FakeProxy> httpProxy;
    std::unique_ptr<FakeProxy> socksProxy;
    if (parser.isSet(proxyPort))
        httpProxy = startProxy(FakeProxy::Protocol::Http, parser.value(proxyPort), proxiesAt, hosts,
                               parser.value(proxyCredentials), parser.isSet(proxyOnly443),
                               parser.isSet(proxySilent));
    // The limit to port 443 is passed as false, because the proxy applies it to HTTP's CONNECT
    // alone.
    if (parser.isSet(socksPort))
        socksProxy =
            startProxy(FakeProxy::Protocol::Socks5, parser.value(socksPort), proxiesAt, hosts,
                       parser.value(proxyCredentials), false, parser.isSet(proxySilent));
    // Sends out the port and the addresses together. A program that waits on a pipe for the port
    // would otherwise hang, as the buffer is far from full.
    std::fflush(stdout);
    // Connecting this late loses nothing, since requests are handled only once the event loop
    // runs. The first word of a line tells the events apart: GET, SENT, CLOSED or PROXY.
    QObject::connect(&service, &FakeMeteoService::requestReceived, &service,
                     [](Resource, const QUrl &url) {
                         std::printf("GET %s\n", qPrintable(url.toString()));
                         std::fflush(stdout);
                     });
    QObject::connect(&service, &FakeMeteoService::answered, &service,
                     [](Resource, const QUrl &url, qint64 bytes) {
                         // The cast gives printf the exact type that %lld expects.
                         std::printf("SENT %lld %s\n", static_cast<long long>(bytes),
                                     qPrintable(url.toString()));
                         std::fflush(stdout);
                     });
    QObject::connect(&service, &FakeMeteoService::closedByClient, &service,
                     [](Resource, const QUrl &url) {
                         std::printf("CLOSED %s\n", qPrintable(url.toString()));
                         std::fflush(stdout);
                     });
    if (parser.isSet(commands)) {
        // Standard input is read in a thread of its own, as no event loop watches it on every
        // platform. The service is never destroyed while the reader runs: nothing ends the
        // event loop, so the process only ever ends by a signal or a kill.
        std::thread([&service] {
            char line[256];
            // The end of the input ends this loop and its thread, while the service goes on.
            // fgets() keeps the newline, which trimmed() removes below.
            while (std::fgets(line, sizeof line, stdin)) {
                const QByteArray command = QByteArray(line).trimmed();
                if (command == "healthy") {
                    // Queued, so it runs in the service's thread and not in this one; the service
                    // is not changed while it handles a request. The reply is printed after the
                    // faults are cleared, so whoever reads it can rely on the new state.
                    QMetaObject::invokeMethod(
                        &service,
                        [&service] {
                            service.clearFaults();
                            std::printf("HEALTHY\n");
                            std::fflush(stdout);
                        },
                        Qt::QueuedConnection);
                    continue;
                }
                // "status page=404": the resource answers with that status from now on.
                static const QRegularExpression statusCommand(
                    QStringLiteral("^status (page|picture|config)=([0-9]{3})$"));
                const QRegularExpressionMatch match =
                    statusCommand.match(QString::fromLatin1(command));
                // A line that fits no command, an empty one included, is reported on stderr, and
                // reading goes on.
                if (!match.hasMatch()) {
                    std::fprintf(stderr, "fake-meteo-service: unknown command: %s\n",
                                 command.constData());
                    continue;
                }
                // The pattern admits just the three names that resourceNamed() knows, so there is
                // a value to take. Its three digits always convert as well.
                const Resource resource = *resourceNamed(match.captured(1));
                const int code = match.captured(2).toInt();
                // The resource and the code are captured by value, because this loop may be at the
                // next command before the call runs.
                QMetaObject::invokeMethod(
                    &service,
                    [&service, resource, code] {
                        // A fresh fault, so a delay or body given on the command line is not
                        // carried into it; the status is its one setting.
                        FakeMeteoService::Fault fault;
                        fault.status = code;
                        service.setFault(resource, fault);
                        std::printf("STATUS %d\n", code);
                        std::fflush(stdout);
                    },
                    Qt::QueuedConnection);
            }
        }).detach();
    }
    // The proxies' connections and the queued commands are handled from here on, all in this
    // thread.
    return app.exec();
}
