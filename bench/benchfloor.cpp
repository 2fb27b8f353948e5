// The floor of the start benchmark: a bare Qt Widgets window, or the timing of a picture decode.

// The smallest Qt Widgets program that does the work of the viewer's start:
// a window of the viewer's size with a label. With --decode FILE it instead
// times decoding a picture the way the viewer's cache does, and prints the
// median of several runs and the decoded size.

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char *argv[])
{
    if (argc == 3 && QByteArray(argv[1]) == "--decode") {
        QFile file(QString::fromLocal8Bit(argv[2]));
        if (!file.open(QIODevice::ReadOnly))
            return 2;
        const QByteArray bytes = file.readAll();
        std::vector<double> times;
        qsizetype decodedBytes = 0;
        for (int i = 0; i < 15; ++i) {
            QElapsedTimer timer;
            timer.start();
            const QImage image = QImage::fromData(bytes).convertToFormat(QImage::Format_RGB32);
            times.push_back(double(timer.nsecsElapsed()) / 1e6);
            decodedBytes = image.sizeInBytes();
        }
        std::sort(times.begin(), times.end());
        // The first, cold decode is the one a start pays.
        std::printf("decode_cold_ms=%.2f\ndecode_ms=%.2f\ndecoded_kib=%lld\n", times.front(),
                    times[times.size() / 2], static_cast<long long>(decodedBytes / 1024));
        return 0;
    }
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("Калининград"));
    label.setAlignment(Qt::AlignCenter);
    label.resize(1100, 760);
    label.show();
    return app.exec();
}
