#pragma once

#include <QCoreApplication>
#include <QMetaObject>

#include <functional>
#include <memory>
#include <utility>

namespace vermix {

// Runs `action` once: from the event loop, or when the queued call is dropped
// unrun (the application going away), so that a coroutine waiting on it is
// never left suspended. Destructors use it to wake their waiters without
// resuming anyone inside themselves.
inline void runSoonOrOnDrop(std::function<void()> action)
{
    struct Once {
        std::function<void()> action;
        void run()
        {
            if (auto pending = std::exchange(action, {}))
                pending();
        }
        ~Once() { run(); }
    };
    auto once = std::make_shared<Once>();
    once->action = std::move(action);
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [once] { once->run(); }, Qt::QueuedConnection);
    else
        once->run();
}

} // namespace vermix
