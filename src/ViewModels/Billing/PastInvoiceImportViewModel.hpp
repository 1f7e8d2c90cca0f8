#pragma once

// The import of past sales invoices from their PDF files, owned by the billing
// view model: the file is chosen in the open panel or dropped, uploaded for
// analysis, and what the server recognised fills the review fields and opens
// the review sheet; "Enregistrer" sends the reviewed fields back.
//
// A file is checked before it is sent: larger than 50 Mo, empty or unreadable,
// it is refused with a French toast and nothing is uploaded. The same file
// started twice while its upload runs goes once, and a confirmation clicked
// twice sends one request. An amount typed that does not read refuses the
// confirmation instead of leaving the figure out.

#include "Models/BillingModels.hpp"
// The base reaches the client through a QPointer, which needs the complete type.
#include "Services/APIService.hpp"
#include "ViewModels/Billing/InvoiceReview.hpp"
#include "ViewModels/ModuleViewModel.hpp"

#include <QStringList>

#include <memory>
#include <optional>

namespace vermix {

class BillingViewModel;

class PastInvoiceImportViewModel : public ModuleViewModel {
    Q_OBJECT

public:
    static const QString kOpenPanelTitle; // "Sélectionner une ancienne facture (PDF)"

    PastInvoiceImportViewModel(ApiService& api, ToastService& toast, BillingViewModel& host, QObject* parent = nullptr);
    ~PastInvoiceImportViewModel() override;

    // The open panel (the screen gives one limited to PDF files).
    void setOpenFilePicker(OpenFilePicker picker) { m_pickFile = std::move(picker); }

    // The review fields; they keep their values after the sheet closes.
    const ReviewedInvoiceFields& fields() const { return m_fields; }
    const QString& field(ReviewedField which) const { return fieldText(m_fields, which); }
    void setField(ReviewedField which, const QString& text);

    // Whether an upload or a confirmation runs.
    bool isImporting() const { return m_importing > 0; }
    bool isConfirming() const;

    // Asks for one PDF and imports it; cancelling does nothing.
    QCoro::Task<> pickAndImportInvoice();
    // Imports the first path; none does nothing, the others are ignored.
    void importDroppedFiles(const QStringList& paths);
    QCoro::Task<> importInvoice(QString path);
    // Sends the reviewed fields of the open review sheet.
    QCoro::Task<> confirmImportInvoice();

private:
    struct Analysis;
    QCoro::Task<> openReview(std::shared_ptr<Analysis> analysis);

    BillingViewModel& m_host;
    OpenFilePicker m_pickFile;
    ReviewedInvoiceFields m_fields;
    int m_importing = 0;
};

} // namespace vermix
