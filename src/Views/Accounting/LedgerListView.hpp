#pragma once

// The general ledger's one list view: class, family and account headers and
// the open accounts' lines, rows of a LedgerRowsModel painted by a
// LedgerRowDelegate. Only the visible rows are painted, and the list scrolls
// its rows itself, so a ledger of a hundred thousand open lines costs what
// the rows on screen cost. The only widget over the rows is the lettering
// toolbar of the selection's account.
//
// Mouse and keyboard do the same things: a click on a class or account
// header, or Space/Enter on it, opens or closes it (Right opens, Left closes);
// a click on an unlettered line, or Space/Enter, selects it for manual
// lettering; L letters a balanced selection; the badge, or Delete, unletters
// a lettered line; the pencil, or F2, opens the move popover; Escape clears
// the selection. On an account header, the eraser (or Delete) asks before
// unlettering the whole account and the merge symbol opens the merge sheet;
// the context-menu key offers both.

#include "Views/Accounting/LedgerRowDelegate.hpp"
#include "Views/Accounting/LedgerRowsModel.hpp"
#include "Views/Accounting/SelectionToolbar.hpp"
#include "Views/DesignSystem/DoubleClicks.hpp"

#include <QListView>
#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <optional>

namespace vermix {

class AccountingViewModel;
class LedgerTab;

class LedgerListView : public QListView, public doubleclicks::PaintedControls {
    Q_OBJECT

public:
    using Part = LedgerRowDelegate::Part;

    LedgerListView(AccountingViewModel& vm, LedgerTab& tab, QWidget* parent = nullptr);

    LedgerRowsModel* rowsModel() const { return m_model; }
    LedgerRowDelegate* rowDelegate() const { return m_delegate; }
    // Takes the view model's groups, open classes and accounts and selection.
    void refresh();

    // The row under the pointer, if any.
    std::optional<int> hoveredRow() const { return m_hovered; }
    // A part of a row in the viewport's coordinates (the row scrolled into view first when asked).
    QRect partRect(int row, Part part, bool scrollIntoView = true);
    // Does what a click on that part of the row does.
    void activate(int row, Part part);
    // The lettering toolbar over the selection's account, while it shows.
    SelectionToolbar* selectionToolbar() const { return m_toolbar; }

    void keyboardSearch(const QString& search) override;
    // A lettered line's badge: unlettered at once, the line's row then stands there.
    QString spotChangingActAt(const QPoint& global) const override;

    // Rows are placed from the heights the rows model keeps per header and per
    // run of lines: laying the list out costs per account, not per row.
    QRect visualRect(const QModelIndex& index) const override;
    QModelIndex indexAt(const QPoint& point) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

protected:
    void doItemsLayout() override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    bool isIndexHidden(const QModelIndex& index) const override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags flags) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    QSize viewportSizeHint() const override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    std::pair<int, Part> hitAt(const QPoint& pos) const;
    void setHovered(std::optional<int> row);
    void letterSelection();
    void syncToolbar();
    bool toggle(int row, std::optional<bool> open);
    // The part of a row and the record it shows (class, account, line), as a
    // key that survives the rows being drawn anew; empty off every part.
    QString targetOf(std::pair<int, Part> hit) const;

    QPointer<AccountingViewModel> m_vm;
    LedgerTab& m_tab;
    LedgerRowsModel* m_model = nullptr;
    static constexpr int kReleaseDelayMs = 250;
    QTimer m_releaseTimer;
    LedgerRowDelegate* m_delegate = nullptr;
    std::optional<int> m_hovered;
    QString m_pressed; // the part and record a left press came down on (targetOf)
    QPointer<SelectionToolbar> m_toolbar;
    std::uint64_t m_toolbarRevision = 0;
    std::string m_toolbarAccount;
};

} // namespace vermix
