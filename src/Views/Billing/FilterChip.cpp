/*
 * Draws a capsule button by hand and lets it act as a drop target for customers. Clicking does not
 * change the selected state here; the owner sets it through setSelected(). A drag passes through
 * enter, move, then leave or drop, and m_dropTargeted is true only between the enter and whichever
 * of the last two ends it.
 */
#include "Views/Billing/FilterChip.hpp"

#include "Views/Billing/CustomerDragData.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QPainter>

#include <algorithm>

namespace vermix {

namespace {

constexpr int kPadH = 10;
constexpr int kPadV = 6;
constexpr int kMaxTextWidth = 220;

// Shared by sizeHint() and paintEvent(), so the width reserved is measured with the font that is
// drawn.
QFont chipFont()
{
    return theme::font(theme::TextStyle::Caption, QFont::Bold);
}

} // namespace

FilterChip::FilterChip(const QString& label, QWidget* parent)
    : QAbstractButton(parent)
{
    setText(label);
    setAccessibleName(label);
    setToolTip(plainToolTip(label));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAcceptDrops(false);
}

void FilterChip::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    setAccessibleDescription(selected ? QStringLiteral("Filtre actif") : QString());
    update();
}

// An empty handler also turns drops off at the widget level, so the two never disagree.
void FilterChip::setDropHandler(DropHandler handler)
{
    m_onDrop = std::move(handler);
    setAcceptDrops(bool(m_onDrop));
}

void FilterChip::setDropTargeted(bool targeted)
{
    if (m_dropTargeted == targeted)
        return;
    m_dropTargeted = targeted;
    update();
}

QSize FilterChip::sizeHint() const
{
    // A business line's name wider than this ends in "…".
    const QFontMetrics metrics(chipFont());
    // The extra 2 matches the 1 pixel inset on each side in paintEvent(). For a text 300 wide: 220
    // + 20 + 2 = 242; painting then has a box of 240, less 20 of padding, which leaves 220 for the
    // text.
    return QSize(std::min(metrics.horizontalAdvance(text()), kMaxTextWidth) + 2 * kPadH + 2, metrics.height() + 2 * kPadV + 2);
}

void FilterChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    QColor fill = theme::black(0.05);
    // A hovering drag takes precedence over selection, so a selected chip still shows that it can
    // take the drop.
    if (m_dropTargeted)
        fill = theme::accent(0.25);
    else if (m_selected)
        fill = theme::accent(0.18);
    drawCapsule(painter, box, fill);
    if (m_dropTargeted || hasFocus()) {
        const qreal width = m_dropTargeted ? 2.0 : 1.5;
        painter.setPen(QPen(theme::accent(m_dropTargeted ? 1.0 : 0.7), width));
        painter.setBrush(Qt::NoBrush);
        const qreal inset = width / 2;
        // Keeps the outer edge of the stroke on the widget's edge for both widths. At 2.0 the ring
        // equals the box; at 1.5 it grows by 0.25, and 0.25 + 0.75 is again 1 pixel outside the
        // box.
        const QRectF ring = box.adjusted(inset - 1, inset - 1, 1 - inset, 1 - inset);
        painter.drawRoundedRect(ring, ring.height() / 2, ring.height() / 2);
    }
    painter.setFont(chipFont());
    painter.setPen(m_selected ? theme::accent() : theme::black(0.6));
    painter.drawText(box, Qt::AlignCenter, fitText(QFontMetrics(chipFont()), text(), int(box.width()) - 2 * kPadH));
}

void FilterChip::dragEnterEvent(QDragEnterEvent* event)
{
    if (!m_onDrop || !CustomerDragData::customerId(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    setDropTargeted(true);
}

void FilterChip::dragMoveEvent(QDragMoveEvent* event)
{
    if (!m_onDrop || !CustomerDragData::customerId(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

void FilterChip::dragLeaveEvent(QDragLeaveEvent* event)
{
    setDropTargeted(false);
    QAbstractButton::dragLeaveEvent(event);
}

void FilterChip::dropEvent(QDropEvent* event)
{
    // Qt sends no leave event after a drop, so the highlight is cleared here, before any early
    // return.
    setDropTargeted(false);
    const auto customerId = CustomerDragData::customerId(event->mimeData());
    if (!m_onDrop || !customerId) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // The handler may rebuild the bar (and delete this chip): call it last.
    const DropHandler handler = m_onDrop;
    // Runs the local copy, which stays alive even if m_onDrop is destroyed with the chip during
    // the call.
    handler(*customerId);
}

} // namespace vermix
