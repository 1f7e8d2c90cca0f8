#pragma once

// The treasury endpoints of the fake server, over one company's bank kept in
// memory (tests/fixtures/treasury/bank-book.json and recurring.json): two
// connected accounts and their transactions of the eighteen months up to the
// company's day, grouped by month and filtered as the real service does, the
// recurring operations last seen on the newest of them and next expected
// after the day, the anomalies, the suggestions that fit the
// ledger, the rules learned from past classifications and the https
// connection address. The bank's entries are the journal's (FakeServerAccounting):
// an operation is classified when the journal books it. Classifications book
// their entry in the journal (on the account named, else on the family's
// account of the sample's chart, else on the suspense account 471000),
// corrections change its account, and both teach rules naming the account
// booked (or refuse with the service's French messages); marks, thresholds, rules and the
// synchronisation (which brings the aggregator's new operations and balances)
// change the state, as do the invoices other modules mark paid (record); the
// CSV export is served as the service writes it. The
// 90-day forecast and the health ratios are the company's figures
// (FakeServerCash). Every write is logged.
//
// A switch serves the empty bank (no connection): setConnected(false), or
// POST /fake/treasury/connection {"connected": false} from another process.

#include "Models/TreasuryModels.hpp"
#include "support/FakeServer.hpp"

#include <iosfwd>
#include <memory>
#include <utility>
#include <string>
#include <vector>

namespace vermix::testing {

struct TreasuryFakeOptions {
    std::string fixturesDir = VERMIX_FIXTURES_DIR;
    // Also prints each write there (the try-out program passes std::cout).
    std::ostream* writeLog = nullptr;
};

// A movement of the company's current account that another module records
// (an invoice paid), classified to the third party's account.
struct BankMovement {
    std::string date;
    std::string description;
    double amount = 0; // received when positive
    std::string partyType; // "customer" or "supplier"
    std::string thirdPartyName;
    std::string accountNumber;
};

class FakeTreasuryBank {
public:
    // One line per write: "POST /api/v1/… {body} → 200".
    std::vector<std::string> writes() const;
    void setConnected(bool connected);
    bool isConnected() const;
    // Whether the journal books this aggregator transaction.
    bool isBooked(std::int64_t bridgeTransactionId) const;
    std::size_t transactionCount() const;
    // The transactions the journal books.
    std::size_t bookedCount() const;
    // The connected accounts' transactions dated from `from` to `to` ("yyyy-MM-dd"),
    // and how many of them the journal books (Trésorerie's "Classées").
    struct Classified {
        std::size_t booked = 0;
        std::size_t total = 0;
    };
    Classified classifiedBetween(const std::string& from, const std::string& to) const;
    // The mark of a journal entry; none for an unknown entry.
    std::optional<bool> isReconciled(std::int64_t entryId) const;
    std::vector<BankRuleDto> rules() const;
    std::optional<BridgeAccountDto> account(std::int64_t id) const;
    // The aggregator id of the newest transaction of an account that is not booked.
    std::int64_t firstPendingTransaction(std::int64_t accountId) const;
    // The accounts as GET /api/v1/treasury/accounts lists them (none while disconnected).
    std::vector<BridgeAccountDto> accounts() const;
    // The recurring operations found in the transactions.
    std::vector<RecurringSeriesDto> recurringSeries() const;
    // Every transaction of the connected accounts: its date and amount.
    std::vector<std::pair<std::string, double>> movements() const;
    // Adds the movement to the current account (the first one) and moves its
    // balance; answers its aggregator id (the caller books its entry).
    std::int64_t record(const BankMovement& movement);

    struct State;
    explicit FakeTreasuryBank(std::shared_ptr<State> state);

private:
    std::shared_ptr<State> m_state;
};

// Installs the treasury endpoints on `server` (they win over the sample
// bodies), puts the bank in the server's company books and returns it.
std::shared_ptr<FakeTreasuryBank> installTreasury(FakeServer& server, TreasuryFakeOptions options = {});

// The bank as the fixtures hold it, without routes.
std::shared_ptr<FakeTreasuryBank> loadTreasuryBank(const std::string& fixturesDir, const std::string& today);

} // namespace vermix::testing
