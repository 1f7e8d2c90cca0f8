/*
 * Places cards in equal columns, as many as the width allows, and reports the height this takes.
 * Measuring and placing share arrange: heightForWidth runs it without touching the items, and
 * setGeometry runs it again to move them, so both follow the same row rules. Changes to the item
 * list go through addItem and takeAt, which invalidate the layout.
 */
#include "Views/DesignSystem/AdaptiveGrid.hpp"

#include <QWidget>

#include <algorithm>

namespace vermix {

AdaptiveGrid::AdaptiveGrid(int minimumWidth, int spacing, QWidget* parent)
    : QLayout(parent)
    , m_minimumWidth(minimumWidth)
    , m_spacing(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

AdaptiveGrid::~AdaptiveGrid()
{
    // Deletes the layout items only; the widgets belong to their parent.
    for (QLayoutItem* item : m_items)
        delete item;
}

void AdaptiveGrid::addCard(QWidget* card)
{
    addWidget(card);
}

void AdaptiveGrid::clear()
{
    // takeAt returns null once the list is empty, which ends the loop. The item leaves the list
    // before its widget dies, so the layout never holds a dead card.
    while (QLayoutItem* item = takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

std::vector<QWidget*> AdaptiveGrid::cards() const
{
    std::vector<QWidget*> out;
    for (QLayoutItem* item : m_items)
        if (item->widget())
            out.push_back(item->widget());
    return out;
}

int AdaptiveGrid::columnsFor(int width) const
{
    // n columns need n widths and n - 1 gaps, so one gap is added to both sides of the division.
    // With minimum 240 and spacing 16, a width of 760 gives 776 / 256 = 3.
    return std::max(1, (width + m_spacing) / (m_minimumWidth + m_spacing));
}

void AdaptiveGrid::addItem(QLayoutItem* item)
{
    m_items.push_back(item);
    invalidate();
}

QLayoutItem* AdaptiveGrid::itemAt(int index) const
{
    return index >= 0 && index < count() ? m_items[std::size_t(index)] : nullptr;
}

QLayoutItem* AdaptiveGrid::takeAt(int index)
{
    if (index < 0 || index >= count())
        return nullptr;
    QLayoutItem* item = m_items[std::size_t(index)];
    m_items.erase(m_items.begin() + index);
    invalidate();
    return item;
}

int AdaptiveGrid::arrange(const QRect& rect, bool apply) const
{
    const QMargins margins = contentsMargins();
    const QRect area = rect.marginsRemoved(margins);
    const int columns = columnsFor(area.width());
    if (apply)
        m_columns = columns;
    // Whole pixels only: 760 wide with three columns and 16 spacing gives 728 / 3 = 242, and the 2
    // left over stay at the right.
    const int cellWidth = std::max(0, (area.width() - m_spacing * (columns - 1)) / columns);

    // Hidden cards count as empty, so they leave no hole in the grid.
    std::vector<QLayoutItem*> visible;
    for (QLayoutItem* item : m_items)
        if (!item->isEmpty())
            visible.push_back(item);

    int y = area.top();
    for (std::size_t start = 0; start < visible.size(); start += std::size_t(columns)) {
        const std::size_t end = std::min(visible.size(), start + std::size_t(columns));
        int rowHeight = 0;
        for (std::size_t i = start; i < end; ++i) {
            QLayoutItem* item = visible[i];
            const int h = item->hasHeightForWidth() ? item->heightForWidth(cellWidth) : item->sizeHint().height();
            rowHeight = std::max({rowHeight, h, item->minimumSize().height()});
        }
        if (apply) {
            for (std::size_t i = start; i < end; ++i) {
                const int column = int(i - start);
                const int x = area.left() + column * (cellWidth + m_spacing);
                visible[i]->setGeometry(QRect(x, y, cellWidth, rowHeight));
            }
        }
        // The gap is added only between rows, so the height has none after the last.
        y += rowHeight + (end < visible.size() ? m_spacing : 0);
    }
    return y - area.top() + margins.top() + margins.bottom();
}

int AdaptiveGrid::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

QSize AdaptiveGrid::sizeHint() const
{
    const int width = 2 * m_minimumWidth + m_spacing;
    return QSize(width, heightForWidth(width));
}

QSize AdaptiveGrid::minimumSize() const
{
    const QMargins margins = contentsMargins();
    return QSize(std::min(m_minimumWidth, 160) + margins.left() + margins.right(), 0);
}

void AdaptiveGrid::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

} // namespace vermix
