#pragma once

// A layout of cards in as many equal columns of at least a minimum width as
// fit the width it is given, re-flowed on every resize; each row is as tall as
// its tallest card. A layout rather than a widget: the cards stay children of
// the screen, so their drop shadows are not cut at the grid's edges.

#include <QLayout>

#include <vector>

namespace vermix {

class AdaptiveGrid : public QLayout {
    Q_OBJECT

public:
    AdaptiveGrid(int minimumWidth, int spacing, QWidget* parent = nullptr);
    ~AdaptiveGrid() override;

    // Adds a card; the layout's widget becomes its parent.
    void addCard(QWidget* card);
    // Deletes every card.
    void clear();

    int cardCount() const { return count(); }
    std::vector<QWidget*> cards() const;
    // The cards as `Card`, for a grid that holds only that kind.
    template <typename Card>
    std::vector<Card*> cardsAs() const
    {
        std::vector<Card*> out;
        for (QWidget* card : cards())
            out.push_back(static_cast<Card*>(card));
        return out;
    }
    // Columns for a width: at least one.
    int columnsFor(int width) const;
    // Columns of the last placement.
    int columnCount() const { return m_columns; }

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Lays the visible items out in `rect`; returns the height used.
    int arrange(const QRect& rect, bool apply) const;

    int m_minimumWidth;
    int m_spacing;
    mutable int m_columns = 1;
    std::vector<QLayoutItem*> m_items;
};

} // namespace vermix
