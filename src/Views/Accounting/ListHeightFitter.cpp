/*
 * Sets a view's fixed height anew when its model's rows change, when the surrounding viewport is
 * resized and when the view is shown. The viewport is searched for in fit() until one is found,
 * since the view may not yet sit in its scrolling area when this object is built.
 */
#include "Views/Accounting/ListHeightFitter.hpp"

#include <QAbstractItemView>
#include <QEvent>
#include <QScrollArea>

#include <algorithm>

namespace vermix {

namespace {

// Floor for the room, not for the list: with a room of 100, rows totalling 1000 get 240, but rows
// totalling 90 still get 90.
constexpr int kSmallestRoom = 240;

} // namespace

ListHeightFitter::ListHeightFitter(QAbstractItemView& view, std::function<std::int64_t()> contentHeight,
                                   std::function<int()> reserve)
    : QObject(&view)
    , m_view(view)
    , m_contentHeight(std::move(contentHeight))
    , m_reserve(std::move(reserve))
{
    // The signals below are bound to the model the view has now, so it must be set before this
    // object is created.
    m_view.installEventFilter(this);
    for (const auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(view.model(), signal, this, &ListHeightFitter::fit);
    connect(view.model(), &QAbstractItemModel::layoutChanged, this, &ListHeightFitter::fit);
    connect(view.model(), &QAbstractItemModel::modelReset, this, &ListHeightFitter::fit);
}

void ListHeightFitter::fit()
{
    if (!m_screenViewport) {
        for (QWidget* w = m_view.parentWidget(); w; w = w->parentWidget())
            if (auto* area = qobject_cast<QScrollArea*>(w)) {
                m_screenViewport = area->viewport();
                m_screenViewport->installEventFilter(this);
                break;
            }
    }
    const int room = (m_screenViewport ? m_screenViewport->height() : m_view.window()->height()) - m_reserve();
    // Clamped in 64 bits before narrowing to int. A viewport of 900 less a reserve of 108 leaves
    // 792, so rows totalling 5000 get 792; no rows get 1.
    const int height = int(std::clamp<std::int64_t>(m_contentHeight(), 1, std::max(kSmallestRoom, room)));
    if (m_view.minimumHeight() != height || m_view.maximumHeight() != height)
        m_view.setFixedHeight(height);
}

bool ListHeightFitter::eventFilter(QObject* watched, QEvent* event)
{
    // Resizes of the screen change the room; a first show finds the scrolling area.
    if ((watched == m_screenViewport && event->type() == QEvent::Resize) || (watched == &m_view && event->type() == QEvent::Show))
        fit();
    return QObject::eventFilter(watched, event);
}

} // namespace vermix
