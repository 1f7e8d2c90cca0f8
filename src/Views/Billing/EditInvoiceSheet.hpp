#pragma once

// "Modifier la facture …", 460 wide: the correction of an invoice not yet
// posted. The reviewed fields (InvoiceFieldsBlock) between "Annuler" and
// "Enregistrer"; the save button ignores clicks while the customer is empty
// or a save runs, and shows a small progress indicator meanwhile.

#include "Models/BillingModels.hpp"
#include "Views/Support/FieldFocusFollower.hpp"

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;

namespace vermix {

class BillingViewModel;
class GlassPrimaryButton;
class InvoiceFieldsBlock;

class EditInvoiceSheet : public QWidget {
    Q_OBJECT

public:
    EditInvoiceSheet(BillingViewModel& vm, SalesInvoiceDto invoice, QWidget* parent = nullptr);

    void refresh();
    const SalesInvoiceDto& invoice() const { return m_invoice; }

    QLabel* titleLabel() const { return m_title; }
    InvoiceFieldsBlock* fields() const { return m_fields; }
    QPushButton* cancelButton() const { return m_cancel; }
    GlassPrimaryButton* saveButton() const { return m_save; }

private:
    QPointer<BillingViewModel> m_vm;
    FieldFocusFollower m_focus;
    SalesInvoiceDto m_invoice;
    QLabel* m_title = nullptr;
    InvoiceFieldsBlock* m_fields = nullptr;
    QPushButton* m_cancel = nullptr;
    GlassPrimaryButton* m_save = nullptr;
};

} // namespace vermix
