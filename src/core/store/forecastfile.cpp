// The saved forecast's file name, and a picture written as a PNG file whole or not at all.
#include "core/store/forecastfile.h"

#include "core/base/global.h"
#include "core/base/imageplugins.h"
#include "core/store/filewriter.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

QString forecastFileName(const QString &cityName, const QString &forecastDate)
{
    QString name = (cityName.trimmed() + u' ' + forecastDate.trimmed()).trimmed();
    for (QChar &c : name) {
        if (c.unicode() < 0x20 || c == u'\x7f' || QStringView(u"<>:\"/\\|?*").contains(c))
            c = u'_';
    }
    while (name.endsWith(u'.') || name.endsWith(u' '))
        name.chop(1);
    if (name.isEmpty())
        name = QStringLiteral("Прогноз");
    return name + QStringLiteral(".png");
}

WholeFileWriting writePng(const QImage &picture, const QString &path)
{
    // Made whole in memory first (a few megabytes at most), so that the file is written in one
    // go that either reaches the disk whole or leaves what was there.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(picture))
        return {WholeFileWriting::Failure::Other, writer.errorString()};
    return writeWholeFile(path, png);
}

void savePng(FileWriter &writer, const QImage &picture, const QString &path, QObject *context,
             std::function<void(const WholeFileWriting &writing)> outcome)
{
    // The picture is encoded on the writer's thread.
    loadImagePluginsHere();
    writer.save(
        path, [picture, path] { return writePng(picture, path); }, context,
        [path, outcome = std::move(outcome)](const WholeFileWriting &writing) {
            if (!writing.written())
                debugPrintEx(QStringLiteral("<!> Cannot save ") + loggedValue(path) +
                             QStringLiteral(": ") + loggedValue(writing.problem));
            outcome(writing);
        });
}
