// The picture cache: the stream that delivers one load to its listeners, and the process-wide
// cache keyed by address and scale, which has its pictures decoded apart from the window.
#pragma once

#include "core/forecast/decodedpicture.h"
#include "core/forecast/picturedecoder.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>
#include <functional>
#include <list>
#include <memory>
#include <optional>

class MyHttpOverrides;

// The delivery of one picture. Listeners hear once, at the first and only
// delivery or failure, and are then let go, so a finished load keeps no
// listener (and nothing a listener holds) alive.
class PictureStream final
{
public:
    using Listener = std::function<void(const PictureOutcome &)>;

    // When the picture is already here the listener is called at once,
    // during the call, and is not kept.
    int addListener(Listener listener);
    void removeListener(int id);

    const std::optional<PictureOutcome> &outcome() const { return result; }

private:
    friend class ImageCache;
    void complete(const PictureOutcome &outcome);

    std::optional<PictureOutcome> result;
    std::list<std::pair<int, Listener>> listeners;
    int nextId = 0;
};

// Why the picture of a superseded retrieval failed: a newer retrieval's picture is decoded
// instead.
inline constexpr char decodeGivenUpForNewerRetrieval[] =
    "Decoding given up for a newer retrieval's picture";

struct ImageCacheLimits
{
    // Room for dozens of the service's pictures: the count, not the bytes, is what binds.
    qint64 maxBytes = 100 * 1024 * 1024;
    // Every forecast picture has an address of its own second, so once a newer page has named a
    // newer picture the older one is never asked for again; only two refreshes that overtake
    // each other can ask for one twice. Anything more would be held for nothing, a megabyte and
    // a half for each refresh of the run, and the one let go lends its pixels to the next.
    int maxCount = 1;
};

// The process-wide cache of downloaded pictures, keyed by URL and scale.
// Loads in flight are shared; completed pictures are kept, least recently
// used first out, within a byte and a count budget; failures are not kept.
// Pictures are decoded on the decoder's thread, one at a time: when a newer
// retrieval's picture comes to be decoded, the decodes of older retrievals'
// pictures are called off and fail, as nobody is shown those retrievals.
class ImageCache final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ImageCache)

public:
    using Limits = ImageCacheLimits;

    explicit ImageCache(MyHttpOverrides &http, Limits limits = {}, QObject *parent = nullptr);
    ~ImageCache() override;

    // Only absolute http and https URLs are fetched; anything else fails,
    // so a URL from outside can never read a local file. retrieval: the
    // retrieval that asks, as the client factory numbered it; 0 for anyone
    // else, whose load then never gives way to newer retrievals.
    std::shared_ptr<PictureStream> resolve(const QString &url, double scale = 1.0,
                                           quint64 retrieval = 0);

    int count() const { return int(completed.size()); }
    // Loads still in flight.
    int loading() const { return int(pending.size()); }
    // Loads whose picture is being decoded, or waits to be.
    int decoding() const { return int(decodes.size()); }
    const Limits &bounds() const { return limits; }
    qint64 bytes() const { return totalBytes; }
    bool contains(const QString &url, double scale = 1.0) const;
    void clear();

private:
    struct Key
    {
        QString url;
        double scale;
        bool operator==(const Key &other) const = default;
    };
    friend size_t qHash(const Key &key, size_t seed)
    {
        return qHashMulti(seed, key.url, key.scale);
    }

    struct Entry
    {
        std::shared_ptr<PictureStream> stream;
        qint64 bytes = 0;
        std::list<Key>::iterator position;
    };

    void load(const Key &key);
    void decode(const Key &key, const QByteArray &body);
    // Fails the loads of retrievals older than this one whose pictures are still to decode.
    void callOffDecodesBefore(quint64 retrieval);
    // Lets the least recently used picture go when the next one would pass the count, and
    // hands back its pixels when nothing else holds them.
    QImage makeRoom();
    // The pixels of the picture decoded last, when these are its bytes and it is still kept.
    std::optional<QImage> lastPictureIf(const QByteArray &encoded);
    void finish(const Key &key, const PictureOutcome &outcome);
    void keep(const Key &key, const std::shared_ptr<PictureStream> &stream, qint64 size);

    MyHttpOverrides &http;
    const Limits limits;
    QHash<Key, std::shared_ptr<PictureStream>> pending;
    // The newest retrieval each load serves, 0 when anyone else waits for it too.
    QHash<Key, quint64> pendingFor;
    QHash<Key, Entry> completed;
    // Least recently used first.
    std::list<Key> recency;
    struct Decoded
    {
        QByteArray encoded;
        Key key;
    };
    std::optional<Decoded> last;
    qint64 totalBytes = 0;
    // The decode of each load whose picture is being decoded.
    QHash<Key, quint64> decodes;
    // Last, so that it goes first, and the decodes' continuations with it.
    PictureDecoder decoder;
};
