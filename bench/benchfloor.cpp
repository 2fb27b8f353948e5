// The floors of the start benchmark: the least Qt programs that do the viewer's work.

// Three modes:
//
//   benchfloor [--trust CERTIFICATE.pem] BASE_URL
//       The floor: a Qt Widgets window of the viewer's size that GETs the forecast page with
//       Qt's access manager, reads the four variables of the model run, GETs the picture,
//       decodes it and paints it scaled. Nothing else: no configuration, no cache, no
//       assets. --trust adds a certificate to those the TLS handshake accepts, for the fake
//       service's local one.
//   benchfloor --label
//       A bare window of the same size with a label, which loads no networking; F5 changes
//       its text at once.
//   benchfloor --decode FILE
//       Times decoding a picture the way the viewer's cache does: prints the median of several
//       runs, the first (cold) one, and the decoded size.

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QRegularExpression>
#include <QShortcut>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// The grid cell the viewer shows first, as the viewer's own start asks for it.
const QString pagePath =
    QStringLiteral("/um/php/meteorogram_map_um.php?ntype=0u&row=339&col=241&lang=en");
const QString picturePath =
    QStringLiteral("/um/metco/mgram_pict.php?ntype=0u&fdate=%1&row=339&col=241&lang=en&dummy=%2");

int decode(const QString &path)
{
    QFile file(path);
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
    // The first, cold decode is the one a start pays.
    const double cold = times.front();
    std::sort(times.begin(), times.end());
    std::printf("decode_cold_ms=%.2f\ndecode_ms=%.2f\ndecoded_kib=%lld\n", cold,
                times[times.size() / 2], static_cast<long long>(decodedBytes / 1024));
    return 0;
}

class PictureWindow final : public QWidget
{
public:
    void setPicture(QImage image)
    {
        picture = std::move(image);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        if (picture.isNull())
            return;
        const QSize shown = picture.size().scaled(size(), Qt::KeepAspectRatio);
        const QRect target(QPoint((width() - shown.width()) / 2, 0), shown);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, picture);
    }

private:
    QImage picture;
};

QString variable(const QString &page, const QString &name)
{
    const QRegularExpression pattern(name + QStringLiteral("=\"([0-9]*)\""));
    return pattern.match(page).captured(1);
}

} // namespace

int main(int argc, char *argv[])
{
    const QByteArray first = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    if (argc == 3 && first == "--decode")
        return decode(QString::fromLocal8Bit(argv[2]));

    QApplication app(argc, argv);
    if (first == "--label") {
        QLabel label(QStringLiteral("Калининград"));
        label.setAlignment(Qt::AlignCenter);
        label.resize(1100, 760);
        // F5 changes the text at once: what the watcher measures for it is its own delay.
        QShortcut refresh(Qt::Key_F5, &label);
        QObject::connect(&refresh, &QShortcut::activated, &label,
                         [&label] { label.setText(label.text() + QStringLiteral(" ·")); });
        label.show();
        return app.exec();
    }

    QStringList arguments = app.arguments().mid(1);
    QSslConfiguration tls;
    if (arguments.size() == 3 && arguments.front() == QStringLiteral("--trust")) {
        tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(QSslCertificate::fromPath(arguments.at(1)));
        arguments = arguments.mid(2);
    }
    if (arguments.size() != 1) {
        std::fprintf(stderr, "usage: benchfloor [--trust CERTIFICATE.pem] BASE_URL | --label | "
                             "--decode FILE\n");
        return 2;
    }
    const QString base = arguments.front();

    PictureWindow window;
    window.resize(1100, 760);
    window.show();

    QNetworkAccessManager network;
    const auto get = [&](const QString &url) {
        QNetworkRequest request{QUrl(url)};
        if (!tls.isNull())
            request.setSslConfiguration(tls);
        return network.get(request);
    };
    QNetworkReply *page = get(base + pagePath);
    QObject::connect(page, &QNetworkReply::finished, &window, [&, page] {
        page->deleteLater();
        const QString body = QString::fromUtf8(page->readAll());
        const QString runTime =
            variable(body, QStringLiteral("UM_SYYYY")) + variable(body, QStringLiteral("UM_SMM")) +
            variable(body, QStringLiteral("UM_SDD")) + variable(body, QStringLiteral("UM_SST"));
        const QString stamp = QString::number(QDateTime::currentSecsSinceEpoch());
        QNetworkReply *picture = get(base + picturePath.arg(runTime, stamp));
        QObject::connect(picture, &QNetworkReply::finished, &window, [&window, picture] {
            picture->deleteLater();
            window.setPicture(QImage::fromData(picture->readAll()));
        });
    });
    return app.exec();
}
