#pragma once

// The correction of a sales invoice not yet posted, owned by the billing view
// model: opening copies the invoice into six text fields and shows the
// correction sheet; saving sends them (the same body as an import's review)
// and closes the sheet. A save clicked twice sends one request; an amount
// typed that does not read refuses the save with a French toast.

#include "Models/BillingModels.hpp"
// The base reaches the client through a QPointer, which needs the complete type.
#include "Services/APIService.hpp"
#include "ViewModels/Billing/InvoiceReview.hpp"
#include "ViewModels/ModuleViewModel.hpp"

namespace vermix {

class BillingViewModel;

class InvoiceCorrectionViewModel : public ModuleViewModel {
    Q_OBJECT

public:
    InvoiceCorrectionViewModel(ApiService& api, ToastService& toast, BillingViewModel& host, QObject* parent = nullptr);
    ~InvoiceCorrectionViewModel() override;

    // The fields of the last invoice opened; they survive the sheet's closing.
    const ReviewedInvoiceFields& fields() const { return m_fields; }
    const QString& field(ReviewedField which) const { return fieldText(m_fields, which); }
    void setField(ReviewedField which, const QString& text);

    // True from just before the request until the reload after a success, or the error toast.
    bool isSavingInvoiceEdit() const;

    // Fills the fields, reads the customers in the background when none are
    // loaded, and opens the correction sheet at once.
    void openEditInvoiceForm(const SalesInvoiceDto& invoice);
    QCoro::Task<> saveInvoiceEdits();

private:
    BillingViewModel& m_host;
    ReviewedInvoiceFields m_fields;
};

} // namespace vermix
