#include "Services/ToastService.hpp"

#include "Services/TextTrim.hpp"

#include <QTimer>

#include <algorithm>
#include <climits>

namespace vermix {

ToastService::ToastService(QObject* parent)
    : QObject(parent)
{
}

void ToastService::show(const QString& message, ToastType type, std::int64_t durationMs)
{
    const QUuid id = QUuid::createUuid();
    // Toasts carry server and file texts: nothing hidden may reorder them.
    m_toasts.insert(m_toasts.begin(), ToastItem {id, visibleText(message), type});
    emit changed();

    // Each toast has its own timer, bound to this service: it finds its toast
    // by id, since others may have come or gone in between.
    const auto delay = static_cast<int>(std::clamp<std::int64_t>(durationMs, 0, INT_MAX));
    QTimer::singleShot(delay, this, [this, id] { remove(id); });
}

bool ToastService::isShowing(const QString& message, ToastType type) const
{
    const QString shown = visibleText(message);
    return std::any_of(m_toasts.begin(), m_toasts.end(),
                       [&](const ToastItem& item) { return item.type == type && item.message == shown; });
}

void ToastService::remove(const QUuid& id)
{
    const auto it = std::find_if(m_toasts.begin(), m_toasts.end(),
                                 [&id](const ToastItem& item) { return item.id == id; });
    if (it == m_toasts.end())
        return;
    m_toasts.erase(it);
    emit changed();
}

void ToastService::clear()
{
    if (m_toasts.empty())
        return;
    // Their timers find nothing when they fire.
    m_toasts.clear();
    emit changed();
}

} // namespace vermix
