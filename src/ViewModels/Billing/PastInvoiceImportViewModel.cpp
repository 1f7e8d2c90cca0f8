/*
 * Imports an invoice file in two stages: the file is read and uploaded for analysis, then the user
 * reviews the answer and confirms it with a PUT. The picker and the drop both lead to
 * importInvoice, whose write steps fill the fields and hand over to openReview. The confirmation
 * takes the invoice id from the host's active sheet and the values from the fields. Each coroutine
 * that touches members after a wait checks first that the object still exists.
 */
#include "ViewModels/Billing/PastInvoiceImportViewModel.hpp"

#include "Models/NumberText.hpp"
#include "ViewModels/Billing/BillingViewModel.hpp"

#include <QFileInfo>

namespace vermix {

namespace {

const QString kAnalyzePath = QStringLiteral("/api/v1/billing/invoices/import/analyze");
const QString kInvoicesPath = QStringLiteral("/api/v1/billing/invoices");

QString idText(std::int64_t id)
{
    return qstr(numtext::integer(id));
}

} // namespace

const QString PastInvoiceImportViewModel::kOpenPanelTitle = QStringLiteral("Sélectionner une ancienne facture (PDF)");

// What an analysis answered, handed from the request to the steps after it.
struct PastInvoiceImportViewModel::Analysis {
    // Empty until onSuccess stores the answer; openReview does nothing while it is empty.
    std::optional<SalesInvoiceAnalyzeResultDto> result;
};

PastInvoiceImportViewModel::PastInvoiceImportViewModel(ApiService& api, ToastService& toast, BillingViewModel& host,
                                                       QObject* parent)
    : ModuleViewModel(api, toast, parent)
    , m_host(host)
{
}

PastInvoiceImportViewModel::~PastInvoiceImportViewModel() = default;

void PastInvoiceImportViewModel::setField(ReviewedField which, const QString& text)
{
    QString& target = fieldText(m_fields, which);
    if (target == text)
        return;
    target = text;
    notify();
}

bool PastInvoiceImportViewModel::isConfirming() const
{
    const auto& sheet = m_host.activeSheet();
    // Rebuilds the key that confirmImportInvoice writes under, "confirm:42" for analysis 42; the
    // two must stay the same. With the id in the key, a save of one invoice does not mark the
    // review of another as busy.
    return sheet && sheet->analysis() && isWriting(QStringLiteral("confirm:") + idText(sheet->analysis()->id));
}

QCoro::Task<> PastInvoiceImportViewModel::pickAndImportInvoice()
{
    if (!m_pickFile)
        co_return;
    QPointer<PastInvoiceImportViewModel> self(this);
    const std::optional<QString> path = co_await m_pickFile(kOpenPanelTitle);
    // The object may be destroyed while the picker is open, so self is tested first. No path, or
    // an empty one, ends the import without a message.
    if (!self || !path || path->isEmpty())
        co_return;
    co_await importInvoice(*path);
}

void PastInvoiceImportViewModel::importDroppedFiles(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    // Takes the first file and ignores the others. The task is not awaited: a QCoro task starts at
    // the call and goes on by itself.
    importInvoice(paths.front());
}

QCoro::Task<> PastInvoiceImportViewModel::importInvoice(QString path)
{
    QPointer<PastInvoiceImportViewModel> self(this);
    // The absolute path gives a relative and a full spelling of the same file one key, while
    // different files can be imported side by side.
    const QString key = QStringLiteral("import:") + QFileInfo(path).absoluteFilePath();
    if (isWriting(key))
        co_return; // this file is already on its way: once is enough

    // A count and not a flag, since several files may be under way: the first to finish must not
    // end the busy state of the others. Each increment needs one decrement, either after a failed
    // reading or at the end.
    ++m_importing;
    notify();
    std::optional<UploadFile> read = co_await readForUpload(key, path, kMaxUploadFileBytes);
    if (!self)
        co_return;
    // Covers every reading that goes no further, so the returns below must not decrement again.
    if (!read || read->problem != UploadFile::Problem::none) {
        --m_importing;
        notify();
    }
    if (!read)
        co_return;
    const UploadFile& file = *read;
    switch (file.problem) {
    case UploadFile::Problem::none:
        break;
    case UploadFile::Problem::tooLarge:
        showToast(uploadTooLargeMessage(file.name), ToastType::error);
        co_return;
    case UploadFile::Problem::empty:
        showToast(QStringLiteral("Le fichier « %1 » est vide : aucune facture à importer.").arg(file.name),
                  ToastType::error);
        co_return;
    case UploadFile::Problem::unreadable:
        showToast(QStringLiteral("Impossible de lire le fichier."), ToastType::error);
        co_return;
    }

    // Shared because both steps need it: onSuccess writes the answer and reload passes it to
    // openReview. Each lambda holds its own reference, so it does not depend on this coroutine's
    // frame.
    auto analysis = std::make_shared<Analysis>();
    WriteSteps<SalesInvoiceAnalyzeResultDto> steps;
    steps.failurePrefix = QStringLiteral("Import impossible : ");
    steps.onSuccess = [this, analysis](const SalesInvoiceAnalyzeResultDto& result) {
        analysis->result = result;
        m_fields = reviewedFieldsOf(result);
    };
    steps.reload = [this, analysis] { return openReview(analysis); };
    const QString name = file.name;
    const QByteArray bytes = file.bytes;
    // Named first: g++ 12 destroys the temporaries of a co_await expression twice.
    std::function<QCoro::Task<SalesInvoiceAnalyzeResultDto>()> request = [this, name, bytes] {
        return api().postMultipart<SalesInvoiceAnalyzeResultDto>(kAnalyzePath, QStringLiteral("file"), name, bytes);
    };
    co_await runWrite<SalesInvoiceAnalyzeResultDto>(key, std::move(request), std::move(steps));
    if (!self)
        co_return;
    // Reached after success and after a failed request alike, once runWrite has returned.
    --m_importing;
    notify();
}

QCoro::Task<> PastInvoiceImportViewModel::openReview(std::shared_ptr<Analysis> analysis)
{
    QPointer<PastInvoiceImportViewModel> self(this);
    if (!analysis->result)
        co_return;
    const SalesInvoiceAnalyzeResultDto result = *analysis->result;
    // The review offers the existing customers: read them first when none are loaded.
    if (m_host.customers().empty()) {
        // Awaited, so the loading has ended before the sheet opens; the object may be gone by
        // then, hence the second check.
        co_await m_host.loadCustomers();
        if (!self)
            co_return;
    }
    m_host.setActiveSheet(BillingSheetKind::importReview(result));
    showToast(importedToast(result), ToastType::info);
    // Comes after the sheet and the toast, so the review does not wait for the list to reload.
    co_await m_host.loadInvoices();
}

QCoro::Task<> PastInvoiceImportViewModel::confirmImportInvoice()
{
    const auto& sheet = m_host.activeSheet();
    if (!sheet || sheet->kind != BillingSheetKind::Kind::importReview || !sheet->analysis())
        co_return;
    // An empty customer name sends nothing and shows no message.
    if (m_fields.customerName.isEmpty())
        co_return;
    const ReviewedInvoiceBody reading = readReviewedFields(m_fields);
    if (reading.refusal) {
        refuseField(QStringLiteral("importReview"), fieldKey(reading.field), *reading.refusal);
        co_return;
    }
    // The id and the sheet's id are copied now, because the host's active sheet can change while
    // the request runs.
    const std::int64_t id = sheet->analysis()->id;
    const QString sheetId = sheet->id();

    WriteSteps<EmptyResponse> steps;
    steps.failurePrefix = QStringLiteral("Enregistrement impossible : ");
    steps.successMessage = [](const EmptyResponse&) { return QStringLiteral("Facture importée enregistrée."); };
    steps.toastBeforeReload = true;
    steps.onSuccess = [this, sheetId](const EmptyResponse&) {
        // Closes this review only: a sheet opened since stays.
        if (m_host.activeSheet() && m_host.activeSheet()->id() == sheetId)
            m_host.setActiveSheet(std::nullopt);
    };
    steps.reload = [this] { return m_host.loadInvoices(); };
    const QString path = kInvoicesPath + QLatin1Char('/') + idText(id);
    const ImportInvoiceBody body = *reading.body;
    std::function<QCoro::Task<EmptyResponse>()> request = [this, path, body] {
        return api().put<EmptyResponse>(path, body);
    };
    // The analysis id serves as the invoice id in the path and also names the write, so a second
    // confirmation of the same invoice meets the same key.
    const QString key = QStringLiteral("confirm:") + idText(id);
    co_await runWrite<EmptyResponse>(key, std::move(request), std::move(steps));
}

} // namespace vermix
