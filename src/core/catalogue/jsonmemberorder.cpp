// A scanner of JSON text that records the member order of one array's elements.
#include "core/catalogue/jsonmemberorder.h"

namespace {

// The JSON escapes that stand for a control character; any other but "\u" stands for the
// character after the backslash.
constexpr char16_t controlEscapes[][2] = {
    {u'b', u'\b'}, {u'f', u'\f'}, {u'n', u'\n'}, {u'r', u'\r'}, {u't', u'\t'}};

// "\uXXXX": four hex digits for one UTF-16 code unit.
constexpr qsizetype unitEscapeDigits = 4;

// An escaped n comes back as a line feed, while an escaped quote, slash or backslash matches no
// entry and comes back as itself. readString() deals with the letter u before it gets here.
QChar unescaped(QChar escaped)
{
    for (const auto &[letter, control] : controlEscapes) {
        if (escaped == letter)
            return control;
    }
    return escaped;
}

// Reads just enough of a JSON text that has already parsed to learn in which
// order the elements of one array write their members.
class MemberOrderScanner final
{
public:
    // Both arguments are kept as views, so the text and the name must outlive the scanner; the
    // names it returns are strings of their own.
    MemberOrderScanner(QStringView text, QStringView arrayName)
        : text(text)
        , arrayName(arrayName)
    {}

    // Good for one call, as pos only moves forward. For {"a":1,"list":[{"y":1,"x":2},3]} and the
    // name list, the value of a is skipped and the result holds two lists: y and x, then an empty
    // one.
    std::optional<QList<QStringList>> arrayMemberOrder()
    {
        std::optional<QList<QStringList>> result;
        skipSpace();
        if (!consume(u'{'))
            return std::nullopt;
        if (consume(u'}'))
            return result;
        do {
            const std::optional<QString> key = readString();
            if (!key || !consume(u':'))
                return std::nullopt;
            // peek() leaves the bracket unread for readArrayMemberOrders(). A member of the same
            // name deeper down is not compared, since skipValue() passes over it whole.
            if (*key == arrayName && peek() == u'[') {
                std::optional<QList<QStringList>> orders = readArrayMemberOrders();
                if (!orders)
                    return std::nullopt;
                result = std::move(orders);
            } else {
                if (!skipValue(0))
                    return std::nullopt;
                // The last member of a name counts, so a later one that is not an array discards
                // the order an earlier array gave.
                if (*key == arrayName)
                    result.reset();
            }
        } while (consume(u','));
        if (!consume(u'}'))
            return std::nullopt;
        return result;
    }

private:
    // Deeper documents are refused by QJsonDocument before they get here.
    static constexpr int maxDepth = 2048;

    // At the end of the text this gives a null character, which equals none of the characters the
    // scanner expects, so consume() fails there and pos stays within the text.
    QChar peek()
    {
        skipSpace();
        return pos < text.size() ? text.at(pos) : QChar();
    }

    void skipSpace()
    {
        while (pos < text.size()) {
            const QChar c = text.at(pos);
            if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r' && c != QChar(0xFEFF))
                return;
            ++pos;
        }
    }

    // Space is skipped even when the character differs, but the character itself stays unread, so
    // callers can try one delimiter after another.
    bool consume(QChar expected)
    {
        if (peek() != expected)
            return false;
        ++pos;
        return true;
    }

    std::optional<QString> readString()
    {
        if (!consume(u'"'))
            return std::nullopt;
        QString result;
        while (pos < text.size()) {
            const QChar c = text.at(pos++);
            if (c == u'"')
                return result;
            if (c != u'\\') {
                result.append(c);
                continue;
            }
            if (pos >= text.size())
                return std::nullopt;
            const QChar escaped = text.at(pos++);
            if (escaped != u'u') {
                result.append(unescaped(escaped));
                continue;
            }
            bool ok = false;
            const ushort unit = text.mid(pos, unitEscapeDigits).toUShort(&ok, 16);
            if (!ok || pos + unitEscapeDigits > text.size())
                return std::nullopt;
            result.append(QChar(unit));
            pos += unitEscapeDigits;
        }
        return std::nullopt;
    }

    bool skipValue(int depth)
    {
        if (depth > maxDepth)
            return false;
        const QChar c = peek();
        if (c == u'"')
            return readString().has_value();
        if (c == u'{' || c == u'[') {
            const bool isObject = c == u'{';
            const QChar close = isObject ? u'}' : u']';
            ++pos;
            if (consume(close))
                return true;
            do {
                if (isObject && (!readString() || !consume(u':')))
                    return false;
                if (!skipValue(depth + 1))
                    return false;
            } while (consume(u','));
            return consume(close);
        }
        // A number or a literal runs to the next delimiter.
        const qsizetype start = pos;
        while (pos < text.size() && !QStringView(u",]} \t\r\n").contains(text.at(pos)))
            ++pos;
        // An empty run is no value: in [1,] the call after the comma starts on the bracket, reads
        // nothing and fails.
        return pos > start;
    }

    std::optional<QList<QStringList>> readArrayMemberOrders()
    {
        QList<QStringList> orders;
        if (!consume(u'['))
            return std::nullopt;
        if (consume(u']'))
            return orders;
        do {
            // An element that is not an object still adds a list, so that list i belongs to
            // element i. The continue below goes to the loop's comma test, not past it.
            if (peek() != u'{') {
                if (!skipValue(1))
                    return std::nullopt;
                orders.append(QStringList());
                continue;
            }
            ++pos;
            QStringList names;
            if (!consume(u'}')) {
                do {
                    const std::optional<QString> name = readString();
                    if (!name || !consume(u':') || !skipValue(2))
                        return std::nullopt;
                    // A repeated member keeps its first place and its last value.
                    if (!names.contains(*name))
                        names.append(*name);
                } while (consume(u','));
                if (!consume(u'}'))
                    return std::nullopt;
            }
            orders.append(names);
        } while (consume(u','));
        if (!consume(u']'))
            return std::nullopt;
        return orders;
    }

    const QStringView text;
    const QStringView arrayName;
    qsizetype pos = 0;
};

} // namespace

std::optional<QList<QStringList>> arrayMemberOrder(QStringView json, QStringView arrayName)
{
    return MemberOrderScanner(json, arrayName).arrayMemberOrder();
}
