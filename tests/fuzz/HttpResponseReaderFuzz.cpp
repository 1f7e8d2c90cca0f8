// The one hand-written reader of bytes from the network: an HTTP/1.1 answer
// read as its bytes come. Whatever the bytes, and whatever pieces they come
// in, the reading ends the same way, counting the same bytes of the answer
// (never an interim one's); a body never passes its bound; and an answer
// told whole with a declared length holds exactly that many bytes.
//
// Input: one byte choosing the bound, one seeding the pieces, then the bytes.

#include "FuzzSupport.hpp"

#include "Services/HttpResponseReader.hpp"

#include <QByteArray>

#include <optional>

namespace {

using vermix::HttpResponseReader;
using vermix::fuzz::check;
using State = HttpResponseReader::State;

std::optional<qint64> boundOf(std::uint8_t choice)
{
    if (choice % 4 == 0)
        return std::nullopt;
    return qint64(choice) * 16;
}

// A small generator of piece sizes, the same for one seed.
struct Pieces {
    std::uint32_t state;
    qsizetype next(qsizetype left)
    {
        state = state * 1664525u + 1013904223u;
        return std::min<qsizetype>(left, 1 + qsizetype(state >> 24) % 97);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::optional<qint64> bound = boundOf(data[0]);
    Pieces pieces {data[1]};
    const QByteArrayView bytes(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));

    HttpResponseReader whole(bound);
    whole.take(bytes);

    HttpResponseReader split(bound);
    for (qsizetype at = 0; at < bytes.size();) {
        const qsizetype n = pieces.next(bytes.size() - at);
        const State state = split.take(bytes.sliced(at, n));
        check(state == split.state(), "take() answered another state than state()");
        if (bound)
            check(split.body().size() <= *bound, "a body held past its bound");
        at += n;
    }

    check(whole.state() == split.state(), "whole and in pieces, the reading ended apart");
    check(whole.status() == split.status(), "whole and in pieces, the status differs");
    check(whole.body() == split.body(), "whole and in pieces, the body differs");
    check(whole.header("Content-Length") == split.header("Content-Length"), "whole and in pieces, a header differs");
    check(whole.interimAnswers() == split.interimAnswers(), "whole and in pieces, the interim answers differ");
    // (A refused answer stops counting where it is refused, which the pieces may move.)
    if (whole.state() != State::tooLarge && whole.state() != State::malformed)
        check(whole.answerBytes() == split.answerBytes(), "whole and in pieces, the answer's bytes differ");
    check(whole.endsWithTheConnection() == split.endsWithTheConnection(), "whole and in pieces, the framing differs");
    check(whole.answerBytes() <= bytes.size(), "more of the answer counted than came");
    if (!whole.headRead())
        check(whole.answerBytes() == 0, "bytes counted for an answer whose head never came");
    if (bound)
        check(whole.body().size() <= *bound, "a body held past its bound");
    if (whole.state() == State::tooLarge || whole.state() == State::malformed)
        check(whole.body().isEmpty(), "a refused answer kept its body");
    if (whole.state() == State::whole && !whole.header("Transfer-Encoding") && whole.status() >= 200
        && whole.status() != 204 && whole.status() != 304) {
        if (const std::optional<QByteArray> declared = whole.header("Content-Length")) {
            // Repeated equal lengths ("2, 2") read as the one length.
            const qint64 length = declared->split(',').front().trimmed().toLongLong();
            check(whole.body().size() == length, "a whole answer does not hold its declared length");
        }
    }
    return 0;
}
