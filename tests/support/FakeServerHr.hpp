#pragma once

// The human-resources endpoints of the fake server over the sample company's
// staff kept in memory (tests/fixtures/hr, written for 28 November 2025 and
// moved to the company's day): eight employees with their contracts, leave
// balances, leave requests, the last four weeks' time entries and the
// payslips of the last months. Creations and the workflow actions (approve or
// refuse a leave, approve a time entry, validate a payslip or mark it paid)
// change that state or are refused with the service's French messages; the
// dashboard summary is computed from it. Rights are the service's: the owner
// and administrators make every write, another member only asks for leave or
// enters time for the employee linked to him (403 otherwise; the members and
// roles are the company's). Every write is logged.

#include "Models/HrModels.hpp"
#include "support/FakeServer.hpp"

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vermix::testing {

// The day HR's sample was written for: its records move from there to the
// company's day, as the rest of the sample moves from its own day.
inline constexpr const char* kHrSampleDay = "2025-11-28";

struct HrFakeOptions {
    std::string fixturesDir = VERMIX_FIXTURES_DIR;
    // Also prints each write there (the try-out program passes std::cout).
    std::ostream* writeLog = nullptr;
};

class FakeHr {
public:
    // One line per write: "POST /api/v1/hr/leaves/52/approve {} → 200".
    std::vector<std::string> writes() const;
    std::optional<HrLeaveDto> leave(std::int64_t id) const;
    std::optional<HrPayslipDto> payslip(std::int64_t id) const;
    std::optional<HrTimesheetDto> timesheet(std::int64_t id) const;
    std::size_t employeeCount() const;

    struct State;
    explicit FakeHr(std::shared_ptr<State> state);

private:
    std::shared_ptr<State> m_state;
};

// Installs the HR endpoints on `server` (they win over the sample bodies)
// and returns their state.
std::shared_ptr<FakeHr> installHr(FakeServer& server, HrFakeOptions options = {});

} // namespace vermix::testing
