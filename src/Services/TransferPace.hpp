#pragma once

// Tells a transfer that keeps moving from one that only pretends to. A
// transfer is never cut for its length: a slow line sending a large file
// finishes. Only a trickle ends it: bytes keep coming, so the silence
// time-out never fires, but fewer than kFloorBytesPerSecond on average over
// a whole window.
//
// A window counts the time the transfer was moving, not the time it stood
// still: of a gap between two moves, no more than a longest gap (an eighth
// of the window) is counted. A pause, however long, is silence, the transfer
// time-out's to judge, and weighs no more than a gap in the window it falls
// in; a trickle, whose bytes keep coming, still fills its window (a byte
// every 500 ms fills a 30 s window in 30 s). So is the wait for the answer
// once the request is sent (pause()).
//
// The verdict comes from the event loop, never from inside moved().

#include <QTimer>

#include <algorithm>
#include <chrono>
#include <functional>
#include <utility>

namespace vermix {

class TransferPace {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr qint64 kFloorBytesPerSecond = 1024;

    // `tooSlow` runs once, after the first window that moved less than the
    // floor. A window of 0 watches nothing.
    TransferPace(std::chrono::milliseconds window, std::function<void()> tooSlow)
        : m_window(window)
        , m_longestGap(window / 8)
        , m_tooSlow(std::move(tooSlow))
    {
        m_verdict.setSingleShot(true);
        m_verdict.setInterval(0);
        QObject::connect(&m_verdict, &QTimer::timeout, [this] {
            if (m_tooSlow)
                m_tooSlow();
        });
    }

    TransferPace(const TransferPace&) = delete;
    TransferPace& operator=(const TransferPace&) = delete;

    // `bytes` more went up or came down.
    void moved(qint64 bytes) { movedAt(bytes, Clock::now()); }

    // The same, at `now`.
    void movedAt(qint64 bytes, Clock::time_point now)
    {
        if (bytes <= 0 || m_window.count() <= 0 || m_ended)
            return;
        if (!m_open) {
            // The first move after a pause opens a window.
            m_open = true;
            m_moving = Clock::duration::zero();
            m_inWindow = 0;
        } else {
            m_moving += std::min<Clock::duration>(now - m_last, m_longestGap);
            if (m_moving >= m_window) {
                if (m_inWindow < kFloorBytesPerSecond * m_window.count() / 1000) {
                    m_ended = true;
                    m_verdict.start();
                    return;
                }
                m_moving = Clock::duration::zero();
                m_inWindow = 0;
            }
        }
        m_last = now;
        m_inWindow += bytes;
    }

    // Nothing is expected to move for now (the request is carried whole and
    // its answer not begun, or a redirect is being followed).
    void pause() { m_open = false; }

    // The transfer is over: nothing is watched any more.
    void stop()
    {
        m_ended = true;
        m_verdict.stop();
    }

private:
    std::chrono::milliseconds m_window;
    std::chrono::milliseconds m_longestGap;
    std::function<void()> m_tooSlow;
    QTimer m_verdict;
    bool m_open = false;
    bool m_ended = false;
    Clock::time_point m_last;
    // Time counted in the current window, and what moved in it.
    Clock::duration m_moving {};
    qint64 m_inWindow = 0;
};

} // namespace vermix
