#pragma once

// The home dashboard's endpoints on the fake server, computed at each read
// from the company's books (FakeServerFigures): the summary's six indicators
// (cash at bank with its change over 30 days, the fiscal year's revenue,
// expenses and result, the corporate-tax estimate, the unpaid sales invoices)
// and the monthly revenue and expenses of the year, each month's expenses
// with its share of the year's depreciation still to post. "?fiscalYearId=N"
// chooses the year; without it, every year of the ledger (the corporate tax
// and the depreciation then the open year's). A write in any module shows at
// the next read.

#include "support/FakeServer.hpp"

namespace vermix::testing {

void installDashboard(FakeServer& server);

} // namespace vermix::testing
