/*
 * Runs the reads and writes behind a screen of VAT and corporate-tax returns, keeping the answers
 * in members and calling notify() when they change. load() reads the status, the configuration and
 * the fiscal years, then loadForSelectedTab() reads what the shown tab needs, the VAT period being
 * found from the reference date and the regime. Edited boxes live in m_boxEdits until
 * saveTvaDraft() sends them. A validation first saves the form, then posts the validation with the
 * id the save returned, then reads the return and its history again. The view model can be
 * destroyed while a request runs, so a coroutine that touches members after an await tests a
 * QPointer first.
 */
#include "ViewModels/TaxReturns/TaxReturnsViewModel.hpp"

#include "Models/NumberText.hpp"
#include "Services/APIService.hpp"
#include "ViewModels/TaxReturns/VatArithmetic.hpp"
#include "ViewModels/TypedAmount.hpp"

#include <algorithm>

namespace vermix {

namespace {

// A path ending in a slash gets an id or a year joined straight onto it. The others are used whole
// or get their own separator, and the credit-history one already carries its query.
const QString kStatusPath = QStringLiteral("/api/v1/edi/status");
const QString kConfigPath = QStringLiteral("/api/v1/edi/config");
const QString kFiscalYearsPath = QStringLiteral("/api/v1/fiscal-years");
const QString kPeriodPath = QStringLiteral("/api/v1/edi/tva/period");
const QString kSubmissionsPath = QStringLiteral("/api/v1/edi/submissions");
const QString kCreditHistoryPath = QStringLiteral("/api/v1/edi/tva/credit-history?limit=12");
const QString kAcomptesPath = QStringLiteral("/api/v1/edi/tva/acomptes/");
const QString kIsEstimatePath = QStringLiteral("/api/v1/edi/is/estimate");
const QString kLedgerPath = QStringLiteral("/api/v1/edi/tva/ledger-values");
const QString kTvaSavePath = QStringLiteral("/api/v1/edi/tva/save");
const QString kTvaPath = QStringLiteral("/api/v1/edi/tva/");
const QString kIsSavePath = QStringLiteral("/api/v1/edi/is/save");
const QString kIsPath = QStringLiteral("/api/v1/edi/is/");

// Compared with m_tvaRegime to decide whether instalments are read at all.
const QString kAnnualRegime = QStringLiteral("annual_simplified");

QString idText(std::int64_t id)
{
    return qstr(numtext::integer(id));
}

// One clock for the whole process, shared by every view model. A function-local static is built at
// its first use, so it does not depend on the initialisation order of other files. Empty means the
// system date.
std::function<QDate()>& clockOverride()
{
    static std::function<QDate()> clock;
    return clock;
}

// A write whose flow reports its own outcome.
WriteSteps<NoValue> flowSteps()
{
    // The flows catch a failed request themselves, show a toast and return normally. With the
    // failure toast left on here as well, runWrite() would be a second place reporting for the
    // same operation.
    WriteSteps<NoValue> steps;
    steps.toastOnFailure = false;
    return steps;
}

} // namespace

QString TaxReturnsViewModel::acompteOperation(std::int64_t half)
{
    // The half is part of the name, so half 1 runs as "acompte:1" and half 2 as "acompte:2": one
    // does not block the other, while a second start of the same half is ignored.
    return QStringLiteral("acompte:") + idText(half);
}

QString TaxReturnsViewModel::deleteOperation(std::int64_t id)
{
    // Named per row, as in "delete:42", so that two different drafts can be deleted at the same
    // time.
    return QStringLiteral("delete:") + idText(id);
}

// The reference date is taken from the clock once, here. A test clock has to be installed before
// construction to affect the first period; later calls to setTodayForTesting() leave
// m_referenceDate alone.
TaxReturnsViewModel::TaxReturnsViewModel(ApiService& api, ToastService& toast, QObject* parent)
    : ModuleViewModel(api, toast, parent)
    , m_referenceDate(today())
{
}

TaxReturnsViewModel::~TaxReturnsViewModel() = default;

QDate TaxReturnsViewModel::today()
{
    return clockOverride() ? clockOverride()() : QDate::currentDate();
}

void TaxReturnsViewModel::setTodayForTesting(std::function<QDate()> clock)
{
    clockOverride() = std::move(clock);
}

// ---- Screen and configuration -----------------------------------------------------------------

void TaxReturnsViewModel::setSelectedTab(DeclarationTab tab)
{
    // The returned task is dropped on purpose of nothing waiting for it: a QCoro task starts
    // running when it is called and goes on without its handle. setField() answers true only for a
    // real change.
    if (setField(m_selectedTab, tab))
        loadForSelectedTab();
}

void TaxReturnsViewModel::setEnvironment(const QString& value)
{
    setField(m_environment, value);
}

void TaxReturnsViewModel::setPartnerReference(const QString& value)
{
    setField(m_partnerReference, value);
}

void TaxReturnsViewModel::setNotes(const QString& value)
{
    setField(m_notes, value);
}

void TaxReturnsViewModel::setIsActive(bool value)
{
    setField(m_isActive, value);
}

void TaxReturnsViewModel::setTvaRegime(const QString& value)
{
    // Starts no load, yet the new value counts at once: currentPeriodBounds(), the period request
    // and the test for instalments read this field, not the stored configuration in m_config.
    setField(m_tvaRegime, value);
}

void TaxReturnsViewModel::setConfigOpen(bool open)
{
    setField(m_isConfigOpen, open);
}

// ---- Loads -------------------------------------------------------------------------------------

QCoro::Task<> TaxReturnsViewModel::load()
{
    // Becomes null if the view model is destroyed during an await. Each resumption below must test
    // it before using a member, and must return when it is null.
    QPointer<TaxReturnsViewModel> self(this);
    m_isBusy = true;
    m_errorMessage.reset();
    notify();
    // The three reads do not depend on each other: they run side by side. The
    // tab's reads need the configuration's regime.
    auto status = loadStatus();
    // Calling a coroutine already starts it, so all three requests are under way before the first
    // await. The awaits that follow only collect them, and the wait is about that of the slowest
    // one, not the sum.
    auto config = loadConfig();
    auto years = loadFiscalYears();
    co_await std::move(status);
    if (!self)
        co_return;
    co_await std::move(config);
    if (!self)
        co_return;
    co_await std::move(years);
    if (!self)
        co_return;
    // Also depends on the fiscal years: loadFiscalYears() picks the default year, and
    // loadIsEstimate() returns at once while none is selected.
    co_await loadForSelectedTab();
    if (!self)
        co_return;
    m_isBusy = false;
    notify();
}

QCoro::Task<> TaxReturnsViewModel::loadForSelectedTab()
{
    QPointer<TaxReturnsViewModel> self(this);
    // A tab's reads run side by side.
    if (m_selectedTab == DeclarationTab::tva) {
        auto period = loadTvaPeriod();
        auto submissions = loadSubmissions(QStringLiteral("tva"));
        auto credit = loadCreditHistory();
        // Held in an optional because the instalments exist for one regime only. Filling it here
        // starts the read beside the others; it is awaited last, if it was started.
        std::optional<QCoro::Task<>> acomptes;
        if (m_tvaRegime == kAnnualRegime)
            acomptes.emplace(loadAcomptes());
        co_await std::move(period);
        if (!self)
            co_return;
        co_await std::move(submissions);
        if (!self)
            co_return;
        co_await std::move(credit);
        if (!self)
            co_return;
        if (acomptes)
            co_await std::move(*acomptes);
    } else {
        auto estimate = loadIsEstimate();
        auto submissions = loadSubmissions(QStringLiteral("is"));
        co_await std::move(estimate);
        if (!self)
            co_return;
        co_await std::move(submissions);
    }
}

QCoro::Task<> TaxReturnsViewModel::loadStatus()
{
    QPointer<TaxReturnsViewModel> self(this);
    // Marks this read as the latest of its kind. If another status read begins before the answer
    // arrives, the token is no longer current and the older answer is dropped, whichever comes
    // back first.
    const auto token = loads().begin(statusLoad);
    auto out = co_await attempt(api().get<std::optional<EdiStatusDto>>(kStatusPath));
    if (!self || !loads().isCurrent(token, statusLoad))
        co_return;
    // A failed read clears the status without a toast, so that an outdated status is not shown as
    // the present one.
    m_status = out.ok() ? *out.value : std::nullopt;
    notify();
}

QCoro::Task<> TaxReturnsViewModel::loadConfig()
{
    QPointer<TaxReturnsViewModel> self(this);
    const auto token = loads().begin(configLoad);
    auto out = co_await attempt(api().get<std::optional<EdiConfigDto>>(kConfigPath));
    if (!self || !loads().isCurrent(token, configLoad))
        co_return;
    // Two levels are tested: whether the request succeeded, and whether the answer held a
    // configuration. In either case of absence the form fields keep what they hold, including
    // their initial values.
    if (!out.ok() || !*out.value)
        co_return;
    const EdiConfigDto& config = **out.value;
    m_config = config;
    // Overwrites the editable fields, so unsaved edits of the configuration are lost here. Missing
    // values fall back to the same defaults the members start with: "sandbox", empty texts,
    // inactive and "monthly".
    m_environment = qstr(config.environment.value_or("sandbox"));
    m_partnerReference = qstr(config.partnerReference.value_or(""));
    m_notes = qstr(config.notes.value_or(""));
    m_isActive = config.isActive.value_or(false);
    m_tvaRegime = qstr(config.tvaRegime.value_or("monthly"));
    notify();
}

QCoro::Task<> TaxReturnsViewModel::loadFiscalYears()
{
    QPointer<TaxReturnsViewModel> self(this);
    const auto token = loads().begin(yearsLoad);
    auto out = co_await attempt(api().get<std::optional<FiscalYearsFullListDto>>(kFiscalYearsPath));
    if (!self || !loads().isCurrent(token, yearsLoad))
        co_return;
    if (!out.ok() || !*out.value)
        co_return;
    std::vector<FiscalYearFullDto> years = (*out.value)->fiscalYears.value_or(std::vector<FiscalYearFullDto> {});
    // Puts the latest start first. The dates are compared as text, a year without a start date
    // counts as empty and goes last, and equal dates keep the order received.
    std::stable_sort(years.begin(), years.end(), [](const FiscalYearFullDto& a, const FiscalYearFullDto& b) {
        return a.startDate.value_or("") > b.startDate.value_or("");
    });
    m_fiscalYears = std::move(years);
    // Only fills an empty choice, so a later read does not move the user to another year. With
    // 2025 closed, 2024 open and 2023 open, sorted in that order, 2024 is taken; with none open,
    // the first in the list, 2025, is.
    if (!m_selectedFiscalYearId && !m_fiscalYears.empty()) {
        const auto open = std::find_if(m_fiscalYears.begin(), m_fiscalYears.end(),
                                       [](const FiscalYearFullDto& y) { return y.status == std::string("open"); });
        m_selectedFiscalYearId = open != m_fiscalYears.end() ? open->id : m_fiscalYears.front().id;
    }
    notify();
}

std::pair<QDate, QDate> TaxReturnsViewModel::currentPeriodBounds() const
{
    const vat::PeriodBounds bounds = vat::periodBounds(m_referenceDate, m_tvaRegime);
    return {bounds.start, bounds.end};
}

QCoro::Task<> TaxReturnsViewModel::loadTvaPeriod()
{
    QPointer<TaxReturnsViewModel> self(this);
    const auto token = loads().begin(periodLoad);
    m_isLoadingTva = true;
    notify();
    // The bounds are worked out from the reference date and the regime as they are now, so both
    // must be set before this coroutine is called.
    const auto [start, end] = currentPeriodBounds();
    const QString path = kPeriodPath + QStringLiteral("?start=") + ApiService::queryValue(wireDate(start)) + QStringLiteral("&end=")
        + ApiService::queryValue(wireDate(end)) + QStringLiteral("&regime=") + ApiService::queryValue(m_tvaRegime);
    auto out = co_await attempt(api().get<TvaPeriodDto>(path));
    // A superseded read leaves without clearing m_isLoadingTva. The newer read has set the flag
    // too and clears it when it ends; clearing it here would hide the loading state too early.
    if (!self || !loads().isCurrent(token, periodLoad))
        co_return;
    if (out.ok()) {
        // The period and its boxes are replaced together, and the edits start again from the
        // server's boxes. On failure neither changes, so what was typed is kept.
        m_tvaPeriod = *out.value;
        m_boxEdits.reset(m_tvaPeriod->boxes);
    } else {
        showToast(QStringLiteral("Impossible de charger la déclaration de TVA : ") + out.error, ToastType::error);
    }
    m_isLoadingTva = false;
    notify();
}

QCoro::Task<> TaxReturnsViewModel::loadSubmissions(QString type)
{
    QPointer<TaxReturnsViewModel> self(this);
    // Both return types share one load kind and one list. Switching from the VAT tab to the other
    // while the first list is on its way makes that answer stale, so VAT rows cannot land in the
    // corporate-tax history.
    const auto token = loads().begin(submissionsLoad);
    m_isLoadingSubmissions = true;
    notify();
    auto out = co_await attempt(
        api().get<std::optional<EdiSubmissionsListDto>>(kSubmissionsPath + QStringLiteral("?type=") + ApiService::queryValue(type)));
    if (!self || !loads().isCurrent(token, submissionsLoad))
        co_return;
    // A failure or an empty answer gives an empty list: the rows held before may belong to the
    // other tab.
    m_submissions = out.ok() && *out.value ? (*out.value)->submissions.value_or(std::vector<EdiSubmissionSummaryDto> {})
                                           : std::vector<EdiSubmissionSummaryDto> {};
    // Lets a reader notice a new list by comparing one number instead of the rows.
    ++m_submissionsRevision;
    m_isLoadingSubmissions = false;
    notify();
}

QCoro::Task<> TaxReturnsViewModel::loadCreditHistory()
{
    QPointer<TaxReturnsViewModel> self(this);
    const auto token = loads().begin(creditLoad);
    auto out = co_await attempt(api().get<std::optional<TvaCreditHistoryDto>>(kCreditHistoryPath));
    if (!self || !loads().isCurrent(token, creditLoad))
        co_return;
    // Unlike the submissions, earlier points stay when the read fails. The history does not depend
    // on the tab or on the period, so they are not another selection's data.
    if (!out.ok() || !*out.value)
        co_return;
    m_creditHistory = (*out.value)->points;
    ++m_creditHistoryRevision;
    notify();
}

QCoro::Task<> TaxReturnsViewModel::loadAcomptes()
{
    QPointer<TaxReturnsViewModel> self(this);
    const auto token = loads().begin(acomptesLoad);
    m_isLoadingAcomptes = true;
    notify();
    auto out = co_await attempt(
        api().get<std::optional<TvaAcomptesDto>>(kAcomptesPath + idText(m_referenceDate.year())));
    if (!self || !loads().isCurrent(token, acomptesLoad))
        co_return;
    // Cleared on failure, so that another year's instalments do not stay under the new reference
    // date.
    m_acomptes = out.ok() ? *out.value : std::nullopt;
    m_isLoadingAcomptes = false;
    notify();
}

QCoro::Task<> TaxReturnsViewModel::loadIsEstimate()
{
    // Returns before begin() and before the loading flag, so with no year chosen nothing is left
    // marked as loading.
    if (!m_selectedFiscalYearId)
        co_return;
    QPointer<TaxReturnsViewModel> self(this);
    const std::int64_t yearId = *m_selectedFiscalYearId;
    const auto token = loads().begin(isLoad);
    m_isLoadingIs = true;
    notify();
    auto out = co_await attempt(
        api().get<IsEstimateDto>(kIsEstimatePath + QStringLiteral("?fiscalYearId=") + idText(yearId)));
    if (!self || !loads().isCurrent(token, isLoad))
        co_return;
    if (out.ok()) {
        m_isEstimate = *out.value;
        // Refills both editable texts from the stored return, which drops unsaved typing. Every
        // successful read does this, including the one that follows a save.
        m_validatedAmountText = qstr(numtext::twoDecimals(m_isEstimate->validatedAmount));
        m_isNotes = qstr(m_isEstimate->notes.value_or(""));
    } else {
        showToast(QStringLiteral("Impossible de charger l'estimation IS : ") + out.error, ToastType::error);
        // An estimate of another year must not stay on screen: its amounts would be saved for this one.
        if (m_isEstimate && m_selectedFiscalYearId && m_isEstimate->fiscalYearId != *m_selectedFiscalYearId)
            m_isEstimate.reset();
    }
    m_isLoadingIs = false;
    notify();
}

// ---- Configuration ----------------------------------------------------------------------------

// Every write below builds its task in a statement of its own before awaiting it: g++ 12 destroys
// twice a temporary (the request converted to std::function) that shares a full-expression with
// co_await.

QCoro::Task<> TaxReturnsViewModel::saveConfig()
{
    // The body is filled before the request is built and captured by value, so edits made while
    // the request runs do not alter what is sent.
    EdiConfigBody body;
    body.environment = stdstr(m_environment);
    body.partnerReference = stdstr(m_partnerReference);
    body.isActive = m_isActive;
    body.notes = stdstr(m_notes);
    body.tvaRegime = stdstr(m_tvaRegime);
    WriteSteps<EmptyResponse> steps;
    steps.failurePrefix = QStringLiteral("Enregistrement impossible : ");
    // The toast comes between the status and the period reads: reloadAfterConfig shows it.
    steps.reload = [this]() -> QCoro::Task<> { return reloadAfterConfig(); };
    std::function<QCoro::Task<EmptyResponse>()> request = [this, body]() { return api().put<EmptyResponse>(kConfigPath, body); };
    auto write = runWrite<EmptyResponse>(kSaveConfig, std::move(request), steps);
    co_await std::move(write);
}

QCoro::Task<> TaxReturnsViewModel::reloadAfterConfig()
{
    QPointer<TaxReturnsViewModel> self(this);
    // Must come first and be awaited: it puts the stored regime into m_tvaRegime, on which the
    // period bounds and the instalment test below rely.
    co_await loadConfig();
    if (!self)
        co_return;
    co_await loadStatus();
    if (!self)
        co_return;
    showToast(QStringLiteral("Configuration enregistrée."), ToastType::success);
    // A changed regime can change the bounds of the period around the same reference date, so the
    // boxes on screen may belong to a period that no longer applies.
    co_await loadTvaPeriod();
    if (!self)
        co_return;
    if (m_tvaRegime == kAnnualRegime)
        co_await loadAcomptes();
}

// ---- Periods and boxes ----------------------------------------------------------------------------

QString TaxReturnsViewModel::periodStatus() const
{
    return m_tvaPeriod ? qstr(m_tvaPeriod->status) : QStringLiteral("new");
}

void TaxReturnsViewModel::recomputeLocalTotals()
{
    m_boxEdits.recomputeTotals();
    notify();
}

void TaxReturnsViewModel::editAmount(const VatBoxRow& row, double value)
{
    // m_boxEdits decides what the edit changes, totals included; the view is notified only if it
    // reports a change.
    if (m_boxEdits.editAmount(row, value))
        notify();
}

void TaxReturnsViewModel::editRateBase(const VatBoxRow& row, double base)
{
    if (m_boxEdits.editRateBase(row, base))
        notify();
}

void TaxReturnsViewModel::editRateTax(const VatBoxRow& row, double tax)
{
    if (m_boxEdits.editRateTax(row, tax))
        notify();
}

void TaxReturnsViewModel::noteUnreadableBox(const VatBoxRow& row, bool tax, const QString& typed)
{
    // The raw text is kept, not just a flag, because saveTvaDraft() reads it again to give the
    // same refusal and to point to the box.
    m_boxEdits.noteUnreadable(row, tax, typed);
    refuse(readTypedAmount(typed).refusal);
    notify();
}

void TaxReturnsViewModel::clearUnreadableBox(const VatBoxRow& row, bool tax)
{
    if (m_boxEdits.clearUnreadable(row, tax))
        notify();
}

QCoro::Task<> TaxReturnsViewModel::goToPreviousPeriod()
{
    // Without a loaded period there is no neighbour to go to. The start comes from the server's
    // answer, so the step follows the loaded period's own calendar and no month arithmetic is done
    // here.
    if (!m_tvaPeriod)
        co_return;
    co_await moveToPeriod(qstr(m_tvaPeriod->previousPeriodStart));
}

QCoro::Task<> TaxReturnsViewModel::goToNextPeriod()
{
    if (!m_tvaPeriod)
        co_return;
    co_await moveToPeriod(qstr(m_tvaPeriod->nextPeriodStart));
}

QCoro::Task<> TaxReturnsViewModel::moveToPeriod(QString firstDay)
{
    const auto date = parseWireDate(firstDay);
    // Only a plain date of ten characters, such as "2025-04-01", is accepted; a text that parses
    // but is longer is ignored too. The reference date then stays and no request is sent.
    if (!date || firstDay.size() != 10)
        co_return;
    // Set before the read, which derives its bounds from it.
    m_referenceDate = *date;
    notify();
    co_await loadTvaPeriod();
}

QCoro::Task<> TaxReturnsViewModel::recalculateFromLedger()
{
    // recalculateFlow() uses the period without testing it, so this check has to stand before the
    // write is started.
    if (!m_tvaPeriod)
        co_return;
    std::function<QCoro::Task<NoValue>()> request = [this]() { return recalculateFlow(); };
    auto write = runWrite<NoValue>(kRecalculate, std::move(request), flowSteps());
    co_await std::move(write);
}

QCoro::Task<NoValue> TaxReturnsViewModel::recalculateFlow()
{
    QPointer<TaxReturnsViewModel> self(this);
    // Copied, because m_tvaPeriod can be replaced while the request is out. The copies are what
    // the answer is checked against afterwards.
    const std::string start = m_tvaPeriod->periodStart;
    const std::string end = m_tvaPeriod->periodEnd;
    const auto token = loads().begin(ledgerLoad);
    auto out = co_await attempt(api().get<TvaLedgerValuesDto>(kLedgerPath + QStringLiteral("?start=")
                                                              + ApiService::queryValue(qstr(start)) + QStringLiteral("&end=")
                                                              + ApiService::queryValue(qstr(end))));
    if (!self || !loads().isCurrent(token, ledgerLoad))
        co_return NoValue {};
    if (!out.ok()) {
        showToast(QStringLiteral("Calcul impossible : ") + out.error, ToastType::error);
        co_return NoValue {};
    }
    // The answer belongs to the period it was asked for: another period's boxes stay as they are.
    if (!m_tvaPeriod || m_tvaPeriod->periodStart != start || m_tvaPeriod->periodEnd != end)
        co_return NoValue {};
    // Changes only the boxes held here. Nothing is sent, so the new amounts need a save or a
    // validation to reach the server.
    m_boxEdits.fillFromLedger(*out.value);
    notify();
    showToast(QStringLiteral("Montants recalculés depuis la comptabilité."), ToastType::success);
    co_return NoValue {};
}

// ---- VAT return workflow ------------------------------------------------------------------------

QCoro::Task<std::optional<std::int64_t>> TaxReturnsViewModel::saveTvaDraft()
{
    if (!m_tvaPeriod)
        co_return std::nullopt;
    // The box key and its typed text come back together: the key tells the form where to put the
    // keyboard, the text is read again for the reason of the refusal. This stops a validation too,
    // since it saves first.
    if (const auto unreadable = m_boxEdits.firstUnreadable()) {
        refuseField(QStringLiteral("vat"), unreadable->first, readTypedAmount(unreadable->second).refusal);
        co_return std::nullopt;
    }
    const QString path = kTvaSavePath + QStringLiteral("?start=") + ApiService::queryValue(qstr(m_tvaPeriod->periodStart))
        + QStringLiteral("&end=") + ApiService::queryValue(qstr(m_tvaPeriod->periodEnd));
    // A copy of the boxes, unsaved edits included. Typing during the request does not change the
    // body.
    const TvaBoxesDto body = m_boxEdits.boxes();
    WriteSteps<TvaDraftSaveResult> steps;
    steps.failurePrefix = QStringLiteral("Enregistrement impossible : ");
    steps.reload = [this]() { return reloadAfterVatWrite(); };
    std::function<QCoro::Task<TvaDraftSaveResult>()> request = [this, path, body]() { return api().post<TvaDraftSaveResult>(path, body); };
    auto write = runWrite<TvaDraftSaveResult>(kSaveTva, std::move(request), steps);
    const auto out = co_await std::move(write);
    // No QPointer is needed from here on: only the local result is used. None tells
    // validateTvaFlow() not to go on.
    if (!out.ok())
        co_return std::nullopt;
    co_return out.value->id;
}

QCoro::Task<> TaxReturnsViewModel::validateTvaDeclaration()
{
    // The whole flow runs under the validation's name, and the save inside it under its own.
    // isSavingTva() can therefore be true while isValidatingTva() is.
    std::function<QCoro::Task<NoValue>()> request = [this]() { return validateTvaFlow(); };
    auto write = runWrite<NoValue>(kValidateTva, std::move(request), flowSteps());
    co_await std::move(write);
}

QCoro::Task<NoValue> TaxReturnsViewModel::validateTvaFlow()
{
    QPointer<TaxReturnsViewModel> self(this);
    // Saving first makes the server validate what the form shows, and supplies the id for a period
    // that had no draft yet. Without an id the flow ends with no toast of its own, since
    // saveTvaDraft() handles its refusals and failures.
    const std::optional<std::int64_t> id = co_await saveTvaDraft();
    if (!self || !id)
        co_return NoValue {};
    auto out = co_await attempt(api().post<TvaValidateResult>(
        kTvaPath + idText(*id) + QStringLiteral("/validate"), EmptyResponse {}));
    if (!self)
        co_return NoValue {};
    // The draft saved above remains on the server when the validation is refused, so the user can
    // correct it and start again.
    if (!out.ok()) {
        showToast(QStringLiteral("Validation impossible : ") + out.error, ToastType::error);
        co_return NoValue {};
    }
    showToast(QStringLiteral("Déclaration de TVA validée et comptabilisée."), ToastType::success);
    // The reference date moves before the reload, which therefore shows the next period. If no
    // start is given, or it is not a ten-character date, the reload shows the validated period
    // itself.
    if (out.value->nextPeriodStart) {
        const QString next = qstr(*out.value->nextPeriodStart);
        if (const auto date = parseWireDate(next); date && next.size() == 10)
            m_referenceDate = *date;
    }
    co_await reloadAfterVatWrite();
    co_return NoValue {};
}

QCoro::Task<> TaxReturnsViewModel::unvalidateTvaDeclaration()
{
    // A period has an id only once it is stored, and the path is built from it.
    if (!m_tvaPeriod || !m_tvaPeriod->id)
        co_return;
    const QString path = kTvaPath + idText(*m_tvaPeriod->id) + QStringLiteral("/unvalidate");
    WriteSteps<EmptyResponse> steps;
    steps.failurePrefix = QStringLiteral("Annulation impossible : ");
    steps.successMessage = [](const EmptyResponse&) {
        return QStringLiteral("Validation annulée — l'écriture comptable a été retirée.");
    };
    steps.toastBeforeReload = true;
    steps.reload = [this]() { return reloadAfterVatWrite(); };
    std::function<QCoro::Task<EmptyResponse>()> request = [this, path]() { return api().post<EmptyResponse>(path, EmptyResponse {}); };
    auto write = runWrite<EmptyResponse>(kUnvalidateTva, std::move(request), steps);
    co_await std::move(write);
}

QCoro::Task<> TaxReturnsViewModel::downloadTvaPdf()
{
    // The server makes the PDF from a stored return, so a period without an id gets a hint in
    // place of a request. The flow relies on this test when it reads the id.
    if (!m_tvaPeriod || !m_tvaPeriod->id) {
        showToast(QStringLiteral("Enregistrez d'abord un brouillon pour pouvoir exporter le PDF."), ToastType::info);
        co_return;
    }
    std::function<QCoro::Task<NoValue>()> request = [this]() { return downloadPdfFlow(); };
    auto write = runWrite<NoValue>(kDownloadPdf, std::move(request), flowSteps());
    co_await std::move(write);
}

QCoro::Task<NoValue> TaxReturnsViewModel::downloadPdfFlow()
{
    QPointer<TaxReturnsViewModel> self(this);
    const QString path = kTvaPath + idText(*m_tvaPeriod->id) + QStringLiteral("/pdf");
    auto out = co_await attempt(api().getData(path));
    if (!self)
        co_return NoValue {};
    if (!out.ok()) {
        showToast(QStringLiteral("Téléchargement impossible : ") + out.error, ToastType::error);
        co_return NoValue {};
    }
    QString start = m_tvaPeriod ? qstr(m_tvaPeriod->periodStart) : QStringLiteral("declaration");
    // The server's text becomes a file name: no folder can come from it.
    start.replace(QLatin1Char('/'), QLatin1Char('-')).replace(QLatin1Char('\\'), QLatin1Char('-'));
    // A start of "2025/04/01" has become "2025-04-01" by now, which proposes "TVA_2025-04-01.pdf".
    const QString suggested =
        safeFileName(QStringLiteral("TVA_") + start + QStringLiteral(".pdf"), QStringLiteral("TVA_declaration.pdf"));
    // The data is fetched before the user is asked for a place, so a failed download opens no
    // dialog. With no chooser installed the flow ends here and nothing is written.
    if (!m_saveChooser)
        co_return NoValue {};
    const std::optional<QString> target = co_await m_saveChooser(suggested);
    // A cancelled dialog and an empty path are both a normal end, without a toast.
    if (!self || !target || target->isEmpty())
        co_return NoValue {};
    // The result is the text of the problem; none means that the file was written.
    const std::optional<QString> problem = co_await saveFileAtomicallyInBackground(*target, *out.value);
    if (!self)
        co_return NoValue {};
    if (problem)
        showToast(QStringLiteral("Téléchargement impossible : ") + *problem, ToastType::error);
    else
        showToast(QStringLiteral("PDF enregistré."), ToastType::success);
    co_return NoValue {};
}

QCoro::Task<> TaxReturnsViewModel::validateAcompte(std::int64_t half, double amount)
{
    // For 2025 and half 1 the path ends in "2025/1". The year is that of the reference date, the
    // same one loadAcomptes() reads, so the reload shows the instalment just validated.
    const QString path = kAcomptesPath + idText(m_referenceDate.year()) + QLatin1Char('/') + idText(half);
    TvaAcompteBody body;
    body.amount = amount;
    WriteSteps<EmptyResponse> steps;
    steps.failurePrefix = QStringLiteral("Validation de l'acompte impossible : ");
    steps.successMessage = [](const EmptyResponse&) { return QStringLiteral("Acompte de TVA validé et comptabilisé."); };
    steps.toastBeforeReload = true;
    steps.reload = [this]() { return loadAcomptes(); };
    std::function<QCoro::Task<EmptyResponse>()> request = [this, path, body]() { return api().post<EmptyResponse>(path, body); };
    auto write = runWrite<EmptyResponse>(acompteOperation(half), std::move(request), steps);
    co_await std::move(write);
}

QCoro::Task<> TaxReturnsViewModel::validateAcompteText(std::int64_t half, QString typed, double recordedAmount)
{
    const TypedNumber number = readTypedAmount(typed);
    // Three cases: a text that does not read is refused and nothing is sent, an empty one takes
    // the recorded amount, and any other gives its value. With 550 recorded, an empty field sends
    // 550 and "600" sends 600. The value may be dereferenced only after the first two are
    // excluded.
    if (number.invalid) {
        refuseField(QStringLiteral("instalments"), idText(half), number.refusal);
        co_return;
    }
    co_await validateAcompte(half, number.empty ? recordedAmount : *number.value);
}

QString TaxReturnsViewModel::tvaSummaryToCopy() const
{
    // Built from the boxes being edited, so the summary includes amounts that are not saved yet.
    return vat::summaryToCopy(m_boxEdits.boxes());
}

void TaxReturnsViewModel::copyTvaSummary()
{
    if (m_clipboardWriter)
        m_clipboardWriter(tvaSummaryToCopy());
    showToast(QStringLiteral("Résumé copié dans le presse-papiers."), ToastType::success);
}

// ---- Corporate tax and history ------------------------------------------------------------------

void TaxReturnsViewModel::chooseFiscalYear(std::int64_t id)
{
    // The read runs on without being awaited. Choosing a second year quickly starts a newer read
    // of the same kind, and the first year's answer is then dropped.
    if (setField(m_selectedFiscalYearId, id))
        loadIsEstimate();
}

void TaxReturnsViewModel::setValidatedAmountText(const QString& text)
{
    setField(m_validatedAmountText, text);
}

void TaxReturnsViewModel::setIsNotes(const QString& text)
{
    setField(m_isNotes, text);
}

QCoro::Task<std::optional<std::int64_t>> TaxReturnsViewModel::saveIsDeclaration()
{
    if (!m_selectedFiscalYearId)
        co_return std::nullopt;
    // Read from the text at the moment of saving, since the field holds whatever was typed. The
    // check comes before the body is built, so a refused amount sends nothing.
    const TypedNumber amount = readTypedAmount(m_validatedAmountText);
    if (amount.invalid) {
        refuseField(QStringLiteral("corporateTax"), QStringLiteral("validatedAmount"), amount.refusal);
        co_return std::nullopt;
    }
    IsSaveBody body;
    body.fiscalYearId = *m_selectedFiscalYearId;
    // An empty field is saved as 0 here; it does not fall back to a recorded amount as an
    // instalment does.
    body.validatedAmount = amount.empty ? 0.0 : *amount.value;
    body.notes = stdstr(m_isNotes);
    WriteSteps<IsSaveResult> steps;
    steps.failurePrefix = QStringLiteral("Enregistrement impossible : ");
    steps.reload = [this]() { return reloadAfterIsWrite(); };
    std::function<QCoro::Task<IsSaveResult>()> request = [this, body]() { return api().post<IsSaveResult>(kIsSavePath, body); };
    auto write = runWrite<IsSaveResult>(kSaveIs, std::move(request), steps);
    const auto out = co_await std::move(write);
    if (!out.ok())
        co_return std::nullopt;
    // validateIsFlow() uses this id to validate the very return that was just stored.
    co_return out.value->id;
}

QCoro::Task<> TaxReturnsViewModel::validateIsDeclaration()
{
    std::function<QCoro::Task<NoValue>()> request = [this]() { return validateIsFlow(); };
    auto write = runWrite<NoValue>(kValidateIs, std::move(request), flowSteps());
    co_await std::move(write);
}

QCoro::Task<NoValue> TaxReturnsViewModel::validateIsFlow()
{
    QPointer<TaxReturnsViewModel> self(this);
    // Same order as for VAT: the amount and notes on screen are stored before the validation, and
    // a missing id ends the flow.
    const std::optional<std::int64_t> id = co_await saveIsDeclaration();
    if (!self || !id)
        co_return NoValue {};
    auto out = co_await attempt(
        api().post<EmptyResponse>(kIsPath + idText(*id) + QStringLiteral("/validate"), EmptyResponse {}));
    if (!self)
        co_return NoValue {};
    if (!out.ok()) {
        showToast(QStringLiteral("Validation impossible : ") + out.error, ToastType::error);
        co_return NoValue {};
    }
    showToast(QStringLiteral("Déclaration d'IS validée et comptabilisée."), ToastType::success);
    // The fiscal year stays selected, so the form shows the validated return and not a following
    // period as VAT can.
    co_await reloadAfterIsWrite();
    co_return NoValue {};
}

QCoro::Task<> TaxReturnsViewModel::unvalidateIsDeclaration()
{
    // An estimate without an id has no stored return behind it, hence nothing to undo.
    if (!m_isEstimate || !m_isEstimate->id)
        co_return;
    const QString path = kIsPath + idText(*m_isEstimate->id) + QStringLiteral("/unvalidate");
    WriteSteps<EmptyResponse> steps;
    steps.failurePrefix = QStringLiteral("Annulation impossible : ");
    steps.successMessage = [](const EmptyResponse&) {
        return QStringLiteral("Validation annulée — l'écriture comptable a été retirée.");
    };
    // Shows the message before the form and the history are read again, so it does not wait for
    // those requests.
    steps.toastBeforeReload = true;
    steps.reload = [this]() { return reloadAfterIsWrite(); };
    std::function<QCoro::Task<EmptyResponse>()> request = [this, path]() { return api().post<EmptyResponse>(path, EmptyResponse {}); };
    auto write = runWrite<EmptyResponse>(kUnvalidateIs, std::move(request), steps);
    co_await std::move(write);
}

QCoro::Task<> TaxReturnsViewModel::deleteSubmission(EdiSubmissionSummaryDto submission)
{
    // Only the id is kept for the request and the reload; the row itself leaves the list in
    // afterDelete().
    const std::int64_t id = submission.id;
    WriteSteps<EmptyResponse> steps;
    steps.failurePrefix = QStringLiteral("Suppression impossible : ");
    steps.successMessage = [](const EmptyResponse&) { return QStringLiteral("Brouillon supprimé."); };
    steps.reload = [this, id]() { return afterDelete(id); };
    std::function<QCoro::Task<EmptyResponse>()> request = [this, id]() { return api().del<EmptyResponse>(kSubmissionsPath + QLatin1Char('/') + idText(id)); };
    auto write = runWrite<EmptyResponse>(deleteOperation(id), std::move(request), steps);
    co_await std::move(write);
}

QCoro::Task<> TaxReturnsViewModel::afterDelete(std::int64_t id)
{
    QPointer<TaxReturnsViewModel> self(this);
    // The row is taken out locally and the list is not read again, so it disappears before any of
    // the requests below has answered.
    std::erase_if(m_submissions, [id](const EdiSubmissionSummaryDto& s) { return s.id == id; });
    ++m_submissionsRevision;
    notify();
    // The draft may be the return the tab shows, which is now no draft at
    // all, and a VAT draft had its point in the credit history.
    std::optional<QCoro::Task<>> shown;
    // Deleting draft 42 reads the form again only if the form shows return 42. A return without an
    // id compares unequal to every id, so it is left alone.
    if (m_selectedTab == DeclarationTab::tva) {
        if (m_tvaPeriod && m_tvaPeriod->id == id)
            shown.emplace(loadTvaPeriod());
    } else if (m_isEstimate && m_isEstimate->id == id) {
        shown.emplace(loadIsEstimate());
    }
    std::optional<QCoro::Task<>> credit;
    if (m_selectedTab == DeclarationTab::tva)
        credit.emplace(loadCreditHistory());
    // The reads started above are already running beside this one; they are only collected
    // afterwards.
    co_await loadStatus();
    if (!self)
        co_return;
    if (shown) {
        co_await std::move(*shown);
        if (!self)
            co_return;
    }
    if (credit)
        co_await std::move(*credit);
}

// The history of the tab shown, read again; another tab's is read when it is chosen.
QCoro::Task<> TaxReturnsViewModel::reloadHistoryOf(DeclarationTab tab)
{
    // Both tabs share m_submissions, so reading this history while the other tab is shown would
    // put the wrong type of rows under it.
    if (m_selectedTab != tab)
        co_return;
    co_await loadSubmissions(tab == DeclarationTab::tva ? QStringLiteral("tva") : QStringLiteral("is"));
}

// A VAT return's status and figures show in three places of its tab: the
// form, its row of the history (whose bin follows the status) and its point
// of the credit history. All three are read again at once, so that no row
// keeps a bin of its earlier status while the form shows the new one.
QCoro::Task<> TaxReturnsViewModel::reloadAfterVatWrite()
{
    QPointer<TaxReturnsViewModel> self(this);
    // Both reads start here and run while the period is read. Awaiting each one as it is called
    // would put them one after the other.
    auto history = reloadHistoryOf(DeclarationTab::tva);
    auto credit = loadCreditHistory();
    co_await loadTvaPeriod();
    if (!self)
        co_return;
    co_await std::move(history);
    if (!self)
        co_return;
    co_await std::move(credit);
}

// The corporate-tax return's status shows in its form and in its row of the history.
QCoro::Task<> TaxReturnsViewModel::reloadAfterIsWrite()
{
    QPointer<TaxReturnsViewModel> self(this);
    // Started before the estimate is awaited, so that the form and its history row are refreshed
    // side by side.
    auto history = reloadHistoryOf(DeclarationTab::is_);
    co_await loadIsEstimate();
    if (!self)
        co_return;
    co_await std::move(history);
}

} // namespace vermix
