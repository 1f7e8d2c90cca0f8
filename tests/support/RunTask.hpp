#pragma once

// Runs a QCoro task to completion on a local event loop, with a bound on the
// wait so that a hang fails the test instead of blocking it.

#include <QEventLoop>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>

namespace vermix::testing {

struct TaskTimedOut : std::runtime_error {
    TaskTimedOut() : std::runtime_error("the task did not finish within its bound") {}
};

namespace detail {

template <class T>
struct TaskState {
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
    QEventLoop* loop = nullptr;
};
template <>
struct TaskState<void> {
    std::exception_ptr error;
    bool done = false;
    QEventLoop* loop = nullptr;
};

template <class T>
QCoro::Task<> watch(QCoro::Task<T> task, std::shared_ptr<TaskState<T>> state)
{
    try {
        if constexpr (std::is_void_v<T>)
            co_await task;
        else
            state->value.emplace(co_await task);
    } catch (...) {
        state->error = std::current_exception();
    }
    state->done = true;
    if (state->loop)
        state->loop->quit();
}

} // namespace detail

// Returns the task's result or rethrows its error; throws TaskTimedOut when
// it has not finished within `bound`.
template <class T>
T runTask(QCoro::Task<T> task, std::chrono::milliseconds bound = std::chrono::seconds(20))
{
    auto state = std::make_shared<detail::TaskState<T>>();
    QEventLoop loop;
    state->loop = &loop;
    detail::watch(std::move(task), state);
    if (!state->done) {
        QTimer::singleShot(bound, &loop, &QEventLoop::quit);
        loop.exec();
    }
    state->loop = nullptr;
    if (!state->done)
        throw TaskTimedOut();
    if (state->error)
        std::rethrow_exception(state->error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*state->value);
}

// The task's value, or nothing when it did not finish within `bound`.
template <class T>
std::optional<T> awaitValue(QCoro::Task<T> task, std::chrono::milliseconds bound = std::chrono::seconds(10))
{
    try {
        return runTask(std::move(task), bound);
    } catch (const TaskTimedOut&) {
        return std::nullopt;
    }
}

// Whether the task finished within `bound`.
template <class T>
bool awaitDone(QCoro::Task<T> task, std::chrono::milliseconds bound = std::chrono::seconds(10))
{
    try {
        runTask(std::move(task), bound);
        return true;
    } catch (const TaskTimedOut&) {
        return false;
    }
}

} // namespace vermix::testing
