/*
 * Drives the reporting screen: selection setters lead to loadCurrentReport(), which picks the path
 * and target record for the kind and leaves the request to loadRecord(). Each report load carries
 * two tokens, one for its kind, which decides whether the record may be stored, and one shared by
 * all kinds, which decides who clears the busy state. m_suppressReload mutes the setters while
 * loadFiscalYears() or applySavedView() assigns several selections in a row. Coroutines that touch
 * members after a co_await hold a QPointer and test it first, since the view model may be
 * destroyed while they are suspended.
 */
#include "ViewModels/Reporting/ReportingViewModel.hpp"

#include "Models/NumberText.hpp"
#include "Models/TreasuryModels.hpp"
#include "Models/WireReader.hpp"
#include "ViewModels/Treasury/TransactionFilters.hpp"

#include <QPointer>

#include <map>

namespace vermix {

namespace {

const QString kFiscalYearsPath = QStringLiteral("/api/v1/fiscal-years");
const QString kSavedViewsPath = QStringLiteral("/api/v1/reporting/saved-views");
const QString kReportingPath = QStringLiteral("/api/v1/reporting/");
const QString kExportPath = QStringLiteral("/api/v1/reporting/export?type=");
const QString kLoadFailed = QStringLiteral("Erreur lors du chargement : ");
const QString kExportFailed = QStringLiteral("Export impossible : ");

QString idText(std::int64_t id) { return qstr(numtext::integer(id)); }

// Spaces and tabs only, as typed filters and names are trimmed.
QString trimmedHorizontal(const QString& text)
{
    // For "\t 401 " start stops at 2 and end at 5, leaving "401". In a blank text start runs up to
    // end, the second loop does nothing and the result is empty.
    qsizetype start = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (start < end && blank(text[start]))
        ++start;
    while (end > start && blank(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

// A filter map: a JSON object whose values are all texts; none when the text
// is anything else. No text at all is an empty map.
std::optional<std::map<std::string, std::string>> readFilters(const std::optional<std::string>& text)
{
    if (!text)
        return std::map<std::string, std::string> {};
    // Any failure to parse becomes nullopt, so applySavedView() can tell an unreadable text from a
    // view that has no filters.
    try {
        return wire::readRecord<std::map<std::string, std::string>>(*text);
    } catch (...) {
        return std::nullopt;
    }
}

// An optional sign and digits only, within 64 bits.
std::optional<std::int64_t> readId(const std::string& text)
{
    std::string_view digits = text;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-'))
        digits.remove_prefix(1);
    // Also protects text.front() below, which needs a non-empty text. Only one sign was removed,
    // so "+-5" still holds a "-" here and is refused.
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    // A plus is cut off before parsing while a minus is passed on: "+12" is parsed as "12", "-12"
    // as it stands.
    return numtext::parseInteger(text.front() == '+' ? std::string_view(text).substr(1) : std::string_view(text));
}

bool differs(const std::optional<FiscalYearOption>& a, const std::optional<FiscalYearOption>& b) { return a != b; }

} // namespace

// These titles are more than display text: saveCurrentView() stores them as the report type and
// applySavedView() looks them up again, so changing one makes the views already saved under it
// unknown.
QString reportKindTitle(ReportKind kind)
{
    switch (kind) {
    case ReportKind::dashboard:
        return QStringLiteral("Tableau de bord");
    case ReportKind::incomeStatement:
        return QStringLiteral("Compte de résultat");
    case ReportKind::balanceSheet:
        return QStringLiteral("Bilan");
    case ReportKind::trialBalance:
        return QStringLiteral("Balance générale");
    case ReportKind::generalLedger:
        return QStringLiteral("Grand livre");
    case ReportKind::comparison:
        return QStringLiteral("Comparatif N/N-1");
    case ReportKind::ratios:
        return QStringLiteral("Ratios financiers");
    case ReportKind::evolution:
        return QStringLiteral("Évolution");
    }
    return {};
}

std::optional<ReportKind> reportKindFromTitle(const QString& title)
{
    return findTitled(allReportKinds(), reportKindTitle, title);
}

const std::vector<ReportKind>& allReportKinds()
{
    static const std::vector<ReportKind> kinds {ReportKind::dashboard,     ReportKind::incomeStatement,
                                                ReportKind::balanceSheet,  ReportKind::trialBalance,
                                                ReportKind::generalLedger, ReportKind::comparison,
                                                ReportKind::ratios,        ReportKind::evolution};
    return kinds;
}

ReportingViewModel::ReportingViewModel(ApiService& api, ToastService& toast, QObject* parent)
    : ModuleViewModel(api, toast, parent)
{
}

ReportingViewModel::~ReportingViewModel() = default;

// ---- Selections ---------------------------------------------------------------------------------

void ReportingViewModel::setSelectedReport(ReportKind kind)
{
    // Compared before the assignment. Observers are notified even when the kind is the same, but
    // only a real change loads, and the new kind must be in place first because
    // loadCurrentReport() reads the member.
    const bool changed = kind != m_selectedReport;
    m_selectedReport = kind;
    notify();
    if (changed && !m_suppressReload)
        startReload();
}

void ReportingViewModel::setSelectedFiscalYear(std::optional<FiscalYearOption> year)
{
    const bool changed = differs(year, m_selectedFiscalYear);
    m_selectedFiscalYear = std::move(year);
    notify();
    if (changed && !m_suppressReload)
        startReload();
}

void ReportingViewModel::setCompareFiscalYear(std::optional<FiscalYearOption> year)
{
    const bool changed = differs(year, m_compareFiscalYear);
    m_compareFiscalYear = std::move(year);
    notify();
    // For the other kinds the second year is only remembered; it is used once a comparison is
    // loaded.
    if (changed && !m_suppressReload && m_selectedReport == ReportKind::comparison)
        startReload();
}

void ReportingViewModel::setGeneralLedgerAccountFilter(const QString& text)
{
    if (text == m_accountFilter)
        return;
    m_accountFilter = text;
    notify();
}

void ReportingViewModel::setShowSaveViewPrompt(bool shown)
{
    if (shown == m_showSaveViewPrompt)
        return;
    m_showSaveViewPrompt = shown;
    notify();
}

void ReportingViewModel::setNewViewName(const QString& name)
{
    if (name == m_newViewName)
        return;
    m_newViewName = name;
    notify();
}

// The returned task is dropped. QCoro starts a task's body at the call, so the load has already
// taken its tokens and read the selection when this returns.
void ReportingViewModel::startReload()
{
    // Runs on its own; the task keeps a guard on the view model.
    loadCurrentReport();
}

// ---- Loads --------------------------------------------------------------------------------------

QCoro::Task<> ReportingViewModel::load()
{
    QPointer<ReportingViewModel> self(this);
    m_isBusy = true;
    m_errorMessage.reset();
    notify();
    // The years come first because they preselect the fiscal year without which
    // loadCurrentReport() returns at once.
    co_await loadFiscalYears();
    if (!self)
        co_return;
    co_await loadSavedViews();
    if (!self)
        co_return;
    co_await loadCurrentReport();
    if (!self)
        co_return;
    // Needed even after loadCurrentReport(), which leaves the busy state alone when no usable year
    // is selected.
    m_isBusy = false;
    notify();
}

QCoro::Task<> ReportingViewModel::loadFiscalYears()
{
    QPointer<ReportingViewModel> self(this);
    const auto token = loads().begin(yearsLoad);
    auto out = co_await attempt(api().get<std::optional<FiscalYearsDto>>(kFiscalYearsPath));
    if (!self || !loads().isCurrent(token, yearsLoad))
        co_return;
    // A failed or empty answer leaves the offered years and both selections as they were.
    if (!out.ok() || !*out.value)
        co_return;
    const std::vector<FiscalYearDto>& received = (*out.value)->fiscalYears;
    // Without this the setters below could each start a report load of their own, ahead of the one
    // load() makes. No co_await lies between here and the reset, so the flag cannot stay raised
    // across a suspension.
    m_suppressReload = true;
    std::vector<FiscalYearOption> options;
    options.reserve(received.size());
    // A year without a name is shown by its id: id 7 gives "Exercice 7".
    for (const auto& year : received)
        options.push_back({year.id, year.name.value_or("Exercice " + numtext::integer(year.id))});
    m_fiscalYears = std::move(options);
    // Only a missing selection is filled in, so loading the years again does not override the
    // user's choice.
    if (!m_selectedFiscalYear && !m_fiscalYears.empty())
        setSelectedFiscalYear(treasury::defaultFiscalYear(m_fiscalYears, received));
    // Takes the first offered year other than the selected one: with 7, 6, 5 offered and 7
    // selected, that is 6. When only one year exists, the second selection stays empty.
    if (!m_compareFiscalYear) {
        std::optional<FiscalYearOption> other;
        for (const auto& option : m_fiscalYears)
            if (!m_selectedFiscalYear || option.id != m_selectedFiscalYear->id) {
                other = option;
                break;
            }
        setCompareFiscalYear(other);
    }
    m_suppressReload = false;
    notify();
}

QCoro::Task<> ReportingViewModel::loadSavedViews()
{
    QPointer<ReportingViewModel> self(this);
    const auto token = loads().begin(viewsLoad);
    auto out = co_await attempt(api().get<std::optional<SavedViewsListDto>>(kSavedViewsPath));
    if (!self || !loads().isCurrent(token, viewsLoad))
        co_return;
    // Unlike the fiscal years, a failed read empties the list. The revision below moves in either
    // case, so observers of the counter see the emptied list too.
    if (out.ok() && *out.value)
        m_savedViews = (*out.value)->views.value_or(std::vector<SavedReportViewDto> {});
    else
        m_savedViews.clear();
    ++m_savedViewsRevision;
    notify();
}

QString ReportingViewModel::reportPath(ReportKind kind, std::int64_t yearId, std::int64_t compareYearId,
                                       const QString& accountFilter)
{
    // Indexed by the enum's value, so the order must match ReportKind: generalLedger is 4 and
    // gives "general-ledger". m_revisions is indexed the same way, and the same numbers identify
    // the loads, which is why LoadKind starts at 100, clear of 0 to 7.
    static const char* const names[] = {"kpis",           "income-statement", "balance-sheet", "trial-balance",
                                        "general-ledger", "comparison",       "ratios",        "evolution"};
    // Year 7 with account " 401 " gives
    // "/api/v1/reporting/general-ledger?fiscalYearId=7&perPage=300&accountNumber=401".
    QString path = kReportingPath + QLatin1String(names[std::size_t(kind)]) + QStringLiteral("?fiscalYearId=") + idText(yearId);
    if (kind == ReportKind::generalLedger) {
        path += QStringLiteral("&perPage=300");
        const QString account = trimmedHorizontal(accountFilter);
        // A query value: "401&perPage=1" must stay one value.
        if (!account.isEmpty())
            path += QStringLiteral("&accountNumber=") + ApiService::queryValue(account);
    } else if (kind == ReportKind::comparison) {
        path += QStringLiteral("&compareFiscalYearId=") + idText(compareYearId);
    }
    return path;
}

// The member pointer lets one body serve all eight records. Path and tokens are taken by value so
// that they live in the coroutine while the request is under way.
template <class T>
QCoro::Task<> ReportingViewModel::loadRecord(ReportKind kind, QString path, std::optional<T> ReportingViewModel::*record,
                                             bool keepOnFailure, LoadGuard::Token kindToken, LoadGuard::Token anyToken)
{
    QPointer<ReportingViewModel> self(this);
    auto out = co_await attempt(api().get<std::optional<T>>(path));
    if (!self)
        co_return;
    // When a newer load of the same kind has started, this answer is dropped whole: record,
    // revision and banner stay untouched. A newer load of another kind does not prevent storing.
    if (loads().isCurrent(kindToken, int(kind))) {
        if (out.ok()) {
            // A successful answer without a record stores an empty optional, and the revision
            // still moves.
            this->*record = std::move(*out.value);
            ++m_revisions[std::size_t(kind)];
        } else if (!keepOnFailure) {
            (this->*record).reset();
            // Emptying counts as a replacement, so views that follow the revision drop the old
            // figures. No banner is set on this path.
            ++m_revisions[std::size_t(kind)];
        } else if (loads().isCurrent(anyToken, anyReportLoad)) {
            // With the balance sheet asked for first and the ratios after it, a failing balance
            // sheet keeps its old record and stays silent, because the banner belongs to the
            // newest load.
            m_errorMessage = kLoadFailed + out.error;
        }
    }
    // Called for outdated answers too; the shared token decides there whether the busy state ends.
    finishReportLoad(anyToken);
}

void ReportingViewModel::finishReportLoad(LoadGuard::Token anyToken)
{
    // An older load leaves the busy state on for the newer one still running. It notifies all the
    // same, as it may just have stored its record.
    if (loads().isCurrent(anyToken, anyReportLoad))
        m_isBusy = false;
    notify();
}

QCoro::Task<> ReportingViewModel::loadCurrentReport()
{
    // Returns before any token is taken, so loads already running stay valid and the busy state is
    // not touched.
    if (!m_selectedFiscalYear || m_selectedFiscalYear->id < 1)
        co_return;
    // Kind and year are copied once, so path, tokens and target record all belong to the same
    // selection even if the user changes it during the request.
    const ReportKind kind = m_selectedReport;
    const std::int64_t yearId = m_selectedFiscalYear->id;
    // Both tokens are taken before the switch, so the comparison branch that sends nothing also
    // outdates an earlier comparison still on its way.
    const auto kindToken = loads().begin(int(kind));
    const auto anyToken = loads().begin(anyReportLoad);
    m_isBusy = true;
    m_errorMessage.reset();
    notify();

    // The flag in each call is keepOnFailure: dashboard, ratios and evolution lose their record on
    // a failure, while the other five keep the last one and report the error in the banner.
    switch (kind) {
    case ReportKind::dashboard:
        co_await loadRecord(kind, reportPath(kind, yearId, 0, {}), &ReportingViewModel::m_kpis, false, kindToken, anyToken);
        break;
    case ReportKind::incomeStatement:
        co_await loadRecord(kind, reportPath(kind, yearId, 0, {}), &ReportingViewModel::m_incomeStatement, true,
                            kindToken, anyToken);
        break;
    case ReportKind::balanceSheet:
        co_await loadRecord(kind, reportPath(kind, yearId, 0, {}), &ReportingViewModel::m_balanceSheet, true,
                            kindToken, anyToken);
        break;
    case ReportKind::trialBalance:
        co_await loadRecord(kind, reportPath(kind, yearId, 0, {}), &ReportingViewModel::m_trialBalance, true,
                            kindToken, anyToken);
        break;
    case ReportKind::generalLedger:
        co_await loadRecord(kind, reportPath(kind, yearId, 0, m_accountFilter), &ReportingViewModel::m_generalLedger,
                            true, kindToken, anyToken);
        break;
    case ReportKind::comparison:
        if (!m_compareFiscalYear || m_compareFiscalYear->id == yearId) {
            // Two different years are needed: nothing to ask.
            m_comparison.reset();
            ++m_revisions[std::size_t(kind)];
            // No loadRecord() runs on this path, so the busy state set above has to be ended here.
            finishReportLoad(anyToken);
            break;
        }
        co_await loadRecord(kind, reportPath(kind, yearId, m_compareFiscalYear->id, {}),
                            &ReportingViewModel::m_comparison, true, kindToken, anyToken);
        break;
    case ReportKind::ratios:
        co_await loadRecord(kind, reportPath(kind, yearId, 0, {}), &ReportingViewModel::m_ratios, false, kindToken,
                            anyToken);
        break;
    case ReportKind::evolution:
        co_await loadRecord(kind, reportPath(kind, yearId, 0, {}), &ReportingViewModel::m_evolution, false, kindToken,
                            anyToken);
        break;
    }
}

// Starting a load whose token is dropped outdates any trial balance request under way, so a late
// answer cannot overwrite the record given here. That request can still end the busy state through
// its shared token.
void ReportingViewModel::storeTrialBalance(std::optional<TrialBalanceDto> record)
{
    loads().begin(int(ReportKind::trialBalance));
    m_trialBalance = std::move(record);
    ++m_revisions[std::size_t(ReportKind::trialBalance)];
    notify();
}

void ReportingViewModel::storeGeneralLedger(std::optional<GeneralLedgerDto> record)
{
    // Outdates a running ledger request, as storeTrialBalance() does for its kind.
    loads().begin(int(ReportKind::generalLedger));
    m_generalLedger = std::move(record);
    ++m_revisions[std::size_t(ReportKind::generalLedger)];
    notify();
}

// ---- Saved views and export ---------------------------------------------------------------------

bool ReportingViewModel::canExportCurrentReport() const
{
    // exportCurrentReport() treats everything but the income statement as a trial balance, so a
    // kind added here also needs its own type name there.
    return m_selectedReport == ReportKind::incomeStatement || m_selectedReport == ReportKind::trialBalance;
}

QString ReportingViewModel::exportFileName(const QString& type, const QString& yearName)
{
    // Type "income-statement" with year "2024/2025" becomes "income-statement-2024-2025.csv" once
    // the separators are replaced.
    QString name = type + QLatin1Char('-') + yearName + QStringLiteral(".csv");
    // The year's name is the server's: it must not lead into a folder.
    name.replace(QLatin1Char('/'), QLatin1Char('-')).replace(QLatin1Char('\\'), QLatin1Char('-'));
    return safeFileName(name, type + QStringLiteral(".csv"));
}

QCoro::Task<> ReportingViewModel::exportCurrentReport()
{
    if (!m_selectedFiscalYear || !canExportCurrentReport() || m_isExporting)
        co_return;
    QPointer<ReportingViewModel> self(this);
    const QString type = m_selectedReport == ReportKind::incomeStatement ? QStringLiteral("income-statement")
                                                                          : QStringLiteral("trial-balance");
    // Year and name are copied before the first wait: the selection may change during the download
    // or while the save panel is open, and the proposed file name must match the data that was
    // asked for.
    const std::int64_t yearId = m_selectedFiscalYear->id;
    const QString yearName = qstr(m_selectedFiscalYear->name);
    m_isExporting = true;
    notify();
    // Each way out below with a living view model has to call this, or m_isExporting stays set and
    // later exports are refused. It uses this, so it may run only after the check of self.
    const auto finish = [&] {
        m_isExporting = false;
        notify();
    };

    auto out = co_await attempt(
        api().getData(kExportPath + ApiService::queryValue(type) + QStringLiteral("&fiscalYearId=") + idText(yearId)));
    if (!self)
        co_return;
    if (!out.ok()) {
        showToast(kExportFailed + out.error, ToastType::error);
        finish();
        co_return;
    }
    std::optional<QString> target;
    if (m_saveChooser)
        target = co_await m_saveChooser(exportFileName(type, yearName));
    if (!self)
        co_return;
    // Without a chooser, or when none or an empty location comes back, the downloaded data is
    // discarded without a message.
    if (target && !target->isEmpty()) {
        const std::optional<QString> problem = co_await saveFileAtomicallyInBackground(*target, *out.value);
        if (!self)
            co_return;
        if (problem)
            showToast(kExportFailed + *problem, ToastType::error);
        else
            showToast(QStringLiteral("Export enregistré."), ToastType::success);
    }
    finish();
}

QCoro::Task<> ReportingViewModel::saveCurrentView()
{
    // A name of blanks only sends nothing and leaves the prompt as it is.
    const QString name = trimmedHorizontal(m_newViewName);
    if (name.isEmpty())
        co_return;
    SavedReportViewBody body;
    body.name = stdstr(name);
    body.reportType = stdstr(reportKindTitle(m_selectedReport));
    // Whatever is selected is stored, whichever kind is shown: an income statement view also
    // carries the second year and the account. The account goes in as typed, since reportPath()
    // trims it when it is used.
    if (m_selectedFiscalYear)
        body.filters["fiscalYearId"] = numtext::integer(m_selectedFiscalYear->id);
    if (m_compareFiscalYear)
        body.filters["compareFiscalYearId"] = numtext::integer(m_compareFiscalYear->id);
    if (!m_accountFilter.isEmpty())
        body.filters["accountNumber"] = stdstr(m_accountFilter);

    // The body is captured by value, so the request does not depend on this function's local
    // variable.
    std::function<QCoro::Task<EmptyResponse>()> request = [this, body]() {
        return api().post<EmptyResponse>(kSavedViewsPath, body);
    };
    WriteSteps<EmptyResponse> steps;
    steps.failurePrefix = QStringLiteral("Impossible d'enregistrer la vue : ");
    // Name and prompt are reset in the success step and not before the request, so the typed name
    // is still there while the write is under way.
    steps.onSuccess = [this](const EmptyResponse&) {
        m_newViewName.clear();
        m_showSaveViewPrompt = false;
    };
    steps.reload = [this]() { return loadSavedViews(); };
    steps.successMessage = [](const EmptyResponse&) { return QStringLiteral("Vue enregistrée."); };
    auto write = runWrite<EmptyResponse>(kSaveView, std::move(request), std::move(steps));
    co_await std::move(write);
}

void ReportingViewModel::applySavedView(const SavedReportViewDto& view)
{
    // A missing or unknown report type ends here without a message. This check and the reading of
    // the filters come before the first assignment, so a refused view changes nothing on screen.
    const std::optional<ReportKind> kind = view.reportType ? reportKindFromTitle(qstr(*view.reportType)) : std::nullopt;
    if (!kind)
        return;
    const auto read = readFilters(view.filters);
    if (!read) {
        // Half a view would show other figures than the ones saved.
        showToast(QStringLiteral("Vue « ") + qstr(view.name.value_or("Vue"))
                      + QStringLiteral(" » illisible : ses filtres enregistrés ne sont pas valides. Le rapport affiché est conservé."),
                  ToastType::error);
        return;
    }
    const auto& filters = *read;
    // Only years currently offered can be selected; a saved id is matched against that list to get
    // its name as well.
    const auto findYear = [this](std::int64_t id) -> std::optional<FiscalYearOption> {
        for (const auto& option : m_fiscalYears)
            if (option.id == id)
                return option;
        return std::nullopt;
    };

    // Otherwise each setter that changes something could send a request for a half-restored
    // selection.
    m_suppressReload = true;
    if (const auto it = filters.find("fiscalYearId"); it != filters.end())
        if (const auto id = readId(it->second))
            if (const auto year = findYear(*id))
                setSelectedFiscalYear(year);
    // An id that reads well but is not offered empties the second year; a comparison then clears
    // its record and sends no request. An unreadable id leaves the second year alone.
    if (const auto it = filters.find("compareFiscalYearId"); it != filters.end())
        if (const auto id = readId(it->second))
            setCompareFiscalYear(findYear(*id));
    if (const auto it = filters.find("accountNumber"); it != filters.end())
        setGeneralLedgerAccountFilter(qstr(it->second));
    setSelectedReport(*kind);
    m_suppressReload = false;
    // Called directly and not left to the setters, so the report is loaded again even when the
    // view equals the current selection.
    startReload();
}

} // namespace vermix
