#pragma once

// The invoice rows of the invoices tab on model/view: a list model over the
// view model's invoices and the delegate that paints PurchaseInvoiceRow (who,
// number and date, amounts, confidence capsule, then the payment menu of a
// posted invoice, a progress mark while it is posted or deleted, or its
// actions: fixed asset, post, correct, delete).

#include "Views/DesignSystem/RecordListModel.hpp"
#include "Models/PurchaseModels.hpp"
#include "Views/DesignSystem/GlassRowList.hpp"

#include <QAbstractListModel>

#include <vector>

namespace vermix {

class PurchasesViewModel;

class PurchaseInvoiceListModel : public RecordListModel<PurchaseInvoiceDto> {
    Q_OBJECT

public:
    explicit PurchaseInvoiceListModel(QObject* parent = nullptr);

    const PurchaseInvoiceDto& invoice(int row) const { return record(row); }

    QVariant data(const QModelIndex& index, int role) const override;
};

// Button ids of a row: "asset", "post", "edit", "delete" (actions) and "payment" (posted);
// a posted row's menu also offers "unpaid", "partial" and "paid".
class PurchaseInvoiceRowDelegate : public GlassRowDelegate {
    Q_OBJECT

public:
    PurchaseInvoiceRowDelegate(const PurchasesViewModel& vm, const PurchaseInvoiceListModel& model,
                               QObject* parent = nullptr);

    std::vector<RowButton> buttons(const QRect& rect, const QModelIndex& index) const override;
    std::vector<RowAction> rowActions(const QModelIndex& index) const override;
    QString deleteActionId(const QModelIndex& index) const override;
    // The bin opens the tab's own question.
    bool deleteActionAsks(const QModelIndex&) const override { return true; }
    // « Comptabiliser » gives way to the posted invoice's payment menu, and the
    // reload meanwhile moves the rows under it; the payment menu opens at the
    // pointer, its first status under it.
    QString spotChangingAct(const QModelIndex& index, const QString& id) const override;

    enum class StatusArea { posted, busy, actions };
    StatusArea statusArea(const PurchaseInvoiceDto& invoice) const;

protected:
    void paintRow(QPainter& painter, const QRect& rect, const QModelIndex& index) const override;

private:
    struct Layout {
        QRect icon, texts, amounts, capsule, status;
        std::vector<RowButton> buttons;
    };
    Layout layoutFor(const QRect& rect, const PurchaseInvoiceDto& invoice) const;

    const PurchasesViewModel& m_vm;
    const PurchaseInvoiceListModel& m_model;
};

} // namespace vermix
