/*
 * Plays the accounting service over a journal held in memory: ledger, trial balance, entries,
 * fiscal years, lettering, account merges, reclassified lines and opening imports. loadState reads
 * the fixtures, openTheYear recasts them for the company's day, and installAccounting registers
 * routes over the resulting State, which a FakeAccountingBook shares with other callers. Entries
 * and lines are two flat lists joined by entryId. Amounts are whole cents inside and become euros
 * only in the JSON. The class methods lock the state's mutex; the free functions do not, and
 * expect their caller to hold it once the state is shared.
 */
#include "support/FakeServerAccounting.hpp"
#include "support/FakeServerBooks.hpp"
#include "support/FakeServerState.hpp"

#include "support/FakeServerBalanceFile.hpp"
#include "support/FakeServerFixedAssets.hpp"

#include "Models/AccountingModels.hpp"
#include "Models/NumberText.hpp"
#include "Models/WireReader.hpp"
#include "Models/WireWriter.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <tuple>

#include <QDate>
#include <QString>

namespace vermix::testing {

// ---- Records of the book file (the requests and answers are the client's own, in AccountingModels) --

namespace accountingfake {

// A journal line as book.json holds it, with amounts in euros; loadState turns them into cents.
struct BookLineRecord {
    std::int64_t lineId = 0;
    std::string accountNumber;
    std::string accountLabel;
    std::optional<std::string> thirdPartyName;
    std::optional<std::string> lineLabel;
    double debit = 0;
    double credit = 0;
    std::optional<std::string> letterCode;
};
// loadState reads the book through these descriptions, so a member missing from a list is not
// described to the reader.
BOOST_DESCRIBE_STRUCT(BookLineRecord, (),
    (lineId, accountNumber, accountLabel, thirdPartyName, lineLabel, debit, credit, letterCode))

struct BookEntryRecord {
    // The id identifies the entry and links its lines.
    std::int64_t id = 0;
    // The number gives the entry its place in the journal and can change when openTheYear
    // renumbers.
    std::int64_t entryNo = 0;
    std::string entryDate;
    std::string journalCode;
    std::string journalLabel;
    std::string description;
    std::optional<std::string> sourceType;
    std::optional<std::string> sourceRef;
    std::vector<BookLineRecord> lines;
};
BOOST_DESCRIBE_STRUCT(BookEntryRecord, (),
    (id, entryNo, entryDate, journalCode, journalLabel, description, sourceType, sourceRef, lines))

struct BookRecord {
    std::vector<BookEntryRecord> entries;
};
BOOST_DESCRIBE_STRUCT(BookRecord, (), (entries))

} // namespace accountingfake

using namespace accountingfake;

// The whole mutable book. The reads rely on each line's entryId naming an entry of the list, so
// code that removes an entry must remove its lines too.
struct FakeAccountingBook::State : WriteLog {
    struct Entry {
        std::int64_t id = 0;
        std::int64_t entryNo = 0;
        std::string date;
        std::string journalCode;
        std::string journalLabel;
        std::string description;
        std::optional<std::string> sourceType;
        std::optional<std::string> sourceRef;
        // Empty means that lettering decides; a stored false is an explicit answer and wins over
        // lettered lines.
        std::optional<bool> reconciled; // the bank's mark, once set
    };

    mutable std::mutex mutex;
    std::vector<Entry> entries;       // by id order of creation
    std::vector<FakeAccountingBook::Line> lines;
    std::map<std::string, std::string> chart; // number → label
    // Accounts merged into another. They stay in the chart, so hasAccount still finds them, but
    // they are refused as the target of a move or a merge.
    std::set<std::string> deactivated;
    std::vector<FiscalYearFullDto> fiscalYears;
    // The sample's lines that the company's day moved before the open year, out of the journal.
    std::vector<FakeAccountingBook::PostedLine> movedOut;
    // The three counters stay above the ids already in use, and an id freed by a removal is not
    // handed out again.
    std::int64_t nextLineId = 1;
    std::int64_t nextEntryId = 1;
    std::int64_t nextFiscalYearId = 1;

    // The pointer leads into the vector, so it must not be kept across an insertion or removal of
    // entries.
    const Entry* entry(std::int64_t id) const
    {
        for (const auto& e : entries)
            if (e.id == id)
                return &e;
        return nullptr;
    }
    // As with entry, adding or erasing lines invalidates the pointer; setting fields through it is
    // fine.
    FakeAccountingBook::Line* findLine(std::int64_t id)
    {
        for (auto& l : lines)
            if (l.lineId == id)
                return &l;
        return nullptr;
    }
    // An account exists when the chart lists it or when some line uses it.
    bool hasAccount(const std::string& number) const
    {
        if (chart.count(number))
            return true;
        return std::any_of(lines.begin(), lines.end(), [&](const auto& l) { return l.accountNumber == number; });
    }
    // The chart's label comes first, then that of the first line on the account. An unknown
    // account gives an empty text.
    std::string labelOf(const std::string& number) const
    {
        const auto it = chart.find(number);
        if (it != chart.end())
            return it->second;
        for (const auto& l : lines)
            if (l.accountNumber == number)
                return l.accountLabel;
        return {};
    }
    bool isReconciled(const Entry& e) const
    {
        if (e.reconciled)
            return *e.reconciled;
        // Without a mark, one lettered line is enough to count the entry as reconciled.
        return std::any_of(lines.begin(), lines.end(), [&](const auto& l) { return l.entryId == e.id && l.letterCode; });
    }
    // Invoices are the sales and purchase journal lines.
    bool isInvoiceLine(const FakeAccountingBook::Line& l) const
    {
        const Entry* e = entry(l.entryId);
        return e && (e->journalCode == "VE" || e->journalCode == "HA");
    }
    // Gives the first free pair from AA to ZZ over all accounts: with AA and AB in use it gives
    // AC. Codes are collected afresh at each call, so one freed by unlettering is given out again.
    // Callers must store the code on their lines before asking for another.
    std::string nextLetterCode() const
    {
        std::set<std::string> used;
        for (const auto& l : lines)
            if (l.letterCode)
                used.insert(*l.letterCode);
        for (char a = 'A'; a <= 'Z'; ++a)
            for (char b = 'A'; b <= 'Z'; ++b) {
                const std::string code {a, b};
                if (!used.count(code))
                    return code;
            }
        // Reached once the 676 pairs are all in use.
        return "ZZZ";
    }
};

FakeAccountingBook::FakeAccountingBook(std::shared_ptr<State> state)
    : m_state(std::move(state))
{
}

std::vector<std::string> FakeAccountingBook::writes() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->writes;
}

std::optional<FakeAccountingBook::Line> FakeAccountingBook::line(std::int64_t lineId) const
{
    // The line is copied while the lock is held, so the caller can read it while the book goes on
    // changing. The same holds for the other accessors that return lines or entries.
    std::lock_guard lock(m_state->mutex);
    for (const auto& l : m_state->lines)
        if (l.lineId == lineId)
            return l;
    return std::nullopt;
}

std::vector<FakeAccountingBook::Line> FakeAccountingBook::accountLines(const std::string& accountNumber) const
{
    std::lock_guard lock(m_state->mutex);
    std::vector<Line> out;
    for (const auto& l : m_state->lines)
        if (l.accountNumber == accountNumber)
            out.push_back(l);
    return out;
}

std::size_t FakeAccountingBook::lineCount() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->lines.size();
}

namespace {

using State = FakeAccountingBook::State;
using Line = FakeAccountingBook::Line;

// Rounds instead of truncating: 1.15 * 100 comes out just under 115 in binary, and a plain cast
// would give 114 cents.
std::int64_t cents(double euros)
{
    return std::llround(euros * 100.0);
}

// The way back, used where amounts enter a reply or a message. Sums are made in cents beforehand,
// so rounding errors do not add up.
double euros(std::int64_t value)
{
    return double(value) / 100.0;
}

// Whether an entry has lines and they balance.
bool balanced(const FakeAccountingBook::NewEntry& draft)
{
    // Whole cents allow an exact test against zero, with no tolerance.
    std::int64_t balance = 0;
    for (const auto& l : draft.lines)
        balance += l.debitCents - l.creditCents;
    return balance == 0 && !draft.lines.empty();
}

// Books the entry with the next entry number; its id, or nothing when its lines do not balance.
std::optional<std::int64_t> bookEntry(State& s, const FakeAccountingBook::NewEntry& draft)
{
    // Refused before a counter moves, so a bad draft leaves the book untouched.
    if (!balanced(draft))
        return std::nullopt;
    State::Entry entry;
    entry.id = s.nextEntryId++;
    // Takes one more than the highest number present: after entries 3 and 7 the new one is 8.
    for (const auto& e : s.entries)
        entry.entryNo = std::max(entry.entryNo, e.entryNo + 1);
    entry.date = draft.date;
    entry.journalCode = draft.journalCode;
    entry.journalLabel = draft.journalLabel;
    entry.description = draft.description;
    entry.sourceType = draft.sourceType;
    entry.sourceRef = draft.sourceRef;
    s.entries.push_back(entry);
    // The lines are copied because the draft is const. Whatever ids they carry are replaced by the
    // book's own.
    for (Line line : draft.lines) {
        line.lineId = s.nextLineId++;
        line.entryId = entry.id;
        if (line.accountLabel.empty())
            line.accountLabel = s.labelOf(line.accountNumber);
        // emplace adds an account the chart lacks and leaves a known account's label alone.
        s.chart.emplace(line.accountNumber, line.accountLabel);
        s.lines.push_back(std::move(line));
    }
    return entry.id;
}

// The raw (still encoded) path segment at `index` of the request target.
std::string rawSegment(const RecordedRequest& request, std::size_t index)
{
    // Counts segments from 0 after the leading slash: in
    // "/api/v1/accounting/entry-lines/12/account", index 4 is "12". It cuts the undecoded target
    // and decodes only the piece returned, so an encoded slash in an account number does not shift
    // the count.
    std::string_view path = request.target;
    path = path.substr(0, path.find('?'));
    std::size_t start = 0;
    for (std::size_t i = 0; i <= index; ++i) {
        const std::size_t next = path.find('/', start + 1);
        // For the last segment next is npos, and substr then takes all that remains.
        if (i == index)
            return percentDecode(path.substr(start + 1, next == std::string_view::npos ? next : next - start - 1));
        // The target has fewer segments than asked for; callers get an empty text.
        if (next == std::string_view::npos)
            return {};
        start = next;
    }
    return {};
}

// A missing value and one that does not parse as an integer are treated alike: both give the
// fallback.
std::int64_t queryInt(const RecordedRequest& request, std::string_view name, std::int64_t fallback)
{
    const auto value = request.queryParam(name);
    if (!value)
        return fallback;
    return numtext::parseInteger(*value).value_or(fallback);
}

std::string amountText(std::int64_t value)
{
    return numtext::twoDecimals(euros(value));
}

// The first digit of an account number is its class: "401000" and "411000" are both in class 4.
// Empty numbers match nothing.
bool sameClass(const std::string& a, const std::string& b)
{
    return !a.empty() && !b.empty() && a.front() == b.front();
}

// Returns the matching prefix, so two results can be compared to see whether both accounts are of
// the same kind; other accounts give an empty text.
std::string familyOf(const std::string& number)
{
    for (const char* prefix : {"401", "411"})
        if (number.rfind(prefix, 0) == 0)
            return prefix;
    return {};
}

// ---- Reads ---------------------------------------------------------------------------------------

// The ledger as the service sorts it: by account, then date, entry number and line.
std::vector<const Line*> sortedLedger(const State& state, const std::string& prefix)
{
    // The pointers lead into state.lines and hold only until that vector changes. The prefix "4"
    // keeps the whole of class 4, and an empty one keeps the full ledger.
    std::vector<const Line*> out;
    for (const auto& l : state.lines)
        if (prefix.empty() || l.accountNumber.rfind(prefix, 0) == 0)
            out.push_back(&l);
    std::stable_sort(out.begin(), out.end(), [&](const Line* a, const Line* b) {
        if (a->accountNumber != b->accountNumber)
            return a->accountNumber < b->accountNumber;
        // Dereferenced without a test: a line whose entry is gone would break the sort.
        const auto* ea = state.entry(a->entryId);
        const auto* eb = state.entry(b->entryId);
        // ISO dates sort correctly as plain text.
        if (ea->date != eb->date)
            return ea->date < eb->date;
        if (ea->entryNo != eb->entryNo)
            return ea->entryNo < eb->entryNo;
        return a->lineId < b->lineId;
    });
    return out;
}

FakeReply ledger(State& state, const RecordedRequest& request)
{
    const std::string filter = request.queryParam("accountNumber").value_or("");
    // Values below 1 are raised to 1, so the paging arithmetic below starts from index 0 or later.
    const std::int64_t perPage = std::max<std::int64_t>(1, queryInt(request, "perPage", 50));
    const std::int64_t page = std::max<std::int64_t>(1, queryInt(request, "page", 1));
    const auto all = sortedLedger(state, filter);

    AccountingLedgerDto dto;
    dto.total = std::int64_t(all.size());
    dto.page = page;
    dto.perPage = perPage;
    // The optional list is created at once, so that a page without lines still has one.
    dto.lines.emplace();
    // One balance per account, advanced over every line before the page is cut. With two lines a
    // page and movements of +100, -30 and +50 on one account, the single line of page 2 shows 120,
    // not 50.
    std::map<std::string, std::int64_t> running;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Line& l = *all[i];
        std::int64_t& balance = running[l.accountNumber];
        balance += l.debitCents - l.creditCents;
        // Page 2 of 50 keeps indexes 50 to 99. The skip must come after the balance has been
        // updated.
        if (std::int64_t(i) < (page - 1) * perPage || std::int64_t(i) >= page * perPage)
            continue;
        const auto* e = state.entry(l.entryId);
        AccountingLedgerLineDto line;
        line.lineId = l.lineId;
        line.entryId = l.entryId;
        line.entryDate = e->date;
        line.entryNo = e->entryNo;
        line.journalCode = e->journalCode;
        line.accountNumber = l.accountNumber;
        line.accountLabel = l.accountLabel;
        line.description = e->description;
        line.lineLabel = l.lineLabel;
        line.thirdPartyName = l.thirdPartyName;
        line.debit = euros(l.debitCents);
        line.credit = euros(l.creditCents);
        line.runningBalance = euros(balance);
        line.letterCode = l.letterCode;
        dto.lines->push_back(std::move(line));
    }
    return FakeReply::json(200, wire::writeRecord(dto));
}

FakeReply balance(State& state)
{
    // Debit total first, credit total second. The map also puts the accounts in number order for
    // the reply.
    std::map<std::string, std::pair<std::int64_t, std::int64_t>> sums;
    for (const auto& l : state.lines) {
        auto& s = sums[l.accountNumber];
        s.first += l.debitCents;
        s.second += l.creditCents;
    }
    AccountingBalanceDto dto;
    dto.lines.emplace();
    std::int64_t debit = 0;
    std::int64_t credit = 0;
    for (const auto& [number, s] : sums) {
        AccountingBalanceLineDto line;
        line.accountNumber = number;
        line.accountLabel = state.labelOf(number);
        // "411000" gets class 4; a number that does not start with a digit leaves the class unset.
        if (!number.empty() && number.front() >= '0' && number.front() <= '9')
            line.classCode = number.front() - '0';
        line.debitTotal = euros(s.first);
        line.creditTotal = euros(s.second);
        // Debit minus credit, so an account with more credits than debits shows a negative
        // balance.
        line.balance = euros(s.first - s.second);
        debit += s.first;
        credit += s.second;
        dto.lines->push_back(std::move(line));
    }
    dto.totalDebit = euros(debit);
    dto.totalCredit = euros(credit);
    return FakeReply::json(200, wire::writeRecord(dto));
}

// The aggregator transaction a bank entry books: its source reference is "bridge:" and the id.
std::optional<std::int64_t> bridgeIdOf(const State::Entry& e)
{
    constexpr std::string_view prefix = "bridge:";
    // Both the "bank" source type and the prefix are required. "bridge:123" gives 123, and a rest
    // that is not an integer gives nothing.
    if (e.sourceType != std::optional<std::string>("bank") || !e.sourceRef || !e.sourceRef->starts_with(prefix))
        return std::nullopt;
    return numtext::parseInteger(e.sourceRef->substr(prefix.size()));
}

// What an entry moves: its bank lines' net, else its debits.
std::int64_t entryAmount(const State& state, const State::Entry& e)
{
    // An entry that debits 512000 by 500.00 and credits it by 120.00 moves 380.00. One without a
    // 512 account counts the sum of its debits.
    std::int64_t bank = 0, debits = 0;
    bool atBank = false;
    for (const auto& l : state.lines) {
        if (l.entryId != e.id)
            continue;
        debits += l.debitCents;
        if (l.accountNumber.starts_with("512")) {
            atBank = true;
            bank += l.debitCents - l.creditCents;
        }
    }
    // The absolute value lets an amount filter find money going out as well as money coming in.
    return atBank ? std::llabs(bank) : debits;
}

// The filters combine, and the total counts what passes them before the page is cut, so a client
// can work out the number of pages.
FakeReply entries(State& state, const RecordedRequest& request)
{
    const std::int64_t perPage = std::max<std::int64_t>(1, queryInt(request, "perPage", 50));
    const std::int64_t page = std::max<std::int64_t>(1, queryInt(request, "page", 1));
    const auto sourceType = request.queryParam("sourceType");
    const QString search = QString::fromStdString(request.queryParam("search").value_or(""));
    // The lower bound is at 0 and the upper at 1, in cents; an empty one sets no limit.
    std::optional<std::int64_t> bounds[2];
    for (int i = 0; i < 2; ++i)
        if (const auto text = request.queryParam(i == 0 ? "minAmount" : "maxAmount")) {
            const auto value = numtext::parseNumber(*text);
            // Unlike the paging values, which fall back to a default, a bound that does not parse
            // refuses the request.
            if (!value)
                return FakeReply::error(400, "Montant de filtre invalide.");
            bounds[i] = cents(*value);
        }
    std::vector<const State::Entry*> sorted;
    for (const auto& e : state.entries) {
        if (sourceType && e.sourceType != sourceType)
            continue;
        // Case and accent folding is the real service's; the fake compares case-insensitively.
        if (!search.isEmpty() && !QString::fromStdString(e.description).contains(search, Qt::CaseInsensitive))
            continue;
        // The amount is worked out only when a bound is given, because entryAmount scans all the
        // lines. Both bounds are inclusive.
        if (bounds[0] || bounds[1]) {
            const std::int64_t amount = entryAmount(state, e);
            if ((bounds[0] && amount < *bounds[0]) || (bounds[1] && amount > *bounds[1]))
                continue;
        }
        sorted.push_back(&e);
    }
    // Newest first; on the same date the higher entry number comes first.
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto* a, const auto* b) {
        if (a->date != b->date)
            return a->date > b->date;
        return a->entryNo > b->entryNo;
    });
    AccountingEntriesDto dto;
    dto.total = std::int64_t(sorted.size());
    dto.page = page;
    dto.perPage = perPage;
    dto.entries.emplace();
    // A page past the end leaves the list empty while the total stays as counted.
    for (std::size_t i = std::size_t((page - 1) * perPage); i < sorted.size() && i < std::size_t(page * perPage); ++i) {
        const auto& e = *sorted[i];
        AccountingEntryDto entry;
        entry.id = e.id;
        entry.entryNo = e.entryNo;
        entry.entryDate = e.date;
        entry.description = e.description;
        entry.sourceType = e.sourceType;
        entry.sourceRef = e.sourceRef;
        entry.journalCode = e.journalCode;
        entry.journalLabel = e.journalLabel;
        entry.lines.emplace();
        for (const auto& l : state.lines) {
            if (l.entryId != e.id)
                continue;
            AccountingEntryLineDto line;
            line.accountNumber = l.accountNumber;
            line.accountLabel = l.accountLabel;
            line.thirdPartyName = l.thirdPartyName;
            line.lineLabel = l.lineLabel;
            line.debit = euros(l.debitCents);
            line.credit = euros(l.creditCents);
            entry.lines->push_back(std::move(line));
        }
        entry.isReconciled = state.isReconciled(e);
        dto.entries->push_back(std::move(entry));
    }
    return FakeReply::json(200, wire::writeRecord(dto));
}

FakeReply fiscalYears(State& state)
{
    FiscalYearsFullListDto dto;
    dto.fiscalYears = state.fiscalYears;
    return FakeReply::json(200, wire::writeRecord(dto));
}

// ---- Writes --------------------------------------------------------------------------------------

bool isIsoDate(const std::string& text)
{
    // Checks the shape first, then month 1 to 12 and day 1 to 31; the length of each month is not
    // considered.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return false;
    for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (text[i] < '0' || text[i] > '9')
            return false;
    // std::stoi cannot throw here, because the loop above has established that these characters
    // are digits.
    const int month = std::stoi(text.substr(5, 2));
    const int day = std::stoi(text.substr(8, 2));
    return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

// Checks run from form to content: 400 for an unreadable body, 422 for bad dates, 409 for a clash
// with an existing year. The year is created only after the last of them.
FakeReply createFiscalYear(State& state, const RecordedRequest& request)
{
    const auto body = readBody<FiscalYearCreateBody>(request);
    if (!body)
        return FakeReply::error(400, "Requête invalide.");
    if (!isIsoDate(body->startDate) || !isIsoDate(body->endDate))
        return FakeReply::error(422, "Dates invalides : format attendu AAAA-MM-JJ.");
    // Both texts have passed isIsoDate, so comparing them as strings compares the dates. Equal
    // dates are refused too.
    if (body->endDate <= body->startDate)
        return FakeReply::error(422, "La date de fin doit être postérieure à la date de début.");
    for (const auto& year : state.fiscalYears) {
        // Two periods overlap when each starts no later than the other ends. Against a year ending
        // 2025-12-31, a start on that day clashes and a start on 2026-01-01 does not. Years
        // lacking a date are passed over.
        if (year.startDate && year.endDate && body->startDate <= *year.endDate && *year.startDate <= body->endDate)
            return FakeReply::error(409, "Cet exercice chevauche l'exercice « " + year.name.value_or("") + " ».");
    }
    FiscalYearFullDto year;
    year.id = state.nextFiscalYearId++;
    // Without a name, a year starting 2026-01-01 is called "Exercice 2026".
    year.name = body->name.value_or("Exercice " + body->startDate.substr(0, 4));
    year.startDate = body->startDate;
    year.endDate = body->endDate;
    year.status = "open";
    year.openingBalanceDone = false;
    // Placed in front, so the list shows the year created last first.
    state.fiscalYears.insert(state.fiscalYears.begin(), year);
    return FakeReply::json(201, wire::writeRecord(year));
}

FakeReply autoLettering(State& state)
{
    std::int64_t pairs = 0;
    std::int64_t paid = 0;
    // Pairs of one debit and one credit of the same amount on a customer or
    // supplier account, oldest first.
    std::map<std::string, std::vector<Line*>> open;
    // Accounts other than 401 and 411 are left out, as are lines already lettered. The stored
    // pointers stay valid because the loops below change letter codes only and never the vector.
    for (auto& l : state.lines)
        if (!l.letterCode && !familyOf(l.accountNumber).empty())
            open[l.accountNumber].push_back(&l);
    for (auto& [account, lines] : open) {
        // The outer line is the debit and the inner one its credit. With two debits of 100 and one
        // credit of 100, the first debit takes the credit and the second stays open.
        for (Line* a : lines) {
            if (a->letterCode || a->debitCents == 0)
                continue;
            for (Line* b : lines) {
                // Lines lettered earlier in this same run are skipped here, so a credit is not
                // used twice.
                if (b->letterCode || b == a || b->creditCents != a->debitCents || b->debitCents != 0)
                    continue;
                // Asked for anew for each pair; the codes set just below make the next call move
                // on.
                const std::string code = state.nextLetterCode();
                a->letterCode = code;
                b->letterCode = code;
                ++pairs;
                // Counts lines rather than pairs: an invoice matched with a bank payment adds 1,
                // an invoice matched with a credit note in the same journal adds 2.
                paid += std::int64_t(state.isInvoiceLine(*a)) + std::int64_t(state.isInvoiceLine(*b));
                break;
            }
        }
    }
    return FakeReply::json(200, wire::writeRecord(AutoLetteringResultDto {true, pairs, paid}));
}

// All checks come before the first change, so a refused request leaves no line half lettered.
FakeReply manualLettering(State& state, const RecordedRequest& request)
{
    const auto body = readBody<LineIdsBody>(request);
    if (!body)
        return FakeReply::error(400, "Requête invalide.");
    if (body->lineIds.size() < 2)
        return FakeReply::error(422, "Sélectionnez au moins deux lignes à lettrer.");
    std::vector<Line*> chosen;
    for (const std::int64_t id : body->lineIds) {
        Line* l = state.findLine(id);
        if (!l)
            return FakeReply::error(404, "Ligne introuvable : " + std::to_string(id) + ".");
        if (l->letterCode)
            return FakeReply::error(409, "La ligne " + std::to_string(id) + " est déjà lettrée (" + *l->letterCode + ").");
        // Comparing with the first chosen line is enough, since each line already accepted matched
        // it too.
        if (!chosen.empty() && chosen.front()->accountNumber != l->accountNumber)
            return FakeReply::error(422, "Les lignes à lettrer doivent appartenir au même compte.");
        chosen.push_back(l);
    }
    std::int64_t gap = 0;
    // The group must cancel out to the cent. The gap is debit minus credit, so the message shows a
    // minus sign when credits exceed debits.
    for (const Line* l : chosen)
        gap += l->debitCents - l->creditCents;
    if (gap != 0)
        return FakeReply::error(422, "Les lignes sélectionnées ne sont pas équilibrées (écart " + amountText(gap) + ").");
    // One code is taken for the whole group, which is what lets unletter find its lines again.
    const std::string code = state.nextLetterCode();
    std::int64_t paid = 0;
    for (Line* l : chosen) {
        l->letterCode = code;
        paid += std::int64_t(state.isInvoiceLine(*l));
    }
    return FakeReply::json(200, wire::writeRecord(ManualLetteringResultDto {true, code, paid}));
}

// Counts of what an unlettering cleared, added up over several calls and written as the reply.
struct Unlettered {
    std::int64_t lines = 0;
    std::int64_t invoices = 0;
    std::string json() const { return wire::writeRecord(UnletteringResultDto {true, lines, invoices}); }
};

// Clears the given codes on one account, or every code there when all is true, in which case codes
// is ignored. A code is matched together with its account, so lines of other accounts keep theirs.
Unlettered unletter(State& state, const std::string& account, const std::set<std::string>& codes, bool all)
{
    Unlettered result;
    for (auto& l : state.lines) {
        if (l.accountNumber != account || !l.letterCode || (!all && !codes.count(*l.letterCode)))
            continue;
        l.letterCode.reset();
        ++result.lines;
        result.invoices += std::int64_t(state.isInvoiceLine(l));
    }
    return result;
}

// Naming one line clears its whole group: for a lettered pair, sending either id unletters both
// lines and counts 2.
FakeReply unletterLines(State& state, const RecordedRequest& request)
{
    const auto body = readBody<LineIdsBody>(request);
    if (!body || body->lineIds.empty())
        return FakeReply::error(400, "Requête invalide.");
    Unlettered total;
    for (const std::int64_t id : body->lineIds) {
        Line* l = state.findLine(id);
        if (!l)
            return FakeReply::error(404, "Ligne introuvable : " + std::to_string(id) + ".");
        // Not an error: an earlier id of this request may already have cleared this line as part
        // of its group.
        if (!l->letterCode)
            continue;
        // The code is copied into the set before the call, because unletter resets the very field
        // it comes from.
        const auto one = unletter(state, l->accountNumber, {*l->letterCode}, false);
        total.lines += one.lines;
        total.invoices += one.invoices;
    }
    return FakeReply::json(200, total.json());
}

FakeReply unletterAccount(State& state, const RecordedRequest& request)
{
    // /api/v1/accounting/lettrage/account/{account}/unletter
    const std::string account = rawSegment(request, 5);
    // An account that exists but has nothing lettered is not refused; its reply counts zero lines.
    if (!state.hasAccount(account))
        return FakeReply::error(404, "Compte introuvable : " + account + ".");
    return FakeReply::json(200, unletter(state, account, {}, true).json());
}

FakeReply mergeAccounts(State& state, const RecordedRequest& request)
{
    const auto body = readBody<MergeAccountsBody>(request);
    if (!body)
        return FakeReply::error(400, "Requête invalide.");
    const std::string& keep = body->keepAccountNumber;
    const std::string& merged = body->mergeAccountNumber;
    if (keep == merged)
        return FakeReply::error(422, "Choisissez deux comptes différents.");
    for (const std::string* number : {&keep, &merged})
        if (!state.hasAccount(*number))
            return FakeReply::error(404, "Compte introuvable : " + *number + ".");
    // "401100" and "411200" pass, both being class 4; "401100" and "512000" do not.
    if (!sameClass(keep, merged))
        return FakeReply::error(422, "Les deux comptes doivent appartenir à la même classe.");
    // An account that was itself merged away cannot receive lines.
    if (state.deactivated.count(keep))
        return FakeReply::error(422, "Le compte " + keep + " est désactivé.");
    const std::string label = state.labelOf(keep);
    std::int64_t moved = 0;
    // Lines take the kept account's number and label together, so later reads agree on both.
    // Letter codes, third parties and amounts stay as they are.
    for (auto& l : state.lines) {
        if (l.accountNumber != merged)
            continue;
        l.accountNumber = keep;
        l.accountLabel = label;
        ++moved;
    }
    // True when both numbers start with 401 or both with 411. "401100" with "411200" shares a
    // class but gives false.
    const bool thirdPartyMerged = !familyOf(keep).empty() && familyOf(keep) == familyOf(merged);
    // Marked instead of removed from the chart, so a later move to it is refused as deactivated
    // rather than as unknown.
    state.deactivated.insert(merged);
    return FakeReply::json(200, wire::writeRecord(MergeAccountsResultDto {true, moved, thirdPartyMerged}));
}

FakeReply moveLine(State& state, const RecordedRequest& request)
{
    // /api/v1/accounting/entry-lines/{id}/account
    const auto id = numtext::parseInteger(rawSegment(request, 4));
    const auto body = readBody<MoveLineBody>(request);
    if (!id || !body)
        return FakeReply::error(400, "Requête invalide.");
    Line* line = state.findLine(*id);
    if (!line)
        return FakeReply::error(404, "Ligne introuvable : " + std::to_string(*id) + ".");
    // Spaces around the number are dropped before the lookup, so " 401000 " finds 401000. Other
    // white space is kept and makes the lookup fail.
    std::string target = body->accountNumber;
    while (!target.empty() && target.front() == ' ')
        target.erase(target.begin());
    while (!target.empty() && target.back() == ' ')
        target.pop_back();
    if (!state.hasAccount(target))
        return FakeReply::error(422, "Le compte « " + target + " » n'existe pas dans le plan comptable.");
    if (state.deactivated.count(target))
        return FakeReply::error(422, "Le compte " + target + " est désactivé.");
    // A letter code ties together lines of one account that balance. Moving one of them alone
    // would break that, so it has to be unlettered first.
    if (line->letterCode)
        return FakeReply::error(409, "Ligne lettrée : délettrez-la avant de la reclasser.");
    line->accountNumber = target;
    // The label follows the account; the reply returns it with the trimmed number.
    line->accountLabel = state.labelOf(target);
    return FakeReply::json(200, wire::writeRecord(MoveLineResultDto {true, target, line->accountLabel}));
}

// ---- Opening-balance import ----------------------------------------------------------------------

FakeReply importOpening(State& state, const RecordedRequest& request)
{
    // If several parts are named "file", the last one is used.
    const MultipartPart* file = nullptr;
    for (const auto& part : request.parts)
        if (part.name == "file")
            file = &part;
    if (!file)
        return FakeReply::error(400, "Aucun fichier reçu.");

    // The file is read in full before the book changes, so a refused file leaves the previous
    // opening in place.
    const BalanceFile read = readBalanceFile(file->content);
    if (read.refusal)
        return FakeReply::error(422, *read.refusal);
    const auto& accounts = read.accounts;

    // With several open years the loop ends on the last one in the list.
    FiscalYearFullDto* year = nullptr;
    for (auto& y : state.fiscalYears)
        if (y.status == std::string("open"))
            year = &y;
    if (!year)
        return FakeReply::error(409, "Aucun exercice ouvert pour recevoir la reprise de balance.");

    // One opening entry per year: a new import replaces the previous one.
    std::set<std::int64_t> replaced;
    // Found by journal code, so the opening that came with the sample is replaced as well, not
    // just one imported earlier.
    for (const auto& e : state.entries)
        if (e.journalCode == "AN")
            replaced.insert(e.id);
    state.lines.erase(std::remove_if(state.lines.begin(), state.lines.end(),
                                     [&](const Line& l) { return replaced.count(l.entryId) > 0; }),
                      state.lines.end());
    // Numbers of the replaced entries are not counted: if entries 2 to 14 remain, the new one is
    // 15, and if none remain it is 1.
    std::int64_t entryNo = 1;
    for (const auto& e : state.entries)
        if (!replaced.count(e.id))
            entryNo = std::max(entryNo, e.entryNo + 1);
    // Removed after their lines and after the number is worked out, as both steps rely on the ids
    // collected above.
    state.entries.erase(std::remove_if(state.entries.begin(), state.entries.end(),
                                       [&](const State::Entry& e) { return replaced.count(e.id) > 0; }),
                        state.entries.end());

    State::Entry entry;
    entry.id = state.nextEntryId++;
    entry.entryNo = entryNo;
    entry.date = year->startDate.value_or("");
    entry.journalCode = "AN";
    entry.journalLabel = "À-nouveaux";
    entry.description = "Reprise de balance (" + file->filename + ")";
    entry.sourceType = "opening";
    entry.sourceRef = file->filename;
    state.entries.push_back(entry);

    FecImportResultDto result;
    std::int64_t debit = 0;
    std::int64_t credit = 0;
    for (const auto& [number, account] : accounts) {
        // Each account gets one line carrying its net: 500.00 debit and 120.00 credit become
        // 380.00 on the debit side.
        const std::int64_t net = account.debit - account.credit;
        Line line;
        line.lineId = state.nextLineId++;
        line.entryId = entry.id;
        line.accountNumber = number;
        // The file's label is used when it has one, otherwise the book's. The chart takes it below
        // only for an account it does not know.
        line.accountLabel = account.label.empty() ? state.labelOf(number) : account.label;
        line.lineLabel = "Reprise " + line.accountLabel;
        line.debitCents = net > 0 ? net : 0;
        line.creditCents = net < 0 ? -net : 0;
        debit += line.debitCents;
        credit += line.creditCents;
        if (!state.chart.count(number))
            state.chart[number] = line.accountLabel;
        state.lines.push_back(std::move(line));
    }
    year->openingBalanceDone = true;
    result.success = true;
    result.entryId = entry.id;
    result.entryNo = entry.entryNo;
    result.importedAccounts = std::int64_t(accounts.size());
    result.debitTotal = euros(debit);
    result.creditTotal = euros(credit);
    // A gap between the two sides is reported here and does not stop the import at this point.
    result.difference = euros(debit - credit);
    result.fiscalYear = year->name;
    return FakeReply::json(200, wire::writeRecord(result));
}

std::shared_ptr<State> loadState(const std::string& fixturesDir, const SampleShift& shift)
{
    // Fills a new state that is not shared yet, which is why no lock is taken.
    auto state = std::make_shared<State>();
    const std::filesystem::path dir = std::filesystem::path(fixturesDir) / "accounting";
    // A missing file reads as an empty text, which then fails to read as its record.
    const auto text = [&dir, &shift](const char* name) { return readSample(dir / name, shift).value_or(std::string()); };

    const auto book = wire::readRecord<BookRecord>(text("book.json"));
    for (const auto& e : book.entries) {
        State::Entry entry;
        entry.id = e.id;
        entry.entryNo = e.entryNo;
        entry.date = e.entryDate;
        entry.journalCode = e.journalCode;
        entry.journalLabel = e.journalLabel;
        entry.description = e.description;
        entry.sourceType = e.sourceType;
        entry.sourceRef = e.sourceRef;
        state->entries.push_back(entry);
        // The counters end up one past the highest id read, whatever the order in the file, so
        // entries booked later cannot reuse a sample id.
        state->nextEntryId = std::max(state->nextEntryId, e.id + 1);
        for (const auto& l : e.lines) {
            Line line;
            line.lineId = l.lineId;
            line.entryId = e.id;
            line.accountNumber = l.accountNumber;
            line.accountLabel = l.accountLabel;
            line.thirdPartyName = l.thirdPartyName;
            line.lineLabel = l.lineLabel;
            line.debitCents = cents(l.debit);
            line.creditCents = cents(l.credit);
            line.letterCode = l.letterCode;
            state->lines.push_back(std::move(line));
            state->nextLineId = std::max(state->nextLineId, l.lineId + 1);
            // emplace keeps the first label met for an account. The book is read before
            // accounts.json, so its labels win and that file adds the accounts the book does not
            // use.
            state->chart.emplace(l.accountNumber, l.accountLabel);
        }
    }
    // Items without a number are skipped, as the chart is keyed by it.
    const auto chart = wire::readRecord<AccountingAccountListDto>(text("accounts.json"));
    for (const auto& account : chart.accounts.value_or(std::vector<AccountingAccountItemDto> {}))
        if (account.accountNumber)
            state->chart.emplace(*account.accountNumber, account.label.value_or(""));
    state->fiscalYears = sampleFiscalYears(fixturesDir, shift);
    for (const auto& year : state->fiscalYears)
        state->nextFiscalYearId = std::max(state->nextFiscalYearId, year.id + 1);
    return state;
}

// Text that is not an ISO date gives an invalid QDate; callers test isValid before comparing.
QDate dateOf(const std::string& text)
{
    return QDate::fromString(QString::fromStdString(text), Qt::ISODate);
}

// A line of the opening entry, `net` cents on the debit side when positive.
Line openingLine(State& s, const State::Entry& opening, std::string account, std::string label, std::int64_t net)
{
    // Builds the line and takes an id for it but does not store it; the caller has to add it to
    // s.lines.
    Line line = Line::of(std::move(account), net, std::move(label));
    line.lineId = s.nextLineId++;
    line.entryId = opening.id;
    line.accountLabel = s.labelOf(line.accountNumber);
    return line;
}

// Adds `net` cents (debit when positive) to what the opening entry carries on
// `account` for `party` and `letter`: on the line that holds them, else on a new one.
void carryIntoOpening(State& s, const State::Entry& opening, const std::string& account,
                      const std::optional<std::string>& party, const std::optional<std::string>& letter, std::int64_t net)
{
    // Third party and letter code are part of the match, so amounts of two suppliers, or lettered
    // and open amounts, are not mixed on one line.
    Line* same = nullptr;
    for (auto& l : s.lines)
        if (l.entryId == opening.id && l.accountNumber == account && l.thirdPartyName == party && l.letterCode == letter)
            same = &l;
    if (!same) {
        // Created at zero; the common code below adds the net for new and existing lines alike.
        Line line = openingLine(s, opening, account, "Reprise " + party.value_or(s.labelOf(account)), 0);
        line.thirdPartyName = party;
        line.letterCode = letter;
        s.lines.push_back(std::move(line));
        // The pointer is taken after push_back, which may have moved the vector's storage.
        same = &s.lines.back();
    }
    // Nets the line onto one side. A line holding 300 on the debit side that receives -500 ends
    // with 0 debit and 200 credit.
    const std::int64_t total = same->debitCents - same->creditCents + net;
    same->debitCents = std::max<std::int64_t>(total, 0);
    same->creditCents = std::max<std::int64_t>(-total, 0);
}

// The journal holds the open fiscal year, from its opening entry on. On
// another day than the sample's own, the sample's entries that the day moved
// before the year leave the journal for the opening entry: what they leave
// on each account, third party and lettering, their result into the retained
// earnings. The fixed assets open the year as the register holds them on its
// first day (the value and the depreciation of the years before), and an
// asset the day moved into the year from before the sample's own year has
// its acquisition booked on its day. The retained earnings balance the entry.
void openTheYear(State& s, const std::string& fixturesDir, const SampleShift& shift)
{
    // The open year with the latest start is the one the journal is made to hold.
    const FiscalYearFullDto* open = nullptr;
    for (const auto& year : s.fiscalYears)
        if (year.status == std::optional<std::string>("open") && (!open || year.startDate > open->startDate))
            open = &year;
    State::Entry* opening = nullptr;
    for (auto& e : s.entries)
        if (e.sourceType == std::optional<std::string>("opening"))
            opening = &e;
    const QDate first = open ? dateOf(open->startDate.value_or("")) : QDate();
    // Without an opening entry or a usable start date the book stays as the fixtures give it.
    if (!opening || !first.isValid())
        return;
    const std::string start = first.toString(Qt::ISODate).toStdString();
    opening->date = start;
    opening->description = "Reprise des soldes au " + first.addDays(-1).toString(QStringLiteral("dd/MM/yyyy")).toStdString();
    // The id is kept because erasing entries further down invalidates the pointer.
    const std::int64_t openingId = opening->id;
    // Collects the pointers afresh at each call, since lines are added and erased between uses.
    const auto openingLines = [&s, openingId] {
        std::vector<Line*> out;
        for (auto& l : s.lines)
            if (l.entryId == openingId)
                out.push_back(&l);
        return out;
    };

    // The entries moved before the year, their lines kept apart (the VAT returns of those months read them).
    std::set<std::int64_t> moved;
    for (const auto& e : s.entries)
        if (e.id != openingId && e.date < start) {
            // The lines are copied into movedOut here, before the erase below drops them from the
            // journal.
            moved.insert(e.id);
            for (const auto& l : s.lines)
                if (l.entryId == e.id)
                    s.movedOut.push_back({l, e.date, e.entryNo, e.journalCode, e.description, e.sourceType});
        }
    using Key = std::tuple<std::string, std::optional<std::string>, std::optional<std::string>>;
    std::map<Key, std::int64_t> carried; // account, third party, letter → debit − credit
    for (const auto& l : s.lines) {
        // The fixed assets come from the register below; the result ends in the retained earnings.
        const char kind = l.accountNumber.empty() ? '0' : l.accountNumber.front();
        // Leaving out classes 2, 6 and 7 unbalances the opening for a while; the retained earnings
        // step closes it. For a moved sale of 1000 plus 200 VAT, the customer's +1200 and the
        // tax's -200 are carried, and the missing 1000 of revenue ends up as a credit on 110000.
        if (!moved.count(l.entryId) || kind == '2' || kind == '6' || kind == '7')
            continue;
        // Suppliers, customers, staff and partners keep their names; the other accounts are carried whole.
        const bool party = l.accountNumber.starts_with("40") || l.accountNumber.starts_with("41")
            || l.accountNumber.starts_with("42") || l.accountNumber.starts_with("45");
        // Amounts with the same account, party and letter add up, so an invoice and its payment
        // under one code cancel out to zero.
        carried[{l.accountNumber, party ? l.thirdPartyName : std::nullopt, l.letterCode}] += l.debitCents - l.creditCents;
    }
    std::erase_if(s.lines, [&](const Line& l) { return moved.count(l.entryId) > 0; });
    std::erase_if(s.entries, [&](const State::Entry& e) { return moved.count(e.id) > 0; });
    // Erasing may have shifted the entries, so the opening is looked up again by its id.
    opening = nullptr;
    for (auto& e : s.entries)
        if (e.id == openingId)
            opening = &e;
    for (const auto& [key, net] : carried)
        if (net != 0)
            carryIntoOpening(s, *opening, std::get<0>(key), std::get<1>(key), std::get<2>(key), net);

    // The fixed assets on the year's first day, as the register holds them.
    const auto register_ = loadFixedAssets(fixturesDir, shift.day().toString(Qt::ISODate).toStdString())->atYearStart(first.year());
    // Multisets, because two assets may share account, name and value. A positive net is a debit.
    std::multiset<std::tuple<std::string, std::string, std::int64_t>> wanted, held;
    for (const auto& [a, depreciated] : register_) {
        const QDate acquired = dateOf(a.acquisitionDate);
        const QDate disposed = dateOf(a.disposalDate.value_or(""));
        // Keeps assets bought before the year's first day and not disposed of before it; a
        // disposal during the year leaves the asset in the opening.
        if (!acquired.isValid() || acquired >= first || (disposed.isValid() && disposed < first))
            continue;
        // An asset of 10,000 with 4,000 depreciated gives +10,000 on its own account and -4,000 on
        // its depreciation account.
        wanted.insert({a.assetAccount, a.name, cents(a.acquisitionValueHt)});
        if (cents(depreciated) != 0)
            wanted.insert({a.depreciationAccount, "Amortissements cumulés — " + a.name, -cents(depreciated)});
    }
    for (const Line* l : openingLines())
        if (l->accountNumber.starts_with("2"))
            held.insert({l->accountNumber, l->lineLabel.value_or(""), l->debitCents - l->creditCents});
    // A book without a register of its own keeps the fixed assets its opening holds.
    if (!register_.empty() && wanted != held) {
        // Replaced only when the two sets differ, so an opening that already agrees with the
        // register keeps its lines and their ids.
        std::erase_if(s.lines, [&](const Line& l) { return l.entryId == openingId && l.accountNumber.starts_with("2"); });
        for (const auto& [account, label, net] : wanted)
            s.lines.push_back(openingLine(s, *opening, account, label, net));
    }

    // The retained earnings balance what the opening entry now holds.
    std::int64_t balance = 0;
    // Runs after the carried amounts and the fixed assets are in place, because it absorbs
    // whatever imbalance they leave.
    Line* retained = nullptr;
    for (Line* l : openingLines()) {
        balance += l->debitCents - l->creditCents;
        if (l->accountNumber == "110000")
            retained = l;
    }
    if (balance != 0) {
        if (!retained) {
            s.lines.push_back(openingLine(s, *opening, "110000", "Report à nouveau", 0));
            // Taken again after push_back, which can move the lines in memory.
            retained = &s.lines.back();
        }
        // The line's own amount is already part of the balance. With -2000 on it and a total
        // balance of +500 it becomes -2500, and the entry then sums to zero.
        const std::int64_t total = retained->debitCents - retained->creditCents - balance;
        retained->debitCents = std::max<std::int64_t>(total, 0);
        retained->creditCents = std::max<std::int64_t>(-total, 0);
    }

    // Assets of the sample's opening that the day moved into the year: their acquisition.
    const QDate sampleYear(QDate::fromString(QString::fromLatin1(kSampleToday), Qt::ISODate).year(), 1, 1);
    // The first day of the sample's own year, moved by the same shift as the sample. Assets dated
    // earlier belonged to the sample's opening, not to its journal.
    const QDate sampleStart = shift.date(sampleYear);
    bool booked = false;
    for (const auto& [a, depreciated] : register_) {
        const QDate acquired = dateOf(a.acquisitionDate);
        // What remains was bought inside the open year, before the shifted start of the sample's
        // year and not after the company's day.
        if (!acquired.isValid() || acquired < first || acquired >= sampleStart || acquired > shift.day())
            continue;
        FakeAccountingBook::NewEntry entry;
        entry.date = a.acquisitionDate;
        entry.journalCode = "HA";
        entry.journalLabel = "Achats";
        entry.description = "Acquisition — " + a.name;
        entry.sourceType = "fixed_asset";
        entry.sourceRef = std::to_string(a.id);
        const std::int64_t value = cents(a.acquisitionValueHt);
        const std::int64_t taken = cents(a.openingAccumulatedDepreciation.value_or(0));
        // Value on the asset account against 404000. These two lines balance by themselves, and so
        // do the two added below, so bookEntry accepts the entry with or without them.
        entry.lines = {Line::of(a.assetAccount, value, a.name), Line::of("404000", -value, a.name)};
        // Depreciation already taken when the sample opened is credited to its account and charged
        // to 110000.
        if (taken != 0) {
            entry.lines.push_back(Line::of(a.depreciationAccount, -taken, a.name));
            entry.lines.push_back(Line::of("110000", taken, a.name));
        }
        // bookEntry stands on the left of || so that it runs for each asset, even once booked is
        // true.
        booked = bookEntry(s, entry).has_value() || booked;
    }

    // Numbers follow the dates again once entries left or joined the journal.
    if (!moved.empty() || booked) {
        // Sorts pointers, so the stored order of the entries stays and only their numbers change.
        std::vector<State::Entry*> order;
        for (auto& e : s.entries)
            order.push_back(&e);
        std::stable_sort(order.begin(), order.end(), [](const State::Entry* a, const State::Entry* b) {
            return a->date != b->date ? a->date < b->date : a->entryNo < b->entryNo;
        });
        // Numbers run from 1 without gaps. Entries of the same date keep the order their old
        // numbers gave them.
        std::int64_t number = 0;
        for (State::Entry* e : order)
            e->entryNo = ++number;
    }
}

} // namespace

// Joins each line to its entry's date, number and journal, then sorts by date, number and line id.
// Lines moved before the open year are not included; movedOutLines gives those.
std::vector<FakeAccountingBook::PostedLine> FakeAccountingBook::postedLines() const
{
    std::lock_guard lock(m_state->mutex);
    std::vector<PostedLine> out;
    out.reserve(m_state->lines.size());
    for (const auto& l : m_state->lines) {
        const State::Entry* e = m_state->entry(l.entryId);
        if (e)
            out.push_back({l, e->date, e->entryNo, e->journalCode, e->description, e->sourceType});
    }
    std::stable_sort(out.begin(), out.end(), [](const PostedLine& a, const PostedLine& b) {
        if (a.date != b.date)
            return a.date < b.date;
        if (a.entryNo != b.entryNo)
            return a.entryNo < b.entryNo;
        return a.line.lineId < b.line.lineId;
    });
    return out;
}

std::vector<FakeAccountingBook::PostedLine> FakeAccountingBook::movedOutLines() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->movedOut;
}

std::vector<FiscalYearFullDto> FakeAccountingBook::fiscalYears() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->fiscalYears;
}

// Answers with the first line of the entry, in stored order, whose account starts with the prefix;
// nothing when there is none.
std::optional<std::string> FakeAccountingBook::entryAccount(std::int64_t entryId, std::string_view prefix) const
{
    std::lock_guard lock(m_state->mutex);
    for (const auto& l : m_state->lines)
        if (l.entryId == entryId && l.accountNumber.starts_with(prefix))
            return l.accountNumber;
    return std::nullopt;
}

std::optional<std::int64_t> FakeAccountingBook::book(const NewEntry& draft)
{
    std::lock_guard lock(m_state->mutex);
    return bookEntry(*m_state, draft);
}

// Replaces the content of an entry in place: its id, number, date and journal stay, whatever the
// draft says about them. Answers false, with nothing changed, for an unknown entry or a draft that
// does not balance.
bool FakeAccountingBook::rebook(std::int64_t entryId, const NewEntry& draft)
{
    std::lock_guard lock(m_state->mutex);
    State& s = *m_state;
    State::Entry* entry = nullptr;
    for (auto& e : s.entries)
        if (e.id == entryId)
            entry = &e;
    if (!entry || !balanced(draft))
        return false;
    // Held already: the same accounts and amounts (labels aside), nothing moves.
    std::multiset<std::tuple<std::string, std::int64_t, std::int64_t>> held, wanted;
    // Multisets compare the lines without regard to order and still count repeated ones.
    for (const auto& l : s.lines)
        if (l.entryId == entryId)
            held.insert({l.accountNumber, l.debitCents, l.creditCents});
    for (const auto& l : draft.lines)
        wanted.insert({l.accountNumber, l.debitCents, l.creditCents});
    // Returning early keeps the existing lines with their ids, letter codes and third parties,
    // which a rewrite would replace by the draft's.
    if (held == wanted && entry->description == draft.description && entry->sourceRef == draft.sourceRef)
        return true;
    entry->description = draft.description;
    entry->sourceType = draft.sourceType;
    entry->sourceRef = draft.sourceRef;
    // The replacement lines get new ids, so a line id read before this call no longer finds a
    // line.
    std::erase_if(s.lines, [&](const Line& l) { return l.entryId == entryId; });
    for (Line line : draft.lines) {
        line.lineId = s.nextLineId++;
        line.entryId = entryId;
        if (line.accountLabel.empty())
            line.accountLabel = s.labelOf(line.accountNumber);
        s.chart.emplace(line.accountNumber, line.accountLabel);
        s.lines.push_back(std::move(line));
    }
    return true;
}

// The counterpart of rebook for an entry that now lives only in movedOut. The journal has no such
// entry to edit, so the difference goes into the opening entry and the kept lines are rewritten.
bool FakeAccountingBook::rebookMovedOut(std::int64_t entryId, const NewEntry& draft)
{
    std::lock_guard lock(m_state->mutex);
    State& s = *m_state;
    State::Entry* opening = nullptr;
    for (auto& e : s.entries)
        if (e.sourceType == std::optional<std::string>("opening"))
            opening = &e;
    // Any line of the entry will do here; it supplies the date, number and journal for the new
    // lines.
    const auto old = std::find_if(s.movedOut.begin(), s.movedOut.end(), [&](const PostedLine& l) { return l.line.entryId == entryId; });
    if (!opening || old == s.movedOut.end() || !balanced(draft))
        return false;
    // What the opening entry carries changes by the new lines less the old, account by account.
    const PostedLine kept = *old;
    // An account credited 120 before and 130 now gets +120 - 130, so -10 goes into the opening.
    // Accounts that only one side uses take their full amount.
    std::map<std::string, std::int64_t> change;
    for (const auto& l : s.movedOut)
        if (l.line.entryId == entryId)
            change[l.line.accountNumber] -= l.line.debitCents - l.line.creditCents;
    for (const auto& l : draft.lines)
        change[l.accountNumber] += l.debitCents - l.creditCents;
    // Old and new lines both balance, so the changes sum to zero and the opening entry's own
    // balance is unaffected.
    for (const auto& [account, net] : change)
        if (net != 0)
            carryIntoOpening(s, *opening, account, std::nullopt, std::nullopt, net);
    // Erasing invalidates the iterator found above; the values still needed were copied
    // beforehand.
    std::erase_if(s.movedOut, [&](const PostedLine& l) { return l.line.entryId == entryId; });
    for (Line line : draft.lines) {
        line.entryId = entryId;
        if (line.accountLabel.empty())
            line.accountLabel = s.labelOf(line.accountNumber);
        s.movedOut.push_back({line, kept.date, kept.entryNo, kept.journalCode, draft.description, draft.sourceType});
    }
    return true;
}

// Removes the lines along with the entry, as the reads look up each line's entry. The other
// entries keep their numbers.
bool FakeAccountingBook::unbook(std::int64_t entryId)
{
    std::lock_guard lock(m_state->mutex);
    State& s = *m_state;
    if (!s.entry(entryId))
        return false;
    std::erase_if(s.lines, [&](const Line& l) { return l.entryId == entryId; });
    std::erase_if(s.entries, [&](const State::Entry& e) { return e.id == entryId; });
    return true;
}

namespace {

// Copies the entry with its lines into a value independent of the state. It takes no lock, so
// callers must hold the mutex.
FakeAccountingBook::BookedEntry bookedEntry(const State& s, const State::Entry& e)
{
    FakeAccountingBook::BookedEntry out {e.id, e.entryNo, e.date, e.description, e.sourceType, e.sourceRef, {}, s.isReconciled(e)};
    for (const auto& l : s.lines)
        if (l.entryId == e.id)
            out.lines.push_back(l);
    return out;
}

} // namespace

std::optional<FakeAccountingBook::BookedEntry> FakeAccountingBook::entry(std::int64_t entryId) const
{
    std::lock_guard lock(m_state->mutex);
    if (const State::Entry* e = m_state->entry(entryId))
        return bookedEntry(*m_state, *e);
    return std::nullopt;
}

std::size_t FakeAccountingBook::entryCount() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->entries.size();
}

std::optional<FakeAccountingBook::BookedEntry> FakeAccountingBook::bankEntryFor(std::int64_t bridgeTransactionId) const
{
    std::lock_guard lock(m_state->mutex);
    // An entry without an aggregator id gives an empty optional, which never equals the id asked
    // for.
    for (const auto& e : m_state->entries)
        if (bridgeIdOf(e) == std::optional(bridgeTransactionId))
            return bookedEntry(*m_state, e);
    return std::nullopt;
}

std::set<std::int64_t> FakeAccountingBook::bookedBridgeIds() const
{
    std::lock_guard lock(m_state->mutex);
    std::set<std::int64_t> out;
    for (const auto& e : m_state->entries)
        if (const auto id = bridgeIdOf(e))
            out.insert(*id);
    return out;
}

// Stores the mark even when it is false, which overrides what the lettering would say. False is
// returned only for an unknown entry.
bool FakeAccountingBook::setReconciled(std::int64_t entryId, bool reconciled)
{
    std::lock_guard lock(m_state->mutex);
    for (auto& e : m_state->entries)
        if (e.id == entryId) {
            e.reconciled = reconciled;
            return true;
        }
    return false;
}

// Moves the counterpart of a bank entry to another account. Returns nothing on success and the
// message to show on refusal.
std::optional<std::string> FakeAccountingBook::reassign(std::int64_t entryId, const std::string& account,
                                                        const std::string& thirdPartyName)
{
    std::lock_guard lock(m_state->mutex);
    State& s = *m_state;
    Line* assigned = nullptr;
    // A supplier or customer line is preferred, the first in stored order. The second loop runs in
    // full but chooses only if this one found nothing, and then takes the first line that is not
    // on a 512 account.
    for (auto& l : s.lines)
        if (l.entryId == entryId && !assigned && (l.accountNumber.starts_with("401") || l.accountNumber.starts_with("411")))
            assigned = &l;
    for (auto& l : s.lines)
        if (l.entryId == entryId && !assigned && !l.accountNumber.starts_with("512"))
            assigned = &l;
    // Covers an unknown entry as well as one with nothing but bank lines.
    if (!assigned)
        return "Écriture bancaire introuvable.";
    if (assigned->letterCode)
        return "Ligne lettrée : délettrez-la avant de la reclasser.";
    assigned->accountNumber = account;
    assigned->accountLabel = s.labelOf(account);
    // An empty name clears the third party instead of storing an empty text.
    assigned->thirdPartyName = thirdPartyName.empty() ? std::nullopt : std::optional(thirdPartyName);
    // Adds the account to the chart if it was not there; a known one keeps its label.
    s.chart.emplace(account, assigned->accountLabel);
    return std::nullopt;
}

FakeReply FakeAccountingBook::journal(const RecordedRequest& request) const
{
    std::lock_guard lock(m_state->mutex);
    return entries(*m_state, request);
}

namespace {

// The book as the fixtures hold it on the company's day `today`, its year opened.
std::shared_ptr<State> sampleBook(const std::string& fixturesDir, const std::string& today)
{
    // One shift serves both steps, so the entries, the fiscal years and the register are moved to
    // the same day.
    const SampleShift shift(kSampleToday, today);
    auto state = loadState(fixturesDir, shift);
    openTheYear(*state, fixturesDir, shift);
    return state;
}

} // namespace

std::shared_ptr<FakeAccountingBook> loadAccountingBook(const std::string& fixturesDir, const std::string& today)
{
    return std::make_shared<FakeAccountingBook>(sampleBook(fixturesDir, today));
}

void routeJournal(FakeServer& server)
{
    // Both this module and others may call this function; the test avoids the exception that route
    // throws for a second registration.
    if (server.handlerFor("GET", "/api/v1/accounting/entries"))
        return;
    server.route("GET", "/api/v1/accounting/entries",
                 [books = server.books()](const RecordedRequest& request) { return books->ledger()->journal(request); });
}

std::shared_ptr<FakeAccountingBook> installAccounting(FakeServer& server, AccountingFakeOptions options)
{
    // The day comes from the server's shared books, so this book is moved to the same day as the
    // rest of the company.
    auto state = sampleBook(options.fixturesDir, server.books()->today());
    state->writeLog = options.writeLog;
    // The routes and the book returned below work on the same state: an entry booked through the
    // book appears in the next ledger reply, and a line moved over HTTP shows in the book.
    const StateRoutes<State> routes(server, state);

    routes.read("GET", "/api/v1/accounting/ledger", ledger);
    // The lambdas adapt functions that have no use for the request to the signature the routes
    // expect.
    routes.read("GET", "/api/v1/accounting/balance", [](State& s, const RecordedRequest&) { return balance(s); });
    routes.read("GET", "/api/v1/fiscal-years", [](State& s, const RecordedRequest&) { return fiscalYears(s); });
    routes.write("POST", "/api/v1/fiscal-years", createFiscalYear);
    routes.write("POST", "/api/v1/accounting/lettrage/auto", [](State& s, const RecordedRequest&) { return autoLettering(s); });
    routes.write("POST", "/api/v1/accounting/lettrage/manual", manualLettering);
    routes.write("POST", "/api/v1/accounting/lettrage/unletter", unletterLines);
    routes.write("POST", "/api/v1/accounting/lettrage/account/{account}/unletter", unletterAccount);
    routes.write("POST", "/api/v1/accounting/accounts/merge", mergeAccounts);
    routes.write("PUT", "/api/v1/accounting/entry-lines/{id}/account", moveLine);
    routes.write("POST", "/api/v1/accounting/fec/import-opening", importOpening);
    routeJournal(server);

    auto book = std::make_shared<FakeAccountingBook>(state);
    // The journal route asks the shared books for their ledger at each request, not when it is
    // registered, so attaching after routing is early enough.
    server.books()->attach(book);
    return book;
}

} // namespace vermix::testing
