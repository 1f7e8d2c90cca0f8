#pragma once

// Awaiting Qt objects without outliving them. A coroutine suspended on a
// signal of an object that is destroyed without sending it (a network reply
// deleted with its manager, a keychain store abandoned) would never resume:
// its frame leaks, and whatever it holds with it. `Wake` resumes it on the
// first of: one of the awaited signals, the destruction of a watched object,
// a time-out. await_resume() says which.
//
//   Wake wake;
//   wake.on(reply, &QNetworkReply::finished).gone(reply).gone(this).after(5s);
//   const Wake::Reason why = co_await wake;   // name it: see APIService.hpp on g++ 12
//   if (why == Wake::Gone) co_return;          // an owner went: touch nothing
//
// Resumption happens inside the signal, the destructor included (the owner's
// QPointers are already null there): code after the co_await must check its
// guards before touching anything.

#include <QMetaObject>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <coroutine>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace vermix {

class Wake {
public:
    enum Reason { Signalled, Gone, TimedOut };

    Wake() = default;
    Wake(const Wake&) = delete;
    Wake& operator=(const Wake&) = delete;
    ~Wake() { disconnectAll(); }

    // Wakes when `sender` emits `signal` (its arguments are ignored).
    template <class Sender, class Signal>
    Wake& on(Sender* sender, Signal signal)
    {
        if (!sender) {
            m_ready = Gone;
            return *this;
        }
        m_setups.push_back([this, sender, signal] {
            return QObject::connect(sender, signal, [this](auto&&...) { wake(Signalled); });
        });
        return *this;
    }

    // Wakes when `object` is destroyed (at once when it is null already).
    Wake& gone(const QObject* object)
    {
        if (!object) {
            m_ready = Gone;
            return *this;
        }
        m_setups.push_back([this, object] {
            return QObject::connect(object, &QObject::destroyed, [this] { wake(Gone); });
        });
        return *this;
    }

    Wake& after(std::chrono::milliseconds timeout)
    {
        m_timeout = timeout;
        return *this;
    }

    // Awaited by reference (g++ 12 would copy a non-copyable awaiter).
    auto operator co_await() & noexcept
    {
        struct Awaiter {
            Wake& wake;
            bool await_ready() const noexcept { return wake.ready(); }
            void await_suspend(std::coroutine_handle<> waiter) { wake.suspend(waiter); }
            Reason await_resume() const noexcept { return wake.reason(); }
        };
        return Awaiter {*this};
    }

private:
    // Ready at once when something awaited was already gone.
    bool ready() const noexcept { return m_ready >= 0; }

    void suspend(std::coroutine_handle<> waiter)
    {
        m_waiter = waiter;
        for (auto& setup : m_setups)
            m_connections.push_back(setup());
        m_setups.clear();
        if (m_timeout.count() >= 0) {
            m_timer = std::make_unique<QTimer>();
            m_timer->setSingleShot(true);
            m_connections.push_back(QObject::connect(m_timer.get(), &QTimer::timeout, [this] { wake(TimedOut); }));
            m_timer->start(m_timeout);
        }
    }

    Reason reason() const noexcept { return Reason(m_ready < 0 ? Gone : m_ready); }

    void wake(Reason reason)
    {
        if (m_ready >= 0)
            return;
        m_ready = reason;
        disconnectAll();
        if (m_timer)
            m_timer->stop();
        const std::coroutine_handle<> waiter = std::exchange(m_waiter, {});
        if (waiter)
            waiter.resume(); // may destroy this awaiter: nothing after this line
    }

    void disconnectAll()
    {
        for (const auto& connection : m_connections)
            QObject::disconnect(connection);
        m_connections.clear();
    }

    int m_ready = -1;
    std::chrono::milliseconds m_timeout {-1};
    std::vector<std::function<QMetaObject::Connection()>> m_setups;
    std::vector<QMetaObject::Connection> m_connections;
    std::unique_ptr<QTimer> m_timer;
    std::coroutine_handle<> m_waiter;
};

} // namespace vermix
