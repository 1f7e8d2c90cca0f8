#pragma once

// One holder at a time, the others served in the order they asked: for steps
// that must not interleave across co_await. The place in the line is taken
// when the co_await is reached, so a coroutine that takes the lock before its
// first suspension holds its place from the moment it is called.
//
//   co_await lock.take();
//   const TurnLock::Held held(lock);
//
// The lock passes straight to the next waiter, resumed at once: so that when
// the owner is being destroyed, its waiters still run to their end (its
// calls then fail at once) rather than stay suspended for ever.

#include <coroutine>
#include <deque>

namespace vermix {

class TurnLock {
public:
    TurnLock() = default;
    TurnLock(const TurnLock&) = delete;
    TurnLock& operator=(const TurnLock&) = delete;

    struct Awaiter {
        TurnLock& lock;
        bool await_ready() noexcept
        {
            if (lock.m_busy)
                return false;
            lock.m_busy = true;
            return true;
        }
        void await_suspend(std::coroutine_handle<> waiter) { lock.m_waiters.push_back(waiter); }
        void await_resume() const noexcept {}
    };
    Awaiter take() { return Awaiter {*this}; }

    // Releases the lock at the end of its scope.
    class Held {
    public:
        explicit Held(TurnLock& lock)
            : m_lock(lock)
        {
        }
        ~Held() { m_lock.release(); }
        Held(const Held&) = delete;
        Held& operator=(const Held&) = delete;

    private:
        TurnLock& m_lock;
    };

    void release()
    {
        if (m_waiters.empty()) {
            m_busy = false;
            return;
        }
        const std::coroutine_handle<> next = m_waiters.front();
        m_waiters.pop_front();
        next.resume();
    }

private:
    bool m_busy = false;
    std::deque<std::coroutine_handle<>> m_waiters;
};

} // namespace vermix
