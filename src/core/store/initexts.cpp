// Reading and writing the top section's texts in the INI format of QSettings, escapes and all.
#include "core/store/initexts.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <iterator>
#include <optional>

namespace {

bool isBlank(char ch)
{
    return ch == ' ' || ch == '\t';
}

bool isSpace(char ch)
{
    return isBlank(ch) || ch == '\n' || ch == '\r';
}

int hexValue(char16_t ch)
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    return -1;
}

bool isOctal(char ch)
{
    return ch >= '0' && ch <= '7';
}

// The escapes that stand for one character each.
constexpr char plainEscapes[][2] = {{'a', '\a'}, {'b', '\b'},  {'f', '\f'}, {'n', '\n'},
                                    {'r', '\r'}, {'t', '\t'},  {'v', '\v'}, {'"', '"'},
                                    {'?', '?'},  {'\'', '\''}, {'\\', '\\'}};

constexpr QByteArrayView utf8ByteOrderMark("\xef\xbb\xbf");

struct IniLine
{
    QByteArrayView text;
    // Where the first "=" outside quotes is in the text; -1 for none.
    qsizetype equals = -1;
};

// The next line from pos on, cut as QSettings cuts them: blank lines and lines that start with
// ";" are skipped; a line break inside quotes or after a backslash does not end a line; a ";"
// outside quotes does, and what follows it is a comment.
std::optional<IniLine> nextLine(QByteArrayView data, qsizetype &pos)
{
    qsizetype start = pos;
    while (start < data.size() && isSpace(data[start]))
        ++start;
    qsizetype equals = -1;
    bool inQuotes = false;
    qsizetype i = start;
    while (i < data.size()) {
        const char ch = data[i++];
        if (ch == '=') {
            if (!inQuotes && equals < 0)
                equals = i - 1;
        } else if (ch == '\n' || ch == '\r') {
            if (!inQuotes) {
                --i;
                break;
            }
        } else if (ch == '\\') {
            if (i < data.size()) {
                const char escaped = data[i++];
                if (i < data.size() &&
                    ((escaped == '\n' && data[i] == '\r') || (escaped == '\r' && data[i] == '\n')))
                    ++i;
            }
        } else if (ch == '"') {
            inQuotes = !inQuotes;
        } else if (ch == ';') {
            if (i == start + 1) {
                while (i < data.size() && data[i] != '\n' && data[i] != '\r')
                    ++i;
                while (i < data.size() && isSpace(data[i]))
                    ++i;
                start = i;
            } else if (!inQuotes) {
                --i;
                break;
            }
        }
    }
    pos = i;
    if (i == start)
        return std::nullopt;
    return IniLine{.text = data.sliced(start, i - start),
                   .equals = equals < 0 ? -1 : equals - start};
}

// "\\" stands for "/", which no key of the top section holds, and "%XX" or "%UXXXX" for a
// character.
QString unescapedKey(QByteArrayView key)
{
    const QString decoded = QString::fromUtf8(key);
    QString result;
    for (qsizetype i = 0; i < decoded.size();) {
        const QChar ch = decoded.at(i);
        if (ch == u'\\') {
            result += u'/';
            ++i;
            continue;
        }
        const int digits = i + 1 < decoded.size() && decoded.at(i + 1) == u'U' ? 4 : 2;
        const qsizetype first = i + 1 + (digits == 4 ? 1 : 0);
        bool ok = ch == u'%' && first + digits <= decoded.size();
        char16_t code = 0;
        for (qsizetype d = first; ok && d < first + digits; ++d) {
            const int value = hexValue(decoded.at(d).unicode());
            ok = value >= 0;
            code = char16_t(code * 16 + value);
        }
        if (ok) {
            result += QChar(code);
            i = first + digits;
        } else {
            result += ch;
            ++i;
        }
    }
    return result;
}

// Appends what the escape at i (a backslash) stands for and moves i past it; an escape it does
// not know stands for nothing. False when the value ends in the middle of the escape.
bool appendEscaped(QByteArrayView value, qsizetype &i, QString &text)
{
    if (++i == value.size())
        return false;
    const char escaped = value[i++];
    const auto plain = std::find_if(std::begin(plainEscapes), std::end(plainEscapes),
                                    [escaped](const auto &e) { return e[0] == escaped; });
    if (plain != std::end(plainEscapes)) {
        text += QLatin1Char((*plain)[1]);
    } else if (escaped == 'x' && i == value.size()) {
        return false;
    } else if (escaped == 'x' && hexValue(value[i]) >= 0) {
        char16_t code = 0;
        for (; i < value.size() && hexValue(value[i]) >= 0; ++i)
            code = char16_t(code * 16 + hexValue(value[i]));
        text += QChar(code);
    } else if (isOctal(escaped)) {
        char16_t code = char16_t(escaped - '0');
        for (; i < value.size() && isOctal(value[i]); ++i)
            code = char16_t(code * 8 + (value[i] - '0'));
        text += QChar(code);
    } else if (escaped == '\n' || escaped == '\r') {
        // A line that goes on.
        if (i < value.size() && (value[i] == '\n' || value[i] == '\r') && value[i] != escaped)
            ++i;
    }
    return true;
}

// The value's text with its quotes and escapes undone, or nothing when a "," outside quotes
// makes it a list.
std::optional<QString> unescapedValue(QByteArrayView value)
{
    QString text;
    QStringDecoder utf8(QStringDecoder::Utf8);
    bool inQuotes = false;
    bool quoted = false;
    // Blanks at the end are dropped, but not those that an escape wrote, nor any before an
    // escape that the value ends in the middle of.
    qsizetype keep = 0;
    bool cutShort = false;
    qsizetype i = 0;
    const auto skipBlanks = [&] {
        while (i < value.size() && isBlank(value[i]))
            ++i;
    };
    skipBlanks();
    while (i < value.size()) {
        const char ch = value[i];
        if (ch == '\\') {
            if (!appendEscaped(value, i, text)) {
                cutShort = true;
                break;
            }
            keep = text.size();
        } else if (ch == '"') {
            ++i;
            quoted = true;
            inQuotes = !inQuotes;
            if (!inQuotes) {
                skipBlanks();
                keep = text.size();
            }
        } else if (ch == ',' && !inQuotes) {
            return std::nullopt;
        } else {
            qsizetype end = i + 1;
            while (end < value.size() && value[end] != '\\' && value[end] != '"' &&
                   value[end] != ',')
                ++end;
            text += QString(utf8.decode(value.sliced(i, end - i)));
            i = end;
        }
    }
    if (!quoted && !cutShort) {
        while (text.size() > keep && (text.endsWith(u' ') || text.endsWith(u'\t')))
            text.chop(1);
    }
    return text;
}

// Whether the value is "@Rect(...)" or another of its kind (the prefix, up to the "(") with
// as many arguments as QSettings finds in it: a blank or a ")" ends one.
bool isGeometry(const QString &value, QLatin1StringView prefix, qsizetype arguments)
{
    if (!value.startsWith(prefix))
        return false;
    const QStringView inside = QStringView(value).sliced(prefix.size());
    return inside.count(u' ') + inside.count(u')') == arguments;
}

// The text when QSettings takes the unescaped value for one: a value that starts with "@" may
// name another type.
std::optional<QString> textOf(const QString &value)
{
    if (!value.startsWith(u'@'))
        return value;
    if (value.endsWith(u')')) {
        if (value.startsWith(QLatin1String("@ByteArray(")))
            return std::nullopt;
        if (const QLatin1StringView text("@String("); value.startsWith(text))
            return value.sliced(text.size()).chopped(1);
        // A value streamed by QDataStream is never taken apart: this program never writes one,
        // and a made-up one can claim a list of billions of elements.
        if (value.startsWith(QLatin1String("@Variant(")) ||
            value.startsWith(QLatin1String("@DateTime(")))
            return std::nullopt;
        if (isGeometry(value, QLatin1StringView("@Rect("), 4) ||
            isGeometry(value, QLatin1StringView("@Size("), 2) ||
            isGeometry(value, QLatin1StringView("@Point("), 2) ||
            value == QLatin1String("@Invalid()"))
            return std::nullopt;
    }
    if (value.startsWith(QLatin1String("@@")))
        return value.sliced(1);
    return value;
}

QByteArray escapedKey(const QString &key)
{
    QByteArray result;
    for (const QChar qch : key) {
        const char16_t ch = qch.unicode();
        if (ch == u'/') {
            result += '\\';
        } else if ((ch >= u'a' && ch <= u'z') || (ch >= u'A' && ch <= u'Z') ||
                   (ch >= u'0' && ch <= u'9') || ch == u'_' || ch == u'-' || ch == u'.') {
            result += char(ch);
        } else if (ch <= 0xff) {
            result += '%' + QByteArray::number(uint(ch), 16).toUpper().rightJustified(2, '0');
        } else {
            result += "%U" + QByteArray::number(uint(ch), 16).toUpper().rightJustified(4, '0');
        }
    }
    return result;
}

// The escape QSettings writes for the character; empty for one it writes as it is.
QByteArray escapeOf(char16_t ch)
{
    if (ch == u'\0')
        return "\\0";
    if (ch == u'"' || ch == u'\\')
        return '\\' + QByteArray(1, char(ch));
    // A control character with a letter of its own is written with it, any other in hex.
    const auto plain =
        std::find_if(std::begin(plainEscapes), std::end(plainEscapes),
                     [ch](const auto &e) { return e[0] != e[1] && char16_t(e[1]) == ch; });
    if (plain != std::end(plainEscapes))
        return '\\' + QByteArray(1, (*plain)[0]);
    if (ch < u' ')
        return "\\x" + QByteArray::number(uint(ch), 16);
    return {};
}

QByteArray escapedText(const QString &text)
{
    // A text with a NUL in it is marked as a text, and one that starts with "@", which would
    // read as a type, has its "@" doubled.
    const QString value = text.contains(QChar::Null) ? QStringLiteral("@String(") + text + u')'
                          : text.startsWith(u'@')    ? u'@' + text
                                                     : text;
    QByteArray result;
    QStringEncoder utf8(QStringEncoder::Utf8);
    bool needsQuotes = false;
    // After "\0" or "\xNN" a hex digit would read as part of the escape, so it is escaped too.
    bool escapeHexDigit = false;
    for (const QChar qch : value) {
        const char16_t ch = qch.unicode();
        if (ch == u';' || ch == u',' || ch == u'=')
            needsQuotes = true;
        if (escapeHexDigit && hexValue(ch) >= 0) {
            result += "\\x" + QByteArray::number(uint(ch), 16);
            continue;
        }
        const QByteArray escape = escapeOf(ch);
        escapeHexDigit = escape == "\\0" || escape.startsWith("\\x");
        result += escape.isEmpty() ? QByteArray(utf8.encode(QStringView(&qch, 1))) : escape;
    }
    if (needsQuotes || result.startsWith(' ') || result.endsWith(' '))
        return '"' + result + '"';
    return result;
}

} // namespace

QMap<QString, QString> readIniTexts(QByteArrayView ini)
{
    if (ini.startsWith(utf8ByteOrderMark))
        ini = ini.sliced(utf8ByteOrderMark.size());
    QMap<QString, QString> texts;
    bool topSection = true;
    qsizetype pos = 0;
    while (const std::optional<IniLine> line = nextLine(ini, pos)) {
        if (line->text.startsWith('[')) {
            const qsizetype close = line->text.indexOf(']');
            const QByteArrayView name =
                line->text.sliced(1, (close < 0 ? line->text.size() : close) - 1).trimmed();
            topSection = name.compare("general", Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!topSection || line->equals < 0)
            continue;
        const QString key = unescapedKey(line->text.first(line->equals).trimmed());
        if (key.isEmpty() || key.contains(u'/'))
            continue;
        const std::optional<QString> value = unescapedValue(line->text.sliced(line->equals + 1));
        const std::optional<QString> text = value ? textOf(*value) : std::nullopt;
        if (text)
            texts.insert(key, *text);
        else
            texts.remove(key);
    }
    return texts;
}

QByteArray writeIniTexts(const QMap<QString, QString> &texts)
{
#ifdef Q_OS_WIN
    const QByteArray lineEnd = "\r\n";
#else
    const QByteArray lineEnd = "\n";
#endif
    QByteArray ini = "[General]" + lineEnd;
    for (auto it = texts.cbegin(); it != texts.cend(); ++it)
        ini += escapedKey(it.key()) + '=' + escapedText(it.value()) + lineEnd;
    return ini;
}
