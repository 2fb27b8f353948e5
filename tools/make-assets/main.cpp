// Draws the pictures shipped beside the program into a folder, and the program's icon into a
// desktop icon theme or a Windows icon file.
#include "icondrawing.h"
#include "legenddrawing.h"

#include <QBuffer>
#include <QCommandLineParser>
#include <QDataStream>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <cstdio>
#include <functional>

namespace {

// The masks drawn over the meteogram's lower part, from a 6.4th of its height
// down, are fully transparent. The service's pictures have changed height over
// the years, and an overlay placed for one height would label the wrong panel
// in another; the Russian legend beside the picture does the translating.
QImage transparentMask(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

// The sizes of the desktop icon theme, and those of them drawn small enough
// that a screen at twice the density asks for a picture of its own.
constexpr int themeSizes[] = {16, 22, 24, 32, 48, 64, 128, 256, 512};
constexpr int doubledSizes[] = {16, 22, 24, 32, 48};

// Writes the program's icon into a hicolor icon theme tree under folder.
int writeThemeIcons(const QDir &folder, const QString &name)
{
    int failures = 0;
    const auto write = [&](int size, int scale) {
        const QString subfolder = scale == 1 ? QStringLiteral("%1x%1/apps").arg(size)
                                             : QStringLiteral("%1x%1@%2/apps").arg(size).arg(scale);
        const QString path = folder.filePath(subfolder + u'/' + name + QStringLiteral(".png"));
        const QImage image = drawAppIcon(size * scale);
        if (!folder.mkpath(subfolder) || !image.save(path, "PNG")) {
            std::fprintf(stderr, "make-assets: cannot write %s\n", qPrintable(path));
            ++failures;
            return;
        }
        std::printf("%s (%d x %d)\n", qPrintable(path), image.width(), image.height());
    };
    for (const int size : themeSizes)
        write(size, 1);
    for (const int size : doubledSizes)
        write(size, 2);
    return failures;
}

// Writes the program's icon as a Windows icon file: one PNG picture a size,
// which every Windows since Vista reads, up to 256 pixels.
int writeWindowsIcon(const QString &path)
{
    constexpr int sizes[] = {16, 24, 32, 48, 64, 128, 256};
    QList<QByteArray> pictures;
    for (const int size : sizes) {
        QByteArray png;
        QBuffer buffer(&png);
        if (!buffer.open(QIODevice::WriteOnly) || !drawAppIcon(size).save(&buffer, "PNG")) {
            std::fprintf(stderr, "make-assets: cannot draw the %d-pixel icon\n", size);
            return 1;
        }
        pictures.append(png);
    }
    QByteArray icon;
    QDataStream out(&icon, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    // The header: reserved, an icon file, how many pictures.
    out << quint16(0) << quint16(1) << quint16(pictures.size());
    quint32 offset = quint32(6 + 16 * pictures.size());
    for (qsizetype i = 0; i < pictures.size(); ++i) {
        // 256 is written as 0; no palette, one plane, 32 bits a pixel.
        const auto side = quint8(sizes[i] == 256 ? 0 : sizes[i]);
        out << side << side << quint8(0) << quint8(0) << quint16(1) << quint16(32)
            << quint32(pictures.at(i).size()) << offset;
        offset += quint32(pictures.at(i).size());
    }
    for (const QByteArray &png : std::as_const(pictures))
        out.writeRawData(png.constData(), int(png.size()));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(icon) != icon.size()) {
        std::fprintf(stderr, "make-assets: cannot write %s\n", qPrintable(path));
        return 1;
    }
    std::printf("%s (%d pictures)\n", qPrintable(path), int(pictures.size()));
    return 0;
}

struct Picture
{
    const char *name;
    std::function<QImage()> draw;
};

} // namespace

int main(int argc, char *argv[])
{
    // Drawing needs fonts, not a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("make-assets"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Draws the pictures shipped beside the program into a folder."));
    parser.addHelpOption();
    const QCommandLineOption hicolor(
        QStringLiteral("hicolor"),
        QStringLiteral("Also draw the program's icon into a hicolor icon theme tree in <folder>."),
        QStringLiteral("folder"));
    const QCommandLineOption iconName(QStringLiteral("icon-name"),
                                      QStringLiteral("The icon's name in the theme tree."),
                                      QStringLiteral("name"), QStringLiteral("meteogram"));
    const QCommandLineOption windowsIcon(
        QStringLiteral("windows-icon"),
        QStringLiteral("Also write the program's icon as a Windows icon file <file>."),
        QStringLiteral("file"));
    parser.addOptions({hicolor, iconName, windowsIcon});
    parser.addPositionalArgument(QStringLiteral("folder"),
                                 QStringLiteral("Where to write the pictures (default: %1).")
                                     .arg(QStringLiteral(DEFAULT_IMAGES_DIR)));
    parser.process(app);
    const QStringList arguments = parser.positionalArguments();
    if (arguments.size() > 1)
        parser.showHelp(2);
    const QDir folder(arguments.isEmpty() ? QStringLiteral(DEFAULT_IMAGES_DIR) : arguments.first());
    if (!folder.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "make-assets: cannot create %s\n", qPrintable(folder.path()));
        return 1;
    }

    QStringList overflows;
    const Picture pictures[] = {
        {"leg_um_ru_cbase_256.png", [&overflows] { return drawLegend(&overflows); }},
        {"mgram_mask_540.png", [] { return transparentMask(540, 557); }},
        {"mgram_mask_630.png", [] { return transparentMask(630, 557); }},
        {"transp_mask.png", [] { return transparentMask(1, 1); }},
        {"app.png", [] { return drawAppIcon(); }},
        {"info.png", drawGesturesIcon},
    };
    int failures = 0;
    for (const Picture &picture : pictures) {
        const QString path = folder.filePath(QString::fromLatin1(picture.name));
        const QImage image = picture.draw();
        // A caption that does not fit would be clipped in the shipped legend.
        if (!overflows.isEmpty()) {
            for (const QString &text : std::as_const(overflows))
                std::fprintf(stderr, "make-assets: %s has no room for \"%s\"\n", picture.name,
                             qPrintable(text));
            overflows.clear();
            ++failures;
            continue;
        }
        if (!image.save(path, "PNG")) {
            std::fprintf(stderr, "make-assets: cannot write %s\n", qPrintable(path));
            ++failures;
            continue;
        }
        std::printf("%s (%d x %d)\n", qPrintable(path), image.width(), image.height());
    }
    if (parser.isSet(hicolor))
        failures += writeThemeIcons(QDir(parser.value(hicolor)), parser.value(iconName));
    if (parser.isSet(windowsIcon))
        failures += writeWindowsIcon(parser.value(windowsIcon));
    return failures == 0 ? 0 : 1;
}
