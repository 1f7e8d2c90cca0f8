/*
 * Places a popover beside its anchor and keeps it there as its size changes. showAt() sizes it,
 * gives it a Placer and moves it before showing it; each later resize sends the Placer back
 * through room() and placeFor(). placeFor() is plain arithmetic on rectangles and touches no
 * widget.
 */
#include "Views/DesignSystem/PopoverPlacement.hpp"

#include <QEvent>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace vermix::popover {

namespace {

// Keeps a popover placed against its anchor as its size changes.
class Placer : public QObject {
public:
    Placer(QWidget& popover, const QRect& anchor, int gap)
        : QObject(&popover)
        , m_popover(popover)
        , m_anchor(anchor)
        , m_gap(gap)
    {
        popover.installEventFilter(this);
    }

    void place() { m_popover.move(placeFor(m_popover.size(), m_anchor, room(), m_gap)); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A move sends no resize, so placing from here does not call itself; the event still goes
        // on to the popover.
        if (watched == &m_popover && event->type() == QEvent::Resize)
            place();
        return false;
    }

private:
    // The window that opened the popover, within its screen's available area.
    QRect room() const
    {
        const QWidget* opener = m_popover.parentWidget() ? m_popover.parentWidget()->window() : nullptr;
        QRect area;
        if (opener)
            area = QRect(opener->mapToGlobal(QPoint(0, 0)), opener->size());
        if (const QScreen* screen = opener ? opener->screen() : m_popover.screen()) {
            const QRect available = screen->availableGeometry();
            area = area.isEmpty() ? available : area.intersected(available);
        }
        // With no window or screen area to go by, the anchor itself serves as the room.
        return area.isEmpty() ? m_anchor : area.marginsRemoved(QMargins(kEdgeRoom, kEdgeRoom, kEdgeRoom, kEdgeRoom));
    }

    QWidget& m_popover;
    QRect m_anchor;
    int m_gap;
};

// Moves the span [start, start + length) as little as keeps it in [low, high), its start first.
int clampSpan(int start, int length, int low, int high)
{
    // The low bound is applied last and wins: 500 long in 0 to 400 starts at 0 and overruns the
    // far end.
    return std::max(low, std::min(start, high - length));
}

} // namespace

QPoint placeFor(const QSize& size, const QRect& anchor, const QRect& room, int gap)
{
    const int centred = anchor.left() + (anchor.width() - size.width()) / 2;
    const int x = clampSpan(centred, size.width(), room.left(), room.left() + room.width());
    const int below = anchor.top() + anchor.height() + gap;
    const int above = anchor.top() - gap - size.height();
    const int roomBelow = room.top() + room.height() - below;
    const int roomAbove = anchor.top() - gap - room.top();
    int y = below;
    // In a room from 0 to 300, an anchor at 250 that is 20 high, with gap 4 and a popover 80 high:
    // below starts at 274 with 26 left, above has 246, so it stands at 166. When neither side fits
    // and both are equal, it stays below.
    if (roomBelow < size.height() && (roomAbove >= size.height() || roomAbove > roomBelow))
        y = above;
    return {x, clampSpan(y, size.height(), room.top(), room.top() + room.height())};
}

void showAt(QWidget& popover, const QRect& anchor, int gap)
{
    popover.adjustSize();
    auto* placer = new Placer(popover, anchor, gap);
    placer->place();
    popover.show();
}

} // namespace vermix::popover
