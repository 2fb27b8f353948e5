// Loads the pictures in the files it is given through the program's picture cache, each served
// by a fake service inside this process under an address of its own, one after another, and
// prints a line for each: the width shown (0 for the error mark), the milliseconds from the
// request to the outcome, and the resident bytes before the load, at its peak and after it (-1
// where they tell nothing: outside Linux, Wine included, and under AddressSanitizer). A process
// of its own, so that the peak is the loads' alone.
#include "core/base/heappolicy.h"
#include "core/forecast/imagecache.h"
#include "core/net/httpclient.h"
#include "fakemeteoservice.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QSysInfo>
#include <QTimer>
#include <cstdio>

namespace {

// AddressSanitizer keeps freed memory in quarantine (256 MB by default), so that resident memory
// says nothing of what the loads hold.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool memoryTells = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool memoryTells = false;
#else
constexpr bool memoryTells = true;
#endif
#else
constexpr bool memoryTells = true;
#endif

// A field of /proc/self/status in bytes, or -1 where it tells nothing.
qint64 statusBytes(const QByteArray &field)
{
    if (!memoryTells || QSysInfo::kernelType() != QLatin1String("linux"))
        return -1;
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

// The peak counts from what is resident now (Linux 4.0 on).
void restartPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

void print(const QByteArray &text)
{
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    std::fflush(stdout);
}

class Loader final : public QObject
{
public:
    Loader(QStringList files, FakeMeteoService &fake, ImageCache &images)
        : files(std::move(files))
        , fake(fake)
        , images(images)
    {}

    void next()
    {
        // Measured here, once the previous load has let go of what it no longer needs.
        if (index > 0)
            print(" " + QByteArray::number(statusBytes("VmRSS:")) + "\n");
        if (index == files.size()) {
            QCoreApplication::exit(0);
            return;
        }
        QFile file(files.at(index));
        if (!file.open(QIODevice::ReadOnly)) {
            QCoreApplication::exit(1);
            return;
        }
        FakeMeteoService::Fault fault;
        fault.body = file.readAll();
        fault.contentType = "image/png";
        fake.pushFault(FakeMeteoService::Resource::Picture, fault);
        fault = {};
        restartPeak();
        const qint64 before = statusBytes("VmRSS:");
        clock.start();
        const QString url =
            fake.baseUrl() + QStringLiteral("/um/metco/mgram_pict.php?ntype=0u&fdate=2026121606"
                                            "&row=339&col=241&lang=en&dummy=%1")
                                 .arg(index);
        ++index;
        images.resolve(url)->addListener([this, before](const PictureOutcome &outcome) {
            print(QByteArray::number(outcome.failed() ? 0 : outcome.image.width()) + ' ' +
                  QByteArray::number(clock.elapsed()) + ' ' + QByteArray::number(before) + ' ' +
                  QByteArray::number(statusBytes("VmHWM:")));
            QTimer::singleShot(0, this, &Loader::next);
        });
    }

private:
    const QStringList files;
    FakeMeteoService &fake;
    ImageCache &images;
    qsizetype index = 0;
    QElapsedTimer clock;
};

} // namespace

int main(int argc, char *argv[])
{
    keepLargeBlocksOutOfTheHeap();
    QGuiApplication app(argc, argv);
    FakeMeteoService fake;
    if (!fake.listen())
        return 1;
    MyHttpOverrides http;
    ImageCache images(http);
    Loader loader(app.arguments().mid(1), fake, images);
    QTimer::singleShot(0, &loader, &Loader::next);
    return app.exec();
}
