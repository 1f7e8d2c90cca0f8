/*
 * Restyles a scrolling area's two bars through style sheets and, on request, keeps the vertical
 * bar's room reserved. The two functions pull the same scroll bar policy in opposite directions,
 * so the reserving one has to run last.
 */
#include "Views/DesignSystem/ScrollBars.hpp"

#include <QAbstractScrollArea>
#include <QScrollBar>

namespace vermix {

void styleSlimScrollBars(QAbstractScrollArea* area, int endMargin)
{
    // arg() fills every %1 at once: an endMargin of 12 gives "margin: 12px 2px 12px 0". The 2px
    // side margin leaves 6 of the 8px for the handle, so its 3px radius rounds the ends fully.
    area->verticalScrollBar()->setStyleSheet(
        QStringLiteral("QScrollBar:vertical { background: transparent; width: 8px; margin: %1px 2px %1px 0; border: none; }"
                       "QScrollBar::handle:vertical { background: rgba(0, 0, 0, 46); border-radius: 3px; min-height: 24px; }"
                       "QScrollBar::handle:vertical:hover, QScrollBar::handle:vertical:pressed { background: rgba(0, 0, 0, 80); }"
                       "QScrollBar::handle:vertical:disabled { background: transparent; }"
                       "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; border: none; background: none; }"
                       "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }")
            .arg(endMargin));
    area->horizontalScrollBar()->setStyleSheet(
        QStringLiteral("QScrollBar:horizontal { background: transparent; height: 8px; margin: 0 %1px 2px %1px; border: none; }"
                       "QScrollBar::handle:horizontal { background: rgba(0, 0, 0, 46); border-radius: 3px; min-width: 24px; }"
                       "QScrollBar::handle:horizontal:hover, QScrollBar::handle:horizontal:pressed { background: rgba(0, 0, 0, 80); }"
                       "QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { width: 0; border: none; background: none; }"
                       "QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal { background: transparent; }")
            .arg(endMargin));
    // Only an always-on policy is relaxed; a bar the caller switched off stays off.
    if (area->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn)
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    if (area->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn)
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void keepVerticalScrollBarRoom(QAbstractScrollArea* area)
{
    // Styling the area again after this would turn the policy back to as-needed and lose the
    // reserved room.
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QScrollBar* bar = area->verticalScrollBar();
    // A bar with nothing to scroll is disabled, which the style draws without a
    // handle. Scroll bars never take the keyboard, so disabling one moves no focus.
    const auto follow = [bar] { bar->setEnabled(bar->maximum() > bar->minimum()); };
    // With the bar as context object, the connection ends with it, so the captured pointer is not
    // used after its destruction.
    QObject::connect(bar, &QScrollBar::rangeChanged, bar, follow);
    // The signal comes only with the next range change, so the present range is applied by hand.
    follow();
}

} // namespace vermix
