// HTTP answers read from their bytes, whole or a byte at a time: framing, caps and compression.
#include "core/net/httpresponsereader.h"
#include "testsupport.h"

#include <QTest>

using State = HttpResponseReader::State;

namespace {

// The body limit every reader here is built with. 1024 is 400 in hexadecimal, so the chunk sizes
// 400 and 401 used further down sit exactly on the limit and one byte past it.
constexpr qint64 cap = 1024;

// Each field must bring its own CRLF, because only the CRLF of the blank line is added here. An
// empty argument gives a status line followed straight by the blank line, that is, an answer
// without any field.
QByteArray head(const QByteArray &fields)
{
    return "HTTP/1.1 200 OK\r\n" + fields + "\r\n";
}

// The framing is appended as it stands, so a row writes its own sizes, CRLFs and closing 0 chunk,
// and can get any of them wrong on purpose.
QByteArray chunked(const QByteArray &framing)
{
    return head("Transfer-Encoding: chunked\r\n") + framing;
}

// How the connection ends after a table row's bytes.
enum class End { Open, Closed, Reset };

// How a table row's bytes reach the reader: at once, or a byte at a time,
// as a slow or hostile server may send them.
enum class Pieces { Whole, Bytes };

// Returns the state after the last byte taken. With Pieces::Bytes the feeding stops as soon as the
// reader leaves Reading, so bytes behind the end are offered only with Pieces::Whole, where they
// come in the same call. Empty input makes one empty feed when whole and no feed at all byte by
// byte.
State feedAll(HttpResponseReader &reader, const QByteArray &bytes, Pieces pieces)
{
    if (pieces == Pieces::Whole)
        return reader.feed(bytes);
    for (qsizetype i = 0; i < bytes.size() && reader.state() == State::Reading; ++i)
        reader.feed(QByteArrayView(bytes).sliced(i, 1));
    return reader.state();
}

} // namespace

// Qt Test runs each slot that has a _data twin once per row of that table. Those slots build a new
// reader for each way of feeding, so nothing carries over from one row, or one way, to the next.
// The caps test has no table and runs once, with its inputs inside it.
class TestHttpResponseReader final : public QObject
{
    Q_OBJECT

private slots:
    void answers_data();
    void answers();
    void headAndBodyCapsStopAtTheByteThatPassesThem();
    void connectionKeptOnlyAfterAnAnswerFramedOneWay_data();
    void connectionKeptOnlyAfterAnAnswerFramedOneWay();
    void compressedBodies_data();
    void compressedBodies();
};

// The status column holds what the reader reports even when it fails: 200 once a good status line
// was read, 0 when that line was refused or never came. The body is compared only in rows that end
// Complete, so the empty arrays in the other rows merely fill the column.
void TestHttpResponseReader::answers_data()
{
    // Rows must stream their values in this order and with these types. A bare literal streams in
    // as a QString, which is why the byte columns wrap theirs in QByteArray.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<End>("end");
    QTest::addColumn<State>("state");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("error");

    // Errors are compared word for word, so a new wording in the reader has to be repeated in
    // these tables.
    const QString malformedChunk = QStringLiteral("A chunk of the answer has no readable size");
    const QString cutShort = QStringLiteral("The connection closed before the answer was complete");
    QTest::newRow("length") << head("Content-Length: 5\r\n") + "hello" << End::Open
                            << State::Complete << 200 << QByteArray("hello") << QString();
    // Fed whole, all five bytes arrive in one call and the reader itself must stop after "he". Fed
    // by bytes, feedAll stops once the "e" completes the body.
    QTest::newRow("length, more bytes than it says: the rest is not read")
        << head("Content-Length: 2\r\n") + "hello" << End::Open << State::Complete << 200
        << QByteArray("he") << QString();
    QTest::newRow("length cut short by the close")
        << head("Content-Length: 9\r\n") + "hello" << End::Closed << State::Failed << 200
        << QByteArray() << cutShort;
    // Three statements of the length in two fields, one of them a list. They all say 5, so there
    // is still only one possible framing.
    QTest::newRow("repeated length that agrees")
        << head("Content-Length: 5, 5\r\nContent-Length: 5\r\n") + "hello" << End::Open
        << State::Complete << 200 << QByteArray("hello") << QString();
    // Six body bytes are there, enough for either length, so the failure can come only from the
    // disagreement and not from a lack of bytes.
    QTest::newRow("lengths that disagree")
        << head("Content-Length: 5\r\nContent-Length: 6\r\n") + "hello!" << End::Open
        << State::Failed << 200 << QByteArray()
        << QStringLiteral("The answer's length cannot be read");
    // A field with no number in it must not pass for an absent field: that would read the body to
    // the close and leave this open connection at Reading.
    QTest::newRow("length of only a comma")
        << head("Content-Length: ,\r\n") + "hello" << End::Open << State::Failed << 200
        << QByteArray() << QStringLiteral("The answer's length cannot be read");
    QTest::newRow("negative length")
        << head("Content-Length: -5\r\n") + "hello" << End::Open << State::Failed << 200
        << QByteArray() << QStringLiteral("The answer's length cannot be read");
    // Without a length or chunks the close is the only mark of the end. An orderly close therefore
    // completes the body, while the same bytes before a reset, two rows down, cannot be known to
    // be whole.
    QTest::newRow("no length: the body runs to the close")
        << head("") + "hello" << End::Closed << State::Complete << 200 << QByteArray("hello")
        << QString();
    // The fifth byte has already completed the answer, so the reset that follows must leave the
    // state, the error and the body alone.
    QTest::newRow("length, whole before a reset")
        << head("Content-Length: 5\r\n") + "hello" << End::Reset << State::Complete << 200
        << QByteArray("hello") << QString();
    QTest::newRow("no length, reset: cut short, not whole")
        << head("") + "hello" << End::Reset << State::Failed << 200 << QByteArray()
        << QStringLiteral("The connection was reset before the answer ended");
    QTest::newRow("no length, not yet closed")
        << head("") + "hello" << End::Open << State::Reading << 200 << QByteArray() << QString();
    QTest::newRow("bare LF line ends, as browsers read them")
        << QByteArray("HTTP/1.0 404 Not Found\nContent-Length: 2\n\nno") << End::Open
        << State::Complete << 404 << QByteArray("no") << QString();
    QTest::newRow("status line without a reason")
        << QByteArray("HTTP/1.1 503\r\nContent-Length: 0\r\n\r\n") << End::Open << State::Complete
        << 503 << QByteArray() << QString();
    // Each interim head ends at its own blank line and is dropped. The status must end as 200, not
    // 103, and the Link field must not count towards the real answer.
    QTest::newRow("interim 100 and 103 before the answer")
        << "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early Hints\r\nLink: </a>\r\n\r\n" +
               head("Content-Length: 2\r\n") + "ok"
        << End::Open << State::Complete << 200 << QByteArray("ok") << QString();
    // The answer is complete at the blank line. A reader that trusted the length would wait for
    // ten bytes on an open connection and stay at Reading.
    QTest::newRow("204 has no body, whatever its length says")
        << QByteArray("HTTP/1.1 204 No Content\r\nContent-Length: 10\r\n\r\n") << End::Open
        << State::Complete << 204 << QByteArray() << QString();
    // The length comes last on purpose: it is found only if neither the folded line nor the line
    // without a colon ends the reading of the fields.
    QTest::newRow("folded header line and a line without a colon")
        << head("X-Long: one\r\n two\r\nnonsense\r\nContent-Length: 1\r\n") + "x" << End::Open
        << State::Complete << 200 << QByteArray("x") << QString();
    QTest::newRow("not HTTP") << QByteArray("SSH-2.0-OpenSSH_9.2\r\n") << End::Open << State::Failed
                              << 0 << QByteArray()
                              << QStringLiteral("The server did not answer in HTTP/1");
    QTest::newRow("status of four digits")
        << QByteArray("HTTP/1.1 1000 OK\r\nContent-Length: 0\r\n\r\n") << End::Open << State::Failed
        << 0 << QByteArray() << QStringLiteral("The server did not answer in HTTP/1");
    // The refused number shows only in the error text, with its leading zero, while status() stays
    // 0.
    QTest::newRow("status 099, three digits but below every status")
        << QByteArray("HTTP/1.1 099 Odd\r\nContent-Length: 2\r\n\r\nok") << End::Open
        << State::Failed << 0 << QByteArray()
        << QStringLiteral("The answer's status 099 is not an HTTP status");
    QTest::newRow("status 600, past every status")
        << QByteArray("HTTP/1.1 600 Odd\r\nContent-Length: 2\r\n\r\nok") << End::Open
        << State::Failed << 0 << QByteArray()
        << QStringLiteral("The answer's status 600 is not an HTTP status");
    // If 101 were skipped as 100 and 103 are, the 200 behind it would complete with "ok". The
    // status stays 0 because no final answer was taken.
    QTest::newRow("101 that nothing asked for is no interim answer")
        << "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n\r\n" +
               head("Content-Length: 2\r\n") + "ok"
        << End::Open << State::Failed << 0 << QByteArray()
        << QStringLiteral("The server switched to another protocol, which was not asked for");
    // The whole way feeds an empty array and the byte way feeds nothing, yet both must leave the
    // same failure after the close.
    QTest::newRow("closed without a byte")
        << QByteArray() << End::Closed << State::Failed << 0 << QByteArray()
        << QStringLiteral("The server closed the connection without answering");
    // The status line is whole, so 200 is already known although the head breaks off inside a
    // field name.
    QTest::newRow("closed mid-headers")
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Le") << End::Closed << State::Failed << 200
        << QByteArray() << cutShort;

    // Chunks of 5 and 7 bytes join into the 12 of "hello, world". The part after the semicolon is
    // skipped, and the answer ends only at the blank line after the trailer, not at the 0 chunk's
    // own line.
    QTest::newRow("chunked, with an extension and trailers")
        << chunked("5;name=value\r\nhello\r\n7\r\n, world\r\n0\r\nX-Trailer: 1\r\n\r\n")
        << End::Open << State::Complete << 200 << QByteArray("hello, world") << QString();
    QTest::newRow("chunked, upper-case hex")
        << chunked("A\r\n0123456789\r\n0\r\n\r\n") << End::Open << State::Complete << 200
        << QByteArray("0123456789") << QString();
    QTest::newRow("chunked, cut before its last chunk")
        << chunked("5\r\nhello\r\n") << End::Closed << State::Failed << 200 << QByteArray()
        << cutShort;
    QTest::newRow("chunk size -1")
        << chunked("-1\r\n") << End::Open << State::Failed << 200 << QByteArray() << malformedChunk;
    QTest::newRow("chunk size zz") << chunked("zz\r\nhello\r\n0\r\n\r\n") << End::Open
                                   << State::Failed << 200 << QByteArray() << malformedChunk;
    // Twenty hexadecimal digits make 80 bits, more than a 64-bit size can hold. The size must be
    // refused as unreadable and never wrap round to some smaller number.
    QTest::newRow("chunk size of twenty F's")
        << chunked(QByteArray(20, 'F') + "\r\nhello\r\n0\r\n\r\n") << End::Open << State::Failed
        << 200 << QByteArray() << malformedChunk;
    // The digit 5 fits the five bytes that follow, so a parser that stopped at the first character
    // it could not use would accept this chunk.
    QTest::newRow("chunk size followed by junk")
        << chunked("5 x\r\nhello\r\n0\r\n\r\n") << End::Open << State::Failed << 200 << QByteArray()
        << malformedChunk;
    // After five bytes a line end is due, and the sixth byte is another "x". Skipping ahead to the
    // next line end would hide the mismatch.
    QTest::newRow("chunk of 5 that carries 50")
        << chunked("5\r\n" + QByteArray(50, 'x') + "\r\n0\r\n\r\n") << End::Open << State::Failed
        << 200 << QByteArray() << QStringLiteral("A chunk of the answer is longer than it said");
    // The framing behind the head is a valid empty chunked body, so only the list of codings can
    // cause the failure, even though chunked comes last in it.
    QTest::newRow("transfer coding other than chunked")
        << head("Transfer-Encoding: gzip, chunked\r\n") + "0\r\n\r\n"
        << End::Open << State::Failed << 200 << QByteArray()
        << QStringLiteral("The answer's transfer coding cannot be read here");
    // Only 12 bytes follow the head, so a reader that went by the length of 100 would stay at
    // Reading.
    QTest::newRow("chunked wins over a length")
        << head("Content-Length: 100\r\nTransfer-Encoding: chunked\r\n") + "2\r\nok\r\n0\r\n\r\n"
        << End::Open << State::Complete << 200 << QByteArray("ok") << QString();
}

void TestHttpResponseReader::answers()
{
    QFETCH(QByteArray, bytes);
    QFETCH(End, end);
    QFETCH(State, state);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, error);
    // Both ways of feeding are held to the same row, so no result may depend on where the network
    // happens to split the bytes.
    for (const Pieces pieces : {Pieces::Whole, Pieces::Bytes}) {
        HttpResponseReader reader(cap);
        feedAll(reader, bytes, pieces);
        if (end == End::Closed)
            reader.closed();
        else if (end == End::Reset)
            reader.reset();
        QCOMPARE(reader.state(), state);
        QCOMPARE(reader.status(), status);
        QCOMPARE(reader.error(), error);
        if (state == State::Complete)
            QCOMPARE(reader.takeBody(), body);
    }
}

void TestHttpResponseReader::connectionKeptOnlyAfterAnAnswerFramedOneWay_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("reusable");

    QTest::newRow("length") << head("Content-Length: 2\r\n") + "ok" << true;
    QTest::newRow("chunked") << chunked("2\r\nok\r\n0\r\n\r\n") << true;
    // The framing is read as chunked, since going by the length would give "2" and a CR as the
    // body. The body comes out right, so only the reusable flag shows that the two fields were in
    // conflict.
    QTest::newRow("length and chunked: read as chunked, then closed")
        << head("Content-Length: 2\r\nTransfer-Encoding: chunked\r\n") + "2\r\nok\r\n0\r\n\r\n"
        << false;
    QTest::newRow("the server asks to close")
        << head("Connection: close\r\nContent-Length: 2\r\n") + "ok" << false;
    // Written out in full because head() always says HTTP/1.1. No Connection field is given, so
    // the version alone decides.
    QTest::newRow("HTTP/1.0") << QByteArray("HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok")
                              << false;
}

// A connection whose framing was in doubt may hold the start of a smuggled answer, which the
// next request on it would take for its own.
void TestHttpResponseReader::connectionKeptOnlyAfterAnAnswerFramedOneWay()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, reusable);
    for (const Pieces pieces : {Pieces::Whole, Pieces::Bytes}) {
        HttpResponseReader reader(cap);
        QCOMPARE(feedAll(reader, bytes, pieces), State::Complete);
        QCOMPARE(reader.takeBody(), QByteArray("ok"));
        QCOMPARE(reader.connectionReusable(), reusable);
    }
}

// Neither an endless head nor an endless body is held past its limit: the
// reader fails at the byte that passes it, whatever the server sends after.
void TestHttpResponseReader::headAndBodyCapsStopAtTheByteThatPassesThem()
{
    const QString headTooLarge =
        QStringLiteral("The answer's headers are larger than %1 bytes").arg(headerByteLimit);
    {
        HttpResponseReader reader(cap);
        reader.feed("HTTP/1.1 200 OK\r\n");
        // Counts the bytes of the filler lines that were accepted, leaving out the 17 bytes of the
        // status line and the line that was refused.
        qint64 fed = 0;
        // Each line is 10 + 50 + 2 = 62 bytes, and no blank line ever ends the head, so only the
        // cap ends this loop. The refused line passes the limit at the latest when 17 + fed + 62
        // does, so fed ends less than 79 bytes short of it, within the 100 allowed below.
        while (reader.feed("X-Filler: " + QByteArray(50, 'x') + "\r\n") == State::Reading)
            fed += 62;
        QCOMPARE(reader.error(), headTooLarge);
        QVERIFY(fed < headerByteLimit);
        QVERIFY(fed > headerByteLimit - 100);
    }
    {
        // One field line that never ends: the cap has to count the bytes of an unfinished line
        // too, not only those of lines already split off.
        HttpResponseReader reader(cap);
        QCOMPARE(reader.feed("HTTP/1.1 200 OK\r\nX-Big: " + QByteArray(headerByteLimit, 'x')),
                 State::Failed);
        QCOMPARE(reader.error(), headTooLarge);
    }
    const QString bodyTooLarge = QStringLiteral("The answer is larger than %1 bytes").arg(cap);
    // Four ways to pass 1024: a stated length of 1025, a first chunk of 0x401 = 1025, a full chunk
    // of 0x400 followed by one of 1, and 1024 bytes of a body that runs to the close.
    const QList<QByteArray> oversized{
        head("Content-Length: 1025\r\n"),
        chunked("401\r\n"),
        chunked("400\r\n" + QByteArray(cap, 'x') + "\r\n1\r\n"),
        head("") + QByteArray(cap, 'x'),
    };
    for (const QByteArray &start : oversized) {
        HttpResponseReader reader(cap);
        State state = reader.feed(start);
        // The last start holds exactly the cap and is still Reading, so this "x" is its 1025th
        // byte. A start that has already failed on its stated size gets no more bytes.
        if (state == State::Reading)
            state = reader.feed("x");
        QCOMPARE(state, State::Failed);
        QCOMPARE(reader.error(), bodyTooLarge);
        QVERIFY(reader.tooLarge());
    }
    // The limit itself is allowed: 1024 bytes complete, and only the next one would be too many.
    HttpResponseReader atTheCap(cap);
    QCOMPARE(atTheCap.feed(head("Content-Length: 1024\r\n") + QByteArray(cap, 'x')),
             State::Complete);
}

void TestHttpResponseReader::compressedBodies_data()
{
    QTest::addColumn<QByteArray>("fields");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<State>("state");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("error");

    // 14 bytes repeated 60 times make 840, below the cap, so the rows using this text never fail
    // for its size.
    const QByteArray text = QByteArray("a modest page ").repeated(60);
    QTest::newRow("gzip") << QByteArray("Content-Encoding: gzip\r\n") << gzipOf(text)
                          << State::Complete << text << QString();
    QTest::newRow("x-gzip beside identity") << QByteArray("Content-Encoding: identity, x-gzip\r\n")
                                            << gzipOf(text) << State::Complete << text << QString();
    QTest::newRow("none, which some servers send for a plain body")
        << QByteArray("Content-Encoding: none\r\n") << text << State::Complete << text << QString();
    // The capital N also checks that the names of codings are matched without regard to case.
    QTest::newRow("gzip beside none") << QByteArray("Content-Encoding: None, gzip\r\n")
                                      << gzipOf(text) << State::Complete << text << QString();
    // qCompress puts four bytes of length before the zlib stream, and mid(4) drops them to leave
    // what a server would send.
    QTest::newRow("deflate in its zlib wrapper")
        << QByteArray("Content-Encoding: deflate\r\n") << qCompress(text).mid(4) << State::Complete
        << text << QString();
    // The members hold 300 and 540 bytes of the text. Stopping at the end of the first would give
    // a body of 300 bytes without any error.
    QTest::newRow("gzip of two members: both read")
        << QByteArray("Content-Encoding: gzip\r\n")
        << gzipOf(text.left(300)) + gzipOf(text.mid(300)) << State::Complete << text << QString();
    // chopped(10) applies to the second member only. A gzip trailer is 8 bytes long, so the cut
    // takes all of it and reaches into the compressed data.
    QTest::newRow("gzip of two members, the second cut short")
        << QByteArray("Content-Encoding: gzip\r\n")
        << gzipOf(text.left(300)) + gzipOf(text.mid(300)).chopped(10) << State::Failed
        << QByteArray() << QStringLiteral("The compressed answer is cut short");
    // The members expand to 513 and 512 bytes. Each fits alone, but together they make 1025, so
    // the count must run on across members.
    QTest::newRow("gzip of two members that pass the cap together")
        << QByteArray("Content-Encoding: gzip\r\n")
        << gzipOf(QByteArray(cap / 2 + 1, 'x')) + gzipOf(QByteArray(cap / 2, 'y')) << State::Failed
        << QByteArray() << QStringLiteral("The answer is larger than %1 bytes").arg(cap);
    QTest::newRow("gzip padded with zeros after its end: the padding is no part of it")
        << QByteArray("Content-Encoding: gzip\r\n") << gzipOf(text) + QByteArray(8, '\0')
        << State::Complete << text << QString();
    QTest::newRow("deflate without the zlib wrapper, as servers send it")
        << QByteArray("Content-Encoding: deflate\r\n") << rawDeflateOf(text) << State::Complete
        << text << QString();
    QTest::newRow("deflate that is gzip") << QByteArray("Content-Encoding: deflate\r\n")
                                          << gzipOf(text) << State::Complete << text << QString();
    QTest::newRow("expands past the cap")
        << QByteArray("Content-Encoding: gzip\r\n") << gzipOf(QByteArray(cap + 1, 'x'))
        << State::Failed << QByteArray()
        << QStringLiteral("The answer is larger than %1 bytes").arg(cap);
    QTest::newRow("expands to the cap")
        << QByteArray("Content-Encoding: gzip\r\n") << gzipOf(QByteArray(cap, 'x'))
        << State::Complete << QByteArray(cap, 'x') << QString();
    QTest::newRow("cut short") << QByteArray("Content-Encoding: gzip\r\n")
                               << gzipOf(text).chopped(10) << State::Failed << QByteArray()
                               << QStringLiteral("The compressed answer is cut short");
    QTest::newRow("not compressed at all")
        << QByteArray("Content-Encoding: gzip\r\n") << QByteArray("plain text, not gzip")
        << State::Failed << QByteArray() << QStringLiteral("The compressed answer cannot be read");
    QTest::newRow("a coding that cannot be read")
        << QByteArray("Content-Encoding: br\r\n") << QByteArray("\x0b\x02\x80", 3) << State::Failed
        << QByteArray() << QStringLiteral("The answer is encoded as br, which cannot be read here");
}

// The cap counts what the body expands to; the body is read to the close, so
// a stream that stops early is told apart from one that ends.
void TestHttpResponseReader::compressedBodies()
{
    QFETCH(QByteArray, fields);
    QFETCH(QByteArray, bytes);
    QFETCH(State, state);
    QFETCH(QByteArray, body);
    QFETCH(QString, error);
    for (const Pieces pieces : {Pieces::Whole, Pieces::Bytes}) {
        HttpResponseReader reader(cap);
        // The head states no length, so a good body leaves the reader at Reading until closed()
        // ends it. A body refused while it is being fed has already failed, and closed() is then
        // not called.
        if (feedAll(reader, head(fields) + bytes, pieces) == State::Reading)
            reader.closed();
        QCOMPARE(reader.state(), state);
        QCOMPARE(reader.error(), error);
        if (state == State::Complete)
            QCOMPARE(reader.takeBody(), body);
    }
}

// The reader needs no window system, so a core application is enough. The moc file is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestHttpResponseReader)
#include "tst_httpresponsereader.moc"
