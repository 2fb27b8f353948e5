// Downloading pictures and having them decoded, sharing loads in flight, keeping finished ones in
// budget.
#include "core/forecast/imagecache.h"

#include "core/net/httpclient.h"

#include <QTimer>
#include <QUrl>
#include <algorithm>

// Returns -1 when the listener has already been called. Real ids count up from 0, so handing -1 to
// removeListener() removes nothing.
int PictureStream::addListener(Listener listener)
{
    if (result) {
        listener(*result);
        return -1;
    }
    const int id = nextId++;
    listeners.emplace_back(id, std::move(listener));
    return id;
}

void PictureStream::removeListener(int id)
{
    listeners.remove_if([id](const auto &entry) { return entry.first == id; });
}

void PictureStream::complete(const PictureOutcome &outcome)
{
    // Set before any listener runs, so that one added from within a listener is answered at once
    // by addListener() instead of waiting in a list that is not delivered again.
    result = outcome;
    // Taken out first: a listener may add or remove listeners while it runs.
    auto due = std::move(listeners);
    listeners.clear();
    for (auto &[id, listener] : due)
        listener(outcome);
}

ImageCache::ImageCache(MyHttpOverrides &http, Limits limits, QObject *parent)
    : QObject(parent)
    , http(http)
    , limits(limits)
{}

ImageCache::~ImageCache() = default;

// A key is looked for among the kept pictures, then among the loads in flight, and only then
// loaded. So it is never in completed and pending at once, which keep() relies on when it adds an
// entry.
std::shared_ptr<PictureStream> ImageCache::resolve(const QString &url, double scale,
                                                   quint64 retrieval)
{
    const Key key{url, scale};
    if (const auto found = completed.find(key); found != completed.end()) {
        // splice() moves the list node itself, so the position stored in the entry stays valid.
        recency.splice(recency.end(), recency, found->position);
        return found->stream;
    }
    if (const auto found = pending.constFind(key); found != pending.cend()) {
        quint64 &served = pendingFor[key];
        // Zero wins and stays: a load serving retrieval 3 serves 5 once 5 asks for it too, but 0
        // once anyone else does, and no later retrieval changes that.
        served = (served == 0 || retrieval == 0) ? 0 : std::max(served, retrieval);
        return *found;
    }
    auto stream = std::make_shared<PictureStream>();
    // Registered before load(), since finish() finds the stream through pending and drops an
    // outcome whose key is not there.
    pending.insert(key, stream);
    pendingFor.insert(key, retrieval);
    load(key);
    return stream;
}

bool ImageCache::contains(const QString &url, double scale) const
{
    return completed.contains(Key{.url = url, .scale = scale});
}

// Loads in flight are left alone and are kept as usual when they finish. Streams that callers
// still hold keep their pictures.
void ImageCache::clear()
{
    last.reset();
    completed.clear();
    recency.clear();
    totalBytes = 0;
}

// Each way out of a load leads to finish(), directly or by way of decode(), so the stream hears of
// failures as well as pictures.
void ImageCache::load(const Key &key)
{
    const QUrl url(key.url);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        // Failures arrive later like any other, never during resolve().
        QTimer::singleShot(0, this, [this, key] {
            finish(key,
                   PictureOutcome{.error = QStringLiteral("Not a web address: \"%1\"").arg(key.url),
                                  .reason = {.kind = FailureReason::Kind::Other}});
        });
        return;
    }
    http.createHttpClient().get(
        url, this,
        [this, key](const HttpResult &result) {
            if (result.failed) {
                finish(key, PictureOutcome{.error = result.error,
                                           .reason = {.kind = result.failureKind}});
                return;
            }
            if (result.status != 200) {
                finish(key,
                       PictureOutcome{.error = QStringLiteral("HTTP status %1").arg(result.status),
                                      .reason = {.kind = FailureReason::Kind::ServerError,
                                                 .status = result.status}});
                return;
            }
            // A refresh within one model run brings the same picture under a new address: the
            // pixels of the last one serve again, undecoded.
            if (const std::optional<QImage> same = lastPictureIf(result.body)) {
                finish(key, PictureOutcome{.image = *same});
                return;
            }
            decode(key, result.body);
        },
        HttpLimits{.maxBodyBytes = pictureBodyLimit,
                   .retrieval = [this, key] { return pendingFor.value(key); }});
}

void ImageCache::decode(const Key &key, const QByteArray &body)
{
    // Comes before this load enters decodes, so the walk meets only earlier ones. The listeners of
    // the loads given up run during this call.
    callOffDecodesBefore(pendingFor.value(key));
    // makeRoom() runs before the decode, so in a full cache the oldest picture is gone by the time
    // the new one is decoded, and its pixels can be written over.
    const quint64 number =
        decoder.decode(body, makeRoom(), [this, key, body](const PictureOutcome &outcome) {
            decodes.remove(key);
            if (!outcome.failed())
                last = Decoded{.encoded = body, .key = key};
            finish(key, outcome);
        });
    decodes.insert(key, number);
}

void ImageCache::callOffDecodesBefore(quint64 retrieval)
{
    if (retrieval == 0)
        return;
    QList<Key> superseded;
    for (auto it = decodes.cbegin(); it != decodes.cend(); ++it) {
        // Read afresh from pendingFor, as resolve() may have raised it since the decode began.
        // When retrieval 7 comes, a decode serving 5 is called off, while those serving 7 or 0 go
        // on.
        const quint64 serves = pendingFor.value(it.key());
        if (serves != 0 && serves < retrieval) {
            decoder.callOff(it.value());
            superseded.append(it.key());
        }
    }
    // Finished once the walk is over: a listener may start another load.
    for (const Key &key : std::as_const(superseded)) {
        decodes.remove(key);
        finish(key, PictureOutcome{.error = QString::fromLatin1(decodeGivenUpForNewerRetrieval),
                                   .reason = {.kind = FailureReason::Kind::Other}});
    }
}

// Only the encoded bytes and the key are remembered, and the pixels are looked up in the cache. A
// second hold on them here would keep makeRoom() from handing them on.
std::optional<QImage> ImageCache::lastPictureIf(const QByteArray &encoded)
{
    if (!last || last->encoded != encoded)
        return std::nullopt;
    const auto found = completed.constFind(last->key);
    if (found == completed.cend() || !found->stream->result)
        return std::nullopt;
    return found->stream->result->image;
}

// Taking the stream out of pending makes this happen once for each load; a second call finds none
// and returns. The picture is kept before the listeners hear of it, so one that asks for the same
// address again shares the kept stream.
void ImageCache::finish(const Key &key, const PictureOutcome &outcome)
{
    const std::shared_ptr<PictureStream> stream = pending.take(key);
    pendingFor.remove(key);
    if (!stream)
        return;
    if (!outcome.failed())
        keep(key, stream, outcome.image.sizeInBytes());
    stream->complete(outcome);
}

QImage ImageCache::makeRoom()
{
    // Below the count nothing has to go. The test for a limit of zero or less also keeps front()
    // from being called on an empty list.
    if (limits.maxCount <= 0 || int(completed.size()) < limits.maxCount)
        return {};
    const Key oldest = recency.front();
    recency.pop_front();
    Entry entry = completed.take(oldest);
    totalBytes -= entry.bytes;
    // Only pixels that nobody shows or holds any longer are handed on.
    if (entry.stream.use_count() != 1 || !entry.stream->result)
        return {};
    QImage pixels = std::move(entry.stream->result->image);
    return pixels.isDetached() ? pixels : QImage();
}

void ImageCache::keep(const Key &key, const std::shared_ptr<PictureStream> &stream, qint64 size)
{
    // A picture larger than the whole budget is not kept, as it would push out all the others and
    // then itself.
    if (size > limits.maxBytes || limits.maxCount <= 0)
        return;
    recency.push_back(key);
    completed.insert(key,
                     Entry{.stream = stream, .bytes = size, .position = std::prev(recency.end())});
    totalBytes += size;
    // Ends before the list runs empty, because the newest picture alone fits both limits. With a
    // count limit of 1 and one picture kept, the new one makes two, and the older goes.
    while (totalBytes > limits.maxBytes || int(completed.size()) > limits.maxCount) {
        const Key oldest = recency.front();
        recency.pop_front();
        totalBytes -= completed.take(oldest).bytes;
    }
}
