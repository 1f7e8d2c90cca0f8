#pragma once

// The home dashboard's endpoints on the fake server, computed at each read
// from the company's books (FakeServerFigures): the summary's six indicators
// (cash at bank with its change over 30 days, the fiscal year's revenue,
// expenses and result, the corporate-tax estimate, the unpaid sales invoices)
// and the monthly revenue and expenses of the year, the last month's expenses
// with the depreciation still to post of the months shown (the year's, month
// by month, as the register has it). "?fiscalYearId=N"
// chooses the year; without it, every year of the ledger (the corporate tax
// and the depreciation then the open year's). A write in any module shows at
// the next read.

#include "support/FakeServer.hpp"

namespace vermix::testing {

void installDashboard(FakeServer& server);

} // namespace vermix::testing
