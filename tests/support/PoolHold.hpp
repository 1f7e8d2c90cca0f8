#pragma once

// Holds the application's thread pool: while held, work handed to it (file
// reads, encodings and sealings sent off the interface thread) waits in its
// queue, so a test can tell what a call does inside the call from what it
// leaves to the pool. The pool is given back, at its former size, by
// release() or at the latest when the hold ends.
//
//     PoolHold pool;
//     auto task = vm.uploadDocument(path);   // nothing of the pool's work has run
//     pool.release();

#include <QThreadPool>

#include <condition_variable>
#include <mutex>

namespace vermix::testing {

class PoolHold {
public:
    PoolHold()
        : m_previousSize(QThreadPool::globalInstance()->maxThreadCount())
    {
        QThreadPool& pool = *QThreadPool::globalInstance();
        pool.waitForDone();
        pool.setMaxThreadCount(1);
        pool.start([this] {
            std::unique_lock lock(m_mutex);
            m_running = true;
            m_changed.notify_all();
            m_changed.wait(lock, [this] { return m_released; });
        });
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_running; });
    }

    ~PoolHold()
    {
        release();
        QThreadPool::globalInstance()->waitForDone();
        QThreadPool::globalInstance()->setMaxThreadCount(m_previousSize);
    }

    PoolHold(const PoolHold&) = delete;
    PoolHold& operator=(const PoolHold&) = delete;

    void release()
    {
        std::lock_guard lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }

private:
    int m_previousSize;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_running = false;
    bool m_released = false;
};

} // namespace vermix::testing
