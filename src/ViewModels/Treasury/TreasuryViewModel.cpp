/*
 * Holds the state behind a bank treasury screen and fills it with coroutines that call a REST API.
 * The path runs from the connection status to fiscal years and accounts; picking an account then
 * starts the reads of its transactions, booked ids and anomalies. Each load takes a token and
 * drops its answer if a newer load of that kind has begun. State changes are published through
 * notify(), with revision counters for the lists. Classification, sync, threshold and export go
 * through runWrite, each under its own key.
 */
#include "ViewModels/Treasury/TreasuryViewModel.hpp"

#include "Models/ApiModels.hpp"
#include "Models/NumberText.hpp"
#include "Services/APIService.hpp"
#include "ViewModels/Treasury/TransactionFilters.hpp"
#include "ViewModels/TypedAmount.hpp"

#include <cmath>

namespace vermix {

namespace {

const QString kStatusPath = QStringLiteral("/api/v1/treasury/status");
const QString kFiscalYearsPath = QStringLiteral("/api/v1/fiscal-years");
const QString kAccountsPath = QStringLiteral("/api/v1/treasury/accounts");
const QString kForecastPath = QStringLiteral("/api/v1/treasury/forecast?days=90");
const QString kRecurringPath = QStringLiteral("/api/v1/treasury/recurring");
const QString kHealthRatiosPath = QStringLiteral("/api/v1/treasury/health-ratios");
// This path, like the anomalies and export ones, ends on an open "accountId=", so the caller has
// to append the number directly, before any further parameter.
const QString kGroupedPath = QStringLiteral("/api/v1/treasury/transactions-grouped?accountId=");
const QString kAnomaliesPath = QStringLiteral("/api/v1/treasury/anomalies?accountId=");
const QString kBookedEntriesPath = QStringLiteral("/api/v1/accounting/entries?sourceType=bank&perPage=200");
// One page of up to 500 bank entries, with no account id: the booked marks built from it do not
// depend on the selected account.
const QString kBookedRefsPath = QStringLiteral("/api/v1/accounting/entries?page=1&perPage=500&sourceType=bank");
const QString kBootstrapPath = QStringLiteral("/api/v1/accounting/bootstrap-phase1");
const QString kSuggestPath = QStringLiteral("/api/v1/accounting/bank/suggest");
const QString kThirdPartiesPath = QStringLiteral("/api/v1/accounting/third-parties?limit=500");
const QString kChartPath = QStringLiteral("/api/v1/accounting/accounts");
const QString kClassifyPath = QStringLiteral("/api/v1/accounting/bank/classify");
const QString kConnectUrlPath = QStringLiteral("/api/v1/treasury/connect-url");
const QString kSyncPath = QStringLiteral("/api/v1/treasury/sync");
const QString kExportPath = QStringLiteral("/api/v1/treasury/export?accountId=");

// Keys under which runWrite tracks each write. The header asks isWriting with its own literals
// "classify", "sync" and "export", so changing a key here without changing it there would leave
// that busy state false.
const QString kClassifyWrite = QStringLiteral("classify");
const QString kSyncWrite = QStringLiteral("sync");
const QString kThresholdWrite = QStringLiteral("threshold");
const QString kExportWrite = QStringLiteral("export");

QString number(std::int64_t value)
{
    return qstr(numtext::integer(value));
}

// Used for both the suggestion request and the booking, so the server sees the same label in each.
// Only an absent description gets the placeholder; an empty one is passed on as it is.
std::string labelOf(const BridgeTransactionDto& transaction)
{
    return transaction.description.value_or("(sans libellé)");
}

} // namespace

const QString TreasuryViewModel::kGrossField = QStringLiteral("Montant brut");
const QString TreasuryViewModel::kFeeField = QStringLiteral("Frais");
const QString TreasuryViewModel::kMinField = QStringLiteral("Min €");
const QString TreasuryViewModel::kMaxField = QStringLiteral("Max €");

QString treasuryTabTitle(TreasuryTab tab)
{
    // No default case, so a compiler that checks enum switches can point out a tab added without a
    // title. The empty string after the switch covers a value outside the enumerators.
    switch (tab) {
    case TreasuryTab::toClassify: return QStringLiteral("À classer");
    case TreasuryTab::classified: return QStringLiteral("Classées");
    }
    return {};
}

std::optional<TreasuryTab> treasuryTabFromTitle(const QString& title)
{
    // Goes through treasuryTabTitle for the comparison, so the two directions cannot drift apart
    // when a title changes.
    return findTitled(allTreasuryTabs(), treasuryTabTitle, title);
}

const std::vector<TreasuryTab>& allTreasuryTabs()
{
    // A function-local static, built on first use and kept until the program ends, so callers may
    // hold the returned reference.
    static const std::vector<TreasuryTab> tabs {TreasuryTab::toClassify, TreasuryTab::classified};
    return tabs;
}

// The booked entries receive a callback rather than a copy of the filters, so whatever filter
// texts are set at the moment it is called are the ones used. Both child view models take this
// object as QObject parent, which deletes them.
TreasuryViewModel::TreasuryViewModel(ApiService& api, ToastService& toast, QObject* parent)
    : ModuleViewModel(api, toast, parent)
    , m_today([] { return QDate::currentDate(); })
    , m_booked(new BookedEntriesViewModel(api, toast, [this] { return filterQueryParams(); }, this))
    , m_rules(new BankRulesViewModel(api, toast, this))
{
    // Changes in either child are passed on as this object's own, so a screen connected only here
    // still refreshes for them.
    connect(m_booked, &ModuleViewModel::changed, this, &ModuleViewModel::changed);
    connect(m_rules, &ModuleViewModel::changed, this, &ModuleViewModel::changed);
}

TreasuryViewModel::~TreasuryViewModel() = default;

// ---------------------------------------------------------------------------------------------
// Selection
// ---------------------------------------------------------------------------------------------

void TreasuryViewModel::setSelectedAccount(std::optional<BridgeAccountDto> account)
{
    // Compared before the move below empties the argument. Replacing account 7 by a fresh copy of
    // account 7 stores the new copy and bumps the revision but reads nothing; going from 7 to 9,
    // or to no account, reloads. applyAccounts and setThreshold rely on this to refresh the
    // selected copy.
    const bool differs = account.has_value() != m_selectedAccount.has_value()
        || (account && m_selectedAccount && account->id != m_selectedAccount->id);
    m_selectedAccount = std::move(account);
    ++m_accountsRevision;
    notify();
    // The task is not awaited: a QCoro task starts at once and carries on after its handle is
    // dropped, so the setter returns while the reads are under way.
    if (differs)
        reloadForAccount();
}

QCoro::Task<> TreasuryViewModel::reloadForAccount()
{
    // This object may be destroyed while a coroutine is suspended. The QPointer then turns null,
    // so it must be tested after each co_await and before any member is touched; the other
    // coroutines here follow the same pattern.
    QPointer<TreasuryViewModel> self(this);
    // Side by side: neither read needs the other.
    auto anomalies = loadAnomalies();
    co_await loadGroupedTransactions();
    if (!self)
        co_return;
    co_await std::move(anomalies);
}

void TreasuryViewModel::setSelectedFiscalYear(std::optional<FiscalYearOption> year)
{
    // Compared before the move, as for the account. m_suppressReload lets loadFiscalYears pick a
    // default year without starting a transactions read.
    const bool differs = year != m_selectedFiscalYear;
    m_selectedFiscalYear = std::move(year);
    ++m_fiscalYearsRevision;
    notify();
    if (differs && !m_suppressReload)
        loadGroupedTransactions();
}

void TreasuryViewModel::setSelectedTab(TreasuryTab tab)
{
    const bool differs = tab != m_selectedTab;
    m_selectedTab = tab;
    notify();
    // An empty list counts as not read yet, so when the server has no booked entries, each change
    // back to this tab asks again.
    if (differs && tab == TreasuryTab::classified && classifiedEntries().empty())
        loadClassifiedEntries();
}

void TreasuryViewModel::toggleMonth(const std::string& monthId)
{
    // erase answers how many ids it removed: 0 means the month was closed, so it is opened; 1
    // means it was open and is now closed.
    if (!m_expandedMonths.erase(monthId))
        m_expandedMonths.insert(monthId);
    ++m_transactionsRevision;
    notify();
}

QString TreasuryViewModel::currentBalanceLabel() const
{
    return qstr(numtext::twoDecimals(m_currentBalance)) + QLatin1Char(' ') + m_currentBalanceCurrency;
}

// ---------------------------------------------------------------------------------------------
// First load
// ---------------------------------------------------------------------------------------------

QCoro::Task<> TreasuryViewModel::load()
{
    QPointer<TreasuryViewModel> self(this);
    m_isBusy = true;
    m_errorMessage.reset();
    notify();

    auto status = co_await attempt(api().get<TreasuryStatusDto>(kStatusPath));
    if (!self)
        co_return;
    // Without a status nothing else is read; the error is kept as state for the screen instead of
    // a toast.
    if (!status.ok()) {
        m_errorMessage = QStringLiteral("Erreur lors du chargement : ") + status.error;
        m_isBusy = false;
        notify();
        co_return;
    }
    m_isConnected = status.value->connected;
    m_connectedEmail = qstr(status.value->bridgeEmail.value_or(""));
    m_accountCount = status.value->accountCount.value_or(0);
    // No bank connection is a normal end, not an error: the busy flag is cleared and none of the
    // account reads are sent.
    if (!m_isConnected) {
        m_isBusy = false;
        notify();
        co_return;
    }
    // Publishes the connection, email and account count now, while the slower reads are still to
    // come and the busy flag stays set.
    notify();

    // The years, the accounts and the figures are read side by side; the
    // accounts are taken once the years are, since selecting an account reads
    // its transactions for the selected year.
    auto extras = loadDashboardExtras();
    // loadFiscalYears() runs as the argument is evaluated, so its request is already out when
    // loadAccounts sends its own. The first account is therefore selected with the year known, and
    // its transactions are read once, for that year.
    co_await loadAccounts(loadFiscalYears());
    if (!self)
        co_return;
    co_await std::move(extras);
    if (!self)
        co_return;
    // The transactions started by selecting an account are not awaited here, so they may still be
    // loading; m_isLoadingTransactions covers them.
    m_isBusy = false;
    notify();
}

QCoro::Task<> TreasuryViewModel::loadFiscalYears()
{
    QPointer<TreasuryViewModel> self(this);
    // Tokens are counted per kind of load, so a newer fiscal-year read replaces an older one
    // without disturbing the accounts or transactions.
    const auto token = loads().begin(kFiscalYearsLoad);
    auto years = co_await attempt(api().get<std::optional<FiscalYearsDto>>(kFiscalYearsPath));
    if (!self || !loads().isCurrent(token, kFiscalYearsLoad))
        co_return;
    // Two separate cases: the request failed, or it succeeded with no payload. Both leave the
    // years already held in place and say nothing.
    if (!years.ok() || !*years.value)
        co_return;
    const auto& received = (*years.value)->fiscalYears;
    // Held until the default year is set, because setSelectedFiscalYear would otherwise read the
    // transactions itself. There is no co_await between setting and clearing the flag, so no other
    // coroutine can resume in that stretch.
    m_suppressReload = true;
    m_fiscalYears = treasury::fiscalYearOptions(received);
    ++m_fiscalYearsRevision;
    notify();
    // A year already chosen survives a new list; the default applies only when there is none.
    if (!m_selectedFiscalYear)
        setSelectedFiscalYear(treasury::defaultFiscalYear(m_fiscalYears, received));
    m_suppressReload = false;
}

QCoro::Task<> TreasuryViewModel::loadAccounts(std::optional<QCoro::Task<>> before)
{
    QPointer<TreasuryViewModel> self(this);
    const auto token = loads().begin(kAccountsLoad);
    // The request goes out before waiting on `before`, so the two overlap in time and only the use
    // of the answer is put in order.
    auto read = attempt(api().get<std::optional<TreasuryAccountsDto>>(kAccountsPath));
    if (before) {
        co_await std::move(*before);
        if (!self)
            co_return;
    }
    auto accounts = co_await std::move(read);
    if (!self || !loads().isCurrent(token, kAccountsLoad))
        co_return;
    if (!accounts.ok() || !*accounts.value)
        co_return;
    // An answer that lacks the list counts as an empty list and replaces the accounts held,
    // whereas a failed read returned above and kept them.
    applyAccounts(std::move((*accounts.value)->accounts).value_or(std::vector<BridgeAccountDto> {}));
}

void TreasuryViewModel::applyAccounts(std::vector<BridgeAccountDto> accounts)
{
    m_accounts = std::move(accounts);
    ++m_accountsRevision;
    notify();
    // With nothing selected, the first account is taken, and through setSelectedAccount that also
    // starts its transactions and anomalies.
    if (!m_selectedAccount) {
        if (!m_accounts.empty())
            setSelectedAccount(m_accounts.front());
        return;
    }
    // The selected account takes its fresh copy (same id: nothing reloads), so
    // its balance and threshold are the ones just read.
    for (const auto& account : m_accounts)
        if (account.id == m_selectedAccount->id) {
            setSelectedAccount(account);
            break;
        }
}

QCoro::Task<> TreasuryViewModel::loadDashboardExtras()
{
    QPointer<TreasuryViewModel> self(this);
    // One token covers all three reads: once a newer call has begun, this one stops at its next
    // check and publishes none of its remaining results.
    const auto token = loads().begin(kExtrasLoad);
    // The three reads run side by side; their results are published in this order.
    auto forecastTask = attempt(api().get<std::optional<TreasuryForecastDto>>(kForecastPath));
    auto recurringTask = attempt(api().get<std::optional<TreasuryRecurringDto>>(kRecurringPath));
    auto ratiosTask = attempt(api().get<std::optional<TreasuryHealthRatiosDto>>(kHealthRatiosPath));

    auto forecast = co_await std::move(forecastTask);
    if (!self || !loads().isCurrent(token, kExtrasLoad))
        co_return;
    // A failed read clears the figure instead of keeping the old one, so an outdated forecast is
    // not left on show. The recurring series and the ratios below follow the same rule.
    m_forecast = forecast.ok() ? *forecast.value : std::nullopt;
    notify();
    auto recurring = co_await std::move(recurringTask);
    if (!self || !loads().isCurrent(token, kExtrasLoad))
        co_return;
    m_recurringSeries = recurring.ok() && *recurring.value
        ? (*recurring.value)->series.value_or(std::vector<RecurringSeriesDto> {})
        : std::vector<RecurringSeriesDto> {};
    notify();
    auto ratios = co_await std::move(ratiosTask);
    if (!self || !loads().isCurrent(token, kExtrasLoad))
        co_return;
    m_healthRatios = ratios.ok() ? *ratios.value : std::nullopt;
    notify();
}

// ---------------------------------------------------------------------------------------------
// Transactions, booked ids, anomalies, booked entries
// ---------------------------------------------------------------------------------------------

QString TreasuryViewModel::groupedPath() const
{
    // Needs a selected account; loadGroupedTransactions checks for one before calling. Account 7
    // with year 3 gives "accountId=7&fiscalYearId=3" followed by the filters, which are appended
    // as they are and so must bring their own leading "&".
    QString path = kGroupedPath + number(m_selectedAccount->id);
    // A year whose id is below 1 adds no parameter, so the request is then not narrowed by fiscal
    // year.
    if (m_selectedFiscalYear && m_selectedFiscalYear->id >= 1)
        path += QStringLiteral("&fiscalYearId=") + number(m_selectedFiscalYear->id);
    return path + filterQueryParams();
}

void TreasuryViewModel::applyGroupedTransactions(TreasuryGroupedDto grouped, std::optional<std::string> accountCurrency)
{
    m_currentBalance = grouped.currentBalance.value_or(0);
    // The currency comes from the answer, then from the account, then "EUR". An answer without one
    // for an account in "CHF" shows "CHF".
    m_currentBalanceCurrency = qstr(grouped.currency ? *grouped.currency : accountCurrency.value_or("EUR"));
    m_monthGroups = std::move(grouped.months).value_or(std::vector<MonthGroupDto> {});
    // Each new answer resets what is open: earlier choices are dropped and only the first month of
    // the list, if there is one, starts expanded.
    m_expandedMonths.clear();
    if (!m_monthGroups.empty())
        m_expandedMonths.insert(m_monthGroups.front().identity());
    ++m_transactionsRevision;
    notify();
}

QCoro::Task<> TreasuryViewModel::loadGroupedTransactions()
{
    if (!m_selectedAccount)
        co_return;
    QPointer<TreasuryViewModel> self(this);
    const auto token = loads().begin(kGroupedLoad);
    // Copied before the wait, because another account may be selected by the time the answer
    // arrives.
    const auto accountCurrency = m_selectedAccount->currency;
    m_isLoadingTransactions = true;
    notify();

    auto grouped = co_await attempt(api().get<TreasuryGroupedDto>(groupedPath()));
    // An outdated call leaves without clearing m_isLoadingTransactions, since the newer call has
    // set it and will clear it.
    if (!self || !loads().isCurrent(token, kGroupedLoad))
        co_return;
    if (grouped.ok()) {
        applyGroupedTransactions(std::move(*grouped.value), accountCurrency);
        // The months are already published, but the loading flag stays set until the booked ids
        // are in as well. This second wait needs its own check, because a newer load may have
        // started during it.
        co_await applyClassificationState();
        if (!self || !loads().isCurrent(token, kGroupedLoad))
            co_return;
    } else {
        // Only a toast: the months and balance of the previous successful load stay in place.
        showToast(QStringLiteral("Erreur transactions : ") + grouped.error, ToastType::error);
    }
    m_isLoadingTransactions = false;
    notify();
}

QCoro::Task<> TreasuryViewModel::applyClassificationState()
{
    QPointer<TreasuryViewModel> self(this);
    const auto token = loads().begin(kBookedIdsLoad);
    auto refs = co_await attempt(api().get<std::optional<AccountingEntryRefListDto>>(kBookedRefsPath));
    if (!self || !loads().isCurrent(token, kBookedIdsLoad))
        co_return;
    // On failure the marks already held are kept, including those confirmClassify added; on
    // success the whole set is replaced.
    if (!refs.ok() || !*refs.value)
        co_return;
    m_classifiedBridgeIds = treasury::bookedTransactionIds((*refs.value)->entries.value_or(std::vector<AccountingEntryRefDto> {}));
    ++m_transactionsRevision;
    notify();
}

void TreasuryViewModel::setAnomalies(std::vector<AnomalyDto> anomalies)
{
    m_anomalies = std::move(anomalies);
    m_anomaliesById.clear();
    // try_emplace keeps the first entry for a key. With two anomalies on transaction 42, both stay
    // in the list but the map answers the first. The map is rebuilt with the list so the two
    // agree.
    for (const auto& anomaly : m_anomalies)
        m_anomaliesById.try_emplace(anomaly.transactionId, anomaly);
    // Anomalies share the transactions' revision, so a view that rebuilds on that counter also
    // picks up new ones.
    ++m_transactionsRevision;
    notify();
}

QCoro::Task<> TreasuryViewModel::loadAnomalies()
{
    QPointer<TreasuryViewModel> self(this);
    // The token is taken before the account check, so clearing the selection also discards an
    // anomaly answer still on its way.
    const auto token = loads().begin(kAnomaliesLoad);
    if (!m_selectedAccount) {
        setAnomalies({});
        co_return;
    }
    auto anomalies = co_await attempt(api().get<TreasuryAnomaliesDto>(kAnomaliesPath + number(m_selectedAccount->id)));
    if (!self || !loads().isCurrent(token, kAnomaliesLoad))
        co_return;
    // A failed read empties the anomalies without a message, so those of a previously selected
    // account do not remain.
    setAnomalies(anomalies.ok() ? std::move(anomalies.value->anomalies).value_or(std::vector<AnomalyDto> {})
                                : std::vector<AnomalyDto> {});
}

QCoro::Task<> TreasuryViewModel::loadClassifiedEntries()
{
    return m_booked->load();
}

// ---------------------------------------------------------------------------------------------
// Filters
// ---------------------------------------------------------------------------------------------

void TreasuryViewModel::setSearchText(const QString& text)
{
    // The filter setters only store the text and send nothing. Any later read still uses it, even
    // one started by a change of account or year, because groupedPath builds its parameters from
    // the current texts.
    m_searchText = text;
    notify();
}

void TreasuryViewModel::setMinAmountText(const QString& text)
{
    m_minAmountText = text;
    notify();
}

void TreasuryViewModel::setMaxAmountText(const QString& text)
{
    m_maxAmountText = text;
    notify();
}

QString TreasuryViewModel::filterQueryParams() const
{
    return treasury::filterQueryParams(m_searchText, m_minAmountText, m_maxAmountText);
}

bool TreasuryViewModel::hasActiveFilters() const
{
    return treasury::hasActiveFilters(m_searchText, m_minAmountText, m_maxAmountText);
}

bool TreasuryViewModel::refuseInvalidBound()
{
    // The maximum is looked at only when the minimum is acceptable, so a single refusal is shown
    // at a time. With "abc" in both fields, only minAmount is named and focused.
    if (const TypedNumber min = readTypedAmount(m_minAmountText); min.invalid)
        refuseField(QStringLiteral("filters"), QStringLiteral("minAmount"), invalidFieldMessage(kMinField, min));
    else if (const TypedNumber max = readTypedAmount(m_maxAmountText); max.invalid)
        refuseField(QStringLiteral("filters"), QStringLiteral("maxAmount"), invalidFieldMessage(kMaxField, max));
    else
        return false;
    return true;
}

QCoro::Task<> TreasuryViewModel::applyFilters()
{
    if (refuseInvalidBound())
        co_return;
    QPointer<TreasuryViewModel> self(this);
    co_await loadGroupedTransactions();
    if (!self)
        co_return;
    // Booked entries neither shown nor held are left alone: setSelectedTab reads them, with the
    // filters of that moment, when the tab is opened.
    if (m_selectedTab == TreasuryTab::classified || !classifiedEntries().empty())
        co_await loadClassifiedEntries();
}

QCoro::Task<> TreasuryViewModel::resetFilters()
{
    m_searchText.clear();
    m_minAmountText.clear();
    m_maxAmountText.clear();
    notify();
    // Not a coroutine itself: it clears the texts at once and hands back the task of applyFilters.
    return applyFilters();
}

// ---------------------------------------------------------------------------------------------
// Classification
// ---------------------------------------------------------------------------------------------

void TreasuryViewModel::closeClassifySheet()
{
    m_classifySheet.reset();
    notify();
}

QCoro::Task<> TreasuryViewModel::ensureAccountingBootstrap()
{
    if (m_accountingBootstrapDone)
        co_return;
    QPointer<TreasuryViewModel> self(this);
    co_await attempt(api().post<EmptyResponse>(kBootstrapPath, EmptyResponse {}));
    if (!self)
        co_return;
    // Attempted once: a failure is not reported and not repeated.
    m_accountingBootstrapDone = true;
}

QCoro::Task<> TreasuryViewModel::startClassify(BridgeTransactionDto transaction)
{
    const std::int64_t id = transaction.bridgeTransactionId;
    // Blocks a second start for the same transaction while its sheet is being prepared. Different
    // transactions may be prepared together; the sheet is then the one that finishes last.
    if (m_classifyingIds.contains(id))
        co_return;
    QPointer<TreasuryViewModel> self(this);
    m_classifyingIds.insert(id);
    ++m_transactionsRevision;
    notify();

    // Awaited so that the bootstrap call has ended, well or badly, before the suggestion and the
    // lists are requested.
    co_await ensureAccountingBootstrap();
    if (!self)
        co_return;
    ClassifySheetData sheet;
    sheet.entryDate = stdstr(treasury::normalizedDate(transaction.transactionDate, m_today()));

    SuggestBody body;
    body.label = labelOf(transaction);
    body.amount = transaction.amount;
    body.entryDate = sheet.entryDate;
    // None of the three answers is required. If one fails, the sheet still opens with its
    // defaults: party type "other", empty fields or empty lists.
    auto suggestion = co_await attempt(api().post<std::optional<AccountingSuggestDto>>(kSuggestPath, body));
    if (!self)
        co_return;
    auto parties = co_await attempt(api().get<std::optional<AccountingThirdPartyListDto>>(kThirdPartiesPath));
    if (!self)
        co_return;
    auto chart = co_await attempt(api().get<std::optional<AccountingAccountListDto>>(kChartPath));
    if (!self)
        co_return;

    if (suggestion.ok() && *suggestion.value) {
        const AccountingSuggestDto& s = **suggestion.value;
        sheet.partyType = s.partyType.value_or("other");
        sheet.thirdPartyName = s.thirdPartyName.value_or("");
        sheet.chargeFamily = s.chargeFamily.value_or("");
        sheet.suggestionConfidence = s.suggestionConfidence;
        sheet.suggestionSource = s.suggestionSource;
    }
    if (parties.ok() && *parties.value)
        sheet.thirdParties = (*parties.value)->thirdParties.value_or(std::vector<AccountingThirdPartyItemDto> {});
    if (chart.ok() && *chart.value)
        sheet.accounts = (*chart.value)->accounts.value_or(std::vector<AccountingAccountItemDto> {});
    // The sheet shows a positive amount while the transaction keeps its sign: -125.40 gives a
    // gross of 125.40, and confirmClassify still sends -125.40 as the amount. It is read before
    // the move on the next line.
    sheet.grossAmount = std::fabs(transaction.amount);
    sheet.transaction = std::move(transaction);
    m_classifySheet = std::move(sheet);
    // Released in the same step that opens the sheet, so a single notify ends the row's pending
    // state and shows the sheet.
    m_classifyingIds.erase(id);
    ++m_transactionsRevision;
    notify();
}

std::optional<QString> TreasuryViewModel::applyClassifyEdits(const ClassifyEdits& edits)
{
    // With no open sheet there is nothing to write, and the answer is the same as for a success:
    // no message.
    if (!m_classifySheet)
        return std::nullopt;
    // Read as the user meant ("125,40", "1 250 €"); an empty field counts as 0;
    // anything else is refused before a wrong amount can be booked.
    const TypedNumber fee = readTypedAmount(edits.feeText);
    const TypedNumber gross = readTypedAmount(edits.grossText);
    // Said once, on the sheet's own line; the keyboard goes to the amount at fault.
    const auto refuse = [this](const QString& label, const QString& field, const TypedNumber& typed) {
        focusField(QStringLiteral("classify"), field);
        return invalidFieldMessage(label, typed);
    };
    // Both amounts are checked before the first field is written, so a refusal never leaves the
    // sheet half updated. The gross comes first: if both are wrong, it is the one named.
    if (gross.invalid)
        return refuse(kGrossField, QStringLiteral("gross"), gross);
    if (fee.invalid)
        return refuse(kFeeField, QStringLiteral("fee"), fee);
    ClassifySheetData& sheet = *m_classifySheet;
    sheet.partyType = stdstr(edits.partyType);
    sheet.thirdPartyName = stdstr(edits.thirdPartyName);
    sheet.createThirdParty = edits.createThirdParty;
    sheet.chargeFamily = stdstr(edits.chargeFamily);
    sheet.accountNumber = stdstr(edits.accountNumber);
    sheet.feeAmount = fee.value.value_or(0);
    sheet.grossAmount = gross.value.value_or(0);
    notify();
    return std::nullopt;
}

QCoro::Task<> TreasuryViewModel::confirmClassify()
{
    if (!m_classifySheet)
        co_return;
    QPointer<TreasuryViewModel> self(this);
    // This reference is good only until the first co_await, since the sheet may be closed or
    // replaced while the request runs. Everything needed later is copied into body and id.
    const ClassifySheetData& sheet = *m_classifySheet;
    const std::int64_t id = sheet.transaction.bridgeTransactionId;
    ClassifyBody body;
    body.label = labelOf(sheet.transaction);
    body.amount = sheet.transaction.amount;
    body.entryDate = sheet.entryDate;
    body.bridgeTransactionId = id;
    // Ties the entry to its bank operation: transaction 42 is sent as "bridge:42".
    body.sourceRef = "bridge:" + numtext::integer(id);
    body.partyType = sheet.partyType;
    body.thirdPartyName = sheet.thirdPartyName;
    body.createThirdParty = sheet.createThirdParty;
    body.chargeFamily = sheet.chargeFamily;
    body.accountNumber = sheet.accountNumber;
    body.feeAmount = sheet.feeAmount;
    body.grossAmount = sheet.grossAmount;

    // The shared write helper ignores a second confirmation while one runs and
    // shows the refusal; the outcome's toast depends on the answer, so it is shown here.
    WriteSteps<AccountingClassifyResultDto> steps;
    steps.failurePrefix = QStringLiteral("Classement impossible : ");
    std::function<QCoro::Task<AccountingClassifyResultDto>()> request = [this, body] {
        return api().post<AccountingClassifyResultDto>(kClassifyPath, body);
    };
    auto write = runWrite<AccountingClassifyResultDto>(kClassifyWrite, std::move(request), std::move(steps));
    auto result = co_await std::move(write);
    // On a failure the sheet is left open with what was entered, so the user can confirm again.
    if (!self || !result.ok())
        co_return;

    // Marked locally from the id, without reading the booked entries again, so the row changes at
    // once.
    m_classifiedBridgeIds.insert(id);
    ++m_transactionsRevision;
    // Only this transaction's sheet closes: one opened since for another stays.
    if (m_classifySheet && m_classifySheet->identity() == id)
        m_classifySheet.reset();
    notify();
    const QString entryNo = number(result.value->entryNo);
    // An operation the server had already booked still counts as a success: it is marked and its
    // sheet closed like a new one, and only the message differs.
    if (result.value->alreadyClassified)
        showToast(QStringLiteral("Cette opération est déjà classée (#") + entryNo + QStringLiteral(")."), ToastType::info);
    else
        showToast(QStringLiteral("Écriture comptable créée (#") + entryNo + QStringLiteral(")."), ToastType::success);
    // Refreshed only when a list is held; otherwise opening the tab reads it.
    if (!classifiedEntries().empty())
        co_await loadClassifiedEntries();
}

// ---------------------------------------------------------------------------------------------
// Connection, synchronisation, threshold, export
// ---------------------------------------------------------------------------------------------

bool TreasuryViewModel::isOpenableUrl(const QString& text)
{
    // Only a web page: a file, a share or another program's scheme from the
    // server is never handed to the desktop.
    const QUrl url(text, QUrl::StrictMode);
    // Each test excludes something different: malformed text, an address without a scheme, any
    // scheme but https (plain http included), and an address with no host. QUrl lowercases the
    // scheme, so "HTTPS" passes too.
    return url.isValid() && !url.isRelative() && url.scheme() == QStringLiteral("https") && !url.host().isEmpty();
}

QCoro::Task<> TreasuryViewModel::connectBank()
{
    QPointer<TreasuryViewModel> self(this);
    m_isBusy = true;
    m_errorMessage.reset();
    notify();
    auto answer = co_await attempt(api().get<TreasuryConnectUrlDto>(kConnectUrlPath));
    if (!self)
        co_return;
    if (!answer.ok()) {
        m_errorMessage = QStringLiteral("Erreur : ") + answer.error;
    } else if (answer.value->url && isOpenableUrl(qstr(*answer.value->url))) {
        if (m_openUrl)
            m_openUrl(QUrl(qstr(*answer.value->url), QUrl::StrictMode));
        showToast(QStringLiteral("Bridge ouvert dans votre navigateur. Connectez votre banque puis revenez ici."),
                  ToastType::info);
    } else {
        m_errorMessage = QStringLiteral("Impossible d'obtenir l'URL de connexion Bridge.");
    }
    // Reached by all three outcomes, so an error or an unusable address does not leave the screen
    // busy.
    m_isBusy = false;
    notify();
}

QCoro::Task<> TreasuryViewModel::reloadAfterSync()
{
    QPointer<TreasuryViewModel> self(this);
    // New operations move the balances, and with them every figure computed
    // from them: the ratios, the forecast and its low point, the recurring
    // operations and the anomalies are read again beside the accounts and the
    // transactions, so that the screen never shows the old ones next to the
    // new balance.
    auto extras = loadDashboardExtras();
    // The accounts come first so that the selected copy is fresh. As its id is unchanged,
    // selecting it again reloads nothing, which is why the transactions and anomalies are
    // requested explicitly below. Should this call select a first account and start those reads
    // itself, the later ones replace them.
    co_await loadAccounts();
    if (!self)
        co_return;
    auto anomalies = loadAnomalies();
    co_await loadGroupedTransactions();
    if (!self)
        co_return;
    co_await std::move(anomalies);
    if (!self)
        co_return;
    co_await std::move(extras);
}

QCoro::Task<> TreasuryViewModel::sync()
{
    WriteSteps<EmptyResponse> steps;
    steps.failurePrefix = QStringLiteral("Erreur de synchronisation : ");
    steps.successMessage = [](const EmptyResponse&) { return QStringLiteral("Synchronisation terminée."); };
    steps.reload = [this]() { return reloadAfterSync(); };
    std::function<QCoro::Task<EmptyResponse>()> request = [this] {
        return api().post<EmptyResponse>(kSyncPath, EmptyResponse {});
    };
    auto write = runWrite<EmptyResponse>(kSyncWrite, std::move(request), std::move(steps));
    co_await std::move(write);
}

TreasuryViewModel::ThresholdEntry TreasuryViewModel::readThreshold(const QString& text)
{
    ThresholdEntry entry;
    const TypedNumber typed = readTypedAmount(text);
    // An empty value can mean either a cleared field or a refusal, so callers have to look at
    // error first, as submitThreshold does.
    if (typed.invalid) {
        entry.error = typed.refusal;
        refuse(*entry.error);
    } else {
        entry.value = typed.value;
    }
    return entry;
}

QCoro::Task<> TreasuryViewModel::submitThreshold(QString text)
{
    const ThresholdEntry entry = readThreshold(text);
    if (entry.error)
        co_return;
    co_await setThreshold(entry.value);
}

QCoro::Task<> TreasuryViewModel::setThreshold(std::optional<double> threshold)
{
    if (!m_selectedAccount)
        co_return;
    // Taken before the request, so the answer is applied to the account it was sent for even if
    // the selection has moved on.
    const std::int64_t id = m_selectedAccount->id;
    const QString path = kAccountsPath + QLatin1Char('/') + number(id) + QStringLiteral("/threshold");
    ThresholdBody body;
    body.threshold = threshold;

    WriteSteps<EmptyResponse> steps;
    steps.failurePrefix = QStringLiteral("Impossible de mettre à jour le seuil : ");
    steps.successMessage = [threshold](const EmptyResponse&) {
        return threshold ? QStringLiteral("Seuil d'alerte mis à jour.") : QStringLiteral("Seuil d'alerte supprimé.");
    };
    // The list entry and the selected copy are separate objects, so both are updated. Passing the
    // same id to setSelectedAccount publishes the change without reloading the transactions.
    steps.onSuccess = [this, id, threshold](const EmptyResponse&) {
        for (auto& account : m_accounts) {
            if (account.id != id)
                continue;
            account.lowBalanceThreshold = threshold;
            ++m_accountsRevision;
            // The copy shown takes it too, unless another account was chosen meanwhile.
            if (m_selectedAccount && m_selectedAccount->id == id)
                setSelectedAccount(account);
            break;
        }
    };
    std::function<QCoro::Task<EmptyResponse>()> request = [this, path, body] {
        return api().put<EmptyResponse>(path, body);
    };
    auto write = runWrite<EmptyResponse>(kThresholdWrite, std::move(request), std::move(steps));
    co_await std::move(write);
}

QString TreasuryViewModel::exportFileName(const std::optional<std::string>& accountName, const QDate& today)
{
    // The account's name stays readable; no folder can come from it.
    QString name = qstr(accountName.value_or("Compte"));
    // Separators become dashes before safeFileName sees the text: "Pro/Perso" on 20 April 2025
    // gives "tresorerie-Pro-Perso-2025-04-20.csv". The second argument is the fallback name, and
    // an account without a name appears as "Compte".
    name.replace(QLatin1Char('/'), QLatin1Char('-')).replace(QLatin1Char('\\'), QLatin1Char('-'));
    return safeFileName(QStringLiteral("tresorerie-") + name + QLatin1Char('-') + wireDate(today) + QStringLiteral(".csv"),
                        QStringLiteral("tresorerie.csv"));
}

QCoro::Task<> TreasuryViewModel::exportCsv()
{
    // Both checks come before runWrite, so a refused export never counts as a running one.
    // exportFlow also relies on the account being set.
    if (!m_selectedAccount)
        co_return;
    // The export narrows by the filters as typed: a bound that is no number is refused as for the lists.
    if (refuseInvalidBound())
        co_return;
    WriteSteps<NoValue> steps;
    steps.toastOnFailure = false; // the flow reports itself
    std::function<QCoro::Task<NoValue>()> request = [this] { return exportFlow(); };
    auto write = runWrite<NoValue>(kExportWrite, std::move(request), std::move(steps));
    co_await std::move(write);
}

QCoro::Task<NoValue> TreasuryViewModel::exportFlow()
{
    QPointer<TreasuryViewModel> self(this);
    // The path and the suggested name are built before the first wait, so a change of account, tab
    // or filter during the download does not alter them.
    const QString path = kExportPath + number(m_selectedAccount->id) + QStringLiteral("&tab=")
        + (m_selectedTab == TreasuryTab::classified ? QStringLiteral("classified") : QStringLiteral("unclassified"))
        + filterQueryParams();
    const QString suggested = exportFileName(m_selectedAccount->accountName, m_today());
    auto bytes = co_await attempt(api().getData(path));
    if (!self)
        co_return NoValue {};
    // The download comes before the question of where to save, so a failed one never opens the
    // save panel. The flow returns NoValue on every path, failures included, which is why it shows
    // its own toasts.
    if (!bytes.ok()) {
        showToast(QStringLiteral("Export impossible : ") + bytes.error, ToastType::error);
        co_return NoValue {};
    }
    if (!m_pickSaveLocation)
        co_return NoValue {};
    auto pick = m_pickSaveLocation(suggested);
    const std::optional<QString> chosen = co_await std::move(pick);
    // Dismissing the panel is a choice, not an error, and ends the export without a message.
    if (!self || !chosen || chosen->isEmpty())
        co_return NoValue {};
    const std::optional<QString> problem = co_await saveFileAtomicallyInBackground(*chosen, *bytes.value);
    if (!self)
        co_return NoValue {};
    // The save answers a text only when something went wrong; no value means the file was written.
    if (problem)
        showToast(QStringLiteral("Export impossible : ") + *problem, ToastType::error);
    else
        showToast(QStringLiteral("Export CSV enregistré."), ToastType::success);
    co_return NoValue {};
}

} // namespace vermix
