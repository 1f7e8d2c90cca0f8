#pragma once

// The correction sheet of an invoice row: the invoice's eight texts in the
// field editor, "Annuler" and "Enregistrer". A successful save closes it; a
// refused one keeps it open with what was typed (the view model shows why).

#include "Models/PurchaseModels.hpp"
#include "Views/Support/FieldFocusFollower.hpp"

#include <QCoro/QCoroTask>
#include <QDialog>

class QPushButton;

namespace vermix {

class ActivityIndicator;
class GlassPrimaryButton;
class InvoiceEditFieldsGrid;
class PurchasesViewModel;

class PurchaseEditInvoiceSheet : public QDialog {
    Q_OBJECT

public:
    PurchaseEditInvoiceSheet(PurchasesViewModel& vm, PurchaseInvoiceDto invoice, QWidget* parent = nullptr);

    const PurchaseInvoiceDto& invoice() const { return m_invoice; }
    InvoiceEditFieldsGrid* grid() const { return m_grid; }
    QPushButton* cancelButton() const { return m_cancel; }
    GlassPrimaryButton* saveButton() const { return m_save; }
    bool isSaving() const { return m_isSaving; }

private:
    QCoro::Task<> save();
    void showSaving();

    PurchasesViewModel& m_vm;
    FieldFocusFollower m_focus;
    PurchaseInvoiceDto m_invoice;
    bool m_isSaving = false;
    InvoiceEditFieldsGrid* m_grid = nullptr;
    QPushButton* m_cancel = nullptr;
    ActivityIndicator* m_progress = nullptr;
    GlassPrimaryButton* m_save = nullptr;
};

} // namespace vermix
