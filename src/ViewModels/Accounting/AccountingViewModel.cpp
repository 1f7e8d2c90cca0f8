/*
 * Drives the accounting screen: it reads journal entries, third parties, fiscal years, the trial
 * balance and the ledger from the API, and sends the writes that change them. A tab change starts
 * the matching read. A read takes a token for its kind of load before it suspends and stores its
 * reply only while that token is current, so a slow old reply cannot overwrite a newer one. Writes
 * fill a WriteSteps with messages, callbacks and a reload, then hand it to runWrite with the
 * request. Ledger selection, merge and reclassification share the grouped ledger, which
 * applyLedger replaces as a whole. Code that resumes after a wait checks a QPointer to the view
 * model before it touches members.
 */
#include "ViewModels/Accounting/AccountingViewModel.hpp"

#include "Models/ApiModels.hpp"
#include "Models/NumberText.hpp"
#include "Services/APIService.hpp"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace vermix {

namespace {

// Pages count from 1. load() asks for page 1 and loadMoreEntries() for the following ones with the
// same perPage, since another size between two calls would move the page boundaries and skip or
// repeat entries.
QString entriesPath(int page)
{
    return QStringLiteral("/api/v1/accounting/entries?page=%1&perPage=%2")
        .arg(qstr(numtext::integer(page)), qstr(numtext::integer(AccountingViewModel::kEntriesPageSize)));
}
// Read once per load() with this limit; no further page of third parties is requested here.
const QString kThirdPartiesPath = QStringLiteral("/api/v1/accounting/third-parties?limit=200");
const QString kFiscalYearsPath = QStringLiteral("/api/v1/fiscal-years");
const QString kBalancePath = QStringLiteral("/api/v1/accounting/balance");
const QString kLedgerPath = QStringLiteral("/api/v1/accounting/ledger");
const QString kAutoLetteringPath = QStringLiteral("/api/v1/accounting/lettrage/auto");
const QString kManualLetteringPath = QStringLiteral("/api/v1/accounting/lettrage/manual");
const QString kUnletterPath = QStringLiteral("/api/v1/accounting/lettrage/unletter");
const QString kAccountLetteringPath = QStringLiteral("/api/v1/accounting/lettrage/account/"); // + number + "/unletter"
const QString kMergePath = QStringLiteral("/api/v1/accounting/accounts/merge");
const QString kEntryLinesPath = QStringLiteral("/api/v1/accounting/entry-lines/"); // + id + "/account"
const QString kImportOpeningPath = QStringLiteral("/api/v1/accounting/fec/import-opening");

// A count absent from the reply is shown as 0, so a success message can be built from a partial
// result.
QString count(std::optional<std::int64_t> value)
{
    return qstr(numtext::integer(value.value_or(0)));
}

// The first UTF-8 sequence of a text: the account's chart class character.
std::string_view firstCharacter(std::string_view text)
{
    if (text.empty())
        return {};
    const auto lead = static_cast<unsigned char>(text.front());
    // The lead byte gives the length of the sequence: "4" (0x34) is one byte, "é" (0xC3 0xA9)
    // falls in the 0xC0 range and takes two. A stray continuation byte (0x80 to 0xBF) counts as
    // one.
    std::size_t length = 1;
    if (lead >= 0xF0)
        length = 4;
    else if (lead >= 0xE0)
        length = 3;
    else if (lead >= 0xC0)
        length = 2;
    // The min keeps the view inside the text when its last sequence is cut short. The view points
    // into the caller's string, which must outlive it.
    return text.substr(0, std::min(length, text.size()));
}

// The lead must end with an open parenthesis, which is closed here. With "Lettrage annulé (", 2
// lines and 1 invoice the result is "Lettrage annulé (2 ligne(s)) — 1 facture(s) repassée(s) en
// impayée."; with no invoice it ends in a plain full stop.
QString unletteringMessage(const QString& lead, const UnletteringResultDto& result)
{
    QString message = lead + count(result.linesUnlettered) + QStringLiteral(" ligne(s))");
    const std::int64_t reverted = result.invoicesReverted.value_or(0);
    if (reverted >= 1)
        message += QStringLiteral(" — %1 facture(s) repassée(s) en impayée.").arg(count(reverted));
    else
        message += QLatin1Char('.');
    return message;
}

} // namespace

QString accountingTabTitle(AccountingTab tab)
{
    switch (tab) {
    case AccountingTab::entries: return QStringLiteral("Écritures");
    case AccountingTab::balance: return QStringLiteral("Balance");
    case AccountingTab::ledger: return QStringLiteral("Grand livre");
    }
    // Reached only by a value outside the enumerators. Having no default case lets the compiler
    // warn when a new tab has no title.
    return {};
}

// The inverse of accountingTabTitle(), searched over allAccountingTabs(): a new tab must be added
// to that list too, or its title is not found.
std::optional<AccountingTab> accountingTabFromTitle(const QString& title)
{
    return findTitled(allAccountingTabs(), accountingTabTitle, title);
}

// The list is built on first use and lives until the program ends, so callers may keep the
// reference.
const std::vector<AccountingTab>& allAccountingTabs()
{
    static const std::vector<AccountingTab> tabs {AccountingTab::entries, AccountingTab::balance, AccountingTab::ledger};
    return tabs;
}

// Both dates of the new fiscal year form start at today, so they are valid dates before the user
// touches them.
AccountingViewModel::AccountingViewModel(ApiService& api, ToastService& toast, QObject* parent)
    : ModuleViewModel(api, toast, parent)
    , m_newFiscalYearStart(QDate::currentDate())
    , m_newFiscalYearEnd(QDate::currentDate())
{
}

AccountingViewModel::~AccountingViewModel() = default;

// ---------------------------------------------------------------------------
// Tabs and reads
// ---------------------------------------------------------------------------

void AccountingViewModel::setSelectedTab(AccountingTab tab)
{
    // Choosing the tab already shown reads nothing again; a refresh has to go through
    // loadForSelectedTab() or one of the loads.
    if (tab == m_selectedTab)
        return;
    m_selectedTab = tab;
    notify();
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle. The load handles its own errors, so nothing is lost by not awaiting it.
    loadForSelectedTab();
}

QCoro::Task<> AccountingViewModel::loadForSelectedTab()
{
    switch (m_selectedTab) {
    case AccountingTab::entries: return load();
    case AccountingTab::balance: return loadBalance();
    case AccountingTab::ledger: return loadLedger();
    }
    return load();
}

// Runs three reads one after the other: entries, third parties, fiscal years. A failure of the
// first sets the error message but does not stop the others; a failure of the later two is silent
// and keeps the lists already held. The busy flag covers the whole sequence.
QCoro::Task<> AccountingViewModel::load()
{
    // The view model can be destroyed while a request is pending. The QPointer then turns null,
    // and it must be tested after every co_await before any member is used, loads() included.
    QPointer<AccountingViewModel> self(this);
    const auto token = loads().begin(kEntriesLoad);
    loads().begin(kMoreEntriesLoad); // a next page read before this reload is dropped
    // The dropped next-page read returns without clearing this flag, so it is cleared here.
    // Otherwise loadMoreEntries() would refuse to run from then on.
    m_isLoadingMoreEntries = false;
    m_isBusy = true;
    m_errorMessage.reset();
    notify();

    {
        const QString path = entriesPath(1);
        auto entries = co_await attempt(api().get<AccountingEntriesDto>(path));
        if (!self)
            co_return;
        // A superseded load still goes on to its remaining requests, but its entries, its error
        // and its third parties are ignored.
        if (loads().isCurrent(token, kEntriesLoad)) {
            if (entries.ok()) {
                m_entries = std::move(entries.value->entries).value_or(std::vector<AccountingEntryDto> {});
                m_entriesTotal = entries.value->total;
                m_entriesPage = 1;
                // Raised when the list is replaced. Appending a page in loadMoreEntries() leaves
                // it unchanged, so it tells a new list from a longer one.
                ++m_entriesRevision;
            } else {
                m_errorMessage = QStringLiteral("Impossible de charger les écritures : ") + entries.error;
            }
            notify();
        }
    }

    {
        auto parties = co_await attempt(api().get<std::optional<AccountingThirdPartyListDto>>(kThirdPartiesPath));
        if (!self)
            co_return;
        // Three cases leave the old list in place: a newer load has begun, the request failed, or
        // the reply held no object. The has_value() test must come before the double dereference
        // below.
        if (loads().isCurrent(token, kEntriesLoad) && parties.ok() && parties.value->has_value()) {
            m_thirdParties = std::move((*parties.value)->thirdParties).value_or(std::vector<AccountingThirdPartyItemDto> {});
            notify();
        }
    }

    // Takes a token of its own kind, because createFiscalYear() reloads the years without running
    // load().
    co_await loadFiscalYears();
    if (!self)
        co_return;
    // Only the latest load ends the busy state. An older one finishing first would otherwise show
    // the screen as idle while the newer is still reading.
    if (loads().isCurrent(token, kEntriesLoad)) {
        m_isBusy = false;
        notify();
    }
}

// With 50 entries loaded out of 120 this gives "50 écriture(s) sur 120"; once everything is
// loaded, or when the total is unknown, just "50 écriture(s)".
QString AccountingViewModel::entriesCountText() const
{
    QString text = qstr(numtext::integer(std::int64_t(m_entries.size()))) + QStringLiteral(" écriture(s)");
    if (hasMoreEntries())
        text += QStringLiteral(" sur ") + qstr(numtext::integer(*m_entriesTotal));
    return text;
}

// False until a first page has arrived and whenever the server gave no total. A true result
// therefore guarantees that m_entriesTotal holds a value, which entriesCountText() relies on when
// it dereferences it.
bool AccountingViewModel::hasMoreEntries() const
{
    return m_entriesPage > 0 && m_entriesTotal && *m_entriesTotal > std::int64_t(m_entries.size());
}

QCoro::Task<> AccountingViewModel::loadMoreEntries()
{
    // Refusing while load() is busy keeps a page from being appended to a list about to be
    // replaced. The opposite order, a reload during this read, is handled by load() taking over
    // the token.
    if (m_isLoadingMoreEntries || m_isBusy || !hasMoreEntries())
        co_return;
    QPointer<AccountingViewModel> self(this);
    const auto token = loads().begin(kMoreEntriesLoad);
    // Only computed here; m_entriesPage moves once the page has arrived, so after a failure the
    // next call asks for the same page again.
    const int page = m_entriesPage + 1;
    m_isLoadingMoreEntries = true;
    notify();

    const QString path = entriesPath(page);
    auto entries = co_await attempt(api().get<AccountingEntriesDto>(path));
    // When the token is stale the loading flag is left alone: load() has already cleared it, and
    // by now it may belong to a newer read.
    if (!self || !loads().isCurrent(token, kMoreEntriesLoad))
        co_return;
    m_isLoadingMoreEntries = false;
    if (!entries.ok()) {
        showToast(QStringLiteral("Impossible de charger les écritures suivantes : ") + entries.error, ToastType::error);
        notify();
        co_return;
    }
    auto received = std::move(entries.value->entries).value_or(std::vector<AccountingEntryDto> {});
    // An entry written since the first page shifts the pages: skip what is already shown.
    std::set<std::int64_t> shown;
    for (const auto& e : m_entries)
        shown.insert(e.id);
    // Suppose ids 9, 8, 7 are shown and entry 10 is then written: page 2 comes back as 7, 6, 5 and
    // only 6 and 5 are appended. Moving elements out does not shrink the received vector, so the
    // emptiness test further down still tells whether the server sent anything.
    for (auto& e : received)
        if (shown.insert(e.id).second)
            m_entries.push_back(std::move(e));
    if (entries.value->total)
        m_entriesTotal = entries.value->total;
    // The page advances even if all its entries were already shown, so that the next call goes
    // forward instead of asking for the same page again.
    m_entriesPage = page;
    // An empty page ends the reading even if the total says otherwise.
    if (received.empty())
        m_entriesTotal = std::int64_t(m_entries.size());
    notify();
}

// Failure is silent and keeps the years already loaded. Called at the end of load() and after a
// fiscal year is created; when the two overlap, the later call wins.
QCoro::Task<> AccountingViewModel::loadFiscalYears()
{
    QPointer<AccountingViewModel> self(this);
    const auto token = loads().begin(kFiscalYearsLoad);
    auto years = co_await attempt(api().get<std::optional<FiscalYearsFullListDto>>(kFiscalYearsPath));
    if (!self)
        co_return;
    if (loads().isCurrent(token, kFiscalYearsLoad) && years.ok() && years.value->has_value()) {
        m_fiscalYears = std::move((*years.value)->fiscalYears).value_or(std::vector<FiscalYearFullDto> {});
        ++m_fiscalYearsRevision;
        notify();
    }
}

// On failure the previous lines and totals stay on screen and a toast gives the reason. Totals
// missing from a good reply become 0.0.
QCoro::Task<> AccountingViewModel::loadBalance()
{
    QPointer<AccountingViewModel> self(this);
    const auto token = loads().begin(kBalanceLoad);
    m_isLoadingBalance = true;
    notify();
    {
        auto balance = co_await attempt(api().get<AccountingBalanceDto>(kBalancePath));
        if (!self)
            co_return;
        // Leaves without clearing the loading flag: the newer read set it too and will clear it
        // when it ends.
        if (!loads().isCurrent(token, kBalanceLoad))
            co_return;
        if (balance.ok()) {
            m_balanceLines = std::move(balance.value->lines).value_or(std::vector<AccountingBalanceLineDto> {});
            m_balanceTotalDebit = balance.value->totalDebit.value_or(0.0);
            m_balanceTotalCredit = balance.value->totalCredit.value_or(0.0);
            ++m_balanceRevision;
        } else {
            showToast(QStringLiteral("Impossible de charger la balance : ") + balance.error, ToastType::error);
        }
    }
    m_isLoadingBalance = false;
    notify();
}

// Reads one page of the ledger, groups it by class and account, and installs the result through
// applyLedger(). It also serves as the reload of the lettering, merge and reclassification writes.
// On failure the previous ledger stays.
QCoro::Task<> AccountingViewModel::loadLedger()
{
    QPointer<AccountingViewModel> self(this);
    const auto token = loads().begin(kLedgerLoad);
    m_isLoadingLedger = true;
    notify();

    QString path = kLedgerPath + QStringLiteral("?page=1&perPage=%1").arg(kLedgerPageSize);
    // The filter is taken at the moment of the call; edits made while the request runs count only
    // for the next read. A filter of blanks alone asks for the whole ledger.
    const QString filter = trimSpacesAndTabs(m_ledgerAccountFilter);
    if (!filter.isEmpty())
        path += QStringLiteral("&accountNumber=") + ApiService::queryValue(filter);

    {
        auto ledger = co_await attempt(api().get<AccountingLedgerDto>(path));
        if (!self)
            co_return;
        if (!loads().isCurrent(token, kLedgerLoad))
            co_return;
        if (ledger.ok()) {
            // The lines are shared and const so that the background grouping can read them without
            // a copy. The lambda holds its own reference, which keeps them alive even if the view
            // model is destroyed meanwhile.
            auto lines = std::make_shared<const LedgerLines>(std::move(ledger.value->lines).value_or(LedgerLines {}));
            std::vector<LedgerClassGroup> groups;
            // Grouping a long list would block the interface, so beyond this size it runs on a
            // worker thread that gets only the lines, never this object.
            if (lines->size() > kBackgroundGroupingLines) {
                // A named future: GCC destroyed the temporary one of
                // `co_await QtConcurrent::run(…)` twice, and the results it
                // shared with the awaiting watcher with it.
                const QFuture<std::vector<LedgerClassGroup>> grouping = QtConcurrent::run([lines] { return groupLedger(lines); });
                groups = co_await grouping;
                // The grouping is a second suspension, so both checks are repeated: the object may
                // be gone, or a newer ledger read may have begun since the reply arrived.
                if (!self)
                    co_return;
                if (!loads().isCurrent(token, kLedgerLoad))
                    co_return;
            } else {
                groups = groupLedger(lines);
            }
            applyLedger(std::move(lines), std::move(groups), ledger.value->total);
        } else {
            showToast(QStringLiteral("Impossible de charger le grand livre : ") + ledger.error, ToastType::error);
        }
    }
    m_isLoadingLedger = false;
    notify();
}

// Installs lines, total and groups together, without suspending, so that no reader sees groups of
// one reply beside the total of another. The groups must be stored before pruneSelection(), which
// looks the selected lines up in them.
void AccountingViewModel::applyLedger(SharedLedgerLines lines, std::vector<LedgerClassGroup> groups,
                                      std::optional<std::int64_t> total)
{
    m_ledgerLines = std::move(lines);
    m_ledgerTotal = total;
    // Releases the previous groups, so pointers obtained earlier from allLedgerAccounts(),
    // mergeCandidates() or mergeTargetAccount() must not be kept across a ledger load.
    m_ledgerClassGroups = std::make_shared<const std::vector<LedgerClassGroup>>(std::move(groups));
    // Opens the first class when none is open, so a fresh ledger does not appear fully folded.
    // This also applies to a reload made after the user has folded every class.
    if (m_expandedClasses.empty() && !m_ledgerClassGroups->empty())
        m_expandedClasses.insert(m_ledgerClassGroups->front().classCode);
    pruneSelection();
    ++m_ledgerRevision;
    notify();
}

// Keeps only the selected ids that are still unlettered lines of the
// selection's account, so a lettering never sends a line that moved or was
// lettered meanwhile.
void AccountingViewModel::pruneSelection()
{
    if (!m_selectionAccountNumber) {
        m_selectedLineIds.clear();
        return;
    }
    std::set<std::int64_t> kept;
    for (const LedgerAccountGroup* account : vermix::allLedgerAccounts(*m_ledgerClassGroups)) {
        if (account->accountNumber != *m_selectionAccountNumber)
            continue;
        for (const auto& line : account->lines)
            if (!line.isLettered() && m_selectedLineIds.count(line.line().lineId))
                kept.insert(line.line().lineId);
        break;
    }
    m_selectedLineIds = std::move(kept);
    // Keeps the rule that an account number is held only while at least one line is selected;
    // toggleLineSelection() and clearSelection() maintain it as well.
    if (m_selectedLineIds.empty())
        m_selectionAccountNumber.reset();
}

const LedgerLines& AccountingViewModel::ledgerLines() const
{
    // Gives callers a valid reference before the first ledger has been read; the static outlives
    // them.
    static const LedgerLines kEmpty;
    return m_ledgerLines ? *m_ledgerLines : kEmpty;
}

// Only stores the text. The ledger on screen changes at the next loadLedger(), which trims and
// encodes the filter.
void AccountingViewModel::setLedgerAccountFilter(const QString& filter)
{
    if (filter == m_ledgerAccountFilter)
        return;
    m_ledgerAccountFilter = filter;
    notify();
}

void AccountingViewModel::toggleClass(std::int64_t classCode)
{
    // The erase returns 0 when the class was not open, and only then is it inserted, so one call
    // flips the state either way.
    if (!m_expandedClasses.erase(classCode))
        m_expandedClasses.insert(classCode);
    notify();
}

void AccountingViewModel::toggleAccount(const std::string& accountNumber)
{
    if (!m_expandedAccounts.erase(accountNumber))
        m_expandedAccounts.insert(accountNumber);
    notify();
}

std::vector<const LedgerAccountGroup*> AccountingViewModel::allLedgerAccounts() const
{
    return vermix::allLedgerAccounts(*m_ledgerClassGroups);
}

// With 500 lines received and a total of 1200 the notice appears, since balances computed from a
// partial list are incomplete. It is absent when the total is unknown or no larger than what was
// received.
std::optional<QString> AccountingViewModel::ledgerTruncationNotice() const
{
    const auto received = std::int64_t(ledgerLines().size());
    if (!m_ledgerTotal || *m_ledgerTotal <= received)
        return std::nullopt;
    return QStringLiteral("Affichage limité aux %1 premières lignes sur %2 — filtrez par compte pour des soldes complets.")
        .arg(qstr(numtext::integer(received)), qstr(numtext::integer(*m_ledgerTotal)));
}

// ---------------------------------------------------------------------------
// Lettering
//
// Each write names its request before the co_await: GCC 12 copies the
// temporaries of a co_await expression bytewise, which breaks captured strings.
// ---------------------------------------------------------------------------

void AccountingViewModel::toggleLineSelection(const LedgerDisplayLine& line, const std::string& accountNumber)
{
    if (!m_selectionAccountNumber || *m_selectionAccountNumber != accountNumber) {
        m_selectionAccountNumber = accountNumber;
        m_selectedLineIds.clear();
    }
    const std::int64_t id = line.line().lineId;
    if (!m_selectedLineIds.erase(id))
        m_selectedLineIds.insert(id);
    if (m_selectedLineIds.empty())
        m_selectionAccountNumber.reset();
    notify();
}

void AccountingViewModel::clearSelection()
{
    m_selectedLineIds.clear();
    m_selectionAccountNumber.reset();
    notify();
}

// Sums debit minus credit in whole cents, so that a balanced selection gives exactly 0 where
// doubles could leave a tiny remainder: a debit of 120.50 and a credit of 120.50 give 12050 -
// 12050 = 0. Selected ids that are not lines of this account add nothing.
std::int64_t AccountingViewModel::selectionBalanceCents(const LedgerAccountGroup& account) const
{
    std::int64_t sum = 0;
    for (const auto& line : account.lines)
        if (m_selectedLineIds.count(line.line().lineId))
            sum += toCents(line.line().debit) - toCents(line.line().credit);
    return sum;
}

double AccountingViewModel::selectionBalance(const LedgerAccountGroup& account) const
{
    return fromCents(selectionBalanceCents(account));
}

QCoro::Task<> AccountingViewModel::runAutoLettering()
{
    WriteSteps<AutoLetteringResultDto> steps;
    steps.failurePrefix = QStringLiteral("Lettrage automatique impossible : ");
    steps.toastBeforeReload = true;
    steps.successMessage = [](const AutoLetteringResultDto& result) {
        const std::int64_t pairs = result.pairsLettered.value_or(0);
        if (pairs == 0)
            return QStringLiteral("Lettrage automatique : rien à rapprocher, tout est déjà à jour.");
        return QStringLiteral("Lettrage automatique : %1 paire(s) lettrée(s), %2 facture(s) marquée(s) payée(s).")
            .arg(count(pairs), count(result.invoicesMarkedPaid));
    };
    // Must agree with the message above: zero or missing pairs is news rather than an achievement,
    // hence the info type.
    steps.successType = [](const AutoLetteringResultDto& result) {
        return result.pairsLettered.value_or(0) == 0 ? ToastType::info : ToastType::success;
    };
    steps.reload = [this] { return loadLedger(); };
    const WriteRequest<AutoLetteringResultDto> request = [this] {
        return api().post<AutoLetteringResultDto>(kAutoLetteringPath, EmptyResponse {});
    };
    co_await runWrite<AutoLetteringResultDto>(kAutoLetteringWrite, request, std::move(steps));
}

QCoro::Task<> AccountingViewModel::letterSelection()
{
    // Lettering matches lines against each other, so fewer than two selected lines send nothing.
    if (m_selectedLineIds.size() < 2)
        co_return;
    // The ids are copied into the body now, so the request does not depend on the selection, which
    // can change while the write runs. Coming from a set, they are distinct and in ascending
    // order.
    LineIdsBody body {std::vector<std::int64_t>(m_selectedLineIds.begin(), m_selectedLineIds.end())};
    WriteSteps<ManualLetteringResultDto> steps;
    steps.failurePrefix = QStringLiteral("Lettrage impossible : ");
    steps.toastBeforeReload = true;
    steps.successMessage = [](const ManualLetteringResultDto& result) {
        const QString code = qstr(result.letterCode.value_or("?"));
        const std::int64_t paid = result.invoicesMarkedPaid.value_or(0);
        QString message = QStringLiteral("Lignes lettrées (") + code + QLatin1Char(')');
        if (paid >= 1)
            message += QStringLiteral(" — %1 facture(s) marquée(s) payée(s).").arg(count(paid));
        else
            message += QLatin1Char('.');
        return message;
    };
    // The lines just lettered may no longer be selected, so the selection goes on success; after a
    // failure it stays and the user can try again.
    steps.onSuccess = [this](const ManualLetteringResultDto&) { clearSelection(); };
    steps.reload = [this] { return loadLedger(); };
    const WriteRequest<ManualLetteringResultDto> request = [this, body = std::move(body)] {
        return api().post<ManualLetteringResultDto>(kManualLetteringPath, body);
    };
    co_await runWrite<ManualLetteringResultDto>(kManualLetteringWrite, request, std::move(steps));
}

QCoro::Task<> AccountingViewModel::unletterLine(const LedgerDisplayLine& line)
{
    // The line id is copied before the first suspension. The caller's reference is not used
    // afterwards, so the reload may replace the ledger lines it refers to.
    LineIdsBody body {{line.line().lineId}};
    WriteSteps<UnletteringResultDto> steps;
    steps.failurePrefix = QStringLiteral("Délettrage impossible : ");
    steps.toastBeforeReload = true;
    steps.successMessage = [](const UnletteringResultDto& result) {
        return unletteringMessage(QStringLiteral("Lettrage annulé ("), result);
    };
    steps.reload = [this] { return loadLedger(); };
    const WriteRequest<UnletteringResultDto> request = [this, body = std::move(body)] {
        return api().post<UnletteringResultDto>(kUnletterPath, body);
    };
    co_await runWrite<UnletteringResultDto>(kUnletteringWrite, request, std::move(steps));
}

QCoro::Task<> AccountingViewModel::unletterAccount(std::string accountNumber)
{
    // Shares its write key with unletterLine(), as both undo lettering. The test comes first so
    // that a repeated call does not even show the invalid-number toast.
    if (isUnlettering())
        co_return;
    // The number is one path segment, whatever characters it holds. "." and
    // ".." cannot be: the URL would be resolved to another endpoint, even
    // percent-encoded, so they are refused before anything is sent.
    if (accountNumber == "." || accountNumber == "..") {
        showToast(QStringLiteral("Délettrage impossible : Numéro de compte invalide."), ToastType::error);
        co_return;
    }
    const QString path = kAccountLetteringPath + ApiService::pathSegment(qstr(accountNumber)) + QStringLiteral("/unletter");
    WriteSteps<UnletteringResultDto> steps;
    steps.failurePrefix = QStringLiteral("Délettrage impossible : ");
    steps.toastBeforeReload = true;
    steps.successMessage = [](const UnletteringResultDto& result) {
        return unletteringMessage(QStringLiteral("Compte délettré ("), result);
    };
    steps.onSuccess = [this](const UnletteringResultDto&) { clearSelection(); };
    steps.reload = [this] { return loadLedger(); };
    const WriteRequest<UnletteringResultDto> request = [this, path] {
        return api().post<UnletteringResultDto>(path, EmptyResponse {});
    };
    co_await runWrite<UnletteringResultDto>(kUnletteringWrite, request, std::move(steps));
}

// ---------------------------------------------------------------------------
// Account merge
// ---------------------------------------------------------------------------

void AccountingViewModel::openMergeSheet(const LedgerAccountGroup& account)
{
    // Stores a copy of the group, because a ledger reload while the sheet is open would destroy
    // the one passed in. The target, direction and error of an earlier merge are cleared with it.
    m_mergeSheetAccount = account;
    m_mergeTargetAccountNumber.reset();
    m_mergeSwapDirection = false;
    m_mergeErrorMessage.reset();
    notify();
}

void AccountingViewModel::closeMergeSheet()
{
    if (!m_mergeSheetAccount)
        return;
    m_mergeSheetAccount.reset();
    notify();
}

void AccountingViewModel::setMergeTargetAccountNumber(std::optional<std::string> number)
{
    m_mergeTargetAccountNumber = std::move(number);
    notify();
}

void AccountingViewModel::setMergeSwapDirection(bool swap)
{
    m_mergeSwapDirection = swap;
    notify();
}

// Offers the other accounts whose number starts with the same character: for source 401001, both
// 401002 and 411000 qualify but 512000 does not. The search ignores case and looks in the display
// name; a blank search filters nothing. Empty when no merge sheet is open.
std::vector<const LedgerAccountGroup*> AccountingViewModel::mergeCandidates(const QString& search) const
{
    std::vector<const LedgerAccountGroup*> out;
    if (!m_mergeSheetAccount)
        return out;
    const std::string& source = m_mergeSheetAccount->accountNumber;
    const std::string_view sourceClass = firstCharacter(source);
    const bool filtered = !trimSpacesAndTabs(search).isEmpty();
    const QString needle = search.toLower();
    for (const LedgerAccountGroup* account : allLedgerAccounts()) {
        if (account->accountNumber == source || firstCharacter(account->accountNumber) != sourceClass)
            continue;
        if (filtered && !qstr(account->displayName()).toLower().contains(needle))
            continue;
        out.push_back(account);
    }
    return out;
}

// Looks the chosen number up in the current groups at each call, so it gives null when the last
// ledger read, filtered for instance, no longer contains that account.
const LedgerAccountGroup* AccountingViewModel::mergeTargetAccount() const
{
    if (!m_mergeTargetAccountNumber)
        return nullptr;
    for (const LedgerAccountGroup* account : allLedgerAccounts())
        if (account->accountNumber == *m_mergeTargetAccountNumber)
            return account;
    return nullptr;
}

QCoro::Task<> AccountingViewModel::confirmMergeAccounts()
{
    if (!m_mergeSheetAccount || !m_mergeTargetAccountNumber || isMergingAccounts())
        co_return;
    const std::string source = m_mergeSheetAccount->accountNumber;
    const std::string chosen = *m_mergeTargetAccountNumber;
    MergeAccountsBody body;
    // By default the account chosen as target is kept and the sheet's own is merged into it. With
    // the sheet open on 401001 and 401002 chosen, 401002 is kept; with the direction swapped,
    // 401001 is kept and 401002 merged.
    body.keepAccountNumber = m_mergeSwapDirection ? source : chosen;
    body.mergeAccountNumber = m_mergeSwapDirection ? chosen : source;
    m_mergeErrorMessage.reset();
    WriteSteps<MergeAccountsResultDto> steps;
    steps.failurePrefix = QStringLiteral("Fusion impossible : ");
    steps.toastBeforeReload = true;
    steps.successMessage = [](const MergeAccountsResultDto& result) {
        QString message = QStringLiteral("Comptes fusionnés (") + count(result.entryLinesMoved)
            + QStringLiteral(" écriture(s) déplacée(s))");
        if (result.thirdPartyMerged.value_or(false))
            message += QStringLiteral(" — fiches client/fournisseur associées fusionnées aussi.");
        else
            message += QLatin1Char('.');
        return message;
    };
    // Success closes the sheet by dropping its account. On failure the sheet stays open with the
    // error stored for it, and the chosen target and direction are still there for another try.
    steps.onSuccess = [this](const MergeAccountsResultDto&) { m_mergeSheetAccount.reset(); };
    steps.onFailure = [this](const QString& error) { m_mergeErrorMessage = error; };
    steps.reload = [this] { return loadLedger(); };
    const WriteRequest<MergeAccountsResultDto> request = [this, body = std::move(body)] {
        return api().post<MergeAccountsResultDto>(kMergePath, body);
    };
    co_await runWrite<MergeAccountsResultDto>(kMergeWrite, request, std::move(steps));
}

// ---------------------------------------------------------------------------
// Line move
// ---------------------------------------------------------------------------

void AccountingViewModel::clearReclassifyError()
{
    if (!m_reclassifyErrorMessage)
        return;
    m_reclassifyErrorMessage.reset();
    notify();
}

// Moves one ledger line to another account. The result is true only when the write succeeded, so a
// caller can keep its form open on false; false also means that another move was running and
// nothing was sent.
QCoro::Task<bool> AccountingViewModel::reclassifyLine(const LedgerDisplayLine& line, QString newAccountNumber)
{
    if (isReclassifyingLine())
        co_return false;
    // The path and the body are built from the arguments before the first suspension, because the
    // line reference may be invalid once the ledger is reloaded.
    const QString path = kEntryLinesPath + qstr(numtext::integer(line.line().lineId)) + QStringLiteral("/account");
    m_reclassifyErrorMessage.reset();
    MoveLineBody body {stdstr(newAccountNumber)};
    WriteSteps<MoveLineResultDto> steps;
    steps.failurePrefix = QStringLiteral("Reclassification impossible : ");
    steps.toastBeforeReload = true;
    steps.successMessage = [newAccountNumber](const MoveLineResultDto& result) {
        // The number returned by the server takes precedence, as it is the one the line was filed
        // under; the typed number is the fallback when the reply has none.
        const QString account = result.accountNumber ? qstr(*result.accountNumber) : newAccountNumber;
        return QStringLiteral("Ligne reclassée sur le compte ") + account + QLatin1Char('.');
    };
    steps.onFailure = [this](const QString& error) { m_reclassifyErrorMessage = error; };
    steps.reload = [this] { return loadLedger(); };
    const WriteRequest<MoveLineResultDto> request = [this, path, body = std::move(body)] {
        return api().put<MoveLineResultDto>(path, body);
    };
    const auto moved = co_await runWrite<MoveLineResultDto>(kReclassifyWrite, request, std::move(steps));
    co_return moved.ok();
}

// ---------------------------------------------------------------------------
// Fiscal years and opening balance
// ---------------------------------------------------------------------------

void AccountingViewModel::setAddFiscalYearOpen(bool open)
{
    if (open == m_isAddFiscalYearOpen)
        return;
    m_isAddFiscalYearOpen = open;
    notify();
}

void AccountingViewModel::setNewFiscalYearName(const QString& name)
{
    if (name == m_newFiscalYearName)
        return;
    m_newFiscalYearName = name;
    notify();
}

void AccountingViewModel::setNewFiscalYearStart(const QDate& date)
{
    if (date == m_newFiscalYearStart)
        return;
    m_newFiscalYearStart = date;
    notify();
}

void AccountingViewModel::setNewFiscalYearEnd(const QDate& date)
{
    if (date == m_newFiscalYearEnd)
        return;
    m_newFiscalYearEnd = date;
    notify();
}

QCoro::Task<> AccountingViewModel::createFiscalYear()
{
    FiscalYearCreateBody body;
    const QString name = trimSpacesAndTabs(m_newFiscalYearName);
    // A blank name is left unset in the body rather than sent as an empty string.
    if (!name.isEmpty())
        body.name = stdstr(name);
    body.startDate = stdstr(wireDate(m_newFiscalYearStart));
    body.endDate = stdstr(wireDate(m_newFiscalYearEnd));
    WriteSteps<FiscalYearFullDto> steps;
    steps.failurePrefix = QStringLiteral("Erreur : ");
    steps.toastBeforeReload = true;
    steps.successMessage = [](const FiscalYearFullDto&) { return QStringLiteral("Exercice comptable créé."); };
    // Closes the form and clears the name only on success, so a refused year can be corrected
    // without typing it again. The two dates keep their values.
    steps.onSuccess = [this](const FiscalYearFullDto&) {
        m_isAddFiscalYearOpen = false;
        m_newFiscalYearName.clear();
    };
    steps.reload = [this] { return loadFiscalYears(); };
    const WriteRequest<FiscalYearFullDto> request = [this, body = std::move(body)] {
        return api().post<FiscalYearFullDto>(kFiscalYearsPath, body);
    };
    co_await runWrite<FiscalYearFullDto>(kFiscalYearWrite, request, std::move(steps));
}

QCoro::Task<> AccountingViewModel::pickAndImportOpeningBalance()
{
    // Without an open panel installed there is no way to choose a file, so the call does nothing.
    if (!m_openPanel || isImportingBalance())
        co_return;
    QPointer<AccountingViewModel> self(this);
    const std::optional<QString> path = co_await m_openPanel(QStringLiteral("Sélectionner le fichier de balance (FEC/CSV)"));
    // A missing or empty path means that no file was chosen, which is no error and shows nothing.
    if (!self || !path || path->isEmpty())
        co_return;
    co_await importOpeningBalance(*path);
}

// Works in two stages: the file is read in the background with a size limit, then uploaded through
// runWrite. The path is taken by value because it has to survive the suspension.
QCoro::Task<> AccountingViewModel::importOpeningBalance(QString filePath)
{
    if (isImportingBalance())
        co_return;
    QPointer<AccountingViewModel> self(this);
    m_readingBalanceFile = true;
    notify();
    UploadFile file = co_await readUploadFileInBackground(filePath, kMaxUploadFileBytes);
    if (!self)
        co_return;
    // Cleared before the problem tests, so that the early returns below cannot leave the screen in
    // its reading state.
    m_readingBalanceFile = false;
    notify();
    if (file.problem == UploadFile::Problem::tooLarge) {
        showToast(uploadTooLargeMessage(file.name), ToastType::error);
        co_return;
    }
    if (file.problem == UploadFile::Problem::unreadable) {
        showToast(QStringLiteral("Impossible de lire le fichier sélectionné."), ToastType::error);
        co_return;
    }
    // An empty file goes to the server as before: it says what it expects.
    QByteArray bytes = std::move(file.bytes);
    const QString fileName = file.name;
    WriteSteps<FecImportResultDto> steps;
    steps.failurePrefix = QStringLiteral("Échec de l'import : ");
    steps.toastBeforeReload = true;
    steps.successMessage = [](const FecImportResultDto& result) {
        return QStringLiteral("Reprise de balance importée : %1 compte(s), écriture #%2.")
            .arg(count(result.importedAccounts), count(result.entryNo));
    };
    steps.onSuccess = [this](const FecImportResultDto& result) { m_lastImportResult = result; };
    steps.reload = [this] { return reloadAfterImport(); };
    // The bytes are moved into the request, which then owns the file content for as long as the
    // upload needs it; the local variable must not be used after this.
    const WriteRequest<FecImportResultDto> request = [this, fileName, bytes = std::move(bytes)] {
        return api().postMultipart<FecImportResultDto>(kImportOpeningPath, QStringLiteral("file"), fileName, bytes);
    };
    co_await runWrite<FecImportResultDto>(kImportWrite, request, std::move(steps));
}

// The imported balance is an entry of every account: beside the journal, the
// third parties and the years, the trial balance or the ledger on screen is
// read again, so that the tab shown never keeps the books before the import.
QCoro::Task<> AccountingViewModel::reloadAfterImport()
{
    QPointer<AccountingViewModel> self(this);
    // Started before load() is awaited: a QCoro task runs as soon as it is called, so the visible
    // tab's request goes out alongside the entries instead of after all three reads. Stays empty
    // on the entries tab, which load() covers by itself.
    std::optional<QCoro::Task<>> shown;
    if (m_selectedTab == AccountingTab::balance)
        shown.emplace(loadBalance());
    else if (m_selectedTab == AccountingTab::ledger)
        shown.emplace(loadLedger());
    co_await load();
    if (!self || !shown)
        co_return;
    // Waits for the tab's own read too, so the reload counts as finished only when both are done.
    // If that read ended during load(), this resumes at once.
    co_await std::move(*shown);
}

} // namespace vermix
