#pragma once

// Tells a transfer that keeps moving from one that only pretends to. A
// transfer is never cut for its length: a slow line sending a large file
// finishes. Only a trickle ends it: bytes keep coming, so the silence
// time-out never fires, but fewer than kFloorBytesPerSecond on average over
// a whole window. A window in which nothing moved is silence, left to the
// transfer time-out; so is the wait for the answer once the request is sent
// (pause()).

#include <QTimer>

#include <chrono>
#include <functional>
#include <utility>

namespace vermix {

class TransferPace {
public:
    static constexpr qint64 kFloorBytesPerSecond = 1024;

    // `tooSlow` runs once, at the end of the first window that moved less
    // than the floor. A window of 0 watches nothing.
    TransferPace(std::chrono::milliseconds window, std::function<void()> tooSlow)
        : m_window(window)
        , m_tooSlow(std::move(tooSlow))
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { windowEnded(); });
    }

    TransferPace(const TransferPace&) = delete;
    TransferPace& operator=(const TransferPace&) = delete;

    // `bytes` more went up or came down. The first move after a pause (or a
    // silent window) opens a new window.
    void moved(qint64 bytes)
    {
        if (bytes <= 0 || m_window.count() <= 0 || m_ended)
            return;
        if (!m_timer.isActive()) {
            m_inWindow = 0;
            m_timer.start(m_window);
        }
        m_inWindow += bytes;
    }

    // Nothing is expected to move for now (the request is sent whole and its
    // answer not begun, or a redirect is being followed).
    void pause()
    {
        m_timer.stop();
        m_inWindow = 0;
    }

    // The transfer is over: nothing is watched any more.
    void stop()
    {
        m_ended = true;
        m_timer.stop();
    }

private:
    void windowEnded()
    {
        const qint64 floor = kFloorBytesPerSecond * m_window.count() / 1000;
        if (m_inWindow == 0)
            return; // silence: the transfer time-out's to judge
        if (m_inWindow < floor) {
            stop();
            if (m_tooSlow)
                m_tooSlow();
            return;
        }
        m_inWindow = 0;
        m_timer.start(m_window);
    }

    std::chrono::milliseconds m_window;
    std::function<void()> m_tooSlow;
    QTimer m_timer;
    qint64 m_inWindow = 0;
    bool m_ended = false;
};

} // namespace vermix
