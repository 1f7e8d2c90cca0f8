#pragma once

// The accounting endpoints of the fake server, over one company's book kept in
// memory (tests/fixtures/accounting/book.json): the journal, the general ledger
// and the trial balance are computed from it, and the writes (lettering,
// unlettering, merges, line moves, fiscal years, opening-balance imports)
// change it as the real service would, or refuse with its French messages.
// Every write is logged. The journal holds the open fiscal year from its
// opening entry on: on another day than the sample's own, the sample's
// entries that the day moves before the year are carried by that entry.

#include "Models/AccountingModels.hpp"
#include "support/FakeServer.hpp"

#include <algorithm>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vermix::testing {

struct AccountingFakeOptions {
    std::string fixturesDir = VERMIX_FIXTURES_DIR;
    // Also prints each write there (the try-out program passes std::cout).
    std::ostream* writeLog = nullptr;
};

class FakeAccountingBook {
public:
    struct Line {
        std::int64_t lineId = 0;
        std::int64_t entryId = 0;
        std::string accountNumber;
        std::string accountLabel;
        std::optional<std::string> thirdPartyName;
        std::optional<std::string> lineLabel;
        std::int64_t debitCents = 0;
        std::int64_t creditCents = 0;
        std::optional<std::string> letterCode;

        // A line of `cents` on `account`: a debit when positive, a credit when negative.
        static Line of(std::string account, std::int64_t cents, std::optional<std::string> label)
        {
            Line line;
            line.accountNumber = std::move(account);
            line.lineLabel = std::move(label);
            line.debitCents = std::max<std::int64_t>(cents, 0);
            line.creditCents = std::max<std::int64_t>(-cents, 0);
            return line;
        }
    };

    // A line with its entry's date, number, journal, description and source.
    struct PostedLine {
        Line line;
        std::string date;
        std::int64_t entryNo = 0;
        std::string journalCode;
        std::string description;
        std::optional<std::string> sourceType;
    };

    // An entry another module books (an invoice posted, depreciation): its
    // lines must balance; an empty account label is the chart's.
    struct NewEntry {
        std::string date;
        std::string journalCode;
        std::string journalLabel;
        std::string description;
        std::optional<std::string> sourceType;
        std::optional<std::string> sourceRef;
        std::vector<Line> lines;
    };

    // One line per write: "POST /api/v1/… → 200".
    std::vector<std::string> writes() const;
    // A copy of the line, when it exists.
    std::optional<Line> line(std::int64_t lineId) const;
    // Lines of an account, in book order.
    std::vector<Line> accountLines(const std::string& accountNumber) const;
    std::size_t lineCount() const;
    // Every line in journal order: date, entry number, line.
    std::vector<PostedLine> postedLines() const;
    // The lines of the sample's entries that the company's day moved before
    // the open year: out of the journal, carried by its opening entry.
    std::vector<PostedLine> movedOutLines() const;
    std::vector<FiscalYearFullDto> fiscalYears() const;
    // The account of the entry's first line whose number starts with `prefix`.
    std::optional<std::string> entryAccount(std::int64_t entryId, std::string_view prefix) const;
    // Books the entry with the next entry number; answers its id, or nothing
    // when its lines do not balance.
    std::optional<std::int64_t> book(const NewEntry& entry);
    // Takes an entry out of the journal, its lines with it; false for an unknown one.
    bool unbook(std::int64_t entryId);
    // Gives an entry the description, source and lines of `entry` (its id,
    // number and day stay), unless it holds them already; false for an
    // unknown entry or lines that do not balance.
    bool rebook(std::int64_t entryId, const NewEntry& entry);
    // The same for an entry of the sample that the company's day moved before
    // the open year: the opening entry, which carries it, carries the new
    // lines instead of the old; false when no such entry was moved out.
    bool rebookMovedOut(std::int64_t entryId, const NewEntry& entry);

    // An entry of the journal with its lines.
    struct BookedEntry {
        std::int64_t id = 0;
        std::int64_t entryNo = 0;
        std::string date;
        std::string description;
        std::optional<std::string> sourceType;
        std::optional<std::string> sourceRef;
        std::vector<Line> lines;
        bool reconciled = false;
    };
    std::optional<BookedEntry> entry(std::int64_t entryId) const;
    std::size_t entryCount() const;
    // The bank entry that books an aggregator transaction (its source
    // reference is "bridge:" and the transaction's id).
    std::optional<BookedEntry> bankEntryFor(std::int64_t bridgeTransactionId) const;
    // The aggregator transactions the journal's bank entries book.
    std::set<std::int64_t> bookedBridgeIds() const;
    // The bank's mark on an entry; false when there is no such entry. An entry
    // never marked reads as reconciled when one of its lines is lettered.
    bool setReconciled(std::int64_t entryId, bool reconciled);
    // Moves the entry's assigned line (its first customer or supplier line,
    // else its first line off the bank) to `account`, for `thirdPartyName`
    // (none when empty). Answers the refusal, if any.
    std::optional<std::string> reassign(std::int64_t entryId, const std::string& account, const std::string& thirdPartyName);
    // The journal page that GET /api/v1/accounting/entries answers: every
    // entry, or those of one "sourceType"; "search", "minAmount" and
    // "maxAmount" keep those whose description holds the text and whose
    // amount (at the bank, else its debits) lies within the bounds.
    FakeReply journal(const RecordedRequest& request) const;

    struct State;
    explicit FakeAccountingBook(std::shared_ptr<State> state);

private:
    std::shared_ptr<State> m_state;
};

// Installs the accounting endpoints on `server` (they win over the sample
// bodies), puts the book in the server's company books and returns it.
// GET /api/v1/accounting/entries answers the journal (the bank's entries are
// its "sourceType=bank" part), whichever of this module and the treasury is
// installed.
std::shared_ptr<FakeAccountingBook> installAccounting(FakeServer& server, AccountingFakeOptions options = {});

// The book as the fixtures hold it for the company's day `today`, without routes.
std::shared_ptr<FakeAccountingBook> loadAccountingBook(const std::string& fixturesDir, const std::string& today);

// Routes GET /api/v1/accounting/entries to the company's books, once.
void routeJournal(FakeServer& server);

} // namespace vermix::testing
