/*
 * Puts a whole sample company on one fake server by running each module's installer in turn and
 * collecting the handles they return. The log stream is handed to the modules that write one, null
 * included. Tests then reach a module's state through its handle in the returned SampleCompany.
 * The sign-in routes come first because the security module, installed last, needs their handle.
 */
#include "support/FakeServerSampleCompany.hpp"

#include "support/FakeServerAccounting.hpp"
#include "support/FakeServerAuth.hpp"
#include "support/FakeServerBilling.hpp"
#include "support/FakeServerCompany.hpp"
#include "support/FakeServerDashboard.hpp"
#include "support/FakeServerExpenses.hpp"
#include "support/FakeServerFixedAssets.hpp"
#include "support/FakeServerHr.hpp"
#include "support/FakeServerLaunch.hpp"
#include "support/FakeServerPurchases.hpp"
#include "support/FakeServerReporting.hpp"
#include "support/FakeServerSecurity.hpp"
#include "support/FakeServerTaxReturns.hpp"
#include "support/FakeServerTreasury.hpp"
#include "support/FakeServerUpdates.hpp"

namespace vermix::testing {

SampleCompany installSampleCompany(FakeServer& server, std::ostream* writeLog)
{
    SampleCompany company;
    company.auth = installAuthRoutes(server);
    // These three give back no handle: SampleCompany has no field for them.
    installReleaseFeed(server);
    installDashboard(server);
    installLaunchCenter(server);
    company.accounting = installAccounting(server, {VERMIX_FIXTURES_DIR, writeLog});
    company.treasury = installTreasury(server, {VERMIX_FIXTURES_DIR, writeLog});
    // Only the log is set here; the other options keep their defaults.
    BillingFakeOptions billing;
    billing.writeLog = writeLog;
    company.billing = installBilling(server, billing);
    company.purchases = installPurchases(server, {VERMIX_FIXTURES_DIR, writeLog});
    company.taxReturns = installTaxReturns(server, {VERMIX_FIXTURES_DIR, writeLog});
    company.reporting = installReporting(server, {VERMIX_FIXTURES_DIR, writeLog});
    FixedAssetsFakeOptions fixedAssets;
    fixedAssets.writeLog = writeLog;
    company.fixedAssets = installFixedAssets(server, fixedAssets);
    ExpensesFakeOptions expenses;
    expenses.writeLog = writeLog;
    company.expenses = installExpenses(server, expenses);
    company.hr = installHr(server, {VERMIX_FIXTURES_DIR, writeLog});
    company.company = installCompany(server, {VERMIX_FIXTURES_DIR, writeLog});
    SecurityFakeOptions security;
    security.writeLog = writeLog;
    // Without this pointer the security routes would take every request for account 1 and check
    // passwords against their own map.
    security.auth = company.auth;
    company.security = installSecurity(server, security);
    return company;
}

} // namespace vermix::testing
