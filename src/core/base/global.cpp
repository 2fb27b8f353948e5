// The diagnostic output: stamped lines to standard error (and the console and debugger on
// Windows), the tests' sink, and values made safe for a line.
#include "core/base/global.h"

#include "core/base/clock.h"
#include "core/base/winapi.h"

#include <QDateTime>
#include <QStringList>
#include <cstdio>

namespace {

DebugSink debugSink;

void writeBytes(const QString &line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

void writeLine(const QString &line)
{
#ifdef Q_OS_WIN
    // Once, before the first line, so that a console that started the program shows them too.
    static const bool consoleLooked = (winapi::attachStandardErrorToParentConsole(), true);
    Q_UNUSED(consoleLooked);
    // A console takes the text as it is; a file or a pipe gets UTF-8 as everywhere else.
    const std::u16string text = QString(line + u'\n').toStdU16String();
    if (!winapi::writeToConsole(text))
        writeBytes(line);
    winapi::outputDebugString(text);
#else
    writeBytes(line);
#endif
    if (debugSink)
        debugSink(line);
}

} // namespace

QString debugStamp(qint64 micros)
{
    const qint64 millis = millisOf(micros);
    const int microPart = int(micros - millis * 1000);
    QString stamp =
        QDateTime::fromMSecsSinceEpoch(millis).toLocalTime().toString(u"yyyy-MM-dd HH:mm:ss.zzz");
    if (microPart != 0)
        stamp += QStringLiteral("%1").arg(microPart, 3, 10, QLatin1Char('0'));
    return stamp;
}

void debugPrint(const QString &message)
{
    // Long messages leave as separate lines, in order; none is dropped.
    const QStringList lines = message.split(u'\n');
    for (const QString &line : lines)
        writeLine(line);
}

QString loggedValue(QStringView value)
{
    // Counted in characters, not in halves of a surrogate pair, so that a cut never splits one.
    qsizetype characters = 0;
    qsizetype kept = value.size();
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value.at(i).isLowSurrogate() && i > 0 && value.at(i - 1).isHighSurrogate())
            continue;
        if (characters == loggedValueLimit)
            kept = i;
        ++characters;
    }
    QString logged;
    logged.reserve(kept);
    for (const QChar ch : value.first(kept)) {
        const char16_t unit = ch.unicode();
        if (unit == u'\r')
            logged += QStringLiteral("\\r");
        else if (unit == u'\n')
            logged += QStringLiteral("\\n");
        else if (unit == u'\t')
            logged += QStringLiteral("\\t");
        else if (unit < 0x20 || (unit >= 0x7f && unit < 0xa0))
            logged += QStringLiteral("\\x%1").arg(uint(unit), 2, 16, QLatin1Char('0'));
        else
            logged += ch;
    }
    if (kept < value.size())
        logged += QStringLiteral("…(%1 characters)").arg(characters);
    return logged;
}

void debugPrintEx(const QString &message)
{
    debugPrint(u'[' + debugStamp(systemClockMicros()) + QStringLiteral("] ") + message);
}

void setDebugSink(DebugSink sink)
{
    debugSink = std::move(sink);
}
