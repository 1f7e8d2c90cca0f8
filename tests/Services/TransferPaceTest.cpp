// The trickle's rule on lines of every shape, in simulated time: bytes that
// keep coming too slowly end a transfer, a pause shorter than the time-out
// never does, wherever it falls in the watcher's window.

#include "Services/TransferPace.hpp"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <vector>

using namespace std::chrono_literals;
using vermix::TransferPace;

namespace {

using Clock = TransferPace::Clock;

// Bytes that moved, `at` from the transfer's start.
struct Move {
    std::chrono::milliseconds at;
    qint64 bytes;
};

// A stretch of a line: `bytes` every `every`, from `from` until `until`.
struct Stretch {
    std::chrono::milliseconds from;
    std::chrono::milliseconds until;
    std::chrono::milliseconds every;
    qint64 bytes;
};

std::vector<Move> line(std::initializer_list<Stretch> stretches)
{
    std::vector<Move> moves;
    for (const Stretch& stretch : stretches)
        for (auto at = stretch.from; at < stretch.until; at += stretch.every)
            moves.push_back({at, stretch.bytes});
    return moves;
}

// When the watcher ended the transfer (the move after which it said so), or
// nothing when it let it run to its end.
std::optional<std::chrono::milliseconds> endedAt(const std::vector<Move>& moves, std::chrono::milliseconds window)
{
    bool tooSlow = false;
    TransferPace pace(window, [&tooSlow] { tooSlow = true; });
    const Clock::time_point start = Clock::now();
    for (const Move& move : moves) {
        pace.movedAt(move.bytes, start + move.at);
        QCoreApplication::processEvents(); // the verdict comes from the event loop
        if (tooSlow)
            return move.at;
    }
    return std::nullopt;
}

TEST(TransferPace, EndsOnlyBytesThatKeepComingTooSlowly)
{
    constexpr auto kWindow = 30s; // the settings' time-out
    constexpr qint64 kKiB = 1024;
    const struct {
        const char* name;
        std::vector<Move> moves;
        // When it ends, between the two; never when there are none.
        std::optional<std::chrono::milliseconds> endsBetween[2];
    } cases[] = {
        {"a byte every 200 ms", line({{0s, 120s, 200ms, 1}}), {30s, 31s}},
        {"a byte every 500 ms", line({{0s, 120s, 500ms, 1}}), {30s, 31s}},
        // A gap weighs a gap's worth at most: the trickle still fills its window.
        {"a byte every 8 s", line({{0s, 600s, 8s, 1}}), {60s, 80s}},
        {"16 KiB/s in bursts every 4 s", line({{0s, 300s, 4s, 64 * kKiB}}), {}},
        {"16 KiB/s, a 40 s pause just after a window began", line({{0s, 1s, 1s, 512}, {40s, 160s, 250ms, 4 * kKiB}}),
         {}},
        {"16 KiB/s, a 40 s pause in the middle of a window",
         line({{0s, 14s, 250ms, 4 * kKiB}, {54s, 160s, 250ms, 4 * kKiB}}), {}},
        {"a little over the floor, a 59 s pause after the first bytes", line({{0s, 1s, 1s, 100}, {59s, 200s, 1s, 1300}}),
         {}},
        {"a 40 s pause, then a trickle", line({{0s, 1s, 1s, 512}, {40s, 160s, 500ms, 1}}), {66s, 67s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<std::chrono::milliseconds> ended = endedAt(c.moves, kWindow);
        if (!c.endsBetween[0]) {
            EXPECT_FALSE(ended) << "ended at " << ended->count() << " ms";
            continue;
        }
        ASSERT_TRUE(ended) << "never ended";
        EXPECT_GE(*ended, *c.endsBetween[0]);
        EXPECT_LE(*ended, *c.endsBetween[1]);
    }
}

} // namespace
