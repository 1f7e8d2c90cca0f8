#pragma once

// The lines of one open ledger account with their column header, painted by
// one widget (hover, clicks on the row, on the lettering badge and on the
// pencil, tooltips), so that accounts of a thousand lines stay light.
//
// The keyboard does what the mouse does on the current row: arrows, Page
// Up/Down, Home and End move it; Space or Enter selects the line for manual
// lettering; L letters the selection; Delete unletters a lettered line; F2
// opens the move popover; Escape clears the selection.

#include "ViewModels/Accounting/AccountingViewModel.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <optional>
#include <utility>

namespace vermix {

class LedgerTab;

// The lines of one open account, with their column header.
class LedgerLinesView : public QWidget {
    Q_OBJECT

public:
    enum class Part { none, row, badge, pencil };

    static constexpr int kHeaderHeight = 26;
    static constexpr int kRowHeight = 28;
    static constexpr int kRowSpacing = 2;

    LedgerLinesView(AccountingViewModel& vm, LedgerTab& tab, LedgerAccountGroup account, QWidget* parent = nullptr);

    const LedgerAccountGroup& account() const { return m_account; }
    int rowCount() const { return int(m_account.lines.size()); }
    QRect rowRect(int row) const;
    QRect badgeRect(int row) const;  // empty for an unlettered line
    QRect pencilRect(int row) const; // empty when the line has no pencil
    bool hasPencil(int row) const;
    QString rowToolTip(int row) const;
    QString badgeToolTip(int row) const;
    QColor rowBackground(int row) const;
    // The selection cell's symbol ("checkmark.square.fill", "square"), empty for a lettered line.
    QString selectionSymbol(int row) const;
    // The texts of a row's cells: date, label, debit, credit, balance.
    QStringList cellTexts(int row) const;
    QColor balanceColour(int row) const;
    std::optional<int> hoveredRow() const { return m_hovered; }
    // The row the keyboard acts on.
    int currentRow() const { return m_current; }
    void setCurrentRow(int row);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;

private:
    std::pair<int, Part> hit(const QPoint& pos) const;
    void setHovered(std::optional<int> row);
    void activate(int row, Part part);

    QPointer<AccountingViewModel> m_vm;
    LedgerTab& m_tab;
    LedgerAccountGroup m_account;
    void letterSelection();

    std::optional<int> m_hovered;
    int m_current = 0;
    std::pair<int, Part> m_pressed {-1, Part::none};
};

} // namespace vermix
