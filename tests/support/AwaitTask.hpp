#pragma once

// Runs a coroutine to its end from a test, spinning the event loop, with a
// bound: a task that never finishes fails the test instead of hanging it.

#include <QCoro/QCoroTask>
#include <QTest>

#include <chrono>
#include <memory>
#include <optional>

namespace vermix::testing {

// The task's value, or nothing when it did not finish within limit.
template <class T>
std::optional<T> awaitValue(QCoro::Task<T> task, std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    struct State {
        bool done = false;
        std::optional<T> value;
    };
    auto state = std::make_shared<State>();
    auto run = [](QCoro::Task<T> t, std::shared_ptr<State> s) -> QCoro::Task<> {
        s->value.emplace(co_await t);
        s->done = true;
    };
    auto running = run(std::move(task), state);
    (void)QTest::qWaitFor([&] { return state->done; }, static_cast<int>(limit.count()));
    return std::move(state->value);
}

// Whether the task finished within limit.
inline bool awaitDone(QCoro::Task<> task, std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    auto done = std::make_shared<bool>(false);
    auto run = [](QCoro::Task<> t, std::shared_ptr<bool> d) -> QCoro::Task<> {
        co_await t;
        *d = true;
    };
    auto running = run(std::move(task), done);
    (void)QTest::qWaitFor([&] { return *done; }, static_cast<int>(limit.count()));
    return *done;
}

} // namespace vermix::testing
