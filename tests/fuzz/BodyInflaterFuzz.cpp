// The inflating of a coded answer as its bytes come: whatever the bytes, fed
// whole or in pieces and inflated in steps of any size, it ends the same way
// with the same body, never holds more than its bound, and keeps nothing of
// a body refused.
//
// Input: one byte choosing the bound, one seeding the pieces and the steps,
// then the coded bytes (the seeds give gzip, zlib and raw deflate streams).

#include "FuzzSupport.hpp"

#include "Services/BodyInflater.hpp"

#include <QByteArray>

#include <optional>

namespace {

using vermix::BodyInflater;
using vermix::fuzz::check;
using State = BodyInflater::State;

struct Sizes {
    std::uint32_t state;
    qsizetype next(qsizetype most)
    {
        state = state * 1664525u + 1013904223u;
        return 1 + qsizetype(state >> 20) % most;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::optional<qint64> bound = data[0] % 4 == 0 ? std::nullopt : std::optional<qint64>(qint64(data[0]) * 4096);
    Sizes sizes {data[1]};
    const QByteArrayView coded(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));

    BodyInflater at(bound);
    QByteArray wholeBody;
    const State whole = at.take(coded, wholeBody);
    check(!at.hasWork(), "take() left work undone");

    BodyInflater stepped(bound);
    QByteArray steppedBody;
    for (qsizetype from = 0; from < coded.size();) {
        const qsizetype n = std::min(coded.size() - from, sizes.next(300));
        stepped.feed(coded.sliced(from, n));
        from += n;
        // Some pieces are inflated at once, in steps; others wait for the next.
        while (stepped.hasWork() && sizes.next(4) != 1) {
            const qsizetype before = steppedBody.size();
            const qsizetype budget = sizes.next(70000);
            stepped.step(steppedBody, budget);
            if (stepped.state() != State::tooLarge)
                check(steppedBody.size() - before <= budget, "a step inflated past its budget");
            if (bound)
                check(steppedBody.size() <= *bound, "a body held past its bound");
        }
    }
    for (int guard = 0; stepped.hasWork(); ++guard) {
        check(guard < 1 << 20, "step() makes no headway");
        stepped.step(steppedBody, sizes.next(70000));
    }

    check(whole == stepped.state(), "whole and in steps, the inflating ended apart");
    check(wholeBody == steppedBody, "whole and in steps, the body differs");
    if (bound)
        check(wholeBody.size() <= *bound, "a body held past its bound");
    if (whole == State::tooLarge)
        check(wholeBody.isEmpty(), "a body refused as too large was kept");
    return 0;
}
