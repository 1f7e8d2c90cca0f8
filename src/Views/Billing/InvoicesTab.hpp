#pragma once

// The "Factures" tab: the import drop zone, the count with "Nouvelle facture", the empty state, and
// one glass card per invoice drawn by a delegate over a list model. A card
// shows its kind and imported badges, posting label, payment menu (posted
// invoices), dates and amount, and the actions its state allows; a click on a
// painted action starts it; from the keyboard, Entrée or the menu key opens the
// card's menu of actions, and Suppr asks before deleting.

#include "Views/DesignSystem/GlassRowList.hpp"
#include "Views/DesignSystem/RecordListModel.hpp"
#include "ViewModels/Billing/BillingViewModel.hpp"

#include <QAbstractListModel>
#include <QPointer>
#include <QWidget>

class QLabel;
class QMenu;

namespace vermix {

class EmptyStateView;
class GlassPrimaryButton;
class ImportDropZone;

enum class InvoiceAction { paymentMenu, post, edit, pdf, remove };

class InvoiceListModel : public RecordListModel<SalesInvoiceDto> {
    Q_OBJECT

public:
    using RecordListModel::RecordListModel;

    const SalesInvoiceDto& invoice(int row) const { return record(row); }
    QVariant data(const QModelIndex& index, int role) const override;
};

// Button ids: "payment", "post", "edit", "pdf", "delete"; a posted invoice's
// menu also offers the payment statuses "unpaid", "partial" and "paid".
class InvoiceRowDelegate : public GlassRowDelegate {
    Q_OBJECT

public:
    InvoiceRowDelegate(BillingViewModel& vm, const InvoiceListModel& model, QObject* parent = nullptr);

    // By status: a posted invoice offers its payment menu and "PDF"; any other
    // offers "Comptabiliser", "Modifier", "PDF" and the delete button.
    static std::vector<InvoiceAction> actionsFor(const SalesInvoiceDto& invoice);
    static QString actionLabel(InvoiceAction action, const SalesInvoiceDto& invoice, bool posting);
    static std::vector<std::pair<InvoiceAction, QRect>> actionRects(const QRect& row, const SalesInvoiceDto& invoice,
                                                                    bool posting);
    static QString actionId(InvoiceAction action);
    static std::optional<InvoiceAction> actionOf(const QString& id);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    std::vector<RowButton> buttons(const QRect& rect, const QModelIndex& index) const override;
    std::vector<RowAction> rowActions(const QModelIndex& index) const override;
    QString deleteActionId(const QModelIndex& index) const override;
    // A posted invoice's « PDF » takes the place of « Comptabiliser ».
    QString spotChangingAct(const QModelIndex& index, const QString& id) const override;

protected:
    void paintRow(QPainter&, const QRect&, const QModelIndex&) const override {} // paint() draws the whole card

private:
    bool isPosting(std::int64_t id) const { return m_vm && m_vm->isPosting(id); }

    QPointer<BillingViewModel> m_vm;
    const InvoiceListModel& m_model;
};

class InvoicesTab : public QWidget {
    Q_OBJECT

public:
    explicit InvoicesTab(BillingViewModel& vm, QWidget* parent = nullptr);

    void refresh();
    // Starts an action as a click on it would (the payment action opens its menu at `where`).
    void trigger(int row, InvoiceAction action, QRect where = {});
    // The payment menu of a row: "Impayée", "Partiellement payée", "Payée".
    QMenu* paymentMenu(int row);

    ImportDropZone* dropZone() const { return m_dropZone; }
    QLabel* countLabel() const { return m_count; }
    GlassPrimaryButton* newInvoiceButton() const { return m_new; }
    EmptyStateView* emptyState() const { return m_empty; }
    GlassRowList* list() const { return m_list; }
    InvoiceListModel* model() const { return m_model; }
    QRect actionRect(int row, InvoiceAction action) const;

private:
    QPointer<BillingViewModel> m_vm;
    ImportDropZone* m_dropZone = nullptr;
    QLabel* m_count = nullptr;
    GlassPrimaryButton* m_new = nullptr;
    EmptyStateView* m_empty = nullptr;
    GlassRowList* m_list = nullptr;
    InvoiceListModel* m_model = nullptr;
    std::uint64_t m_shownRevision = std::uint64_t(-1);
};

} // namespace vermix
