#pragma once

// The part of a sheet that scrolls, between its title and its action row: as
// tall as its content (up to an optional cap of the sheet's own design), and
// never so tall that the sheet passes the room it has, its screen's available
// area for a window's sheet or the window for a sheet drawn inside one. What
// the sheet places above and below it stays in view however much it holds;
// the field that takes the keyboard is scrolled into view (FocusScrollArea),
// and kept there when the body or its content changes size (a message, a line
// added).

#include "Views/DesignSystem/FocusScrollArea.hpp"

#include <limits>

class QVBoxLayout;

namespace vermix {

class SheetBody : public FocusScrollArea {
    Q_OBJECT

public:
    static constexpr int kNoCap = std::numeric_limits<int>::max() / 2;

    // Holds a column (no margins, 16 between rows) to fill through column().
    explicit SheetBody(int cap = kNoCap, QWidget* parent = nullptr);

    // The layout of the rows of the column it starts with (null for a content set apart).
    QVBoxLayout* column() const;
    // Shows `content` instead (the body takes it and deletes the one it held).
    void setContent(QWidget* content);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Adds a body to `column` (a sheet's column, below what stays in view
    // above it) and answers the body's rows, spaced as the column's.
    static QVBoxLayout* addTo(QVBoxLayout& column, int cap = kNoCap);

    // Lets the body of `sheet` (its first SheetBody) give up height so that the
    // sheet asks for at most `room`; answers whether the sheet then fits.
    static bool fit(QWidget& sheet, int room);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int contentHeight() const;
    // Scrolls the field that has the keyboard back into view when it is not wholly shown.
    void keepFocusInView();

    int m_cap = kNoCap;
};

} // namespace vermix
