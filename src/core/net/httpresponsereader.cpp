// The reading of an HTTP answer: status line, header lines, fixed, chunked or closing bodies.
#include "core/net/httpresponsereader.h"

#include "core/net/contentdecoder.h"

#include <algorithm>

namespace {

// A chunk-size line is a few hex digits and perhaps an extension or two.
constexpr qint64 chunkLineLimit = 4096;
// Fifteen hex digits already pass any cap; more could only overflow.
constexpr qsizetype chunkSizeDigitsLimit = 15;
// Eighteen decimal digits already pass any cap; more could overflow a qint64.
constexpr qsizetype lengthDigitsLimit = 18;
// How much of a coding that cannot be read is quoted in the failure: the server chose its length.
constexpr qsizetype quotedCodingLimit = 100;

// "HTTP/1.x 200 OK": where the minor version's digit and the three digits of
// the status stand; the shortest status line ends with them.
constexpr qsizetype minorVersionAt = 7;
constexpr qsizetype statusAt = 9;
constexpr qsizetype statusDigits = 3;
constexpr qsizetype shortestStatusLine = statusAt + statusDigits;

// The range of HTTP statuses, and the one that hands the connection to another protocol.
constexpr int lowestStatus = 100;
constexpr int highestStatus = 599;
constexpr int switchingProtocols = 101;

// An interim answer (1xx) is followed by another head.
bool isInterim(int status)
{
    return status >= lowestStatus && status < 200;
}

// 204 No Content and 304 Not Modified have no body, whatever their head says.
bool carriesNoBody(int status)
{
    return status == 204 || status == 304;
}

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool isDigits(const QByteArray &text)
{
    return !text.isEmpty() &&
           std::all_of(text.cbegin(), text.cend(), [](char c) { return c >= '0' && c <= '9'; });
}

// The comma-separated members of a field's value, trimmed and lower-cased,
// without empty ones.
QList<QByteArray> listMembers(const QByteArray &value)
{
    QList<QByteArray> members;
    for (const QByteArray &member : value.split(',')) {
        const QByteArray trimmed = member.trimmed().toLower();
        if (!trimmed.isEmpty())
            members.append(trimmed);
    }
    return members;
}

} // namespace

HttpResponseReader::HttpResponseReader(qint64 maxBodyBytes)
    : maxBodyBytes(maxBodyBytes)
{}

HttpResponseReader::~HttpResponseReader() = default;

QByteArray HttpResponseReader::header(QByteArrayView name) const
{
    QByteArray joined;
    for (const auto &[fieldName, value] : fields) {
        if (fieldName.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        if (!joined.isEmpty())
            joined += ", ";
        joined += value;
    }
    return joined;
}

HttpResponseReader::State HttpResponseReader::feed(QByteArrayView bytes)
{
    if (current != State::Reading)
        return current;
    // Read bytes are only dropped from the front once most of the buffer is
    // read, so a body of many tiny chunks costs no copying per chunk.
    if (position > 0 && position >= pending.size() / 2) {
        pending.remove(0, position);
        searchedTo -= position;
        position = 0;
    }
    pending.append(bytes.data(), bytes.size());
    while (current == State::Reading && readNext()) {
    }
    return current;
}

bool HttpResponseReader::readNext()
{
    QByteArray line;
    switch (step) {
    case Step::StatusLine:
        // Blank lines before an answer are tolerated, as browsers do.
        return nextLine(line, headerByteLimit, true) && (line.isEmpty() || readStatusLine(line));
    case Step::HeaderLines:
        return nextLine(line, headerByteLimit, true) &&
               (line.isEmpty() ? endHead() : readHeaderLine(line));
    case Step::FixedBody:
    case Step::ChunkData:
        return readBodyPiece();
    case Step::BodyToClose:
        takeBodyBytes(QByteArrayView(pending).sliced(position));
        position = pending.size();
        return false;
    case Step::ChunkSize:
        return nextLine(line, chunkLineLimit, false) && readChunkSize(line);
    case Step::ChunkEnd:
        return nextLine(line, chunkLineLimit, false) && readChunkEnd(line);
    case Step::Trailers:
        return nextLine(line, headerByteLimit, true) && readTrailerLine(line);
    case Step::Done:
        return false;
    }
    return false;
}

HttpResponseReader::State HttpResponseReader::closed()
{
    if (current != State::Reading)
        return current;
    if (step == Step::BodyToClose)
        return finishBody();
    closedEarly = true;
    if (nothingYet())
        return fail(QStringLiteral("The server closed the connection without answering"));
    return fail(QStringLiteral("The connection closed before the answer was complete"));
}

HttpResponseReader::State HttpResponseReader::reset()
{
    if (current != State::Reading)
        return current;
    closedEarly = true;
    return fail(QStringLiteral("The connection was reset before the answer ended"));
}

bool HttpResponseReader::nextLine(QByteArray &line, qint64 lengthLimit, bool countsAsHead)
{
    // A line that comes a byte at a time is searched once, not once a byte.
    const qsizetype found = pending.indexOf('\n', std::max(position, searchedTo));
    searchedTo = found < 0 ? pending.size() : found + 1;
    const qint64 length = (found < 0 ? pending.size() : found + 1) - position;
    if (countsAsHead && headBytes + length > headerByteLimit) {
        fail(QStringLiteral("The answer's headers are larger than %1 bytes").arg(headerByteLimit));
        return false;
    }
    if (length > lengthLimit) {
        fail(QStringLiteral("A line of the answer is longer than %1 bytes").arg(lengthLimit));
        return false;
    }
    if (found < 0)
        return false;
    if (countsAsHead)
        headBytes += length;
    // A bare LF ends a line too, as every browser reads it.
    const qsizetype end = found > position && pending.at(found - 1) == '\r' ? found - 1 : found;
    line = pending.mid(position, end - position);
    position = found + 1;
    return true;
}

bool HttpResponseReader::readStatusLine(const QByteArray &line)
{
    // "HTTP/1.x 200 OK", the reason phrase optional.
    const QByteArray digits = line.mid(statusAt, statusDigits);
    const bool wellFormed =
        line.size() >= shortestStatusLine && line.startsWith("HTTP/1.") &&
        line.at(minorVersionAt) >= '0' && line.at(minorVersionAt) <= '9' &&
        line.at(statusAt - 1) == ' ' && isDigits(digits) &&
        (line.size() == shortestStatusLine || line.at(shortestStatusLine) == ' ');
    if (!wellFormed) {
        fail(QStringLiteral("The server did not answer in HTTP/1"));
        return false;
    }
    const int code = digits.toInt();
    // "099" is three digits, but no status: an answer that says it is not read as one.
    if (code < lowestStatus || code > highestStatus) {
        fail(QStringLiteral("The answer's status %1 is not an HTTP status")
                 .arg(QString::fromLatin1(digits)));
        return false;
    }
    // Nothing here asks for another protocol, and what would follow is not HTTP.
    if (code == switchingProtocols) {
        fail(QStringLiteral("The server switched to another protocol, which was not asked for"));
        return false;
    }
    statusCode = code;
    http11 = line.at(minorVersionAt) != '0';
    fields.clear();
    step = Step::HeaderLines;
    return true;
}

bool HttpResponseReader::readHeaderLine(const QByteArray &line)
{
    if (line.front() == ' ' || line.front() == '\t') {
        // An obsolete folded line continues the field before it.
        if (!fields.isEmpty())
            fields.back().second += ' ' + line.trimmed();
        return true;
    }
    const qsizetype colon = line.indexOf(':');
    // A line that names no field carries nothing to read; browsers skip it too.
    if (colon <= 0)
        return true;
    fields.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    return true;
}

bool HttpResponseReader::endHead()
{
    // An interim answer (100 Continue, 103 Early Hints) is followed by the real one.
    if (isInterim(statusCode)) {
        step = Step::StatusLine;
        return true;
    }
    headDone = true;
    if (!chooseDecoder())
        return false;
    if (carriesNoBody(statusCode)) {
        finishBody();
        return false;
    }
    const QList<QByteArray> transfer = listMembers(header("Transfer-Encoding"));
    if (!transfer.isEmpty())
        return startChunkedBody(transfer);
    return startFramedOrClosingBody();
}

bool HttpResponseReader::chooseDecoder()
{
    const QList<QByteArray> codings = listMembers(header("Content-Encoding"));
    QList<QByteArray> contentCodings;
    for (const QByteArray &coding : codings) {
        // "none" is no coding of HTTP's, but some servers send it for a plain body, and curl
        // reads it as one.
        if (coding != "identity" && coding != "none")
            contentCodings.append(coding);
    }
    if (contentCodings.size() > 1) {
        fail(QStringLiteral("The answer is encoded more than once"));
        return false;
    }
    if (contentCodings.size() == 1) {
        decoder = ContentDecoder::forCoding(contentCodings.front());
        if (!decoder) {
            fail(QStringLiteral("The answer is encoded as %1, which cannot be read here")
                     .arg(QString::fromLatin1(contentCodings.front().left(quotedCodingLimit))));
            return false;
        }
    }
    return true;
}

bool HttpResponseReader::startChunkedBody(const QList<QByteArray> &transferCodings)
{
    if (transferCodings != QList<QByteArray>{"chunked"}) {
        fail(QStringLiteral("The answer's transfer coding cannot be read here"));
        return false;
    }
    // Both framings at once is how a request is smuggled past a proxy: the
    // chunks are read, and the connection not trusted with another request.
    framedTwice = !header("Content-Length").isEmpty();
    step = Step::ChunkSize;
    return true;
}

bool HttpResponseReader::startFramedOrClosingBody()
{
    const QByteArray length = header("Content-Length");
    if (length.isEmpty()) {
        step = Step::BodyToClose;
        return true;
    }
    // Repeated fields must agree ("10, 10" is one length; "10, 12" none).
    const QList<QByteArray> lengths = listMembers(length);
    const bool agree = !lengths.isEmpty() &&
                       std::all_of(lengths.cbegin(), lengths.cend(),
                                   [&](const QByteArray &l) { return l == lengths.front(); });
    if (!agree || !isDigits(lengths.front()) || lengths.front().size() > lengthDigitsLimit) {
        fail(QStringLiteral("The answer's length cannot be read"));
        return false;
    }
    left = lengths.front().toLongLong();
    if (left > maxBodyBytes) {
        failTooLarge();
        return false;
    }
    if (!decoder)
        body.reserve(qsizetype(left));
    if (left == 0) {
        finishBody();
        return false;
    }
    step = Step::FixedBody;
    return true;
}

bool HttpResponseReader::readChunkSize(const QByteArray &line)
{
    qsizetype digits = 0;
    while (digits < line.size() && isHexDigit(line.at(digits)))
        ++digits;
    // After the size only blanks and extensions (";name=value") may follow.
    const QByteArray rest = line.mid(digits).trimmed();
    if (digits == 0 || digits > chunkSizeDigitsLimit ||
        (!rest.isEmpty() && !rest.startsWith(';'))) {
        fail(QStringLiteral("A chunk of the answer has no readable size"));
        return false;
    }
    bool ok = false;
    left = line.left(digits).toLongLong(&ok, 16);
    if (!ok) {
        fail(QStringLiteral("A chunk of the answer has no readable size"));
        return false;
    }
    if (left > maxBodyBytes - wireBytes) {
        failTooLarge();
        return false;
    }
    step = left == 0 ? Step::Trailers : Step::ChunkData;
    return true;
}

bool HttpResponseReader::readBodyPiece()
{
    const qsizetype size = qsizetype(std::min<qint64>(left, pending.size() - position));
    if (size == 0)
        return false;
    if (!takeBodyBytes(QByteArrayView(pending).sliced(position, size)))
        return false;
    position += size;
    left -= size;
    if (left == 0) {
        if (step == Step::FixedBody) {
            finishBody();
            return false;
        }
        step = Step::ChunkEnd;
    }
    return true;
}

bool HttpResponseReader::readChunkEnd(const QByteArray &line)
{
    if (!line.isEmpty()) {
        fail(QStringLiteral("A chunk of the answer is longer than it said"));
        return false;
    }
    step = Step::ChunkSize;
    return true;
}

bool HttpResponseReader::readTrailerLine(const QByteArray &line)
{
    // The trailers' fields are read past: nothing here asks for one.
    if (!line.isEmpty())
        return true;
    finishBody();
    return false;
}

bool HttpResponseReader::takeBodyBytes(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return true;
    wireBytes += bytes.size();
    if (wireBytes > maxBodyBytes) {
        failTooLarge();
        return false;
    }
    if (!decoder) {
        body.append(bytes.data(), bytes.size());
        return true;
    }
    switch (decoder->decode(bytes, body, maxBodyBytes)) {
    case ContentDecoder::Result::Ok:
        return true;
    case ContentDecoder::Result::TooLarge:
        failTooLarge();
        return false;
    case ContentDecoder::Result::Corrupt:
        fail(QStringLiteral("The compressed answer cannot be read"));
        return false;
    }
    return true;
}

HttpResponseReader::State HttpResponseReader::finishBody()
{
    if (decoder && !decoder->finished() && wireBytes > 0)
        return fail(QStringLiteral("The compressed answer is cut short"));
    reusable = http11 && !framedTwice && step != Step::BodyToClose && position == pending.size() &&
               !listMembers(header("Connection")).contains("close");
    step = Step::Done;
    pending.clear();
    position = 0;
    searchedTo = 0;
    current = State::Complete;
    return current;
}

HttpResponseReader::State HttpResponseReader::fail(const QString &reason)
{
    failure = reason;
    body.clear();
    pending.clear();
    position = 0;
    searchedTo = 0;
    current = State::Failed;
    return current;
}

FailureReason::Kind HttpResponseReader::failureKind() const
{
    if (overCap)
        return FailureReason::Kind::TooLarge;
    return closedEarly ? FailureReason::Kind::NoConnection : FailureReason::Kind::Other;
}

HttpResponseReader::State HttpResponseReader::failTooLarge()
{
    overCap = true;
    return fail(QStringLiteral("The answer is larger than %1 bytes").arg(maxBodyBytes));
}
