#pragma once

// The routes of the cash figures, answered from one projection of the
// company's books (cashForecast): the treasury's 90-day forecast and health
// ratios, and the security centre's consolidated forecast. They read other
// modules' states and so hold no module's lock.

#include "support/FakeServer.hpp"

namespace vermix::testing {

// GET /api/v1/treasury/forecast?days=N (90 by default) and GET /api/v1/treasury/health-ratios.
void routeTreasuryFigures(FakeServer& server);
// GET /api/v1/security/forecast?days=N (180 by default).
void routeSecurityForecast(FakeServer& server);

} // namespace vermix::testing
