/*
 * Corrects one existing sales invoice through the host's active sheet: opening copies the record
 * into text fields, setField changes them as the user types, and saving parses them into a single
 * PUT. The sheet carries the invoice's id, so this class holds only the texts and a save needs the
 * correction sheet to be open. Once the write succeeds, its steps close that sheet and reload the
 * host's invoice list.
 */
#include "ViewModels/Billing/InvoiceCorrectionViewModel.hpp"

#include "Models/NumberText.hpp"
#include "ViewModels/Billing/BillingViewModel.hpp"

namespace vermix {

namespace {

const QString kInvoicesPath = QStringLiteral("/api/v1/billing/invoices");
const QString kSaveWrite = QStringLiteral("editInvoice");

} // namespace

InvoiceCorrectionViewModel::InvoiceCorrectionViewModel(ApiService& api, ToastService& toast, BillingViewModel& host,
                                                       QObject* parent)
    : ModuleViewModel(api, toast, parent)
    , m_host(host)
{
}

InvoiceCorrectionViewModel::~InvoiceCorrectionViewModel() = default;

void InvoiceCorrectionViewModel::setField(ReviewedField which, const QString& text)
{
    // A reference into m_fields, so the assignment below changes the stored text; equal text
    // returns first and notifies nobody.
    QString& target = fieldText(m_fields, which);
    if (target == text)
        return;
    target = text;
    notify();
}

bool InvoiceCorrectionViewModel::isSavingInvoiceEdit() const
{
    return isWriting(kSaveWrite);
}

void InvoiceCorrectionViewModel::openEditInvoiceForm(const SalesInvoiceDto& invoice)
{
    // Filled before the sheet is set, so the sheet opens on this invoice's texts and not on those
    // of the last one.
    m_fields = reviewedFieldsOf(invoice);
    notify();
    if (m_host.customers().empty())
        m_host.loadCustomers(); // the menu appears when they arrive
    m_host.setActiveSheet(BillingSheetKind::editInvoice(invoice));
}

QCoro::Task<> InvoiceCorrectionViewModel::saveInvoiceEdits()
{
    const auto& sheet = m_host.activeSheet();
    if (!sheet || sheet->kind != BillingSheetKind::Kind::editInvoice || !sheet->invoice())
        co_return;
    if (m_fields.customerName.isEmpty() || isSavingInvoiceEdit())
        co_return;
    const ReviewedInvoiceBody reading = readReviewedFields(m_fields);
    // Stops before any write starts; past this point reading.body holds a value, because the
    // reader sets either a refusal or a body.
    if (reading.refusal) {
        refuseField(QStringLiteral("editInvoice"), fieldKey(reading.field), *reading.refusal);
        co_return;
    }
    // Copied because the host may show another sheet while the request runs; onSuccess closes the
    // active sheet only if it still has this id.
    const QString sheetId = sheet->id();

    WriteSteps<EmptyResponse> steps;
    steps.failurePrefix = QStringLiteral("Enregistrement impossible : ");
    steps.successMessage = [](const EmptyResponse&) { return QStringLiteral("Facture mise à jour."); };
    steps.toastBeforeReload = true;
    steps.onSuccess = [this, sheetId](const EmptyResponse&) {
        if (m_host.activeSheet() && m_host.activeSheet()->id() == sheetId)
            m_host.setActiveSheet(std::nullopt);
    };
    steps.reload = [this] { return m_host.loadInvoices(); };
    const QString path = kInvoicesPath + QLatin1Char('/') + qstr(numtext::integer(sheet->invoice()->id));
    const EditInvoiceBody body = *reading.body;
    std::function<QCoro::Task<EmptyResponse>()> request = [this, path, body] {
        return api().put<EmptyResponse>(path, body);
    };
    co_await runWrite<EmptyResponse>(kSaveWrite, std::move(request), std::move(steps));
}

} // namespace vermix
