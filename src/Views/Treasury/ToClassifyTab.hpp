#pragma once

// The "À classer" tab: the month cards of the selected account with the
// transactions not yet booked, each row with its anomaly badge and its
// classify button. The cards are rows of one Qt list model painted by a
// delegate (a card's header, its transactions, its bottom edge), so a month of
// thousands of transactions costs what the visible rows cost; the list is as
// tall as its rows and scrolls with the screen.

#include "ViewModels/Treasury/PendingTransactions.hpp"
#include "Views/DesignSystem/GlassRowList.hpp"

#include <QAbstractListModel>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <string>
#include <vector>

class QLabel;

namespace vermix {

class ActivityIndicator;
class TreasuryViewModel;

// The rows of the cards, rebuilt from the view model when its list moves.
class PendingListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum class Kind { header, transaction };
    struct Row {
        Kind kind = Kind::header;
        std::size_t month = 0;                    // index into months()
        const BridgeTransactionDto* tx = nullptr; // transaction rows
        bool firstCard = false;
        bool expanded = false;                    // header rows
        bool lastInCard = false;                  // transaction rows
    };
    enum Role { KindRole = Qt::UserRole + 1, MonthIdRole };

    explicit PendingListModel(TreasuryViewModel& vm, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    const Row& rowAt(int row) const { return m_rows[std::size_t(row)]; }
    const std::vector<treasury::PendingMonth>& months() const { return m_months; }
    TreasuryViewModel& viewModel() const { return *m_vm; }
    // The height of every row together: the list's height.
    int contentHeight() const { return m_contentHeight; }
    static int rowHeight(const Row& row);

    // Rebuilds when the view model's list moved; answers whether it did.
    bool sync();

private:
    void rebuild();

    QPointer<TreasuryViewModel> m_vm;
    std::vector<treasury::PendingMonth> m_months;
    std::vector<Row> m_rows;
    std::uint64_t m_revision = std::uint64_t(-1);
    int m_contentHeight = 0;
};

// Paints a row: the card's glass piece, then its content. Action ids: "toggle"
// (a month's header, anywhere on it) and "classify" (a transaction's button).
class PendingRowDelegate : public GlassRowDelegate {
    Q_OBJECT

public:
    explicit PendingRowDelegate(PendingListModel& model, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    std::vector<RowButton> buttons(const QRect& rect, const QModelIndex& index) const override;
    std::vector<RowAction> rowActions(const QModelIndex& index) const override;
    // Entrée folds or unfolds a month; a transaction's opens its menu.
    QString openActionId(const QModelIndex&) const override { return QStringLiteral("toggle"); }

    // Where a transaction row's classify button lies, in the row's rectangle.
    static QRect classifyButtonRect(const QRect& rowRect);
    void setSpinnerStep(int step) { m_spinnerStep = step; }

protected:
    void paintRow(QPainter&, const QRect&, const QModelIndex&) const override {} // paint() draws the card's piece

private:
    PendingListModel& m_model;
    int m_spinnerStep = 0;
};

class ToClassifyTab : public QWidget {
    Q_OBJECT

public:
    explicit ToClassifyTab(TreasuryViewModel& vm, QWidget* parent = nullptr);

    void refresh();
    bool showsProgress() const;
    bool showsEmptyState() const;
    GlassRowList* listView() const { return m_list; }
    PendingListModel* model() const { return m_model; }

    // The actions of a row, as a click or the keyboard starts them.
    void activateRow(int row);

private:
    QPointer<TreasuryViewModel> m_vm;
    QWidget* m_progress = nullptr;
    QWidget* m_empty = nullptr;
    GlassRowList* m_list = nullptr;
    PendingListModel* m_model = nullptr;
    PendingRowDelegate* m_delegate = nullptr;
    QTimer m_spinner;
    int m_spinnerStep = 0;
};

} // namespace vermix
