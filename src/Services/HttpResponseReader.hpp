#pragma once

// One HTTP/1.1 answer read from the bytes of its connection as they come: its
// status line, its headers and its body without the chunk framing. It says
// whether the body is provably whole, which Qt's reply does not: Qt can end a
// body cut short, chunked or not, as if it were whole.
//
// Whole means: the declared length (Content-Length) has come, or, in chunks,
// the last (empty) chunk has. A body that only the closing of the connection
// ends cannot be told from a cut one, so it is never whole. The one transfer
// coding read is "chunked" alone: any other (asked for by nobody) is malformed.
//
// Interim answers (1xx but 101) before the answer are skipped, a few of them
// at most: more are malformed. They are not the answer, and are not counted
// in answerBytes().

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <optional>
#include <utility>

namespace vermix {

class HttpResponseReader {
public:
    enum class State {
        head,      // the status line and headers are still coming
        body,      // the head is read; the body is coming
        whole,     // the answer is complete
        malformed, // not an HTTP/1.x answer, or a framing that cannot be read
        tooLarge,  // the body is (or is declared) longer than the limit
    };

    explicit HttpResponseReader(std::optional<qint64> maxBodyBytes = std::nullopt);

    // Takes the next bytes off the connection and answers the state after
    // them. Once the answer is whole, malformed or too large, bytes are ignored.
    State take(QByteArrayView bytes);
    State state() const { return m_state; }
    bool headRead() const { return m_status != 0; }
    // Interim answers skipped so far.
    int interimAnswers() const { return m_interimAnswers; }
    // Bytes of the answer itself taken so far: its head once it is read
    // whole, and its body with its framing; never an interim answer.
    qint64 answerBytes() const { return m_answerBytes; }
    // Whether the body goes on until the connection closes (neither a length
    // nor chunks frame it): the close is then its only end.
    bool endsWithTheConnection() const { return m_state == State::body && m_framing == Framing::untilClose; }

    // Known once the head is read.
    int status() const { return m_status; }
    // The last header of that name (compared without case), trimmed.
    std::optional<QByteArray> header(QByteArrayView name) const;
    // The body as it came, with room kept after it for the JSON reader's padding.
    QByteArray& body() { return m_body; }

private:
    enum class Framing { none, length, chunked, untilClose };
    enum class ChunkStep { size, data, dataEnd, trailers };

    State fail(State why);
    void readHead(QByteArrayView& bytes);
    bool startBody();
    void readBody(QByteArrayView& bytes);
    void readChunked(QByteArrayView& bytes);
    // Appends the bytes of `bytes` up to and including the next LF to
    // m_line; true once the line is complete (without its line end).
    bool takeLine(QByteArrayView& bytes, qsizetype maxLine);
    bool append(QByteArrayView data);
    // Takes what is left of the declared length, or of the current chunk;
    // true once all of it has come.
    bool takeRemaining(QByteArrayView& bytes);

    std::optional<qint64> m_max;
    State m_state = State::head;
    int m_interimAnswers = 0;
    qint64 m_answerBytes = 0;
    QByteArray m_head;
    int m_status = 0;
    QList<std::pair<QByteArray, QByteArray>> m_headers;
    Framing m_framing = Framing::none;
    qint64 m_remaining = 0; // of the declared length, or of the current chunk
    ChunkStep m_chunkStep = ChunkStep::size;
    QByteArray m_line;
    qsizetype m_trailerBytes = 0;
    QByteArray m_body;
};

} // namespace vermix
