// The picture cache: shared loads, failures, web addresses only, eviction, pixels reused,
// listeners let go, what the decoder is handed, and decodes left behind as the cache goes.
#include "core/forecast/imagecache.h"
#include "core/net/httpclient.h"
#include "fakemeteoservice.h"
#include "testsupport.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QTest>

namespace {

using Resource = FakeMeteoService::Resource;

// The row chooses which picture the fake service draws, while dummy changes the address and not
// the picture. Two values of dummy therefore give two cache entries with the same bytes.
QString pictureUrl(const FakeMeteoService &fake, int row, int dummy = 1)
{
    return fake.baseUrl() +
           QStringLiteral("/um/metco/mgram_pict.php?ntype=0u&fdate=2026121606&row=%1&col=241"
                          "&lang=en&dummy=%2")
               .arg(row)
               .arg(dummy);
}

// Waits for the stream's one delivery.
PictureOutcome await(const std::shared_ptr<PictureStream> &stream)
{
    std::optional<PictureOutcome> outcome;
    stream->addListener([&](const PictureOutcome &result) { outcome = result; });
    // Runs the event loop, which the loading needs to get on. An outcome that addListener has
    // already delivered ends the wait at once. QVERIFY cannot be used in a function that returns a
    // value, so a timeout is reported as an outcome with an error.
    if (!QTest::qWaitFor([&] { return outcome.has_value(); }, 10000))
        return PictureOutcome{.error = QStringLiteral("no delivery")};
    return *outcome;
}

} // namespace

// Each test, and each row of a table, gets its own fake service and HTTP client from init(), so
// request counts start at zero and no fault is left from another test. The caches are built on
// *http and are locals of the tests, which means they are gone before cleanup() destroys the
// client under them.
class TestImageCache final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void loadsInFlightAreShared();
    void heldPictureIsDeliveredDuringTheAdd();
    void failuresAreNotKept_data();
    void failuresAreNotKept();
    void onlyWebAddressesAreFetched_data();
    void onlyWebAddressesAreFetched();
    void leastRecentlyUsedGoesFirst();
    void byteBudgetEvicts();
    void aPictureLetGoLendsItsPixels_data();
    void aPictureLetGoLendsItsPixels();
    void decodingIntoPixelsLetGo_data();
    void decodingIntoPixelsLetGo();
    void listenersAreLetGoAfterTheDelivery();
    void theSameBytesAgainAreNotDecodedAgain_data();
    void theSameBytesAgainAreNotDecodedAgain();
    void theDecoderIsHandedOnlyThePixels_data();
    void theDecoderIsHandedOnlyThePixels();
    void goingMidDecodeWaitsForNoDecode();

private:
    std::unique_ptr<FakeMeteoService> fake;
    std::unique_ptr<MyHttpOverrides> http;
};

void TestImageCache::init()
{
    fake = std::make_unique<FakeMeteoService>();
    // When this fails Qt Test does not run the test function, so no test meets the client pointer
    // while it is unset.
    QVERIFY(fake->listen());
    http = std::make_unique<MyHttpOverrides>();
}

void TestImageCache::cleanup()
{
    // The reverse of the order in init(): the client goes while the service it talks to still
    // exists.
    http.reset();
    fake.reset();
}

void TestImageCache::loadsInFlightAreShared()
{
    ImageCache cache(*http);
    const auto first = cache.resolve(pictureUrl(*fake, 339));
    // No event loop has run since the first resolve, so that load is still in flight. The same
    // stream must come back, which the pointer comparison checks, and the count of one request
    // confirms it.
    const auto second = cache.resolve(pictureUrl(*fake, 339));
    QCOMPARE(first, second);
    const PictureOutcome outcome = await(first);
    QVERIFY(!outcome.failed());
    QCOMPARE(outcome.image.size(), QSize(540, 660));
    QCOMPARE(fake->requestCount(Resource::Picture), 1);
    // Another scale of the same address is another entry.
    QVERIFY(!await(cache.resolve(pictureUrl(*fake, 339), 2.0)).failed());
    QCOMPARE(fake->requestCount(Resource::Picture), 2);
}

void TestImageCache::heldPictureIsDeliveredDuringTheAdd()
{
    ImageCache cache(*http);
    QVERIFY(!await(cache.resolve(pictureUrl(*fake, 339))).failed());
    QVERIFY(cache.contains(pictureUrl(*fake, 339)));

    bool called = false;
    // No event loop runs between the resolve and the check of the flag, so it can be set only if
    // addListener calls the listener before returning.
    cache.resolve(pictureUrl(*fake, 339))->addListener([&](const PictureOutcome &outcome) {
        called = !outcome.failed();
    });
    QVERIFY(called);
    QCOMPARE(fake->requestCount(Resource::Picture), 1);
}

void TestImageCache::failuresAreNotKept_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("notPicture");
    QTest::addColumn<bool>("cut");

    QTest::newRow("404") << 404 << false << false;
    QTest::newRow("200 with a body that is not a picture") << 200 << true << false;
    QTest::newRow("connection cut mid-body") << 200 << false << true;
    // The status reports success but there is no picture to decode, so the status alone must not
    // decide that a load went well.
    QTest::newRow("204 without a body") << 204 << false << false;
}

void TestImageCache::failuresAreNotKept()
{
    QFETCH(int, status);
    QFETCH(bool, notPicture);
    QFETCH(bool, cut);

    FakeMeteoService::Fault fault;
    fault.status = status;
    fault.notPicture = notPicture;
    fault.cutMidBody = cut;
    // Pushed once and spent on the first request, so the second resolve gets the normal answer.
    fake->pushFault(Resource::Picture, fault);
    ImageCache cache(*http);
    const QString url = pictureUrl(*fake, 339);
    QVERIFY(await(cache.resolve(url)).failed());
    QVERIFY(!cache.contains(url));
    QCOMPARE(cache.count(), 0);
    // The next resolve tries afresh, and the healthy answer is kept.
    QVERIFY(!await(cache.resolve(url)).failed());
    QCOMPARE(fake->requestCount(Resource::Picture), 2);
    QVERIFY(cache.contains(url));
}

// Each address lacks an http or https scheme, a host, or both.
void TestImageCache::onlyWebAddressesAreFetched_data()
{
    QTest::addColumn<QString>("url");
    QTest::newRow("empty text") << "";
    QTest::newRow("local file") << "file:///etc/passwd";
    QTest::newRow("relative address") << "um/metco/mgram_pict.php?row=1";
    QTest::newRow("other scheme") << "ftp://127.0.0.1/picture.png";
    QTest::newRow("no host") << "http:///picture.png";
}

void TestImageCache::onlyWebAddressesAreFetched()
{
    QFETCH(QString, url);
    ImageCache cache(*http);
    const auto stream = cache.resolve(url);
    // Never during the resolve: the failure comes later, like any other.
    QVERIFY(!stream->outcome());
    const PictureOutcome outcome = await(stream);
    QVERIFY(outcome.failed());
    QVERIFY(!outcome.error.isEmpty());
    QCOMPARE(fake->requestedUrls().size(), 0);
}

void TestImageCache::leastRecentlyUsedGoesFirst()
{
    // Three pictures of 540 x 660 at four bytes a pixel come to about 4.3 million bytes, far below
    // this budget, so only the count of 2 can evict. The repeated resolve of the first picture
    // below adds no listener: asking for it is already a use.
    ImageCache cache(*http, ImageCacheLimits{.maxBytes = 100 * 1024 * 1024, .maxCount = 2});
    QVERIFY(!await(cache.resolve(pictureUrl(*fake, 1))).failed());
    QVERIFY(!await(cache.resolve(pictureUrl(*fake, 2))).failed());
    // Using the first makes the second the oldest.
    cache.resolve(pictureUrl(*fake, 1));
    QVERIFY(!await(cache.resolve(pictureUrl(*fake, 3))).failed());
    QCOMPARE(cache.count(), 2);
    QVERIFY(cache.contains(pictureUrl(*fake, 1)));
    QVERIFY(!cache.contains(pictureUrl(*fake, 2)));
    QVERIFY(cache.contains(pictureUrl(*fake, 3)));
}

void TestImageCache::byteBudgetEvicts()
{
    const qint64 onePicture = 540 * 660 * 4;
    // Room for two and a half pictures: two take 2,851,200 of the 3,564,000 bytes, and a third
    // would make 4,276,800. The first one loaded has to go.
    ImageCache cache(
        *http, ImageCacheLimits{.maxBytes = onePicture * 2 + onePicture / 2, .maxCount = 1000});
    for (int row = 1; row <= 3; ++row)
        QVERIFY(!await(cache.resolve(pictureUrl(*fake, row))).failed());
    QCOMPARE(cache.count(), 2);
    QCOMPARE(cache.bytes(), onePicture * 2);
    QVERIFY(!cache.contains(pictureUrl(*fake, 1)));

    // One byte too small for a single picture. It must still be delivered to the listener, though
    // the cache keeps nothing.
    ImageCache tiny(*http, ImageCacheLimits{.maxBytes = onePicture - 1, .maxCount = 1000});
    QVERIFY(!await(tiny.resolve(pictureUrl(*fake, 1))).failed());
    QCOMPARE(tiny.count(), 0);
}

void TestImageCache::aPictureLetGoLendsItsPixels_data()
{
    QTest::addColumn<bool>("held");
    QTest::newRow("nobody holds the oldest picture: the newest is decoded into its pixels")
        << false;
    QTest::newRow("the oldest picture is still shown: its pixels stay as they are") << true;
}

void TestImageCache::aPictureLetGoLendsItsPixels()
{
    QFETCH(bool, held);
    ImageCache cache(*http, ImageCacheLimits{.maxBytes = 100 * 1024 * 1024, .maxCount = 2});
    QImage first = await(cache.resolve(pictureUrl(*fake, 1))).image;
    QVERIFY(!first.isNull());
    // copy() makes a deep copy, so it still shows the first picture even if the shared pixels are
    // later written over.
    const QImage firstAsItWas = first.copy();
    // constBits() reads the address without detaching, where bits() on a shared image would make a
    // new copy. The pointer is only compared later, never read through.
    const uchar *firstPixels = first.constBits();
    // Dropping this reference leaves the cache as the last holder of the first picture. In the
    // other row the test still holds it, as a widget showing it would.
    if (!held)
        first = QImage();
    QVERIFY(!await(cache.resolve(pictureUrl(*fake, 2))).failed());
    const QImage third = await(cache.resolve(pictureUrl(*fake, 3))).image;
    QCOMPARE(cache.count(), 2);
    QVERIFY(!cache.contains(pictureUrl(*fake, 1)));

    // The third picture passes the count of 2 and evicts the first. Its pixels may come back as
    // the third's only when nobody else holds them.
    QCOMPARE(third.constBits() == firstPixels, !held);
    // A second cache has no old pixels to decode into, so its picture is the yardstick: nothing of
    // the first may shine through in the reused memory.
    ImageCache fresh(*http);
    QCOMPARE(third, await(fresh.resolve(pictureUrl(*fake, 3))).image);
    QVERIFY(third != firstAsItWas);
    if (held)
        QCOMPARE(first, firstAsItWas);
}

void TestImageCache::decodingIntoPixelsLetGo_data()
{
    QTest::addColumn<QImage::Format>("stored");
    QTest::addColumn<QSize>("recycledSize");
    QTest::addColumn<bool>("reused");

    QTest::newRow("true colour") << QImage::Format_RGB32 << QSize(60, 40) << true;
    QTest::newRow("palette, as the service sends it")
        << QImage::Format_Indexed8 << QSize(60, 40) << true;
    QTest::newRow("transparency") << QImage::Format_ARGB32 << QSize(60, 40) << true;
    // The same number of pixels, 2400, and so the same number of bytes, but with the sides
    // swapped. Equal memory is not enough, as the dimensions have to match.
    QTest::newRow("pixels of another size") << QImage::Format_RGB32 << QSize(40, 60) << false;
}

void TestImageCache::decodingIntoPixelsLetGo()
{
    QFETCH(QImage::Format, stored);
    QFETCH(QSize, recycledSize);
    QFETCH(bool, reused);

    // A gradient that differs from pixel to pixel, so misplaced rows or columns show. x * y
    // reaches 59 * 39 = 2301 and needs the remainder, while the other products stay below 256.
    // Alpha varies only in the transparency row.
    QImage source(60, 40, QImage::Format_ARGB32);
    for (int y = 0; y < source.height(); ++y) {
        for (int x = 0; x < source.width(); ++x)
            source.setPixel(
                x, y,
                qRgba(x * 4, y * 6, (x * y) % 256, stored == QImage::Format_ARGB32 ? x * 4 : 255));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(source.convertToFormat(stored, Qt::ThresholdDither).save(&buffer, "PNG"));

    const PictureOutcome fresh = decodePicture(bytes);
    QVERIFY(!fresh.failed());
    // Takes the format that a plain decode yields, so that the size is the only thing that can
    // rule out the reuse.
    QImage recycled(recycledSize, fresh.image.format());
    // No decoded picture is plain magenta, so any pixel the decoder left unwritten makes the
    // comparison with the fresh decode fail.
    recycled.fill(Qt::magenta);
    // Read before the move below, after which recycled no longer owns these pixels.
    const uchar *pixels = recycled.constBits();
    const PictureOutcome outcome = decodePicture(bytes, std::move(recycled));
    QCOMPARE(outcome.image, fresh.image);
    QCOMPARE(outcome.image.constBits() == pixels, reused);
}

void TestImageCache::listenersAreLetGoAfterTheDelivery()
{
    ImageCache cache(*http);
    const auto stream = cache.resolve(pictureUrl(*fake, 339));
    auto held = std::make_shared<int>(7);
    std::weak_ptr<int> watch = held;
    int calls = 0;
    // The move makes the listener the only owner of the number, so the weak pointer expires
    // exactly when the last copy of the listener is destroyed. The stream is still held at the
    // end, so it must drop its listeners itself after delivering and not merely when it goes.
    stream->addListener([held = std::move(held), &calls](const PictureOutcome &) { ++calls; });
    QVERIFY(!watch.expired());
    QTRY_COMPARE(calls, 1);
    QVERIFY(watch.expired());
}

void TestImageCache::theSameBytesAgainAreNotDecodedAgain_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("same");

    QTest::newRow("a refresh: the same picture under a new address shares the pixels")
        << 339 << true;
    QTest::newRow("another place: another picture, decoded") << 340 << false;
}

void TestImageCache::theSameBytesAgainAreNotDecodedAgain()
{
    QFETCH(int, row);
    QFETCH(bool, same);
    ImageCache cache(*http);
    // Stays alive until the comparison, so its memory cannot be handed to the second picture.
    // Equal pointers then really mean shared pixels.
    const QImage first = await(cache.resolve(pictureUrl(*fake, 339, 1))).image;
    QVERIFY(!first.isNull());
    // The last argument differs from the first load's, so even the same row is a new address and a
    // new download. Any sharing must come from the bytes that arrive.
    const QImage second = await(cache.resolve(pictureUrl(*fake, row, 2))).image;
    QVERIFY(!second.isNull());
    QCOMPARE(second.constBits() == first.constBits(), same);
    QCOMPARE(second == first, same);
    ImageCache fresh(*http);
    QCOMPARE(second, await(fresh.resolve(pictureUrl(*fake, row, 2))).image);
}

// Some chunk contents hold zero bytes, so they are built with explicit lengths, as a plain literal
// would end at the first zero. mid(4) takes off the length that qCompress puts before the zlib
// stream.
void TestImageCache::theDecoderIsHandedOnlyThePixels_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QImage>("expected");

    QImage colours(3, 2, QImage::Format_ARGB32);
    for (int i = 0; i < 6; ++i)
        colours.setPixel(i % 3, i / 3, qRgba(40 * i, 255 - 40 * i, 90, 255 - 50 * i));
    const QByteArray png = pngOf(colours);
    // QImage calls two images of different formats unequal, so the expected picture is given in
    // the premultiplied format that decodePicture returns here.
    const QImage expected = colours.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // What a decoder would inflate or allocate for, each chunk of a kind.
    const QByteArray aside =
        pngChunk("tEXt", QByteArray("Comment\0text", 12)) +
        pngChunk("zTXt", QByteArray("Title\0\0", 7) + qCompress("compressed").mid(4)) +
        pngChunk("iTXt", QByteArray("Author\0\0\0\0\0international", 24)) +
        pngChunk("iCCP", QByteArray("profile\0\0", 9) + qCompress("not a profile").mid(4)) +
        pngChunk("eXIf", QByteArray("MM\0*\0\0\0\x08\0\0", 10)) + pngChunk("prVt", "private");
    QTest::newRow("text, a profile, Exif and a private chunk before the pixels: left out")
        << withChunksAfterHeader(png, aside) << expected;
    // The end chunk is the last twelve bytes.
    QTest::newRow("the same after the pixels: left out")
        << png.chopped(12) + aside + png.right(12) << expected;

    // One colour of the palette clear: the transparency chunk is the one that says so.
    QImage palette(2, 1, QImage::Format_Indexed8);
    // Entry 0 is fully clear. PNG stores that in a chunk apart from the palette, and if it were
    // left out with the others the first pixel would come back as opaque black.
    palette.setColorTable({qRgba(0, 0, 0, 0), qRgb(200, 30, 30)});
    palette.setPixel(0, 0, 0);
    palette.setPixel(1, 0, 1);
    QTest::newRow("a palette with a clear colour: its transparency kept")
        << pngOf(palette) << palette.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

void TestImageCache::theDecoderIsHandedOnlyThePixels()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QImage, expected);
    const PictureOutcome outcome = decodePicture(bytes);
    QVERIFY2(!outcome.failed(), qPrintable(outcome.error));
    QCOMPARE(outcome.image, expected);
    // The text chunks never reached the decoder, which would have read them into the picture.
    QCOMPARE(outcome.image.textKeys(), QStringList());
}

// The cache goes while a large picture decodes, as at the program's exit: the decode stops at its
// next read, and the going waits for nothing like the decode's time.
void TestImageCache::goingMidDecodeWaitsForNoDecode()
{
    // Half a second to decode, longer on a slow machine.
    const QByteArray large = deepBlankPng(QSize(2300, 2300));
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!decodePicture(large).failed());
    // Timed on the same machine as the yardstick, so the limit below grows with a slower one.
    const qint64 wholeDecodeMs = clock.elapsed();

    FakeMeteoService::Fault fault;
    fault.body = large;
    fault.contentType = "image/png";
    fake->pushFault(Resource::Picture, fault);
    auto cache = std::make_unique<ImageCache>(*http);
    // The returned stream is dropped at once, so the load has to carry on without anyone holding
    // it.
    cache->resolve(pictureUrl(*fake, 339));
    // Without this wait the cache could go before any decoding had begun, and the short time
    // measured would prove nothing.
    QVERIFY(QTest::qWaitFor([&cache] { return cache->decoding() == 1; }, 10000));
    clock.restart();
    cache.reset();
    const qint64 goneMs = clock.elapsed();
    // Waiting for the decode to finish would take nearly its whole time. Half of it leaves room
    // for the one read that is under way and for a busy machine.
    QVERIFY2(goneMs < wholeDecodeMs / 2,
             qPrintable(QStringLiteral("%1 ms, the decode %2 ms").arg(goneMs).arg(wholeDecodeMs)));
}

// Starts a full application rather than a core one, as suits tests that work with QImage, and
// gives the downloads their event loop.
QTEST_MAIN(TestImageCache)
#include "tst_imagecache.moc"
