#pragma once

// The reporting endpoints of the fake server, over the reports of the 2025
// fiscal year of Atelier Vert SARL (tests/fixtures/reporting/, computed from
// the accounting ledger of tests/fixtures/accounting/): the eight reports of
// year 3 (the comparison against year 2), the general ledger filtered by
// account, the CSV exports of the income statement and the trial balance,
// and the saved views kept in memory. Saved views and exports are logged.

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
    // The CSV bytes the export of `type` ("income-statement", "trial-balance") answers.
    std::string exportBytes(const std::string& type) const;

private:
    std::shared_ptr<State> m_state;
};

// Installs the reporting endpoints on `server` (they win over the sample
// bodies) and returns the state they work on.
std::shared_ptr<FakeReporting> installReporting(FakeServer& server, ReportingFakeOptions options = {});

} // namespace vermix::testing
