#pragma once

// The "Devis" tab: the count with "Nouveau devis", the empty state, and one
// glass card per quote drawn by a delegate over a list model (no widget per
// row). A card's actions are painted buttons: a click on one starts the
// operation; from the keyboard, Entrée or the menu key opens the card's menu
// of actions, and Suppr asks before deleting.

#include "Views/DesignSystem/GlassRowList.hpp"
#include "Views/DesignSystem/RecordListModel.hpp"
#include "ViewModels/Billing/BillingViewModel.hpp"

#include <QAbstractListModel>
#include <QPointer>
#include <QWidget>

class QLabel;

namespace vermix {

class EmptyStateView;
class GlassPrimaryButton;

enum class QuoteAction { send, pdf, convert, remove };

class QuoteListModel : public RecordListModel<QuoteDto> {
    Q_OBJECT

public:
    using RecordListModel::RecordListModel;

    const QuoteDto& quote(int row) const { return record(row); }
    QVariant data(const QModelIndex& index, int role) const override;
};

// Button ids: "send", "pdf", "convert", "delete".
class QuoteRowDelegate : public GlassRowDelegate {
    Q_OBJECT

public:
    explicit QuoteRowDelegate(const QuoteListModel& model, QObject* parent = nullptr);

    // The actions of a quote, in order: the convert action only for an
    // accepted quote ("accepted", exact) not yet converted.
    static std::vector<QuoteAction> actionsFor(const QuoteDto& quote);
    static QString actionLabel(QuoteAction action);
    static QString actionId(QuoteAction action);
    static std::optional<QuoteAction> actionOf(const QString& id);
    // Where each action is drawn inside a row's rectangle.
    static std::vector<std::pair<QuoteAction, QRect>> actionRects(const QRect& row, const QuoteDto& quote);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    std::vector<RowButton> buttons(const QRect& rect, const QModelIndex& index) const override;
    std::vector<RowAction> rowActions(const QModelIndex& index) const override;
    QString deleteActionId(const QModelIndex& index) const override;

protected:
    void paintRow(QPainter&, const QRect&, const QModelIndex&) const override {} // paint() draws the whole card

private:
    const QuoteListModel& m_model;
};

class QuotesTab : public QWidget {
    Q_OBJECT

public:
    explicit QuotesTab(BillingViewModel& vm, QWidget* parent = nullptr);

    void refresh();
    // Starts an action as a click on it would.
    void trigger(int row, QuoteAction action);

    QLabel* countLabel() const { return m_count; }
    GlassPrimaryButton* newQuoteButton() const { return m_new; }
    EmptyStateView* emptyState() const { return m_empty; }
    GlassRowList* list() const { return m_list; }
    QuoteListModel* model() const { return m_model; }
    // The rectangle of a row's action in the list's viewport, for tests.
    QRect actionRect(int row, QuoteAction action) const;

private:
    QPointer<BillingViewModel> m_vm;
    QLabel* m_count = nullptr;
    GlassPrimaryButton* m_new = nullptr;
    EmptyStateView* m_empty = nullptr;
    GlassRowList* m_list = nullptr;
    QuoteListModel* m_model = nullptr;
    std::uint64_t m_shownRevision = std::uint64_t(-1);
};

} // namespace vermix
