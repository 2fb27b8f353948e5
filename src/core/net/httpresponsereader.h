// Reads an HTTP/1.1 answer from a connection's bytes as they come, within caps on its head and
// its body, and undoes a gzip or deflate coding of the body.
#pragma once

#include "core/net/failurereason.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <memory>
#include <utility>

class ContentDecoder;

// The most the head of an answer may take (status line, header lines, any
// interim 1xx heads and the trailers of a chunked body, together). Real
// servers send a kilobyte or two; a stream of header lines without end
// must not grow, nor keep a thread busy, for as long as the server likes.
inline constexpr qint64 headerByteLimit = 64 * 1024;

// Reads one HTTP/1.1 answer from the bytes of its connection as they come,
// holding no more than the limits allow: the head is bounded, a body larger
// than its cap (before or after decoding) fails at the byte that passes it,
// and a chunked body is read strictly, so that a malformed one fails instead
// of passing for a complete answer.
class HttpResponseReader final
{
public:
    enum class State { Reading, Complete, Failed };

    explicit HttpResponseReader(qint64 maxBodyBytes);
    ~HttpResponseReader();
    HttpResponseReader(const HttpResponseReader &) = delete;
    HttpResponseReader &operator=(const HttpResponseReader &) = delete;

    State feed(QByteArrayView bytes);
    // The server closed the connection: complete for a body that runs to the
    // close, a failure for anything still waiting for bytes.
    State closed();
    // The connection was reset (RST): a failure for anything still being read, a body that
    // runs to the close too, since the server did not end it.
    State reset();

    State state() const { return current; }
    // The final head has come (interim 1xx heads are read past).
    bool headComplete() const { return headDone; }
    // The body has neither a length nor chunks: only the end of the connection ends it.
    bool bodyRunsToClose() const { return step == Step::BodyToClose; }
    int status() const { return statusCode; }
    // The values of every field of that name, joined by ", "; empty when none.
    QByteArray header(QByteArrayView name) const;
    // The decoded body; taken once the answer is complete.
    QByteArray takeBody() { return std::exchange(body, {}); }
    QString error() const { return failure; }
    // The answer was refused for passing the body cap.
    bool tooLarge() const { return overCap; }
    // What the failure comes to for the user: a cap passed, a connection closed too early, or a
    // malformed answer.
    FailureReason::Kind failureKind() const;
    // Not a byte of an answer has come.
    bool nothingYet() const
    {
        return step == Step::StatusLine && headBytes == 0 && position == pending.size();
    }
    // An HTTP/1.1 answer ended where its one framing said, nothing followed it,
    // and the server did not ask to close: the connection may carry another
    // request.
    bool connectionReusable() const { return reusable; }

private:
    enum class Step {
        StatusLine,
        HeaderLines,
        FixedBody,
        BodyToClose,
        ChunkSize,
        ChunkData,
        ChunkEnd,
        Trailers,
        Done,
    };

    // The next line of the buffered bytes without its end, or nothing yet;
    // an over-long line fails the answer.
    bool nextLine(QByteArray &line, qint64 lengthLimit, bool countsAsHead);
    // Reads what the step expects from the buffered bytes; false when it needs
    // more bytes, or when the answer is complete or has failed. So do the
    // steps below.
    bool readNext();
    bool readStatusLine(const QByteArray &line);
    bool readHeaderLine(const QByteArray &line);
    // The blank line after the header lines: how the body is coded and framed.
    bool endHead();
    bool chooseDecoder();
    bool startChunkedBody(const QList<QByteArray> &transferCodings);
    // A body of the length the head gives, or, without one, a body that runs
    // to the close.
    bool startFramedOrClosingBody();
    bool readBodyPiece();
    bool readChunkSize(const QByteArray &line);
    bool readChunkEnd(const QByteArray &line);
    bool readTrailerLine(const QByteArray &line);
    bool takeBodyBytes(QByteArrayView bytes);
    State finishBody();
    State fail(const QString &reason);
    State failTooLarge();

    const qint64 maxBodyBytes;
    State current = State::Reading;
    Step step = Step::StatusLine;
    QByteArray pending;
    // Where the unread bytes of pending begin.
    qsizetype position = 0;
    // How far pending has been searched for the end of a line.
    qsizetype searchedTo = 0;
    qint64 headBytes = 0;
    bool headDone = false;
    int statusCode = 0;
    bool http11 = false;
    bool reusable = false;
    bool framedTwice = false;
    QList<std::pair<QByteArray, QByteArray>> fields;
    qint64 left = 0;
    qint64 wireBytes = 0;
    std::unique_ptr<ContentDecoder> decoder;
    QByteArray body;
    QString failure;
    bool overCap = false;
    bool closedEarly = false;
};
