#pragma once

// One budget of inflating per turn of the event loop, shared by every answer
// being inflated: the window never waits on inflating more than a few
// milliseconds per turn, however many answers inflate at once. Each answer
// takes a step in turn (round robin) until the turn's time is spent; what is
// left goes on at the next turn. Main thread only.
// Part of QtHttpClient's exchanges; nothing else uses it.

#include <QObject>
#include <QPointer>

#include <functional>

namespace vermix {

namespace InflateTurns {

// Inflated per step of one answer.
inline constexpr qsizetype kStepBytes = 256 * 1024;

// Runs `step(kStepBytes)` at a later turn, and again at each turn while it
// answers true (more to do). Dropped once `owner` is gone. `step` may finish
// its exchange and resume whoever waits on it: nothing of it is touched after.
void queue(QObject* owner, std::function<bool(qsizetype budget)> step);

} // namespace InflateTurns

} // namespace vermix
