#pragma once

// Heavy pure work (reading a large file, encoding or sealing a large body) run
// on a pool thread and awaited, so that the interface keeps turning meanwhile.
// The work touches no object of the main thread; what it throws is thrown
// again to the awaiting coroutine, as if the work had run there.

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace vermix {

template <class Work>
QCoro::Task<std::invoke_result_t<Work&>> inBackground(Work work)
{
    using Result = std::invoke_result_t<Work&>;
    struct Done {
        std::optional<Result> value;
        std::exception_ptr failure;
    };
    // The future hands its result over by copy: a pointer, not the (possibly
    // very large) result itself. Named: GCC 12 destroys the temporary of
    // `co_await QtConcurrent::run(…)` twice.
    const QFuture<std::shared_ptr<Done>> running = QtConcurrent::run([work = std::move(work)]() mutable {
        auto done = std::make_shared<Done>();
        try {
            done->value.emplace(work());
        } catch (...) {
            done->failure = std::current_exception();
        }
        return done;
    });
    const std::shared_ptr<Done> done = co_await running;
    if (done->failure)
        std::rethrow_exception(done->failure);
    co_return std::move(*done->value);
}

} // namespace vermix
