#pragma once

// The "Clients" tab: the count with "Réparer les comptes" and "Nouveau client",
// the business-line bar, the tip, the empty state, and one glass card per
// customer painted by a delegate over a list model (no widget per row). A
// card's pencil opens the customer form, its bin asks for confirmation before
// the deletion; the row's context menu (menu key) offers both to the keyboard.
// Rows are dragged onto the bar's chips as this application's customer data.

#include "Views/DesignSystem/GlassRowList.hpp"
#include "Views/DesignSystem/RecordListModel.hpp"
#include "ViewModels/Billing/BillingViewModel.hpp"

#include <QAbstractListModel>
#include <QMessageBox>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QWidget>

class QLabel;
class QToolButton;

namespace vermix {

class ActivityIndicator;
class BusinessLineFilterBar;
class EmptyStateView;
class GlassPrimaryButton;

enum class CustomerAction { edit, remove };

class CustomerListModel : public RecordListModel<BillingCustomerDto> {
    Q_OBJECT

public:
    using RecordListModel::RecordListModel;

    const BillingCustomerDto& customer(int row) const { return record(row); }
    QVariant data(const QModelIndex& index, int role) const override;

    // Rows are dragged as the customer's id (CustomerDragData).
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override;
};

// Button ids: "edit", "delete".
class CustomerRowDelegate : public GlassRowDelegate {
    Q_OBJECT

public:
    explicit CustomerRowDelegate(const CustomerListModel& model, QObject* parent = nullptr);

    // Texts of a row, as shown.
    static QString nameText(const BillingCustomerDto& customer);
    static QString totalText(const BillingCustomerDto& customer);
    static QString regimeText(const BillingCustomerDto& customer);
    // The second line's texts left of the space, then the date right of it (may be empty).
    static QStringList detailTexts(const BillingCustomerDto& customer);
    static QString lastInvoiceText(const BillingCustomerDto& customer);
    // The chips of the first line: "Particulier" for a private person, then the line's name.
    static QStringList chipTexts(const BillingCustomerDto& customer);
    // Where the pencil and the bin are drawn inside a row's rectangle.
    static QRect actionRect(const QRect& row, const BillingCustomerDto& customer, CustomerAction action);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    std::vector<RowButton> buttons(const QRect& rect, const QModelIndex& index) const override;
    std::vector<RowAction> rowActions(const QModelIndex& index) const override;
    QString deleteActionId(const QModelIndex& index) const override;
    // The bin opens the tab's own question.
    bool deleteActionAsks(const QModelIndex&) const override { return true; }

protected:
    void paintRow(QPainter&, const QRect&, const QModelIndex&) const override {} // paint() draws the whole card

private:
    const CustomerListModel& m_model;
};

class CustomersTab : public QWidget {
    Q_OBJECT

public:
    explicit CustomersTab(BillingViewModel& vm, QWidget* parent = nullptr);

    void refresh();
    // Starts an action as a click on it would (the bin asks first).
    void trigger(int row, CustomerAction action);

    QLabel* countLabel() const { return m_count; }
    QToolButton* repairButton() const { return m_repair; }
    ActivityIndicator* repairProgress() const { return m_repairProgress; }
    GlassPrimaryButton* newCustomerButton() const { return m_new; }
    BusinessLineFilterBar* filterBar() const { return m_bar; }
    QLabel* tipLabel() const { return m_tip; }
    EmptyStateView* emptyState() const { return m_empty; }
    GlassRowList* list() const { return m_list; }
    CustomerListModel* model() const { return m_model; }
    // The confirmation of a deletion while it is shown.
    QMessageBox* deleteConfirmation() const { return m_confirm; }
    // The rectangle of a row's action in the list's viewport, for tests.
    QRect actionRect(int row, CustomerAction action) const;

private:
    void confirmDelete(const BillingCustomerDto& customer);

    QPointer<BillingViewModel> m_vm;
    QLabel* m_count = nullptr;
    QToolButton* m_repair = nullptr;
    ActivityIndicator* m_repairProgress = nullptr;
    GlassPrimaryButton* m_new = nullptr;
    BusinessLineFilterBar* m_bar = nullptr;
    QLabel* m_tip = nullptr;
    EmptyStateView* m_empty = nullptr;
    GlassRowList* m_list = nullptr;
    CustomerListModel* m_model = nullptr;
    QPointer<QMessageBox> m_confirm;
    std::uint64_t m_shownRevision = std::uint64_t(-1);
};

} // namespace vermix
