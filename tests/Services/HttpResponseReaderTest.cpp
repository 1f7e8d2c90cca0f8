// The reading of one HTTP answer off its connection: when its body is whole,
// whatever pieces its bytes come in.

#include "Services/HttpResponseReader.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using vermix::HttpResponseReader;
using State = HttpResponseReader::State;

namespace {

// Checks that HttpResponseReader reaches the same result however the bytes of an answer are cut
// up. Each Case gives raw bytes and the state, status and body expected; the main test feeds it
// whole, byte by byte, and in two pieces at each possible split, with a fresh reader each time.
// The remaining tests use readers of their own for header lookup, byte counting and the bound on
// the head.
struct Case {
    const char* name;
    QByteArray bytes;
    State state;
    // Stays 0 when the head itself is refused; a malformed row with 200 had a readable head and
    // failed on its framing or chunks.
    int status;
    // Empty in the malformed and tooLarge rows, even when some body bytes had arrived before the
    // refusal.
    QByteArray body; // what is kept, whole or not
    // Largest body accepted, in bytes; nullopt, the default, sets no limit.
    std::optional<qint64> max = std::nullopt;
};

// Ends without the blank line, so a row can add headers and must close the head itself. Defined
// before kCases, whose initialisers read it: objects of one source file are initialised in order.
const QByteArray kHead = "HTTP/1.1 200 OK\r\nContent-Type: application/pdf\r\n";
const QByteArray kInterim = "HTTP/1.1 100 Continue\r\n\r\n";

// Chunk sizes are hexadecimal: "10" announces 16 bytes, so after "01234" the body is still open,
// and "A" announces 10. A size may carry an extension, as in "6;name=x", which is ignored. A body
// ended only by the connection stays in State::body, since the reader sees bytes and not the
// closing. Four interim answers are accepted, a fifth is refused. With a limit of 10, chunks of 6
// and 6 are refused at the second size line, before its data comes.
const Case kCases[] = {
    {"declared length, whole", kHead + "Content-Length: 10\r\n\r\n%PDF-1.7\n\n", State::whole, 200, "%PDF-1.7\n\n"},
    {"declared length, cut", kHead + "Content-Length: 5000\r\n\r\n%PDF-1.7", State::body, 200, "%PDF-1.7"},
    {"declared length, head only", kHead + "Content-Length: 3\r\n\r\n", State::body, 200, ""},
    {"declared empty", kHead + "Content-Length: 0\r\n\r\n", State::whole, 200, ""},
    {"lines ending with LF alone", "HTTP/1.0 200 OK\nContent-Length: 2\n\nab", State::whole, 200, "ab"},
    {"chunked, whole", kHead + "Transfer-Encoding: chunked\r\n\r\n4\r\nWiki\r\n6;name=x\r\npedia \r\n0\r\n\r\n",
     State::whole, 200, "Wikipedia "},
    {"chunked, trailers after the last chunk", kHead + "Transfer-Encoding: chunked\r\n\r\n2\r\nok\r\n0\r\nX-Sum: 1\r\n\r\n",
     State::whole, 200, "ok"},
    {"chunked, upper-case size", kHead + "Transfer-Encoding: Chunked\r\n\r\nA\r\n0123456789\r\n0\r\n\r\n", State::whole,
     200, "0123456789"},
    {"chunked, cut inside a chunk", kHead + "Transfer-Encoding: chunked\r\n\r\n10\r\n01234", State::body, 200, "01234"},
    {"chunked, cut between chunks", kHead + "Transfer-Encoding: chunked\r\n\r\n2\r\nok\r\n", State::body, 200, "ok"},
    {"chunked, cut after the last chunk's size", kHead + "Transfer-Encoding: chunked\r\n\r\n2\r\nok\r\n0\r\n",
     State::body, 200, "ok"},
    {"ended only by the connection", kHead + "\r\n%PDF-1.7 and more", State::body, 200, "%PDF-1.7 and more"},
    // No transfer coding but "chunked" is ever asked for: under another, the
    // bytes are not the body, whole or not.
    {"a coding under the chunks", kHead + "Transfer-Encoding: gzip, chunked\r\n\r\n2\r\nok\r\n0\r\n\r\n",
     State::malformed, 200, ""},
    {"a coding in a header of its own", kHead + "Transfer-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
     State::malformed, 200, ""},
    {"another coding than chunked last", kHead + "Transfer-Encoding: chunked, gzip\r\n\r\n2\r\nok", State::malformed,
     200, ""},
    {"chunked twice", kHead + "Transfer-Encoding: chunked, chunked\r\n\r\n0\r\n\r\n", State::malformed, 200, ""},
    {"no body for 204", "HTTP/1.1 204 No Content\r\nContent-Length: 7\r\n\r\n", State::whole, 204, ""},
    {"an interim answer first", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 404 Not Found\r\nContent-Length: 2\r\n\r\n{}",
     State::whole, 404, "{}"},
    {"four interim answers first", kInterim + kInterim + "HTTP/1.1 103 Early Hints\r\nLink: </a>\r\n\r\n" + kInterim
         + "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}",
     State::whole, 200, "{}"},
    {"interim answers that go on", kInterim + kInterim + kInterim + kInterim + kInterim
         + "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}",
     State::malformed, 0, ""},
    {"a folded header line", kHead + "X-Note: a\r\n b\r\nContent-Length: 1\r\n\r\nz", State::whole, 200, "z"},
    {"repeated equal lengths", kHead + "Content-Length: 2, 2\r\nContent-Length: 2\r\n\r\nab", State::whole, 200, "ab"},
    {"not HTTP", "SSH-2.0-OpenSSH_9.2\r\n\r\n", State::malformed, 0, ""},
    {"not HTTP, known before any blank line", "SSH-2.0-OpenSSH_9.2\r\n", State::malformed, 0, ""},
    {"a bad status line, known before the headers end", "HTTP/1.1 OK\r\nContent-Length: 2\r\n", State::malformed, 0, ""},
    {"a status that is no number", "HTTP/1.1 2x0 OK\r\n\r\n", State::malformed, 0, ""},
    {"lengths that disagree", kHead + "Content-Length: 2\r\nContent-Length: 3\r\n\r\nabc", State::malformed, 200, ""},
    {"a length that is no number", kHead + "Content-Length: -2\r\n\r\n", State::malformed, 200, ""},
    {"a header without a colon", kHead + "Nonsense\r\n\r\n", State::malformed, 0, ""},
    {"a chunk size that is no number", kHead + "Transfer-Encoding: chunked\r\n\r\nzz\r\n", State::malformed, 200, ""},
    {"a chunk longer than said", kHead + "Transfer-Encoding: chunked\r\n\r\n2\r\nokk\r\n0\r\n\r\n", State::malformed, 200,
     ""},
    {"declared over the limit", kHead + "Content-Length: 11\r\n\r\n", State::tooLarge, 200, "", 10},
    {"chunks growing over the limit", kHead + "Transfer-Encoding: chunked\r\n\r\n6\r\n012345\r\n6\r\n", State::tooLarge,
     200, "", 10},
    {"ended by the connection, over the limit", kHead + "\r\n0123456789A", State::tooLarge, 200, "", 10},
};

void expectRead(HttpResponseReader& reader, const Case& c)
{
    // These checks are not fatal, so one mismatch still lets the other two be reported; the
    // caller's traces name the case and the way it was cut.
    EXPECT_EQ(reader.state(), c.state);
    EXPECT_EQ(reader.status(), c.status);
    EXPECT_EQ(reader.body(), c.body);
}

TEST(HttpResponseReader, SaysWhetherTheBodyIsWholeWhateverPiecesItComesIn)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        {
            SCOPED_TRACE("at once");
            HttpResponseReader reader(c.max);
            reader.take(c.bytes);
            expectRead(reader, c);
        }
        {
            SCOPED_TRACE("byte by byte");
            HttpResponseReader reader(c.max);
            // Feeding goes on after a verdict, so a refusal has to stick: after too many interim
            // answers, the valid 200 that follows must not revive the reader. The view points at
            // the loop variable, so the reader must copy what it keeps before take returns.
            for (char byte : c.bytes)
                reader.take(QByteArrayView(&byte, 1));
            expectRead(reader, c);
        }
        // Runs from 1 to size - 1 so that neither piece is empty; some cuts fall between CR and
        // LF, inside a chunk size or within a header name.
        for (qsizetype split = 1; split < c.bytes.size(); ++split) {
            SCOPED_TRACE("split at " + std::to_string(split));
            HttpResponseReader reader(c.max);
            reader.take(QByteArrayView(c.bytes).first(split));
            reader.take(QByteArrayView(c.bytes).sliced(split));
            expectRead(reader, c);
        }
    }
}

TEST(HttpResponseReader, GivesTheHeadersOfTheAnswerAndKeepsRoomAfterTheBody)
{
    HttpResponseReader reader;
    reader.take("HTTP/1.1 302 Found\r\nLocation: /a\r\ncontent-type:  text/csv \r\nLocation: /b\r\n"
                "Content-Length: 3\r\n\r\nabc");
    EXPECT_EQ(reader.status(), 302);
    // Names match whatever their case, and the blanks around the value are removed.
    EXPECT_EQ(reader.header("Content-Type"), QByteArray("text/csv"));
    // Of two headers with the same name, the last one is given.
    EXPECT_EQ(reader.header("location"), QByteArray("/b"));
    EXPECT_EQ(reader.header("Content-Encoding"), std::nullopt);
    // Three bytes of body must come with a capacity of at least 67; code that reads past the end
    // of the body may count on this room.
    EXPECT_GE(reader.body().capacity(), reader.body().size() + 64);
}

// What moves for the silence and the trickle's rule is the answer itself.
TEST(HttpResponseReader, CountsTheBytesOfTheAnswerAndNeverThoseOfAnInterimOne)
{
    const QByteArray answer = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nok\r\n0\r\n\r\n";
    HttpResponseReader reader;
    reader.take(kInterim + kInterim);
    EXPECT_EQ(reader.answerBytes(), 0);
    EXPECT_EQ(reader.interimAnswers(), 2);
    reader.take(QByteArrayView(answer).first(10)); // the head, unfinished
    // Bytes of a head count only once it is complete, because until then it could still be an
    // interim one.
    EXPECT_EQ(reader.answerBytes(), 0);
    reader.take(QByteArrayView(answer).sliced(10));
    EXPECT_EQ(reader.state(), State::whole);
    // The count covers the status line, headers and chunk framing, not just the two bytes of body.
    EXPECT_EQ(reader.answerBytes(), answer.size());
}

TEST(HttpResponseReader, AHeadThatNeverEndsIsRefusedOnceItPassesItsBound)
{
    HttpResponseReader reader;
    reader.take("HTTP/1.1 200 OK\r\n");
    const QByteArray line = "X-Filler: " + QByteArray(1000, 'a') + "\r\n";
    // Each line is 1012 bytes, so the bound must be met before about 101 kB; the limit of 100
    // rounds ends the loop even if the reader never refuses.
    for (int i = 0; i < 100 && reader.state() == State::head; ++i)
        reader.take(line);
    EXPECT_EQ(reader.state(), State::malformed);
}

} // namespace
