#pragma once

// The accounting endpoints of the fake server, over one company's book kept in
// memory (tests/fixtures/accounting/book.json): the journal, the general ledger
// and the trial balance are computed from it, and the writes (lettering,
// unlettering, merges, line moves, fiscal years, opening-balance imports)
// change it as the real service would, or refuse with its French messages.
// Every write is logged.

#include "support/FakeServer.hpp"

#include <iosfwd>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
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
    };

    // One line per write: "POST /api/v1/… → 200".
    std::vector<std::string> writes() const;
    // A copy of the line, when it exists.
    std::optional<Line> line(std::int64_t lineId) const;
    // Lines of an account, in book order.
    std::vector<Line> accountLines(const std::string& accountNumber) const;
    std::size_t lineCount() const;

    struct State;
    explicit FakeAccountingBook(std::shared_ptr<State> state);

private:
    std::shared_ptr<State> m_state;
};

// Installs the accounting endpoints on `server` (they win over the sample
// bodies) and returns the book they work on.
std::shared_ptr<FakeAccountingBook> installAccounting(FakeServer& server, AccountingFakeOptions options = {});

} // namespace vermix::testing
