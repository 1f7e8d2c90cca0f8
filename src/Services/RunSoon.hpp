#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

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

// Runs `action(object)` from the event loop, unless `object` is gone by then.
// Code that goes on after its call (a socket's signal, an abort) hands over
// this way what may destroy the objects it still uses.
template <class T, class Action>
void runSoonIfAlive(T* object, Action action)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [guard = QPointer<T>(object), action = std::move(action)]() mutable {
            if (guard)
                action(guard.data());
        },
        Qt::QueuedConnection);
}

} // namespace vermix
