#pragma once

// Folds a burst of view-model changes into one refresh of the screen, run on
// the next turn of the event loop (dropped if the screen is gone by then).

#include <QObject>
#include <QTimer>

#include <functional>
#include <utility>

namespace vermix {

class CoalescedRefresh {
public:
    CoalescedRefresh(QObject* context, std::function<void()> refresh)
        : m_context(context)
        , m_refresh(std::move(refresh))
    {
    }

    void schedule()
    {
        if (m_pending)
            return;
        m_pending = true;
        QTimer::singleShot(0, m_context, [this] {
            m_pending = false;
            m_refresh();
        });
    }

private:
    QObject* m_context;
    std::function<void()> m_refresh;
    bool m_pending = false;
};

} // namespace vermix
