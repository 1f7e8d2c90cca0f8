/*
 * Holds the state of the billing screen and runs its requests: the tabs' server data, the open
 * sheet and the typed quote and invoice form. Reads go through fetch, which drops a reply
 * overtaken by a newer load of the same kind. Writes are described by a WriteSteps value and
 * handed to runWrite under a key. The create and convert methods first build a request body from
 * the typed text and stop at a refusal. Coroutines that go on after a suspension hold a QPointer
 * and test it before touching members.
 */
#include "ViewModels/Billing/BillingViewModel.hpp"

#include "ViewModels/Billing/CustomersViewModel.hpp"

#include "Services/APIService.hpp"
#include "ViewModels/Billing/InvoiceCorrectionViewModel.hpp"
#include "ViewModels/Billing/PastInvoiceImportViewModel.hpp"

#include <QFileInfo>

namespace vermix {

namespace {

const QString kBusinessLinesPath = QStringLiteral("/api/v1/billing/business-lines");
const QString kQuotesPath = QStringLiteral("/api/v1/billing/quotes");
const QString kInvoicesPath = QStringLiteral("/api/v1/billing/invoices");
const QString kCustomersPath = QStringLiteral("/api/v1/billing/customers");
const QString kSchedulePath = QStringLiteral("/api/v1/billing/payment-schedule");
const QString kDashboardPath = QStringLiteral("/api/v1/billing/dashboard");

QString idText(std::int64_t id)
{
    return qstr(numtext::integer(id));
}

QString quotePath(std::int64_t id, const QString& tail = {})
{
    return kQuotesPath + QLatin1Char('/') + idText(id) + tail;
}

QString invoicePath(std::int64_t id, const QString& tail = {})
{
    return kInvoicesPath + QLatin1Char('/') + idText(id) + tail;
}

// Shared by postInvoice and isPosting: both must build the same key, or the busy state would not
// match the write under way.
QString postKey(std::int64_t invoiceId)
{
    return QStringLiteral("post:") + idText(invoiceId);
}

// Quote and invoice creation share this one key, as they share one form, so isSavingForm is true
// for either and each holds back the other.
const QString kFormWrite = QStringLiteral("form");
const QString kConvertWrite = QStringLiteral("convert");
// The forms' names in their requests for the keyboard: the shared quote and
// invoice form, and the conversion sheet.
const QString kForm = QStringLiteral("form");
const QString kConvertForm = QStringLiteral("convert");

// A form field read as a number: the refusal names the field.
std::optional<QString> readNumberField(const QString& label, const QString& text, std::optional<double>& out,
                                       std::optional<double> whenEmpty = std::nullopt, TypedReader reader = readTypedAmount)
{
    // On a refusal `out` is left as it was. Callers that ignore the refusal rely on this: the body
    // field simply stays absent.
    const NumberReading reading = readFormNumber(text, whenEmpty, reader);
    if (reading.refusal)
        return label + QStringLiteral(" — ") + *reading.refusal;
    out = reading.value;
    return std::nullopt;
}

std::optional<QString> readIntegerField(const QString& label, const QString& text, std::optional<std::int64_t>& out,
                                        std::optional<std::int64_t> whenEmpty = std::nullopt)
{
    // Follows the same rule as readNumberField: `out` is written only when the text reads or is
    // empty, and an empty text without default makes it absent.
    const IntegerReading reading = readFormInteger(text, whenEmpty);
    if (reading.refusal)
        return label + QStringLiteral(" — ") + *reading.refusal;
    out = reading.value;
    return std::nullopt;
}

std::optional<std::string> unlessEmpty(const QString& text)
{
    // An empty text becomes an absent field in the request; a text made of blanks is not empty and
    // is sent as typed.
    if (text.isEmpty())
        return std::nullopt;
    return stdstr(text);
}

} // namespace

// ---- Tabs and sheets ------------------------------------------------------------------------

QString billingTabTitle(BillingTab tab)
{
    switch (tab) {
    case BillingTab::quotes:
        return QStringLiteral("Devis");
    case BillingTab::invoices:
        return QStringLiteral("Factures");
    case BillingTab::customers:
        return QStringLiteral("Clients");
    case BillingTab::schedule:
        return QStringLiteral("Échéancier");
    case BillingTab::dashboard:
        return QStringLiteral("Tableau de bord");
    }
    // Reached only by a value outside the enumeration. The switch has no default, so a compiler
    // can warn when a new tab lacks its title.
    return {};
}

std::optional<BillingTab> billingTabFromTitle(const QString& title)
{
    // The lookup compares with the titles of billingTabTitle, so two tabs must not share a title
    // and a reworded one no longer matches a title stored elsewhere.
    return findTitled(allBillingTabs(), billingTabTitle, title);
}

const std::vector<BillingTab>& allBillingTabs()
{
    // Built once, on the first call, and kept for the rest of the program, so the returned
    // reference stays valid.
    static const std::vector<BillingTab> tabs {BillingTab::quotes, BillingTab::invoices, BillingTab::customers,
                                               BillingTab::schedule, BillingTab::dashboard};
    return tabs;
}

QString BillingSheetKind::id() const
{
    // Sheets about a record carry its id, so the same sheet for another record has another
    // identity: quote 12 gives "convert-12", quote 13 "convert-13". A missing record counts as 0.
    // The creation forms have one fixed identity each.
    switch (kind) {
    case Kind::convertQuote:
        return QStringLiteral("convert-") + idText(quote() ? quote()->id : 0);
    case Kind::importReview:
        return QStringLiteral("import-") + idText(analysis() ? analysis()->id : 0);
    case Kind::editInvoice:
        return QStringLiteral("editInvoice-") + idText(invoice() ? invoice()->id : 0);
    case Kind::quoteForm:
        return QStringLiteral("quoteForm");
    case Kind::invoiceForm:
        return QStringLiteral("invoiceForm");
    case Kind::customerForm:
        return QStringLiteral("customerForm");
    }
    return {};
}

// ---- State ---------------------------------------------------------------------------------------

BillingViewModel::BillingViewModel(ApiService& api, ToastService& toast, QObject* parent)
    : ModuleViewModel(api, toast, parent)
    , m_customersVm(std::make_unique<CustomersViewModel>(api, toast, *this))
    , m_import(std::make_unique<PastInvoiceImportViewModel>(api, toast, *this))
    , m_correction(std::make_unique<InvoiceCorrectionViewModel>(api, toast, *this))
{
    // Changes in the three owned view models are passed on as changes of this one, so a listener
    // needs to connect here only.
    connect(m_customersVm.get(), &ModuleViewModel::changed, this, &ModuleViewModel::changed);
    connect(m_import.get(), &ModuleViewModel::changed, this, &ModuleViewModel::changed);
    connect(m_correction.get(), &ModuleViewModel::changed, this, &ModuleViewModel::changed);
}

// Defined here because the unique_ptr members need the complete types of the owned view models to
// delete them, and this file includes their headers.
BillingViewModel::~BillingViewModel() = default;

QDate BillingViewModel::today() const
{
    // A clock set in m_today replaces the system date, which makes the quotes' validity dates
    // repeatable.
    return m_today ? m_today() : QDate::currentDate();
}

void BillingViewModel::setText(QString& field, const QString& text)
{
    // An unchanged text stays silent, so a view that writes back what it was just shown does not
    // set off another round of notifications.
    if (field == text)
        return;
    field = text;
    notify();
}

void BillingViewModel::setSelectedTab(BillingTab tab)
{
    // Choosing the current tab again does nothing, not even a reload.
    if (tab == m_selectedTab)
        return;
    m_selectedTab = tab;
    notify();
    // The returned task is not awaited: a QCoro task starts when called and goes on by itself, so
    // the tab shows at once with the data it already has.
    loadTabData();
}

void BillingViewModel::setSelectedCustomersLineFilter(std::optional<std::int64_t> lineId)
{
    // The filter is only stored here; it takes effect at the next loadCustomers, which puts it in
    // the request.
    m_customersLineFilter = lineId;
    notify();
}

void BillingViewModel::setActiveSheet(std::optional<BillingSheetKind> sheet)
{
    // The new sheet replaces an open one directly, and an empty value closes it. The form's texts
    // are not touched either way.
    m_activeSheet = std::move(sheet);
    notify();
}

// The plain text setters share setText, so typing the same text again does not notify. The texts
// are stored unchecked and are read as numbers only when a form is confirmed.
void BillingViewModel::setFormCustomerName(const QString& text) { setText(m_formCustomerName, text); }
void BillingViewModel::setFormTitle(const QString& text) { setText(m_formTitle, text); }
void BillingViewModel::setFormValidityDays(const QString& text) { setText(m_formValidityDays, text); }
void BillingViewModel::setFormPaymentTermsDays(const QString& text) { setText(m_formPaymentTermsDays, text); }
void BillingViewModel::setFormNotes(const QString& text) { setText(m_formNotes, text); }
void BillingViewModel::setFormInvoiceType(const QString& kind) { setText(m_formInvoiceType, kind); }
void BillingViewModel::setFormGroupRef(const QString& text) { setText(m_formGroupRef, text); }
void BillingViewModel::setFormContractAmountHt(const QString& text) { setText(m_formContractAmountHt, text); }
void BillingViewModel::setFormCumulativePercentage(const QString& text) { setText(m_formCumulativePercentage, text); }
void BillingViewModel::setFormDepositPercentage(const QString& text) { setText(m_formDepositPercentage, text); }
void BillingViewModel::setFormVatRate(const QString& text) { setText(m_formVatRate, text); }
void BillingViewModel::setConvertInvoiceType(const QString& kind) { setText(m_convertInvoiceType, kind); }
void BillingViewModel::setConvertDepositPercentage(const QString& text) { setText(m_convertDepositPercentage, text); }

void BillingViewModel::setFormBusinessLineId(std::optional<std::int64_t> id)
{
    if (m_formBusinessLineId == id)
        return;
    m_formBusinessLineId = id;
    notify();
}

bool BillingViewModel::isSavingForm() const
{
    return isWriting(kFormWrite);
}

bool BillingViewModel::isConvertingQuote() const
{
    return isWriting(kConvertWrite);
}

bool BillingViewModel::isPosting(std::int64_t invoiceId) const
{
    return isWriting(postKey(invoiceId));
}

void BillingViewModel::addLine()
{
    m_formLines.push_back(BillingLineForm::make());
    // Counts additions, removals and resets of the lines, but not typing: setLineField leaves it
    // alone, so a changed number means the list itself differs.
    ++m_formLinesRevision;
    notify();
    // The new line is typed next.
    focusField(kForm, lineFieldKey(m_formLines.back().id, QStringLiteral("description")));
}

void BillingViewModel::removeLine(const QUuid& lineId)
{
    const auto before = m_formLines.size();
    std::erase_if(m_formLines, [&](const BillingLineForm& line) { return line.id == lineId; });
    // An unknown identity removes nothing and must not count as a change. The last line may be
    // removed too; readFormLines then refuses an empty form without naming a field.
    if (m_formLines.size() == before)
        return;
    ++m_formLinesRevision;
    notify();
}

QString BillingViewModel::lineField(const QUuid& lineId, LineField field) const
{
    // Lines are searched by identity, since their positions shift on removal. An unknown identity
    // gives an empty text, the same answer as an empty field.
    for (const BillingLineForm& line : m_formLines) {
        if (line.id != lineId)
            continue;
        switch (field) {
        case LineField::description:
            return line.description;
        case LineField::quantity:
            return line.quantity;
        case LineField::unitPriceHt:
            return line.unitPriceHt;
        case LineField::vatRate:
            return line.vatRate;
        }
    }
    return {};
}

void BillingViewModel::setLineField(const QUuid& lineId, LineField field, const QString& text)
{
    for (BillingLineForm& line : m_formLines) {
        if (line.id != lineId)
            continue;
        // The switch picks the member and setText does the writing, so line fields follow the same
        // rule for unchanged text as the others. A line already removed is ignored.
        QString* target = nullptr;
        switch (field) {
        case LineField::description:
            target = &line.description;
            break;
        case LineField::quantity:
            target = &line.quantity;
            break;
        case LineField::unitPriceHt:
            target = &line.unitPriceHt;
            break;
        case LineField::vatRate:
            target = &line.vatRate;
            break;
        }
        setText(*target, text);
        return;
    }
}

void BillingViewModel::resetForm()
{
    // The invoice kind is not reset and keeps its last choice. The payment terms set here also
    // matter outside this form, because confirmConvertQuote sends them with a conversion.
    m_formCustomerName.clear();
    m_formBusinessLineId.reset();
    m_formTitle.clear();
    m_formValidityDays = QStringLiteral("30");
    m_formPaymentTermsDays = QStringLiteral("30");
    m_formNotes.clear();
    // The form starts with one blank line, at quantity 1 and VAT rate 20, so there is something to
    // type in at once.
    m_formLines = {BillingLineForm::make()};
    ++m_formLinesRevision;
    m_formGroupRef.clear();
    m_formContractAmountHt.clear();
    m_formCumulativePercentage.clear();
    m_formDepositPercentage = QStringLiteral("30");
    m_formVatRate = QStringLiteral("20");
    notify();
}

// ---- Reads -----------------------------------------------------------------------------------------

template <class T, class Apply>
QCoro::Task<> BillingViewModel::fetch(LoadKind kind, QString path, QString failurePrefix, Apply apply)
{
    // The path, prefix and apply step are taken by value because the coroutine outlives the call
    // that started it. The apply steps capture the view model and are run only after the check
    // below.
    QPointer<BillingViewModel> self(this);
    const LoadGuard::Token token = loads().begin(kind);
    Outcome<T> result = co_await attempt(api().get<T>(path));
    // The pointer is tested first, since loads() belongs to the view model. An overtaken reply
    // leaves without a notification, and its error is dropped with it.
    if (!self || !loads().isCurrent(token, kind))
        co_return;
    // A failure leaves the earlier data in place and sets the message only when a prefix was
    // given; an empty prefix makes it silent.
    if (result.ok())
        apply(std::move(*result.value));
    else if (!failurePrefix.isEmpty())
        m_errorMessage = failurePrefix + result.error;
    notify();
}

QCoro::Task<> BillingViewModel::load()
{
    QPointer<BillingViewModel> self(this);
    m_isLoading = true;
    // An old message is cleared before the requests, so one present afterwards comes from a load
    // made since.
    m_errorMessage.reset();
    notify();
    // The business lines are fetched only while none are held. A failed fetch leaves the list
    // empty, so the next load tries again.
    if (m_businessLines.empty()) {
        co_await loadBusinessLines();
        if (!self)
            co_return;
    }
    // The tab is read after the business lines have arrived, so a tab chosen during that wait is
    // the one loaded.
    co_await loadTabData();
    if (!self)
        co_return;
    m_isLoading = false;
    notify();
}

QCoro::Task<> BillingViewModel::loadTabData()
{
    // This is no coroutine itself: it starts the load of the selected tab and returns its task,
    // which the caller may await or let run.
    switch (m_selectedTab) {
    case BillingTab::quotes:
        return loadQuotes();
    case BillingTab::invoices:
        return loadInvoices();
    case BillingTab::customers:
        return loadCustomers();
    case BillingTab::schedule:
        return loadPaymentSchedule();
    case BillingTab::dashboard:
        return loadDashboard();
    }
    return loadQuotes();
}

QCoro::Task<> BillingViewModel::loadBusinessLines()
{
    // A failure here is silent: the pickers just offer no line.
    return fetch<BusinessLinesListDto>(kBusinessLinesLoad, kBusinessLinesPath, QString(), [this](BusinessLinesListDto list) {
        m_businessLines = std::move(list.businessLines).value_or(std::vector<BusinessLineDto> {});
        // Raised only when a reply is applied, so a failed load leaves both the list and its
        // number unchanged. The other lists follow the same rule.
        ++m_businessLinesRevision;
    });
}

QCoro::Task<> BillingViewModel::loadQuotes()
{
    return fetch<QuoteListDto>(kQuotesLoad, kQuotesPath, QStringLiteral("Impossible de charger les devis : "),
                               [this](QuoteListDto list) {
                                   // An absent list in a successful reply counts as an empty one
                                   // and replaces what was held.
                                   m_quotes = std::move(list.quotes).value_or(std::vector<QuoteDto> {});
                                   ++m_quotesRevision;
                               });
}

QCoro::Task<> BillingViewModel::loadInvoices()
{
    return fetch<SalesInvoiceListDto>(kInvoicesLoad, kInvoicesPath, QStringLiteral("Impossible de charger les factures : "),
                                      [this](SalesInvoiceListDto list) {
                                          m_invoices = std::move(list.invoices).value_or(std::vector<SalesInvoiceDto> {});
                                          ++m_invoicesRevision;
                                      });
}

QCoro::Task<> BillingViewModel::loadCustomers()
{
    QString path = kCustomersPath;
    if (m_customersLineFilter)
        path += QStringLiteral("?businessLineId=") + idText(*m_customersLineFilter);
    return fetch<BillingCustomersListDto>(kCustomersLoad, path, QStringLiteral("Impossible de charger les clients : "),
                                          [this](BillingCustomersListDto list) {
                                              m_customers = std::move(list.customers).value_or(std::vector<BillingCustomerDto> {});
                                              ++m_customersRevision;
                                          });
}

QCoro::Task<> BillingViewModel::loadPaymentSchedule()
{
    // The expected type is itself optional, so a successful reply without a schedule is stored as
    // none and clears the earlier one instead of counting as a failure.
    return fetch<std::optional<BillingPaymentScheduleDto>>(
        kScheduleLoad, kSchedulePath, QStringLiteral("Impossible de charger l'échéancier : "),
        [this](std::optional<BillingPaymentScheduleDto> schedule) { m_paymentSchedule = std::move(schedule); });
}

QCoro::Task<> BillingViewModel::loadDashboard()
{
    // Read like the schedule: a successful reply may hold no dashboard, and then none is kept.
    return fetch<std::optional<BillingDashboardDto>>(
        kDashboardLoad, kDashboardPath, QStringLiteral("Impossible de charger le tableau de bord : "),
        [this](std::optional<BillingDashboardDto> dashboard) { m_dashboard = std::move(dashboard); });
}

// ---- Quotes ------------------------------------------------------------------------------------------

QCoro::Task<> BillingViewModel::confirmCreateQuote()
{
    // A second confirmation during a save stops here, before the form is read, so it cannot raise
    // a refusal over a request already under way.
    if (isSavingForm())
        co_return;
    // The customer and the lines are checked before the validity, so when several fields are wrong
    // the user is first sent to these.
    const LinesReading lines = readFormLines(m_formCustomerName, m_formLines);
    if (lines.refusal) {
        refuseField(kForm, lines.field, *lines.refusal);
        co_return;
    }
    std::optional<std::int64_t> days;
    // An empty validity counts as 30 days, which also means `days` holds a value whenever this
    // check passes.
    if (const auto refusal = readIntegerField(QStringLiteral("Validité (jours)"), m_formValidityDays, days, 30)) {
        refuseField(kForm, QStringLiteral("validityDays"), *refusal);
        co_return;
    }

    CreateQuoteBody body;
    body.customerName = stdstr(m_formCustomerName);
    body.businessLineId = m_formBusinessLineId;
    body.title = unlessEmpty(m_formTitle);
    // 30 days from 15 January 2025 gives 14 February 2025. A count that validityDate cannot turn
    // into a date does not refuse the quote: the field is left out.
    if (const auto date = validityDate(today(), *days))
        body.validityDate = stdstr(*date);
    body.notes = unlessEmpty(m_formNotes);
    body.lines = lines.lines;

    WriteSteps<QuoteDto> steps;
    steps.failurePrefix = QStringLiteral("Création impossible : ");
    steps.successMessage = [](const QuoteDto&) { return QStringLiteral("Devis créé."); };
    steps.toastBeforeReload = true;
    // The sheet is closed in this step and not before the request, so the typed form is still
    // there while the write is under way.
    steps.reload = [this] {
        m_activeSheet.reset();
        notify();
        return loadQuotes();
    };
    // The body is captured by copy, so typing in the form after this point does not alter what is
    // sent.
    std::function<QCoro::Task<QuoteDto>()> request = [this, body] { return api().post<QuoteDto>(kQuotesPath, body); };
    co_await runWrite<QuoteDto>(kFormWrite, std::move(request), std::move(steps));
}

QCoro::Task<QuoteSendResultDto> BillingViewModel::sendAndCopy(std::int64_t quoteId)
{
    QPointer<BillingViewModel> self(this);
    // A failed request leaves the coroutine here, so the clipboard is written only after the
    // server has answered with a link.
    QuoteSendResultDto result = co_await api().post<QuoteSendResultDto>(quotePath(quoteId, QStringLiteral("/send")),
                                                                       EmptyResponse {});
    if (self) {
        const QString url = qstr(result.publicUrl);
        if (m_writeClipboard)
            m_writeClipboard(url);
    }
    // The result goes back to the write even when the view model is gone; only the clipboard step
    // depends on it.
    co_return result;
}

QCoro::Task<> BillingViewModel::sendQuote(QuoteDto quote)
{
    WriteSteps<QuoteSendResultDto> steps;
    steps.failurePrefix = QStringLiteral("Envoi impossible : ");
    steps.successMessage = [](const QuoteSendResultDto& result) {
        return QStringLiteral("Lien de signature copié dans le presse-papiers : ") + qstr(result.publicUrl);
    };
    steps.toastBeforeReload = true;
    steps.reload = [this] { return loadQuotes(); };
    const std::int64_t id = quote.id;
    // The quote's id is part of the key, so a repeated send of one quote is held back while
    // another quote can still be sent.
    const QString key = QStringLiteral("send:") + idText(id);
    // The copy to the clipboard belongs to the request itself, so it comes before the success
    // message that speaks of the copied link.
    std::function<QCoro::Task<QuoteSendResultDto>()> request = [this, id] { return sendAndCopy(id); };
    co_await runWrite<QuoteSendResultDto>(key, std::move(request), std::move(steps));
}

QCoro::Task<> BillingViewModel::deleteQuote(QuoteDto quote)
{
    WriteSteps<EmptyResponse> steps;
    steps.failurePrefix = QStringLiteral("Suppression impossible : ");
    steps.successMessage = [](const EmptyResponse&) { return QStringLiteral("Devis supprimé."); };
    steps.toastBeforeReload = true;
    steps.reload = [this] { return loadQuotes(); };
    // Only the id is carried into the request; the rest of the quote is not needed once the path
    // can be built.
    const std::int64_t id = quote.id;
    const QString key = QStringLiteral("deleteQuote:") + idText(id);
    std::function<QCoro::Task<EmptyResponse>()> request = [this, id] { return api().del<EmptyResponse>(quotePath(id)); };
    co_await runWrite<EmptyResponse>(key, std::move(request), std::move(steps));
}

QString BillingViewModel::pdfFileName(const std::string& documentNumber, const QString& fallback)
{
    // Separators inside a number ("FA/2025/12") stay visible as dashes.
    QString number = qstr(documentNumber);
    number.replace(QLatin1Char('/'), QLatin1Char('-'));
    number.replace(QLatin1Char('\\'), QLatin1Char('-'));
    // "FA/2025/12" reaches safeFileName as "FA-2025-12". Replacing the separators first keeps the
    // parts of the number apart, and the extension is added last so that it stays whole.
    return safeFileName(number, fallback) + QStringLiteral(".pdf");
}

QCoro::Task<> BillingViewModel::downloadPdf(QString operation, QString path, QString suggestedName)
{
    // Arguments of coroutines are named, never temporaries converted in the call
    // (g++ 12 destroys those twice).
    QPointer<BillingViewModel> self(this);
    // No success message is set, since a finished download is not yet a saved file; the toasts at
    // the end report the saving.
    WriteSteps<QByteArray> steps;
    steps.failurePrefix = QStringLiteral("Téléchargement impossible : ");
    std::function<QCoro::Task<QByteArray>()> request = [this, path] { return api().getData(path); };
    const Outcome<QByteArray> pdf = co_await runWrite<QByteArray>(operation, std::move(request), std::move(steps));
    // The user is asked for a place only once the bytes are there, so a failed download opens no
    // dialog. Without a picker there is nowhere to save, and the method ends.
    if (!self || !pdf.ok() || !m_pickSaveLocation)
        co_return;
    const std::optional<QString> chosen = co_await m_pickSaveLocation(suggestedName);
    // The view model may have gone while the dialog was open, so it is tested again. No choice or
    // an empty one means the user gave up, which ends without a message.
    if (!self || !chosen || chosen->isEmpty())
        co_return;
    // The answer is the problem's text, so an empty optional means the file was written.
    const std::optional<QString> problem = co_await saveFileAtomicallyInBackground(*chosen, *pdf.value);
    if (!self)
        co_return;
    if (problem)
        showToast(QStringLiteral("Téléchargement impossible : ") + *problem, ToastType::error);
    else
        showToast(QStringLiteral("PDF enregistré."), ToastType::success);
}

QCoro::Task<> BillingViewModel::downloadQuotePdf(QuoteDto quote)
{
    // The quote's id and number are turned into separate arguments here, so the download that runs
    // on afterwards does not depend on the quote passed in.
    return downloadPdf(QStringLiteral("pdf:quote:") + idText(quote.id), quotePath(quote.id, QStringLiteral("/pdf")),
                       pdfFileName(quote.quoteNumber, QStringLiteral("devis")));
}

void BillingViewModel::openConvertSheet(const QuoteDto& quote)
{
    // The choices are reset before the sheet is set, so it opens on a standard invoice and not on
    // what was picked for the previous quote. One notification covers the three changes.
    m_convertInvoiceType = invoicekind::standard;
    m_convertDepositPercentage = QStringLiteral("30");
    m_activeSheet = BillingSheetKind::convertQuote(quote);
    notify();
}

QCoro::Task<> BillingViewModel::confirmConvertQuote()
{
    // The quote comes from the open sheet, so the call does nothing when that sheet is closed, is
    // of another kind or holds no quote.
    if (!m_activeSheet || m_activeSheet->kind != BillingSheetKind::Kind::convertQuote || !m_activeSheet->quote())
        co_return;
    if (isConvertingQuote())
        co_return;
    // Copied because the reload step closes the sheet, and the sheet may also change while the
    // request runs.
    const QuoteDto quote = *m_activeSheet->quote();

    ConvertQuoteBody body;
    body.invoiceType = stdstr(m_convertInvoiceType);
    // The percentage is read for a deposit only, with an empty field counting as 30. For another
    // kind it stays absent, and an unreadable text left in it refuses nothing.
    if (m_convertInvoiceType == invoicekind::deposit) {
        if (const auto refusal = readNumberField(QStringLiteral("Pourcentage d'acompte"), m_convertDepositPercentage,
                                                 body.depositPercentage, 30.0, readTypedRate)) {
            refuseField(kConvertForm, QStringLiteral("depositPercentage"), *refusal);
            co_return;
        }
    }
    // The sheet has no payment-terms field: the shared form's text goes when it
    // reads and is left out when it does not, since nothing here could mend it.
    readIntegerField(QStringLiteral("Délai de paiement (jours)"), m_formPaymentTermsDays, body.paymentTermsDays);

    WriteSteps<SalesInvoiceDto> steps;
    steps.failurePrefix = QStringLiteral("Conversion impossible : ");
    const QString number = qstr(quote.quoteNumber);
    steps.successMessage = [number](const SalesInvoiceDto&) {
        return QStringLiteral("Facture créée depuis le devis ") + number + QLatin1Char('.');
    };
    steps.toastBeforeReload = true;
    // Coming from another tab, setSelectedTab already starts a load of the invoices, and the one
    // returned here overtakes it, so a single reply is applied. With the invoices tab already
    // selected, setSelectedTab does nothing and this last load is the one that refreshes the list.
    steps.reload = [this] {
        m_activeSheet.reset();
        setSelectedTab(BillingTab::invoices);
        notify();
        return loadInvoices();
    };
    const QString path = quotePath(quote.id, QStringLiteral("/convert-to-invoice"));
    // The path and body are captured by value, since the request may outlast the locals it was
    // built from.
    std::function<QCoro::Task<SalesInvoiceDto>()> request = [this, path, body] {
        return api().post<SalesInvoiceDto>(path, body);
    };
    co_await runWrite<SalesInvoiceDto>(kConvertWrite, std::move(request), std::move(steps));
}

// ---- Invoices ------------------------------------------------------------------------------------------

QCoro::Task<> BillingViewModel::confirmCreateInvoice()
{
    if (isSavingForm())
        co_return;
    CreateInvoiceBody body;
    body.invoiceType = stdstr(m_formInvoiceType);
    // Only a standard invoice is made of lines. For the other kinds the typed lines are neither
    // checked nor sent.
    if (m_formInvoiceType == invoicekind::standard) {
        const LinesReading lines = readFormLines(m_formCustomerName, m_formLines);
        if (lines.refusal) {
            refuseField(kForm, lines.field, *lines.refusal);
            co_return;
        }
        body.lines = lines.lines;
    }
    body.customerName = stdstr(m_formCustomerName);
    body.businessLineId = m_formBusinessLineId;
    body.groupRef = unlessEmpty(m_formGroupRef);

    // A field the chosen kind hides still goes when it reads, but cannot refuse
    // the invoice: the user would not see what to mend. A shown one that does
    // not read refuses it.
    const bool lineless = m_formInvoiceType != invoicekind::standard;
    // The first refusal wins, so the order of the checks below decides which field the user is
    // sent to.
    std::optional<QString> refusal;
    QString fieldAtFault;
    // The field has already been read when this runs, because arguments are evaluated before the
    // call; that is how a hidden field still fills the body. On a deposit invoice, for instance, a
    // progress of "40" is sent, while "abc" leaves it absent without a refusal.
    const auto check = [&](bool shown, const QString& field, std::optional<QString> fieldRefusal) {
        if (shown && !refusal && fieldRefusal) {
            refusal = std::move(fieldRefusal);
            fieldAtFault = field;
        }
    };
    check(lineless, QStringLiteral("contractAmountHt"),
          readNumberField(QStringLiteral("Montant du marché HT"), m_formContractAmountHt, body.contractAmountHt));
    check(m_formInvoiceType == invoicekind::situation, QStringLiteral("cumulativePercentage"),
          readNumberField(QStringLiteral("Avancement cumulé"), m_formCumulativePercentage, body.cumulativePercentage,
                          std::nullopt, readTypedRate));
    if (m_formInvoiceType == invoicekind::deposit)
        check(true, QStringLiteral("depositPercentage"),
              readNumberField(QStringLiteral("Pourcentage d'acompte"), m_formDepositPercentage, body.depositPercentage,
                              std::nullopt, readTypedRate));
    check(lineless, QStringLiteral("vatRate"),
          readNumberField(QStringLiteral("Taux de TVA"), m_formVatRate, body.vatRate, std::nullopt, readTypedRate));
    // Shown for every kind, so an unreadable text refuses the invoice whatever its type. An empty
    // one is left out of the request and does not fall back to 30 here.
    check(true, QStringLiteral("paymentTermsDays"),
          readIntegerField(QStringLiteral("Délai de paiement (jours)"), m_formPaymentTermsDays, body.paymentTermsDays));
    // Nothing has been sent yet, so the partly filled body is simply dropped.
    if (refusal) {
        refuseField(kForm, fieldAtFault, *refusal);
        co_return;
    }
    body.notes = unlessEmpty(m_formNotes);

    WriteSteps<SalesInvoiceDto> steps;
    steps.failurePrefix = QStringLiteral("Création impossible : ");
    steps.successMessage = [](const SalesInvoiceDto&) { return QStringLiteral("Facture créée."); };
    steps.toastBeforeReload = true;
    // Closes the sheet and refreshes the invoices, but does not select their tab, unlike the
    // conversion of a quote.
    steps.reload = [this] {
        m_activeSheet.reset();
        notify();
        return loadInvoices();
    };
    std::function<QCoro::Task<SalesInvoiceDto>()> request = [this, body] {
        return api().post<SalesInvoiceDto>(kInvoicesPath, body);
    };
    co_await runWrite<SalesInvoiceDto>(kFormWrite, std::move(request), std::move(steps));
}

QCoro::Task<> BillingViewModel::postInvoice(SalesInvoiceDto invoice)
{
    // A posted invoice is not posted again. The test uses the record the caller passed, so it
    // knows the status as of the last load.
    if (invoice.status == "posted")
        co_return;
    WriteSteps<EmptyResponse> steps;
    steps.failurePrefix = QStringLiteral("Comptabilisation impossible : ");
    // Copied out so that the message can still name the invoice when it is built after the reply.
    const QString number = qstr(invoice.invoiceNumber);
    steps.successMessage = [number](const EmptyResponse&) {
        return QStringLiteral("Facture ") + number + QStringLiteral(" comptabilisée.");
    };
    steps.toastBeforeReload = true;
    steps.reload = [this] { return loadInvoices(); };
    const std::int64_t id = invoice.id;
    // Must be the same key as in isPosting, which is asked with the invoice's id alone.
    const QString key = postKey(id);
    std::function<QCoro::Task<EmptyResponse>()> request = [this, id] {
        return api().post<EmptyResponse>(invoicePath(id, QStringLiteral("/post")), EmptyResponse {});
    };
    co_await runWrite<EmptyResponse>(key, std::move(request), std::move(steps));
}

QCoro::Task<> BillingViewModel::updatePaymentStatus(SalesInvoiceDto invoice, QString status)
{
    QPointer<BillingViewModel> self(this);
    WriteSteps<EmptyResponse> steps;
    steps.failurePrefix = QStringLiteral("Mise à jour impossible : ");
    // Only a reload is set and no success message: the refreshed list is what shows the new
    // status.
    steps.reload = [this]() -> QCoro::Task<> { return loadInvoices(); };
    const std::int64_t id = invoice.id;
    PaymentStatusBody body {stdstr(status)};
    // Keyed by the status too: a double click sends once, another choice still goes.
    const QString key = QStringLiteral("payment:") + idText(id) + QLatin1Char(':') + status;
    std::function<QCoro::Task<EmptyResponse>()> request = [this, id, body] {
        return api().put<EmptyResponse>(invoicePath(id, QStringLiteral("/payment")), body);
    };
    const Outcome<EmptyResponse> result = co_await runWrite<EmptyResponse>(key, std::move(request), std::move(steps));
    // The schedule also depends on payments, but it is refreshed only when one is held; otherwise
    // opening its tab fetches it. After a failed update there is nothing new to read.
    if (!self || !result.ok() || !m_paymentSchedule)
        co_return;
    co_await loadPaymentSchedule();
}

QCoro::Task<> BillingViewModel::downloadInvoicePdf(SalesInvoiceDto invoice)
{
    // Works like the quote's download, with its own key prefix, so a quote and an invoice with the
    // same id do not hold each other back.
    return downloadPdf(QStringLiteral("pdf:invoice:") + idText(invoice.id), invoicePath(invoice.id, QStringLiteral("/pdf")),
                       pdfFileName(invoice.invoiceNumber, QStringLiteral("facture")));
}

QCoro::Task<> BillingViewModel::deleteInvoice(SalesInvoiceDto invoice)
{
    WriteSteps<EmptyResponse> steps;
    steps.failurePrefix = QStringLiteral("Suppression impossible : ");
    steps.successMessage = [](const EmptyResponse&) { return QStringLiteral("Facture supprimée."); };
    steps.toastBeforeReload = true;
    steps.reload = [this] { return loadInvoices(); };
    const std::int64_t id = invoice.id;
    // The prefix sets this write apart from posting or updating the same invoice, which run under
    // other keys.
    const QString key = QStringLiteral("deleteInvoice:") + idText(id);
    std::function<QCoro::Task<EmptyResponse>()> request = [this, id] { return api().del<EmptyResponse>(invoicePath(id)); };
    co_await runWrite<EmptyResponse>(key, std::move(request), std::move(steps));
}

} // namespace vermix
