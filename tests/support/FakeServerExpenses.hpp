#pragma once

// The expense-report endpoints of the fake server over one company's reports
// and vehicles kept in memory (tests/fixtures/expenses, written for 8 December
// 2025 and moved to the company's day): reports of two
// employees and of the managers in every status, vehicles with their fiscal
// horsepower; the members and their roles are the company's
// (FakeServerCompany). Lines, totals and the workflow change that state; an
// approval books the report's entry in the company's journal and its
// cancellation takes it out; the mileage allowance follows the official
// French scale (barème kilométrique 2025, +20 % for electric vehicles) on the
// vehicle's kilometres of the year. Rights are checked as the service does: a member reads and
// writes their own reports and vehicles, only an owner or administrator
// approves, rejects or acts for another member. Every write is logged.

#include "Models/ExpenseModels.hpp"
#include "support/FakeServer.hpp"

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vermix::testing {

// The day the expense reports' sample was written for: its records move from
// there to the company's day, as the rest of the sample moves from its own day.
inline constexpr const char* kExpensesSampleDay = "2025-12-08";

struct ExpensesFakeOptions {
    std::string fixturesDir = VERMIX_FIXTURES_DIR;
    // Also prints each write there (the try-out program passes std::cout).
    std::ostream* writeLog = nullptr;
    // Who is asking when nobody signed in through the server's sign-in routes
    // (set for the whole server: CompanyBooks::setDefaultAccount).
    std::int64_t defaultAccountId = 1;
};

// The mileage allowance of `distanceKm` driven after `kmBefore` in the year,
// on the official scale: cars by fiscal horsepower (3 and less … 7 and more),
// two-wheelers over 50 cm³ (1–2, 3–5, more than 5), electric +20 %.
double mileageAllowance(const std::string& vehicleType, std::int64_t fiscalPower, const std::string& fuelType,
                        double kmBefore, double distanceKm);

class FakeExpenses {
public:
    // One line per write: "POST /api/v1/expenses/reports/14/submit {} → 200".
    std::vector<std::string> writes() const;
    std::optional<ExpenseReportDto> report(std::int64_t id) const;
    std::vector<ExpenseVehicleDto> vehicles() const;

    struct State;
    explicit FakeExpenses(std::shared_ptr<State> state);

private:
    std::shared_ptr<State> m_state;
};

// Installs the expense endpoints on `server` (they win over the sample
// bodies; the configuration stays a sample body).
std::shared_ptr<FakeExpenses> installExpenses(FakeServer& server, ExpensesFakeOptions options = {});

} // namespace vermix::testing
