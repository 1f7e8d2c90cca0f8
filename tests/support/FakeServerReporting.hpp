#pragma once

// The reporting endpoints of the fake server: the eight reports of a fiscal
// year computed at each read from the company's ledger (FakeServerBooks), so
// that they agree with the accounting screens and follow every write booked
// there; the indicators take the cash at bank, the fixed assets' net book
// value and what customers and suppliers still owe and are owed from the
// treasury, the register and the invoices, as the other screens do. Also
// the general ledger filtered by account, the CSV exports of the income
// statement and the trial balance, and the saved views kept in memory. Saved
// views and exports are logged.

#include "Models/ReportingModels.hpp"
#include "support/FakeServer.hpp"

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace vermix::testing {

struct ReportingFakeOptions {
    std::string fixturesDir = VERMIX_FIXTURES_DIR;
    // Also prints each saved view and export there (the try-out program passes std::cout).
    std::ostream* writeLog = nullptr;
};

class FakeReporting {
public:
    struct State;
    explicit FakeReporting(std::shared_ptr<State> state);

    // One line per saved view and per export: "POST /api/v1/… {body} → 200".
    std::vector<std::string> writes() const;
    std::vector<SavedReportViewDto> savedViews() const;
    // The CSV bytes the export of `type` ("income-statement", "trial-balance") answers for the year.
    std::string exportBytes(const std::string& type, std::int64_t fiscalYearId) const;

private:
    std::shared_ptr<State> m_state;
};

// Installs the reporting endpoints on `server` (they win over the sample
// bodies) and returns the state they work on.
std::shared_ptr<FakeReporting> installReporting(FakeServer& server, ReportingFakeOptions options = {});

} // namespace vermix::testing
