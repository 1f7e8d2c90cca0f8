/*
 * Fetches journal entries, the balance and the general ledger from the accounting API, and sends
 * the writes that change them: lettering, account merges, line moves, fiscal years and opening
 * balances. Each request runs in a coroutine that raises a busy flag, notifies, awaits the reply
 * and stops if the object was destroyed meanwhile. Reads also take a token per kind of load, so a
 * reply overtaken by a newer load of that kind is dropped. Writes refuse to start while their own
 * flag is set, and those touching ledger lines reload the ledger, which regroups it and prunes the
 * selection.
 */
#include "ViewModels/AccountingViewModel.hpp"

#include "Models/ApiModels.hpp"
#include "Models/NumberText.hpp"
#include "Services/APIService.hpp"

#include <QCoro/QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <exception>

namespace vermix {

// Request and response bodies of the writes; every response field is optional,
// so any JSON object reads.
namespace accountingbody {

// Shared by manual lettering, which sends the whole selection, and by the unlettering of one line,
// which sends a single id.
struct LineIdsBody {
    std::vector<std::int64_t> lineIds;
};
// Code that walks the description sees only the members named here, so a field added to the struct
// must be added to this list too. The same holds for the other bodies.
BOOST_DESCRIBE_STRUCT(LineIdsBody, (), (lineIds))

struct AutoLetteringResult {
    std::optional<bool> success;
    std::optional<std::int64_t> pairsLettered;
    std::optional<std::int64_t> invoicesMarkedPaid;
};
BOOST_DESCRIBE_STRUCT(AutoLetteringResult, (), (success, pairsLettered, invoicesMarkedPaid))

struct ManualLetteringResult {
    std::optional<bool> success;
    std::optional<std::string> letterCode;
    std::optional<std::int64_t> invoicesMarkedPaid;
};
BOOST_DESCRIBE_STRUCT(ManualLetteringResult, (), (success, letterCode, invoicesMarkedPaid))

struct UnletteringResult {
    std::optional<bool> success;
    std::optional<std::int64_t> linesUnlettered;
    std::optional<std::int64_t> invoicesReverted;
};
BOOST_DESCRIBE_STRUCT(UnletteringResult, (), (success, linesUnlettered, invoicesReverted))

struct MergeBody {
    // confirmMergeAccounts decides which of the two accounts goes into which field; exchanging
    // them would make the other account survive.
    std::string keepAccountNumber;
    std::string mergeAccountNumber;
};
BOOST_DESCRIBE_STRUCT(MergeBody, (), (keepAccountNumber, mergeAccountNumber))

struct MergeResult {
    std::optional<bool> success;
    std::optional<std::int64_t> entryLinesMoved;
    std::optional<bool> thirdPartyMerged;
};
BOOST_DESCRIBE_STRUCT(MergeResult, (), (success, entryLinesMoved, thirdPartyMerged))

struct MoveLineBody {
    std::string accountNumber;
};
BOOST_DESCRIBE_STRUCT(MoveLineBody, (), (accountNumber))

struct MoveLineResult {
    std::optional<bool> success;
    std::optional<std::string> accountNumber;
    std::optional<std::string> accountLabel;
};
BOOST_DESCRIBE_STRUCT(MoveLineResult, (), (success, accountNumber, accountLabel))

struct FiscalYearCreateBody {
    // Left unset when the name typed is blank, unlike the two dates, which are filled in for every
    // request.
    std::optional<std::string> name;
    std::string startDate;
    std::string endDate;
};
BOOST_DESCRIBE_STRUCT(FiscalYearCreateBody, (), (name, startDate, endDate))

} // namespace accountingbody

namespace {

using namespace accountingbody;

QString q(const std::string& text)
{
    return QString::fromStdString(text);
}

// A count missing from a reply prints as 0. Plain integers convert to the optional, so callers may
// pass either.
QString count(std::optional<std::int64_t> value)
{
    return q(numtext::integer(value.value_or(0)));
}

// The first UTF-8 sequence of a text: the account's chart class character.
std::string_view firstCharacter(std::string_view text)
{
    if (text.empty())
        return {};
    // Plain char may be signed, in which case a lead byte such as 0xC3 would be negative and fail
    // every comparison below.
    const auto lead = static_cast<unsigned char>(text.front());
    // The lead byte gives the length: "4" (0x34) stays at 1, "é" (lead 0xC3) takes 2, an em dash
    // (lead 0xE2) takes 3.
    std::size_t length = 1;
    if (lead >= 0xF0)
        length = 4;
    else if (lead >= 0xE0)
        length = 3;
    else if (lead >= 0xC0)
        length = 2;
    // A sequence cut short yields the bytes that are there. The result is a view into the
    // argument, so it must not outlive that text.
    return text.substr(0, std::min(length, text.size()));
}

// Only the first page of 100 entries is requested; load() never asks for a second one.
const QString kEntriesPath = QStringLiteral("/api/v1/accounting/entries?page=1&perPage=100");
const QString kThirdPartiesPath = QStringLiteral("/api/v1/accounting/third-parties?limit=200");
const QString kFiscalYearsPath = QStringLiteral("/api/v1/fiscal-years");
const QString kBalancePath = QStringLiteral("/api/v1/accounting/balance");

} // namespace

QString accountingTabTitle(AccountingTab tab)
{
    switch (tab) {
    case AccountingTab::entries: return QStringLiteral("Écritures");
    case AccountingTab::balance: return QStringLiteral("Balance");
    case AccountingTab::ledger: return QStringLiteral("Grand livre");
    }
    // Reached only by a value outside the enumerators. The switch has no default, so compilers can
    // warn when a new tab lacks a title.
    return {};
}

// Inverse of accountingTabTitle, found by comparing titles, so a changed title needs no second
// edit here. The match is exact: "Balance" is found, "balance" gives nullopt.
std::optional<AccountingTab> accountingTabFromTitle(const QString& title)
{
    for (const AccountingTab tab : allAccountingTabs())
        if (accountingTabTitle(tab) == title)
            return tab;
    return std::nullopt;
}

const std::vector<AccountingTab>& allAccountingTabs()
{
    static const std::vector<AccountingTab> tabs {AccountingTab::entries, AccountingTab::balance, AccountingTab::ledger};
    return tabs;
}

// Starts no request; data arrives once a load is called. Both dates of the new fiscal year begin
// as today.
AccountingViewModel::AccountingViewModel(ApiService& api, ToastService& toast, QObject* parent)
    : QObject(parent)
    , m_api(&api)
    , m_toast(&toast)
    , m_newFiscalYearStart(QDate::currentDate())
    , m_newFiscalYearEnd(QDate::currentDate())
{
}

// Coroutines still waiting for a reply hold a QPointer to this object, find it null afterwards and
// return without touching a member.
AccountingViewModel::~AccountingViewModel() = default;

void AccountingViewModel::showToast(const QString& message, ToastType type)
{
    if (m_toast)
        m_toast->show(message, type, kToastMs);
}

// ---------------------------------------------------------------------------
// Tabs and reads
// ---------------------------------------------------------------------------

void AccountingViewModel::setSelectedTab(AccountingTab tab)
{
    // Choosing the current tab again does not reload it; loadForSelectedTab does that when called
    // directly.
    if (tab == m_selectedTab)
        return;
    m_selectedTab = tab;
    notify();
    // Reads m_selectedTab, so it must come after the assignment. The returned task is dropped: a
    // QCoro task starts at once and runs on without its handle.
    loadForSelectedTab();
}

// Not a coroutine itself: it hands back the task of the load it picks, so awaiting it awaits that
// load.
QCoro::Task<> AccountingViewModel::loadForSelectedTab()
{
    switch (m_selectedTab) {
    case AccountingTab::entries: return load();
    case AccountingTab::balance: return loadBalance();
    case AccountingTab::ledger: return loadLedger();
    }
    return load();
}

// Reads entries, third parties and fiscal years one after the other under one busy flag. Only a
// failure of the entries is reported; when one of the other two fails, its previous list simply
// stays.
QCoro::Task<> AccountingViewModel::load()
{
    QPointer<AccountingViewModel> self(this);
    // Makes this run the current one for entries. If load() is called again before a reply
    // arrives, the isCurrent tests below fail for this run and its data is discarded.
    const auto token = m_loads.begin(kEntriesLoad);
    m_isBusy = true;
    m_errorMessage.reset();
    notify();

    if (m_api) {
        auto entries = co_await attempt(m_api->get<AccountingEntriesDto>(kEntriesPath));
        // Must come before any member is touched: the object may have been destroyed while the
        // coroutine was suspended. Every co_await in these methods needs the same test after it.
        if (!self)
            co_return;
        if (m_loads.isCurrent(token, kEntriesLoad)) {
            if (entries.ok()) {
                // A reply without a list empties the entries, whereas a failed request leaves the
                // old ones in place.
                m_entries = std::move(entries.value->entries).value_or(std::vector<AccountingEntryDto> {});
                ++m_entriesRevision;
            } else {
                m_errorMessage = QStringLiteral("Impossible de charger les écritures : ") + entries.error;
            }
            notify();
        }
    }

    if (m_api) {
        auto parties = co_await attempt(m_api->get<std::optional<AccountingThirdPartyListDto>>(kThirdPartiesPath));
        if (!self)
            co_return;
        // The body itself may be null, hence the optional around the list type; in that case the
        // previous third parties are kept.
        if (m_loads.isCurrent(token, kEntriesLoad) && parties.ok() && parties.value->has_value()) {
            m_thirdParties = std::move((*parties.value)->thirdParties).value_or(std::vector<AccountingThirdPartyItemDto> {});
            notify();
        }
    }

    // Fiscal years have a token of their own because createFiscalYear reloads them too,
    // independently of this load.
    co_await loadFiscalYears();
    if (!self)
        co_return;
    // Only the newest run lowers the flag. If A is overtaken by B and finishes first, the flag
    // stays up until B is done.
    if (m_loads.isCurrent(token, kEntriesLoad)) {
        m_isBusy = false;
        notify();
    }
}

// Awaited by load() and createFiscalYear(). A failure is silent and keeps the current list, and
// the revision rises only when the list is replaced.
QCoro::Task<> AccountingViewModel::loadFiscalYears()
{
    if (!m_api)
        co_return;
    QPointer<AccountingViewModel> self(this);
    const auto token = m_loads.begin(kFiscalYearsLoad);
    auto years = co_await attempt(m_api->get<std::optional<FiscalYearsFullListDto>>(kFiscalYearsPath));
    if (!self)
        co_return;
    if (m_loads.isCurrent(token, kFiscalYearsLoad) && years.ok() && years.value->has_value()) {
        m_fiscalYears = std::move((*years.value)->fiscalYears).value_or(std::vector<FiscalYearFullDto> {});
        ++m_fiscalYearsRevision;
        notify();
    }
}

QCoro::Task<> AccountingViewModel::loadBalance()
{
    QPointer<AccountingViewModel> self(this);
    const auto token = m_loads.begin(kBalanceLoad);
    m_isLoadingBalance = true;
    notify();
    if (m_api) {
        auto balance = co_await attempt(m_api->get<AccountingBalanceDto>(kBalancePath));
        if (!self)
            co_return;
        // Returns with the flag still raised on purpose: the newer load now owns it and will lower
        // it.
        if (!m_loads.isCurrent(token, kBalanceLoad))
            co_return;
        if (balance.ok()) {
            // Missing lines or totals count as empty and 0.0. On failure nothing here is assigned,
            // so the previous balance stays visible beside the error toast.
            m_balanceLines = std::move(balance.value->lines).value_or(std::vector<AccountingBalanceLineDto> {});
            m_balanceTotalDebit = balance.value->totalDebit.value_or(0.0);
            m_balanceTotalCredit = balance.value->totalCredit.value_or(0.0);
            ++m_balanceRevision;
        } else {
            showToast(QStringLiteral("Impossible de charger la balance : ") + balance.error, ToastType::error);
        }
    }
    // Reached after success, after failure and when there is no API, so the flag cannot stay
    // raised for a current load.
    m_isLoadingBalance = false;
    notify();
}

// Fetches one page of ledger lines, groups them and hands both to applyLedger. The writes below
// await it, so their busy flags stay up until it returns.
QCoro::Task<> AccountingViewModel::loadLedger()
{
    QPointer<AccountingViewModel> self(this);
    const auto token = m_loads.begin(kLedgerLoad);
    m_isLoadingLedger = true;
    notify();

    QString path = QStringLiteral("/api/v1/accounting/ledger?page=1&perPage=%1").arg(kLedgerPageSize);
    // Trimmed here and not in the setter, so the field keeps what was typed. A filter of blanks
    // only adds no parameter and asks for all accounts.
    const QString filter = trimSpacesAndTabs(m_ledgerAccountFilter);
    if (!filter.isEmpty())
        path += QStringLiteral("&accountNumber=") + ApiService::queryValue(filter);

    if (m_api) {
        auto ledger = co_await attempt(m_api->get<AccountingLedgerDto>(path));
        if (!self)
            co_return;
        if (!m_loads.isCurrent(token, kLedgerLoad))
            co_return;
        if (ledger.ok()) {
            // Shared and const because the groups point into this very vector: it must neither
            // change nor be freed while a group refers to it.
            auto lines = std::make_shared<const LedgerLines>(std::move(ledger.value->lines).value_or(LedgerLines {}));
            std::vector<LedgerClassGroup> groups;
            if (lines->size() > kBackgroundGroupingLines) {
                // The lambda captures the shared list by value and nothing of this object, so the
                // worker can finish even if the view model is destroyed meanwhile.
                groups = co_await QtConcurrent::run([lines] { return groupLedger(lines); });
                if (!self)
                    co_return;
                // Grouping was a second suspension, during which a newer load may have started, so
                // both the lifetime and the token are tested again.
                if (!m_loads.isCurrent(token, kLedgerLoad))
                    co_return;
            } else {
                groups = groupLedger(lines);
            }
            // Only the lines member was moved out of the reply, so total can still be read.
            applyLedger(std::move(lines), std::move(groups), ledger.value->total);
        } else {
            showToast(QStringLiteral("Impossible de charger le grand livre : ") + ledger.error, ToastType::error);
        }
    }
    m_isLoadingLedger = false;
    notify();
}

// Installs lines, groups and total in one go, without suspending, so no reader sees the groups of
// one reply with the total of another. It does not notify; loadLedger does so afterwards.
void AccountingViewModel::applyLedger(SharedLedgerLines lines, std::vector<LedgerClassGroup> groups,
                                      std::optional<std::int64_t> total)
{
    m_ledgerLines = std::move(lines);
    m_ledgerTotal = total;
    m_ledgerClassGroups = std::move(groups);
    // With no class unfolded, the first one is opened: classes ascend, so groups 1, 4 and 6 open
    // class 1. Classes already unfolded are left as they are.
    if (m_expandedClasses.empty() && !m_ledgerClassGroups.empty())
        m_expandedClasses.insert(m_ledgerClassGroups.front().classCode);
    // Has to follow the assignment of the new groups, since it checks the selected ids against
    // them.
    pruneSelection();
    ++m_ledgerRevision;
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
    // Qualified because the member function of the same name would otherwise hide the free one.
    for (const LedgerAccountGroup* account : vermix::allLedgerAccounts(m_ledgerClassGroups)) {
        // Accounts are told apart by number alone, before their lines are read. Reading lines
        // sorts them, so skipping here leaves the other accounts unsorted.
        if (account->accountNumber != *m_selectionAccountNumber)
            continue;
        for (const auto& line : account->lines)
            if (!line.isLettered() && m_selectedLineIds.count(line.line().lineId))
                kept.insert(line.line().lineId);
        break;
    }
    // If the account is absent from the new ledger, for example because of a filter, nothing was
    // kept and the selection ends here.
    m_selectedLineIds = std::move(kept);
    if (m_selectedLineIds.empty())
        m_selectionAccountNumber.reset();
}

// Returns a reference, so before the first load it needs an empty list that outlives the call.
const LedgerLines& AccountingViewModel::ledgerLines() const
{
    static const LedgerLines kEmpty;
    return m_ledgerLines ? *m_ledgerLines : kEmpty;
}

// Only stores the text; the ledger on screen does not change until loadLedger runs and puts the
// filter in its request.
void AccountingViewModel::setLedgerAccountFilter(const QString& filter)
{
    if (filter == m_ledgerAccountFilter)
        return;
    m_ledgerAccountFilter = filter;
    notify();
}

void AccountingViewModel::toggleClass(std::int64_t classCode)
{
    // erase returns the number removed: 0 means the class was folded, so it is inserted; 1 means
    // it was unfolded and now is not.
    if (!m_expandedClasses.erase(classCode))
        m_expandedClasses.insert(classCode);
    notify();
}

// Unfolded accounts are remembered by number, not by pointer, so they stay unfolded when a reload
// replaces the groups.
void AccountingViewModel::toggleAccount(const std::string& accountNumber)
{
    if (!m_expandedAccounts.erase(accountNumber))
        m_expandedAccounts.insert(accountNumber);
    notify();
}

// The pointers lead into m_ledgerClassGroups and dangle once applyLedger replaces it, so callers
// must not keep them across a reload.
std::vector<const LedgerAccountGroup*> AccountingViewModel::allLedgerAccounts() const
{
    return vermix::allLedgerAccounts(m_ledgerClassGroups);
}

// Warns that running balances are partial: 5000 lines received out of a total of 12000 give a
// notice. A total equal to the lines received, or no total at all, gives none.
std::optional<QString> AccountingViewModel::ledgerTruncationNotice() const
{
    const auto received = std::int64_t(ledgerLines().size());
    if (!m_ledgerTotal || *m_ledgerTotal <= received)
        return std::nullopt;
    return QStringLiteral("Affichage limité aux %1 premières lignes sur %2 — filtrez par compte pour des soldes complets.")
        .arg(q(numtext::integer(received)), q(numtext::integer(*m_ledgerTotal)));
}

// ---------------------------------------------------------------------------
// Lettering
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
    // Keeps the rule that an account number is set exactly when at least one id is selected;
    // pruneSelection and clearSelection keep it too.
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

// Debit minus credit over the selected lines of this account, each amount rounded to cents before
// adding. A debit of 50.01 and a credit of 50.00 give 5001 - 5000 = 1 cent, and a balanced
// selection gives exactly 0.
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
    if (m_isAutoLettering || !m_api)
        co_return;
    QPointer<AccountingViewModel> self(this);
    m_isAutoLettering = true;
    notify();
    auto result = co_await attempt(
        m_api->post<AutoLetteringResult>(QStringLiteral("/api/v1/accounting/lettrage/auto"), EmptyResponse {}));
    if (!self)
        co_return;
    if (result.ok()) {
        // A reply without this count is treated as 0 pairs and gets the "nothing to match"
        // message; the ledger is reloaded in both cases.
        const std::int64_t pairs = result.value->pairsLettered.value_or(0);
        if (pairs == 0)
            showToast(QStringLiteral("Lettrage automatique : rien à rapprocher, tout est déjà à jour."), ToastType::info);
        else
            showToast(QStringLiteral("Lettrage automatique : %1 paire(s) lettrée(s), %2 facture(s) marquée(s) payée(s).")
                          .arg(count(pairs), count(result.value->invoicesMarkedPaid)),
                      ToastType::success);
        // Awaited while the flag is still raised, so a second run cannot start before this reload
        // returns.
        co_await loadLedger();
        if (!self)
            co_return;
    } else {
        showToast(QStringLiteral("Lettrage automatique impossible : ") + result.error, ToastType::error);
    }
    m_isAutoLettering = false;
    notify();
}

QCoro::Task<> AccountingViewModel::letterSelection()
{
    // Lettering matches lines against each other, so fewer than two ids never reach the server.
    if (m_selectedLineIds.size() < 2 || m_isManualLettering || !m_api)
        co_return;
    QPointer<AccountingViewModel> self(this);
    m_isManualLettering = true;
    notify();
    // A snapshot in ascending id order, as the selection is a std::set. Clicks made during the
    // request do not change what is sent. It is a named variable for the reason given in
    // reclassifyLine.
    LineIdsBody body {std::vector<std::int64_t>(m_selectedLineIds.begin(), m_selectedLineIds.end())};
    auto result = co_await attempt(
        m_api->post<ManualLetteringResult>(QStringLiteral("/api/v1/accounting/lettrage/manual"), std::move(body)));
    if (!self)
        co_return;
    if (result.ok()) {
        const QString code = q(result.value->letterCode.value_or("?"));
        // Decides the ending: with code AB, 2 invoices give "Lignes lettrées (AB) — 2 facture(s)
        // marquée(s) payée(s)." and 0 give "Lignes lettrées (AB)."
        const std::int64_t paid = result.value->invoicesMarkedPaid.value_or(0);
        QString message = QStringLiteral("Lignes lettrées (") + code + QLatin1Char(')');
        if (paid >= 1)
            message += QStringLiteral(" — %1 facture(s) marquée(s) payée(s).").arg(count(paid));
        else
            message += QLatin1Char('.');
        showToast(message, ToastType::success);
        // Cleared before the reload, so the selection vanishes at once and stays cleared even if
        // the reload fails. A refused lettering keeps it for another try.
        m_selectedLineIds.clear();
        m_selectionAccountNumber.reset();
        notify();
        co_await loadLedger();
        if (!self)
            co_return;
    } else {
        showToast(QStringLiteral("Lettrage impossible : ") + result.error, ToastType::error);
    }
    m_isManualLettering = false;
    notify();
}

namespace {

// The lead must end with an open parenthesis, which is closed here: "Lettrage annulé (" with 2
// lines and 1 invoice gives "Lettrage annulé (2 ligne(s)) — 1 facture(s) repassée(s) en impayée."
QString unletteringMessage(const QString& lead, const UnletteringResult& result)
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

QCoro::Task<> AccountingViewModel::unletterLine(const LedgerDisplayLine& line)
{
    // The flag is shared with unletterAccount, so neither can start while the other is running.
    if (m_isUnlettering || !m_api)
        co_return;
    QPointer<AccountingViewModel> self(this);
    // The id is copied before the first suspension, because a reload may free the display line
    // behind the reference. The inner braces build a list holding that id, not a list of that
    // length.
    LineIdsBody body {{line.line().lineId}};
    m_isUnlettering = true;
    notify();
    auto result = co_await attempt(
        m_api->post<UnletteringResult>(QStringLiteral("/api/v1/accounting/lettrage/unletter"), std::move(body)));
    if (!self)
        co_return;
    if (result.ok()) {
        showToast(unletteringMessage(QStringLiteral("Lettrage annulé ("), *result.value), ToastType::success);
        co_await loadLedger();
        if (!self)
            co_return;
    } else {
        showToast(QStringLiteral("Délettrage impossible : ") + result.error, ToastType::error);
    }
    m_isUnlettering = false;
    notify();
}

// The number is taken by value so that the coroutine owns it, whatever happens to the ledger group
// it was read from.
QCoro::Task<> AccountingViewModel::unletterAccount(std::string accountNumber)
{
    if (m_isUnlettering || !m_api)
        co_return;
    QPointer<AccountingViewModel> self(this);
    // The number is one path segment, whatever characters it holds. "." and
    // ".." cannot be: the URL would be resolved to another endpoint, even
    // percent-encoded, so they are refused before anything is sent.
    if (accountNumber == "." || accountNumber == "..") {
        // The flag has not been raised yet, so this exit has nothing to lower.
        showToast(QStringLiteral("Délettrage impossible : Numéro de compte invalide."), ToastType::error);
        co_return;
    }
    const QString path = QStringLiteral("/api/v1/accounting/lettrage/account/") + ApiService::pathSegment(q(accountNumber))
        + QStringLiteral("/unletter");
    m_isUnlettering = true;
    notify();
    auto result = co_await attempt(m_api->post<UnletteringResult>(path, EmptyResponse {}));
    if (!self)
        co_return;
    if (result.ok()) {
        showToast(unletteringMessage(QStringLiteral("Compte délettré ("), *result.value), ToastType::success);
        // Clears the selection whichever account it was on, not only when it belongs to the
        // unlettered one.
        m_selectedLineIds.clear();
        m_selectionAccountNumber.reset();
        notify();
        co_await loadLedger();
        if (!self)
            co_return;
    } else {
        showToast(QStringLiteral("Délettrage impossible : ") + result.error, ToastType::error);
    }
    m_isUnlettering = false;
    notify();
}

// ---------------------------------------------------------------------------
// Account merge
// ---------------------------------------------------------------------------

void AccountingViewModel::openMergeSheet(const LedgerAccountGroup& account)
{
    // A copy, so the sheet keeps its account when a reload replaces the groups. The lines below
    // drop the target, direction and error left by an earlier sheet.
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
    // Does not stop a merge already sent: its request was built from copies of the two numbers.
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

// Offers accounts whose number starts with the same character as the source: for 401000, 411000 is
// kept while 512000 and 401000 itself are left out. The result is empty when no sheet is open.
std::vector<const LedgerAccountGroup*> AccountingViewModel::mergeCandidates(const QString& search) const
{
    std::vector<const LedgerAccountGroup*> out;
    if (!m_mergeSheetAccount)
        return out;
    const std::string& source = m_mergeSheetAccount->accountNumber;
    const std::string_view sourceClass = firstCharacter(source);
    // A search made only of blanks filters nothing.
    const bool filtered = !trimSpacesAndTabs(search).isEmpty();
    const QString needle = search.toLower();
    for (const LedgerAccountGroup* account : allLedgerAccounts()) {
        if (account->accountNumber == source || firstCharacter(account->accountNumber) != sourceClass)
            continue;
        // Matches the display name without regard to case, so both the number and the label can be
        // searched: "banque" finds "512000 - Banque".
        if (filtered && !q(account->displayName()).toLower().contains(needle))
            continue;
        out.push_back(account);
    }
    return out;
}

// Looked up by number on each call because a reload invalidates group pointers. Null when no
// target is chosen or when the chosen one is not in the ledger now loaded.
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
    if (!m_mergeSheetAccount || !m_mergeTargetAccountNumber || m_isMergingAccounts || !m_api)
        co_return;
    QPointer<AccountingViewModel> self(this);
    const std::string source = m_mergeSheetAccount->accountNumber;
    const std::string chosen = *m_mergeTargetAccountNumber;
    MergeBody body;
    // By default the chosen account survives. With the sheet on 401001 and target 401002, 401002
    // is kept and 401001 merged into it; swapped, 401001 is kept.
    body.keepAccountNumber = m_mergeSwapDirection ? source : chosen;
    body.mergeAccountNumber = m_mergeSwapDirection ? chosen : source;
    m_isMergingAccounts = true;
    m_mergeErrorMessage.reset();
    notify();
    auto result = co_await attempt(
        m_api->post<MergeResult>(QStringLiteral("/api/v1/accounting/accounts/merge"), std::move(body)));
    if (!self)
        co_return;
    if (result.ok()) {
        // The sheet closes only on success. After a failure it stays open with its target, and the
        // error is stored beside it as well as shown in a toast.
        m_mergeSheetAccount.reset();
        QString message = QStringLiteral("Comptes fusionnés (") + count(result.value->entryLinesMoved)
            + QStringLiteral(" écriture(s) déplacée(s))");
        if (result.value->thirdPartyMerged.value_or(false))
            message += QStringLiteral(" — fiches client/fournisseur associées fusionnées aussi.");
        else
            message += QLatin1Char('.');
        showToast(message, ToastType::success);
        notify();
        co_await loadLedger();
        if (!self)
            co_return;
    } else {
        m_mergeErrorMessage = result.error;
        showToast(QStringLiteral("Fusion impossible : ") + result.error, ToastType::error);
    }
    m_isMergingAccounts = false;
    notify();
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

// The result tells whether the server accepted the move. It is false when another move is running,
// when the request fails, or when the object is destroyed before the reply.
QCoro::Task<bool> AccountingViewModel::reclassifyLine(const LedgerDisplayLine& line, QString newAccountNumber)
{
    if (m_isReclassifyingLine || !m_api)
        co_return false;
    QPointer<AccountingViewModel> self(this);
    // The line is read only here, before the first suspension, as the reload below may free it.
    // The account number is a by-value parameter because it is needed again after the reply.
    const QString path = QStringLiteral("/api/v1/accounting/entry-lines/") + q(numtext::integer(line.line().lineId))
        + QStringLiteral("/account");
    m_isReclassifyingLine = true;
    m_reclassifyErrorMessage.reset();
    notify();
    // Bodies are named before the co_await: GCC 12 copies brace-initialised
    // temporaries of a co_await expression bytewise, breaking short strings.
    MoveLineBody body {newAccountNumber.toStdString()};
    auto result = co_await attempt(m_api->put<MoveLineResult>(path, std::move(body)));
    if (!self)
        co_return false;
    if (result.ok()) {
        // The account named in the reply takes precedence over the one requested, which serves
        // only when the reply has none.
        const QString account = result.value->accountNumber ? q(*result.value->accountNumber) : newAccountNumber;
        showToast(QStringLiteral("Ligne reclassée sur le compte ") + account + QLatin1Char('.'), ToastType::success);
        co_await loadLedger();
        // Still true: the move was accepted before the reload started, even though the object is
        // now gone.
        if (!self)
            co_return true;
        m_isReclassifyingLine = false;
        notify();
        co_return true;
    }
    m_reclassifyErrorMessage = result.error;
    showToast(QStringLiteral("Reclassification impossible : ") + result.error, ToastType::error);
    m_isReclassifyingLine = false;
    notify();
    co_return false;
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
    if (m_isSavingFiscalYear || !m_api)
        co_return;
    QPointer<AccountingViewModel> self(this);
    FiscalYearCreateBody body;
    const QString name = trimSpacesAndTabs(m_newFiscalYearName);
    // A blank name is left unset rather than sent as empty text.
    if (!name.isEmpty())
        body.name = name.toStdString();
    body.startDate = wireDate(m_newFiscalYearStart).toStdString();
    body.endDate = wireDate(m_newFiscalYearEnd).toStdString();
    m_isSavingFiscalYear = true;
    notify();
    auto result = co_await attempt(m_api->post<FiscalYearFullDto>(kFiscalYearsPath, std::move(body)));
    if (!self)
        co_return;
    if (result.ok()) {
        showToast(QStringLiteral("Exercice comptable créé."), ToastType::success);
        // Success closes the form and clears the name but keeps the dates. A failure leaves the
        // form open with everything typed.
        m_isAddFiscalYearOpen = false;
        m_newFiscalYearName.clear();
        notify();
        co_await loadFiscalYears();
        if (!self)
            co_return;
    } else {
        showToast(QStringLiteral("Erreur : ") + result.error, ToastType::error);
    }
    m_isSavingFiscalYear = false;
    notify();
}

void AccountingViewModel::pickAndImportOpeningBalance()
{
    if (!m_openPanel || m_isImportingBalance)
        return;
    // Without a value, or with an empty path, no file was chosen and nothing is sent or shown.
    const std::optional<QString> path = m_openPanel(QStringLiteral("Sélectionner le fichier de balance (FEC/CSV)"));
    if (!path || path->isEmpty())
        return;
    // Runs on after this function returns; the path is passed by value, so the coroutine keeps its
    // own copy.
    importOpeningBalance(*path);
}

QCoro::Task<> AccountingViewModel::importOpeningBalance(QString filePath)
{
    if (m_isImportingBalance || !m_api)
        co_return;
    QPointer<AccountingViewModel> self(this);
    m_isImportingBalance = true;
    notify();

    QByteArray bytes;
    // Becomes true only when the whole file was read without error. An empty file counts as
    // readable and is sent as such.
    bool readable = false;
    {
        // The inner scope closes the file before the coroutine suspends on the upload.
        QFile file(filePath);
        if (!QFileInfo(filePath).isDir() && file.open(QIODevice::ReadOnly)) {
            bytes = file.readAll();
            // readAll returns whatever it could read and has no failure result, so a read broken
            // off midway shows only in error().
            readable = file.error() == QFileDevice::NoError;
        }
    }
    if (!readable) {
        showToast(QStringLiteral("Impossible de lire le fichier sélectionné."), ToastType::error);
        // This exit must lower the flag itself, or every later import would be refused.
        m_isImportingBalance = false;
        notify();
        co_return;
    }

    // Only the file name goes with the upload, not its folder.
    auto result = co_await attempt(m_api->postMultipart<FecImportResultDto>(
        QStringLiteral("/api/v1/accounting/fec/import-opening"), QStringLiteral("file"), QFileInfo(filePath).fileName(),
        std::move(bytes)));
    if (!self)
        co_return;
    if (result.ok()) {
        // Copied rather than moved, because the toast below still reads the reply.
        m_lastImportResult = *result.value;
        showToast(QStringLiteral("Reprise de balance importée : %1 compte(s), écriture #%2.")
                      .arg(count(result.value->importedAccounts), count(result.value->entryNo)),
                  ToastType::success);
        notify();
        // Refreshes entries, third parties and fiscal years. The balance and the ledger are not
        // read again by this call.
        co_await load();
        if (!self)
            co_return;
    } else {
        showToast(QStringLiteral("Échec de l'import : ") + result.error, ToastType::error);
    }
    m_isImportingBalance = false;
    notify();
}

} // namespace vermix
