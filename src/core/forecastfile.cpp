// The saved forecast's file name, and a picture written as a PNG file whole or not at all.
#include "forecastfile.h"

#include "global.h"

#include <QImage>
#include <QImageWriter>
#include <QSaveFile>

QString forecastFileName(const QString &cityName, const QString &forecastDate)
{
    // The outer trim matters when one part is empty: an empty city with the date "5 May" would
    // otherwise leave " 5 May".
    QString name = (cityName.trimmed() + u' ' + forecastDate.trimmed()).trimmed();
    for (QChar &c : name) {
        if (c.unicode() < 0x20 || c == u'\x7f' || QStringView(u"<>:\"/\\|?*").contains(c))
            c = u'_';
    }
    // Runs until neither ending is left, so "Oslo. ." becomes "Oslo"; a name of dots alone ends up
    // empty and takes the fallback below.
    while (name.endsWith(u'.') || name.endsWith(u' '))
        name.chop(1);
    if (name.isEmpty())
        name = QStringLiteral("Прогноз");
    return name + QStringLiteral(".png");
}

bool writePng(const QImage &picture, const QString &path)
{
    // Bytes go to a temporary file that replaces the target only on commit, so a failed write
    // leaves an existing picture untouched.
    QSaveFile file(path);
    QString error;
    if (!file.open(QIODevice::WriteOnly)) {
        error = file.errorString();
    } else {
        QImageWriter writer(&file, "png");
        if (!writer.write(picture)) {
            error = writer.errorString();
            file.cancelWriting();
        } else if (!file.commit()) {
            error = file.errorString();
        }
    }
    if (error.isEmpty())
        return true;
    debugPrintEx(QStringLiteral("<!> Cannot save ") + loggedValue(path) + QStringLiteral(": ") +
                 loggedValue(error));
    return false;
}
