#pragma once

// The tax-return endpoints of the fake server, over the VAT history of
// Atelier Vert SARL kept in memory (tests/fixtures/tax-returns/vat-history.json):
// monthly CA3 returns from July of the year before the sample's own, each one
// validated up to May (July carrying a credit into August, May one into June),
// June, the month under way, saved as a draft; the months move to the
// company's day by whole months. The VAT figures of each month are the
// company's ledger's where its journal books the month (those that the
// company's day moved before the open year included), the sample's own before
// it; each sample return's entry books what the return declares. Also the two
// instalments of each year and the corporate-tax returns of the fiscal years. Periods, deadlines, the credit history and the history
// of declarations are computed from that state, and every write changes it as
// the real service would, or refuses with its French messages. Every write is
// logged.

#include "Models/TaxReturnModels.hpp"
#include "support/FakeServer.hpp"

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vermix::testing {

class CompanyBooks;

struct TaxReturnsFakeOptions {
    std::string fixturesDir = VERMIX_FIXTURES_DIR;
    // Also prints each write there (the try-out program passes std::cout).
    std::ostream* writeLog = nullptr;
};

class FakeTaxReturns {
public:
    struct State;
    explicit FakeTaxReturns(std::shared_ptr<State> state);

    // One line per write: "POST /api/v1/… {body} → 200".
    std::vector<std::string> writes() const;
    // The stored VAT return of the period starting on `start` ("yyyy-MM-dd"):
    // its status, or none when the period has no return.
    std::optional<std::string> vatStatus(const std::string& start) const;
    // The monthly return to file on the company's day `today` ("yyyy-MM-dd"):
    // the first day of the oldest month, from the first one the history holds
    // to the month before today, whose return is not validated; none when all are.
    std::optional<std::string> vatReturnDue(const std::string& today) const;
    // The boxes of a stored return.
    std::optional<TvaBoxesDto> vatBoxes(const std::string& start) const;
    // The status of an instalment of a year ("validated", "pending").
    std::optional<std::string> acompteStatus(std::int64_t year, std::int64_t half) const;
    std::optional<double> acompteAmount(std::int64_t year, std::int64_t half) const;
    // The corporate-tax return of a fiscal year: status and retained amount.
    std::optional<std::string> isStatus(std::int64_t fiscalYearId) const;
    std::optional<double> isAmount(std::int64_t fiscalYearId) const;
    std::optional<std::string> isNotes(std::int64_t fiscalYearId) const;

private:
    std::shared_ptr<State> m_state;
};

// Installs the tax-return endpoints on `server` (they win over the sample
// bodies), puts their state in the server's company books and returns it.
// Validations book their entries in the company's journal (a VAT return, an
// instalment, the corporate tax) and withdrawals take them out.
std::shared_ptr<FakeTaxReturns> installTaxReturns(FakeServer& server, TaxReturnsFakeOptions options = {});

// The returns as the fixtures hold them for `books`, without routes.
std::shared_ptr<FakeTaxReturns> loadTaxReturns(const std::string& fixturesDir, CompanyBooks& books);

} // namespace vermix::testing
