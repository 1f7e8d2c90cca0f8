#pragma once

// Paints the rows of the ledger list: the slices of the class card, of the
// class-4 family frame and of the account card a row sits in, then the row's
// own content (class header with its totals, family header, account header
// with its eraser and merge symbols, column titles, a line with its selection
// box, lettering badge, amounts, running balance and pencil). It also tells
// where each clickable part of a row lies, for the clicks and tooltips.

#include "Views/Accounting/LedgerRowsModel.hpp"

#include <QColor>
#include <QPointer>
#include <QStyledItemDelegate>

namespace vermix {

class AccountingViewModel;
class LedgerListView;

class LedgerRowDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    // What a point of a row touches.
    enum class Part { none, toggle, eraser, merge, row, badge, pencil };

    LedgerRowDelegate(AccountingViewModel& vm, LedgerListView& view);

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Rectangles inside a row's item rectangle `item`; empty when the row has no such part.
    static QRect accountCardRect(const QRect& item, const LedgerRowsModel::Row& row);
    static QRect partRect(const QRect& item, const LedgerRowsModel::Row& row, Part part);
    static Part hit(const QRect& item, const LedgerRowsModel::Row& row, const QPoint& pos);

    // The slices of the class card, family frame and account card in a row.
    static void paintCards(QPainter& painter, const QRect& item, const LedgerRowsModel::Row& row);
    // How a line row looks, given whether it is selected and hovered.
    static bool hasPencil(const LedgerRowsModel::Row& row);
    static QColor lineBackground(const LedgerRowsModel::Row& row, bool selected, bool hovered);
    // "checkmark.square.fill", "square"; empty for a lettered line.
    static QString selectionSymbol(const LedgerRowsModel::Row& row, bool selected);
    static QColor balanceColour(const LedgerRowsModel::Row& row);
    // The tooltips of a line: its row (unlettered lines) and its badge (lettered ones).
    static QString rowToolTip(const LedgerRowsModel::Row& row);
    static QString badgeToolTip(const LedgerRowsModel::Row& row);
    static QString partToolTip(const LedgerRowsModel::Row& row, Part part);

private:
    void paintClassHeader(QPainter& painter, const QRect& item, const LedgerRowsModel::Row& row) const;
    void paintFamilyHeader(QPainter& painter, const QRect& item, const LedgerRowsModel::Row& row) const;
    void paintAccountHeader(QPainter& painter, const QRect& item, const LedgerRowsModel::Row& row) const;
    void paintColumnHeader(QPainter& painter, const QRect& item, const LedgerRowsModel::Row& row) const;
    void paintLine(QPainter& painter, const QRect& item, const LedgerRowsModel::Row& row, bool hovered) const;

    QPointer<AccountingViewModel> m_vm;
    LedgerListView& m_view;
};

} // namespace vermix
