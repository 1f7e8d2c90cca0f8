/*
 * Drives the purchases screen by fetching its lists and records, sending its writes and holding
 * the text of its forms. A read takes a token from loads().begin(), awaits the GET, drops the
 * answer if the view model is gone or a newer read of that kind has begun, then stores the value
 * and calls notify(). A write packs a body, a request function and a WriteSteps, and hands them to
 * runWrite() under a key; its reload step holds what follows a success, usually a toast and fresh
 * data. Posting is a write that awaits other writes, so its inner steps need keys of their own.
 * Revision counters move with the data they describe, before the notify() that tells the views.
 */
#include "ViewModels/Purchases/PurchasesViewModel.hpp"

#include "Models/NumberText.hpp"
#include "Services/APIService.hpp"
#include "ViewModels/FixedAssets/FixedAssetPaths.hpp"
#include "ViewModels/Purchases/PurchaseTexts.hpp"
#include "ViewModels/TypedAmount.hpp"

#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <exception>

namespace vermix {

namespace {

// One request fetches the whole list and there is no paging: the screen shows what this single
// answer holds.
const QString kInvoicesPath = QStringLiteral("/api/v1/purchases/invoices?limit=200");
// Ends with a slash because the id is appended directly, then a suffix for some operations:
// invoice 42 gives ".../invoices/42" for an edit and ".../invoices/42/payment" for its payment
// status.
const QString kInvoicePath = QStringLiteral("/api/v1/purchases/invoices/");
const QString kAnalyzePath = QStringLiteral("/api/v1/purchases/analyze");
const QString kSuppliersPath = QStringLiteral("/api/v1/purchases/suppliers");
const QString kSupplierPath = QStringLiteral("/api/v1/purchases/suppliers/");
const QString kSchedulePath = QStringLiteral("/api/v1/purchases/payment-schedule");
const QString kDashboardPath = QStringLiteral("/api/v1/purchases/dashboard");
const QString kAccountsPath = QStringLiteral("/api/v1/accounting/accounts");
// This and the next name refer to the paths declared in fixedassetpaths instead of repeating their
// text, so a change there reaches this screen too.
const QString& kCategoriesPath = fixedassetpaths::kCategories;
const QString& kAssetFromInvoicePath = fixedassetpaths::kFromInvoice;

const QString kOpenPanelTitle = QStringLiteral("Sélectionner une facture d'achat (PDF, JPG, PNG)");
const QString kCardDescription = QStringLiteral("Facture achat OCR");

// A step whose failure was already reported with its own toast.
struct AlreadyReported : std::exception {
    // This text is not meant for the user. The exception only makes the surrounding runWrite()
    // fail, and the writes that throw it set toastOnFailure to false so that one failure does not
    // show two toasts.
    const char* what() const noexcept override { return ""; }
};

// Also formats whole numbers that are not ids, such as payment terms in days and asset durations
// in months.
QString idText(std::int64_t id)
{
    return QString::fromStdString(numtext::integer(id));
}

// The key of one write on one record: the same key never runs twice at once.
QString writeKey(const char* operation, std::int64_t id)
{
    // Operation and id are joined by a colon: "post" on invoice 42 gives "post:42". The
    // isPosting-style queries rebuild the key from the same word, so a changed word must change in
    // both places.
    return QString::fromLatin1(operation) + QLatin1Char(':') + idText(id);
}

// Turns an empty form field into an unset optional, so the request body tells "nothing entered"
// apart from a text. Fields converted with stdstr() directly are set even when empty.
std::optional<std::string> unlessEmpty(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    return stdstr(text);
}

} // namespace

QString purchasesTabTitle(PurchasesTab tab)
{
    // There is no default case, so a compiler can warn here when a tab is added without a title.
    switch (tab) {
    case PurchasesTab::invoices: return QStringLiteral("Factures");
    case PurchasesTab::suppliers: return QStringLiteral("Fournisseurs");
    case PurchasesTab::schedule: return QStringLiteral("Échéancier");
    case PurchasesTab::dashboard: return QStringLiteral("Tableau de bord");
    }
    // Reached only for a value outside the enumerators, for instance one cast from an integer.
    return {};
}

std::optional<PurchasesTab> purchasesTabFromTitle(const QString& title)
{
    // Searches the list of tabs by the title each one produces. The titles therefore have to stay
    // distinct, and a tab left out of allPurchasesTabs() cannot be found.
    return findTitled(allPurchasesTabs(), purchasesTabTitle, title);
}

const std::vector<PurchasesTab>& allPurchasesTabs()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for callers.
    static const std::vector<PurchasesTab> tabs {PurchasesTab::invoices, PurchasesTab::suppliers,
                                                 PurchasesTab::schedule, PurchasesTab::dashboard};
    return tabs;
}

PurchasesViewModel::PurchasesViewModel(ApiService& api, ToastService& toast, QObject* parent)
    : ModuleViewModel(api, toast, parent)
{
}

PurchasesViewModel::~PurchasesViewModel() = default;

bool PurchasesViewModel::isPosting(std::int64_t invoiceId) const
{
    // Looks at the "post" key, which postInvoice() and postAnalyzedInvoice() share. A direct call
    // of postAccounting() runs under "post-accounting" and does not show here.
    return isWriting(writeKey("post", invoiceId));
}

bool PurchasesViewModel::isDeleting(std::int64_t invoiceId) const
{
    return isWriting(writeKey("delete", invoiceId));
}

// Drops the analysis card only if it belongs to this invoice: after invoice 7 is posted, a card
// showing invoice 9 stays. It does not call notify(), so the caller has to do so afterwards.
void PurchasesViewModel::clearAnalyzeResultOf(std::int64_t invoiceId)
{
    if (m_lastAnalyzeResult && m_lastAnalyzeResult->invoiceId == invoiceId) {
        m_lastAnalyzeResult.reset();
        ++m_analyzeRevision;
    }
}

void PurchasesViewModel::dismissAnalyzeResult()
{
    if (!m_lastAnalyzeResult)
        return;
    m_lastAnalyzeResult.reset();
    ++m_analyzeRevision;
    notify();
}

// ---- Reads ---------------------------------------------------------------------------------

QCoro::Task<> PurchasesViewModel::load()
{
    // The view model can be destroyed while a request is awaited. The QPointer then turns null,
    // and it must be tested after each co_await before a member is touched.
    QPointer<PurchasesViewModel> self(this);
    // Starting a load makes earlier tokens of the same kind stale. If load() is called twice, the
    // first call finds its token outdated when its answer arrives and leaves the state to the
    // second.
    const auto token = loads().begin(kInvoicesLoad);
    m_isLoading = true;
    m_errorMessage.reset();
    notify();

    auto result = co_await attempt(api().get<PurchaseInvoiceListDto>(kInvoicesPath));
    // The order of the tests matters: loads() belongs to this object, so self has to be checked
    // first.
    if (!self || !loads().isCurrent(token, kInvoicesLoad))
        co_return; // a newer load finishes the work
    if (result.ok()) {
        // An answer without an invoices field counts as an empty list. A failed load does not come
        // here, so the earlier list stays beside the error message.
        m_invoices = std::move(result.value->invoices).value_or(std::vector<PurchaseInvoiceDto> {});
        ++m_invoicesRevision;
    } else {
        m_errorMessage = QStringLiteral("Impossible de charger les achats : ") + result.error;
    }
    // Notifies before the accounts and categories are fetched, so the invoices or the error appear
    // without waiting for them.
    notify();

    // Accounts and categories are fetched only while their list is empty. A filled list is reused
    // by later loads, and one that failed to load is tried again at the next load().
    if (m_accounts.empty()) {
        co_await loadAccounts();
        if (!self || !loads().isCurrent(token, kInvoicesLoad))
            co_return;
    }
    if (m_fixedAssetCategories.empty()) {
        co_await loadFixedAssetCategories();
        if (!self || !loads().isCurrent(token, kInvoicesLoad))
            co_return;
    }
    // The loading flag covers the two side lists as well, and only the load that is still current
    // clears it. A superseded one leaves it set for its successor.
    m_isLoading = false;
    notify();
}

QCoro::Task<> PurchasesViewModel::loadAccounts()
{
    QPointer<PurchasesViewModel> self(this);
    const auto token = loads().begin(kAccountsLoad);
    // Runs under its own load kind, so it neither cancels an invoice load nor is cancelled by one.
    auto result = co_await attempt(api().get<AccountingAccountListDto>(kAccountsPath));
    if (!self || !loads().isCurrent(token, kAccountsLoad) || !result.ok())
        co_return; // the chart is optional: the menu says it is unavailable
    m_accounts = std::move(result.value->accounts).value_or(std::vector<AccountingAccountItemDto> {});
    notify();
}

QCoro::Task<> PurchasesViewModel::loadFixedAssetCategories()
{
    QPointer<PurchasesViewModel> self(this);
    const auto token = loads().begin(kCategoriesLoad);
    auto result = co_await attempt(api().get<std::vector<FixedAssetCategoryDto>>(kCategoriesPath));
    if (!self || !loads().isCurrent(token, kCategoriesLoad) || !result.ok())
        co_return;
    // The answer is a bare array here, not an object wrapping a list, so it is moved over whole.
    m_fixedAssetCategories = std::move(*result.value);
    notify();
}

// Shared body of the three tab loads. T is the type to decode, busy points to the member flag of
// that tab, and apply stores the value and bumps its revision. The parameters are taken by value
// because they must live in the coroutine frame after the caller, a plain function, has returned.
template <class T, class Apply>
QCoro::Task<> PurchasesViewModel::loadTab(LoadKind kind, QString path, bool PurchasesViewModel::*busy,
                                          QString failurePrefix, Apply apply)
{
    QPointer<PurchasesViewModel> self(this);
    const auto token = loads().begin(kind);
    this->*busy = true;
    notify();
    auto result = co_await attempt(api().get<T>(path));
    // Returning here leaves the busy flag alone on purpose: a newer load of the same kind has set
    // it too and will clear it when it ends.
    if (!self || !loads().isCurrent(token, kind))
        co_return;
    // apply captures a raw this. That holds because it is called only here, after self was checked
    // and with no co_await in between.
    if (result.ok())
        apply(std::move(*result.value));
    else
        showToast(failurePrefix + result.error, ToastType::error);
    // Cleared after a failure as well as a success. On failure the earlier data stays, since apply
    // was not called.
    this->*busy = false;
    notify();
}

QCoro::Task<> PurchasesViewModel::loadSuppliers()
{
    return loadTab<PurchaseSuppliersListDto>(kSuppliersLoad, kSuppliersPath, &PurchasesViewModel::m_isLoadingSuppliers,
                                             QStringLiteral("Impossible de charger les fournisseurs : "),
                                             [this](PurchaseSuppliersListDto list) {
                                                 m_suppliers = std::move(list.suppliers)
                                                                   .value_or(std::vector<PurchaseSupplierDto> {});
                                                 ++m_suppliersRevision;
                                             });
}

QCoro::Task<> PurchasesViewModel::loadPaymentSchedule()
{
    // T is itself an optional, so an answer that decodes to no schedule still counts as a success:
    // the stored schedule is cleared and no error toast appears. The dashboard works the same way.
    return loadTab<std::optional<PurchasePaymentScheduleDto>>(
        kScheduleLoad, kSchedulePath, &PurchasesViewModel::m_isLoadingSchedule,
        QStringLiteral("Impossible de charger l'échéancier : "),
        [this](std::optional<PurchasePaymentScheduleDto> schedule) {
            m_paymentSchedule = std::move(schedule);
            ++m_scheduleRevision;
        });
}

QCoro::Task<> PurchasesViewModel::loadDashboard()
{
    return loadTab<std::optional<PurchaseDashboardDto>>(kDashboardLoad, kDashboardPath,
                                                        &PurchasesViewModel::m_isLoadingDashboard,
                                                        QStringLiteral("Impossible de charger le tableau de bord : "),
                                                        [this](std::optional<PurchaseDashboardDto> dashboard) {
                                                            m_dashboard = std::move(dashboard);
                                                            ++m_dashboardRevision;
                                                        });
}

QCoro::Task<> PurchasesViewModel::loadTabData()
{
    switch (m_selectedTab) {
    // The invoices tab fetches nothing here; its data comes from load().
    case PurchasesTab::invoices: break;
    case PurchasesTab::suppliers: co_await loadSuppliers(); break;
    case PurchasesTab::schedule: co_await loadPaymentSchedule(); break;
    case PurchasesTab::dashboard: co_await loadDashboard(); break;
    }
}

void PurchasesViewModel::setSelectedTab(PurchasesTab tab)
{
    if (tab == m_selectedTab)
        return;
    // Set before loadTabData(), which reads m_selectedTab to choose the request.
    m_selectedTab = tab;
    notify();
    // The returned task is dropped on purpose. A QCoro task starts at once and runs on without its
    // handle, so this setter does not wait for the data.
    loadTabData();
}

// ---- Analysis ------------------------------------------------------------------------------

QCoro::Task<> PurchasesViewModel::pickAndAnalyzeInvoice()
{
    // Calling an empty std::function throws, so without an installed panel the command does
    // nothing.
    if (!m_openPanel)
        co_return;
    QPointer<PurchasesViewModel> self(this);
    const std::optional<QString> path = co_await m_openPanel(kOpenPanelTitle);
    // A cancelled dialog gives no path, and the command then ends without a toast.
    if (!self || !path || path->isEmpty())
        co_return;
    co_await analyzeInvoice(*path);
}

QCoro::Task<> PurchasesViewModel::analyzeDroppedFiles(QStringList paths)
{
    QPointer<PurchasesViewModel> self(this);
    // The references point into paths, which is a by-value parameter kept in the coroutine frame,
    // so they survive each wait. A file that is refused with a toast does not stop the ones after
    // it.
    for (const QString& path : paths) {
        co_await analyzeInvoice(path);
        if (!self)
            co_return;
    }
}

QCoro::Task<> PurchasesViewModel::analyzeInvoice(QString path)
{
    QPointer<PurchasesViewModel> self(this);
    const QFileInfo info(path);
    const QString name = info.fileName();
    // The absolute path makes two spellings of a file share a key: with /tmp as working directory,
    // "a.pdf" and "/tmp/a.pdf" both give "analyze:/tmp/a.pdf".
    const QString key = QStringLiteral("analyze:") + info.absoluteFilePath();
    if (isWriting(key))
        co_return; // the same file is already being analysed: once is enough

    // A counter and not a flag, because different files can be analysed at the same time. With two
    // running it is 2; when the first ends it drops to 1 and isAnalyzing() stays true.
    ++m_analyzing;
    notify();
    // Every path that leaves after the increment with the object still alive must call this
    // exactly once, or isAnalyzing() would stay true. It captures a raw this, so self has to be
    // checked before the call.
    const auto finish = [this] {
        --m_analyzing;
        notify();
    };

    // The file is read whole; a size above the limit is refused before reading.
    std::optional<UploadFile> read = co_await readForUpload(key, path, kMaxUploadFileBytes);
    if (!self)
        co_return;
    // No value means there is nothing to send. The busy count is taken back and no toast is shown
    // from here.
    if (!read) {
        finish();
        co_return;
    }
    UploadFile& file = *read;
    // A file that was read but cannot be used gets a message for its own problem and never reaches
    // the server.
    if (file.problem != UploadFile::Problem::none) {
        switch (file.problem) {
        case UploadFile::Problem::tooLarge:
            showToast(uploadTooLargeMessage(name), ToastType::error);
            break;
        case UploadFile::Problem::empty:
            showToast(QStringLiteral("Le fichier « %1 » est vide : aucune facture à analyser.").arg(name),
                      ToastType::error);
            break;
        default:
            showToast(QStringLiteral("Impossible de lire le fichier sélectionné."), ToastType::error);
            break;
        }
        finish();
        co_return;
    }
    QByteArray bytes = std::move(file.bytes);

    WriteSteps<PurchaseAnalyzeResultDto> steps;
    steps.failurePrefix = QStringLiteral("Analyse impossible : ");
    // Reloads the invoice list after an analysis, so that it reflects what the server now holds.
    steps.reload = [this, self]() -> QCoro::Task<> {
        if (self)
            co_await load();
    };
    // Named first: g++ 12 destroys the temporaries of a co_await expression twice.
    std::function<QCoro::Task<PurchaseAnalyzeResultDto>()> request = [this, self, name, bytes]() mutable -> QCoro::Task<PurchaseAnalyzeResultDto> {
            // The lambda is mutable so that the file's bytes can be moved into the upload instead
            // of copied. Treat the request as good for a single call.
            PurchaseAnalyzeResultDto result = co_await api().postMultipart<PurchaseAnalyzeResultDto>(
                kAnalyzePath, QStringLiteral("file"), name, std::move(bytes));
            // The upload can outlive the view model. The result is still returned to runWrite(),
            // but the card, the preview and the toast are touched only if the object exists.
            if (self) {
                m_lastAnalyzeResult = result;
                m_lastOcrPreview = result.ocrTextPreview ? qstr(*result.ocrTextPreview) : QString();
                ++m_analyzeRevision;
                showToast(purchasetext::analysisToast(result), ToastType::success);
                notify();
            }
            co_return result;
        };
    auto write = runWrite<PurchaseAnalyzeResultDto>(key, std::move(request), std::move(steps));
    co_await write;
    if (self)
        finish();
}

// ---- Invoice writes ------------------------------------------------------------------------

QCoro::Task<bool> PurchasesViewModel::saveInvoiceEdits(std::int64_t invoiceId, InvoiceCorrection correction)
{
    PurchaseInvoiceEditsBody body;
    // Cleared text fields are sent as unset, not as empty strings. The three amounts are passed on
    // as the correction holds them.
    body.supplierName = unlessEmpty(correction.supplierName);
    body.supplierVat = unlessEmpty(correction.supplierVat);
    body.invoiceNumber = unlessEmpty(correction.invoiceNumber);
    body.invoiceDate = unlessEmpty(correction.invoiceDate);
    body.amountHt = correction.amountHt;
    body.amountTva = correction.amountTva;
    body.amountTtc = correction.amountTtc;
    body.expenseAccountNumber = unlessEmpty(correction.expenseAccount);

    WriteSteps<EmptyResponse> steps;
    steps.failurePrefix = QStringLiteral("Enregistrement impossible : ");
    const QString path = kInvoicePath + idText(invoiceId);
    // Named first: g++ 12 destroys the temporaries of a co_await expression twice.
    std::function<QCoro::Task<EmptyResponse>()> request = [this, path, body] { return api().put<EmptyResponse>(path, body); };
    // Has its own "edit" key because postAnalyzedInvoice() awaits this method while its "post"
    // write on the same invoice is still running.
    auto write = runWrite<EmptyResponse>(writeKey("edit", invoiceId), std::move(request), std::move(steps));
    const auto outcome = co_await write;
    co_return outcome.ok();
}

QCoro::Task<bool> PurchasesViewModel::postAccounting(std::int64_t invoiceId, QString descriptionOverride,
                                                     QString expenseAccount)
{
    PurchasePostBody body;
    // Both texts are set even when empty, unlike in saveInvoiceEdits(), which leaves empty ones
    // unset.
    body.descriptionOverride = stdstr(descriptionOverride);
    body.expenseAccountNumber = stdstr(expenseAccount);
    body.autoCreateSupplier = true;

    WriteSteps<EmptyResponse> steps;
    steps.failurePrefix = QStringLiteral("Comptabilisation impossible : ");
    const QString path = kInvoicePath + idText(invoiceId) + QStringLiteral("/post-accounting");
    // Named first: g++ 12 destroys the temporaries of a co_await expression twice.
    std::function<QCoro::Task<EmptyResponse>()> request = [this, path, body] { return api().post<EmptyResponse>(path, body); };
    // The key must differ from "post": postInvoice() and postAnalyzedInvoice() hold "post:42"
    // while they await this write. Under the same key it would count as a duplicate of its own
    // caller and not run.
    auto write = runWrite<EmptyResponse>(writeKey("post-accounting", invoiceId), std::move(request), std::move(steps));
    const auto outcome = co_await write;
    co_return outcome.ok();
}

QCoro::Task<> PurchasesViewModel::postInvoice(PurchaseInvoiceDto invoice)
{
    // A posted invoice is left alone without a message. The test reads the copy passed in, not the
    // server's current state.
    if (invoice.status == "posted")
        co_return;
    QPointer<PurchasesViewModel> self(this);
    // What the later steps need is copied out now, and invoice itself is a by-value parameter. A
    // reference to a row of m_invoices would dangle once load() replaces the list.
    const std::int64_t id = invoice.id;
    const QString description = purchasetext::postingDescription(invoice);
    const QString account = qstr(invoice.expenseAccount());
    const QString number = qstr(invoice.invoiceNumberDisplay());

    WriteSteps<NoValue> steps;
    steps.toastOnFailure = false; // postAccounting showed its own
    steps.reload = [this, self, id, number]() -> QCoro::Task<> {
        if (!self)
            co_return;
        showToast(QStringLiteral("Facture ") + number + QStringLiteral(" comptabilisée."), ToastType::success);
        clearAnalyzeResultOf(id);
        notify();
        co_await load();
    };
    // Named first: g++ 12 destroys the temporaries of a co_await expression twice.
    std::function<QCoro::Task<NoValue>()> request = [this, self, id, description, account]() -> QCoro::Task<NoValue> {
            const bool posted = co_await postAccounting(id, description, account);
            // Throwing is how the inner failure reaches runWrite(). Returning normally would count
            // as a success and lead to the "comptabilisée" toast.
            if (!self || !posted)
                throw AlreadyReported {};
            co_return NoValue {};
        };
    auto write = runWrite<NoValue>(writeKey("post", id), std::move(request), std::move(steps));
    co_await write;
}

QCoro::Task<> PurchasesViewModel::updatePaymentStatus(std::int64_t invoiceId, QString status,
                                                      std::optional<double> paidAmount)
{
    QPointer<PurchasesViewModel> self(this);
    PurchasePaymentStatusBody body;
    body.status = stdstr(status);
    // Passed on as given: an unset amount stays unset and is not turned into zero.
    body.paidAmount = paidAmount;

    WriteSteps<EmptyResponse> steps;
    steps.failurePrefix = QStringLiteral("Mise à jour impossible : ");
    steps.reload = [this, self]() -> QCoro::Task<> {
        if (!self)
            co_return;
        showToast(QStringLiteral("Statut de paiement mis à jour."), ToastType::success);
        co_await load();
        // The schedule is refreshed only while its tab is shown, since selecting that tab later
        // loads it anyway. self is tested again because load() was awaited in between.
        if (self && m_selectedTab == PurchasesTab::schedule)
            co_await loadPaymentSchedule();
    };
    const QString path = kInvoicePath + idText(invoiceId) + QStringLiteral("/payment");
    // Named first: g++ 12 destroys the temporaries of a co_await expression twice.
    std::function<QCoro::Task<EmptyResponse>()> request = [this, path, body] { return api().put<EmptyResponse>(path, body); };
    auto write = runWrite<EmptyResponse>(writeKey("payment", invoiceId), std::move(request), std::move(steps));
    co_await write;
}

QCoro::Task<> PurchasesViewModel::deleteInvoice(PurchaseInvoiceDto invoice)
{
    // A posted invoice is not deleted: the method returns before any request or toast.
    if (invoice.status == "posted")
        co_return;
    QPointer<PurchasesViewModel> self(this);
    const std::int64_t id = invoice.id;
    const QString number = qstr(invoice.invoiceNumberDisplay());

    WriteSteps<EmptyResponse> steps;
    steps.failurePrefix = QStringLiteral("Suppression impossible : ");
    steps.reload = [this, self, id, number]() -> QCoro::Task<> {
        if (!self)
            co_return;
        showToast(QStringLiteral("Facture ") + number + QStringLiteral(" supprimée."), ToastType::success);
        // The analysis card goes with its invoice, otherwise it would still offer to post one that
        // no longer exists.
        clearAnalyzeResultOf(id);
        notify();
        co_await load();
    };
    const QString path = kInvoicePath + idText(id);
    // Named first: g++ 12 destroys the temporaries of a co_await expression twice.
    std::function<QCoro::Task<EmptyResponse>()> request = [this, path] { return api().del<EmptyResponse>(path); };
    auto write = runWrite<EmptyResponse>(writeKey("delete", id), std::move(request), std::move(steps));
    co_await write;
}

QCoro::Task<bool> PurchasesViewModel::postAnalyzedInvoice(PurchaseAnalyzeResultDto result,
                                                          InvoiceEditableFields fields)
{
    const std::int64_t id = result.invoiceId;
    if (isPosting(id))
        co_return false; // already on its way, from this card or from its row
    const InvoiceCorrectionReading reading = readCorrection(fields);
    // A reading holds either a correction or the field and message to show. On a refusal nothing
    // has been sent yet.
    if (!reading.correction) {
        refuseField(QStringLiteral("analysis"), reading.field, reading.error);
        co_return false;
    }
    QPointer<PurchasesViewModel> self(this);
    const InvoiceCorrection correction = *reading.correction;

    WriteSteps<NoValue> steps;
    steps.toastOnFailure = false; // each step reports its own failure
    steps.reload = [this, self, id]() -> QCoro::Task<> {
        if (!self)
            co_return;
        showToast(QStringLiteral("Facture comptabilisée."), ToastType::success);
        // A newer result of another invoice stays on screen.
        clearAnalyzeResultOf(id);
        notify();
        co_await load();
    };
    // Named first: g++ 12 destroys the temporaries of a co_await expression twice.
    std::function<QCoro::Task<NoValue>()> request = [this, self, id, correction]() -> QCoro::Task<NoValue> {
            // The corrections go first so that the posting works on the corrected invoice. If
            // saving fails, the throw skips the posting; if the posting fails, the saved
            // corrections stay on the server, as nothing here takes them back.
            const bool saved = co_await saveInvoiceEdits(id, correction);
            if (!self || !saved)
                throw AlreadyReported {};
            const bool posted = co_await postAccounting(id, kCardDescription, correction.expenseAccount);
            if (!self || !posted)
                throw AlreadyReported {};
            co_return NoValue {};
        };
    // Uses the same key as postInvoice(), so the card and the invoice's row cannot both post it at
    // once. The key covers both steps, so isPosting() is already true while the corrections are
    // being saved.
    auto write = runWrite<NoValue>(writeKey("post", id), std::move(request), std::move(steps));
    const auto outcome = co_await write;
    co_return outcome.ok();
}

QCoro::Task<bool> PurchasesViewModel::saveInvoiceCorrection(PurchaseInvoiceDto invoice, InvoiceEditableFields fields)
{
    const InvoiceCorrectionReading reading = readCorrection(fields);
    if (!reading.correction) {
        refuseField(QStringLiteral("correction"), reading.field, reading.error);
        co_return false;
    }
    QPointer<PurchasesViewModel> self(this);
    // saveInvoiceEdits() shows its own failure toast, so none is added here.
    const bool saved = co_await saveInvoiceEdits(invoice.id, *reading.correction);
    // If the view model is gone the server's answer is still known, so it is returned and only the
    // reload is skipped.
    if (!self)
        co_return saved;
    // Runs whether or not the save succeeded; the returned value tells the caller which it was.
    co_await load();
    co_return saved;
}

// ---- Supplier record -----------------------------------------------------------------------

QCoro::Task<> PurchasesViewModel::openSupplierDetail(std::int64_t supplierId)
{
    QPointer<PurchasesViewModel> self(this);
    const auto token = loads().begin(kSupplierDetailLoad);
    auto result = co_await attempt(api().get<PurchaseSupplierDetailDto>(kSupplierPath + idText(supplierId)));
    // Opening supplier 8 while supplier 7 is still loading makes the first token stale, so a late
    // answer for 7 cannot replace the record of 8.
    if (!self || !loads().isCurrent(token, kSupplierDetailLoad))
        co_return;
    if (!result.ok()) {
        showToast(QStringLiteral("Impossible de charger la fiche fournisseur : ") + result.error, ToastType::error);
        co_return;
    }
    // A reference into result, read to fill the form. The move into m_selectedSupplierDetail must
    // stay after these lines, as it empties the fields they read.
    const PurchaseSupplierDetailDto& detail = *result.value;
    const auto text = [](const std::optional<std::string>& value) { return value ? qstr(*value) : QString(); };
    m_editSupplierEmail = text(detail.email);
    m_editSupplierPhone = text(detail.phone);
    m_editSupplierAddress = text(detail.address);
    m_editSupplierIban = text(detail.iban);
    // The form edits text, so 30 days becomes "30" and an unset term becomes an empty field.
    // saveSupplierProfile() parses it back.
    m_editSupplierPaymentTerms = detail.paymentTermsDays ? idText(*detail.paymentTermsDays) : QString();
    m_editSupplierVatRegime = detail.vatRegime ? qstr(*detail.vatRegime) : QStringLiteral("debits");
    m_selectedSupplierDetail = std::move(*result.value);
    ++m_supplierDetailRevision;
    notify();
}

void PurchasesViewModel::closeSupplierDetail()
{
    if (!m_selectedSupplierDetail)
        return;
    m_selectedSupplierDetail.reset();
    ++m_supplierDetailRevision;
    notify();
}

namespace {
// Stores the text before notifying, so listeners read the new value. Equal text returns early,
// which keeps a view that writes back what it was just told from starting another round of
// notifications.
void assign(QString& field, const QString& text, const std::function<void()>& notify)
{
    if (field == text)
        return;
    field = text;
    notify();
}
} // namespace

void PurchasesViewModel::setEditSupplierEmail(const QString& text) { assign(m_editSupplierEmail, text, [this] { notify(); }); }
void PurchasesViewModel::setEditSupplierPhone(const QString& text) { assign(m_editSupplierPhone, text, [this] { notify(); }); }
void PurchasesViewModel::setEditSupplierAddress(const QString& text) { assign(m_editSupplierAddress, text, [this] { notify(); }); }
void PurchasesViewModel::setEditSupplierPaymentTerms(const QString& text) { assign(m_editSupplierPaymentTerms, text, [this] { notify(); }); }
void PurchasesViewModel::setEditSupplierIban(const QString& text) { assign(m_editSupplierIban, text, [this] { notify(); }); }
void PurchasesViewModel::setEditSupplierVatRegime(const QString& regime) { assign(m_editSupplierVatRegime, regime, [this] { notify(); }); }

bool PurchasesViewModel::isSavingSupplier() const
{
    // Concerns the supplier currently open, not any supplier. The first test also guards the
    // dereference when no record is open.
    return m_selectedSupplierDetail && isWriting(writeKey("supplier", m_selectedSupplierDetail->id));
}

QCoro::Task<> PurchasesViewModel::saveSupplierProfile()
{
    if (!m_selectedSupplierDetail)
        co_return;
    // The id and the form are copied into locals before anything is awaited, so typing or opening
    // another record during the save does not change what is sent.
    const std::int64_t id = m_selectedSupplierDetail->id;
    PurchaseSupplierProfileBody body;
    body.email = unlessEmpty(m_editSupplierEmail);
    body.phone = unlessEmpty(m_editSupplierPhone);
    body.address = unlessEmpty(m_editSupplierAddress);
    body.iban = unlessEmpty(m_editSupplierIban);
    body.vatRegime = stdstr(m_editSupplierVatRegime);
    const TypedNumber terms = readTypedWhole(m_editSupplierPaymentTerms, QStringLiteral("jours"));
    // An unreadable number stops the save before any request and is reported on its field.
    if (terms.invalid) {
        refuseField(QStringLiteral("supplier"), QStringLiteral("paymentTerms"),
                    invalidFieldMessage(QStringLiteral("Délai de paiement (jours)"), terms));
        co_return;
    }
    // A field that is neither invalid nor filled has no value, and the payment terms then stay
    // unset in the body.
    if (terms.value)
        body.paymentTermsDays = std::int64_t(*terms.value);

    QPointer<PurchasesViewModel> self(this);
    WriteSteps<EmptyResponse> steps;
    steps.failurePrefix = QStringLiteral("Enregistrement impossible : ");
    steps.reload = [this, self, id]() -> QCoro::Task<> {
        if (!self)
            co_return;
        showToast(QStringLiteral("Fiche fournisseur mise à jour."), ToastType::success);
        co_await loadSuppliers();
        // Reads the saved record back, which also refills the form with what the server kept.
        if (self)
            co_await openSupplierDetail(id);
    };
    const QString path = kSupplierPath + idText(id);
    // Named first: g++ 12 destroys the temporaries of a co_await expression twice.
    std::function<QCoro::Task<EmptyResponse>()> request = [this, path, body] { return api().put<EmptyResponse>(path, body); };
    auto write = runWrite<EmptyResponse>(writeKey("supplier", id), std::move(request), std::move(steps));
    co_await write;
}

// ---- Fixed asset from an invoice -----------------------------------------------------------

bool PurchasesViewModel::isCreatingAsset() const
{
    // True only for the invoice whose sheet is open; creating an asset from another invoice does
    // not count.
    return m_createAssetInvoice && isWriting(writeKey("asset", m_createAssetInvoice->id));
}

void PurchasesViewModel::openCreateAssetSheet(const PurchaseInvoiceDto& invoice)
{
    // Keeps a copy, so the sheet does not depend on a row of m_invoices that a reload may replace.
    m_createAssetInvoice = invoice;
    // Preselects the first known category. The built-in key is used when the categories have not
    // been loaded or the list is empty.
    m_createAssetCategory = m_fixedAssetCategories.empty() ? QString::fromLatin1(kDefaultAssetCategory)
                                                           : qstr(m_fixedAssetCategories.front().key);
    applyCreateAssetCategoryDefaults();
    notify();
}

void PurchasesViewModel::closeCreateAssetSheet()
{
    if (!m_createAssetInvoice)
        return;
    m_createAssetInvoice.reset();
    notify();
}

void PurchasesViewModel::chooseCreateAssetCategory(const QString& key)
{
    // Choosing the category already selected returns here, so a duration or method the user has
    // edited is not overwritten by the defaults.
    if (key == m_createAssetCategory)
        return;
    m_createAssetCategory = key;
    applyCreateAssetCategoryDefaults();
    notify();
}

void PurchasesViewModel::applyCreateAssetCategoryDefaults()
{
    const std::string key = stdstr(m_createAssetCategory);
    // Copies the defaults of the first category with this key. Without a match the form keeps its
    // values: with no categories loaded, a first opening shows the members' initial 36 months,
    // "linear" and depreciable.
    for (const auto& category : m_fixedAssetCategories) {
        if (category.key != key)
            continue;
        m_createAssetDurationMonths = idText(category.defaultDurationMonths);
        m_createAssetMethod = qstr(category.defaultMethod);
        m_createAssetIsDepreciable = category.defaultIsDepreciable;
        notify();
        return;
    }
}

void PurchasesViewModel::setCreateAssetDurationMonths(const QString& text)
{
    assign(m_createAssetDurationMonths, text, [this] { notify(); });
}

void PurchasesViewModel::setCreateAssetMethod(const QString& method)
{
    assign(m_createAssetMethod, method, [this] { notify(); });
}

void PurchasesViewModel::setCreateAssetIsDepreciable(bool depreciable)
{
    if (depreciable == m_createAssetIsDepreciable)
        return;
    m_createAssetIsDepreciable = depreciable;
    notify();
}

QCoro::Task<> PurchasesViewModel::confirmCreateAsset()
{
    if (!m_createAssetInvoice)
        co_return;
    const std::int64_t id = m_createAssetInvoice->id;
    PurchaseCreateAssetBody body;
    body.category = stdstr(m_createAssetCategory);
    body.method = stdstr(m_createAssetMethod);
    body.isDepreciable = m_createAssetIsDepreciable;
    // The duration is read only for a depreciable asset. Otherwise text left in that field cannot
    // block the creation, and durationMonths stays unset.
    if (m_createAssetIsDepreciable) {
        const TypedNumber months = readTypedWhole(m_createAssetDurationMonths, QStringLiteral("mois"));
        if (months.invalid) {
            refuseField(QStringLiteral("createAsset"), QStringLiteral("durationMonths"),
                        invalidFieldMessage(QStringLiteral("Durée (mois)"), months));
            co_return;
        }
        if (months.value)
            body.durationMonths = std::int64_t(*months.value);
    }

    QPointer<PurchasesViewModel> self(this);
    WriteSteps<FixedAssetDetailDto> steps;
    steps.failurePrefix = QStringLiteral("Erreur : ");
    // The toast comes from successMessage here, so the reload step only has to deal with the
    // sheet.
    steps.successMessage = [](const FixedAssetDetailDto&) {
        return QStringLiteral("Immobilisation créée depuis la facture · voir l'onglet Immobilisations.");
    };
    steps.reload = [this, self, id]() -> QCoro::Task<> {
        // The asset lives in the register now; the sheet of this invoice closes.
        if (self && m_createAssetInvoice && m_createAssetInvoice->id == id)
            closeCreateAssetSheet();
        // Nothing is awaited in this lambda, so this statement is what makes it a coroutine
        // returning a task.
        co_return;
    };
    const QString path = kAssetFromInvoicePath + idText(id);
    // Named first: g++ 12 destroys the temporaries of a co_await expression twice.
    std::function<QCoro::Task<FixedAssetDetailDto>()> request = [this, path, body] { return api().post<FixedAssetDetailDto>(path, body); };
    auto write = runWrite<FixedAssetDetailDto>(writeKey("asset", id), std::move(request), std::move(steps));
    co_await write;
}

} // namespace vermix
