// Serves the sample bodies of every module on 127.0.0.1 for trying the
// application out, with the release feed at /desktop-mac/appcast.xml:
// fake-server [--port N] [--salt TEXT]

#include "support/FakeServer.hpp"
#include "support/FakeServerAccounting.hpp"
#include "support/FakeServerAuth.hpp"
#include "support/FakeServerUpdates.hpp"
#include "support/FakeServerBilling.hpp"
#include "support/FakeServerExpenses.hpp"
#include "support/FakeServerTreasury.hpp"
#include "support/FakeServerFixedAssets.hpp"
#include "support/FakeServerPurchases.hpp"
#include "support/FakeServerTaxReturns.hpp"
#include "support/FakeServerReporting.hpp"
#include "support/FakeServerSecurity.hpp"
#include "support/FakeServerCompany.hpp"
#include "support/FakeServerHr.hpp"

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>

namespace {

int usage()
{
    std::cerr << "Usage : fake-server [--port N] [--salt SEL]\n"
                 "  --port N     port d'écoute sur 127.0.0.1 (8787 par défaut)\n"
                 "  --salt SEL   sel HKDF du canal chiffré, 13 caractères ASCII (sel de test par défaut)\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    vermix::testing::FakeServer::Options options;
    options.port = 8787;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--port" && i + 1 < argc) {
            char* end = nullptr;
            const long port = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || port < 1 || port > 65535)
                return usage();
            options.port = int(port);
        } else if (arg == "--salt" && i + 1 < argc) {
            options.hkdfSalt = std::string(argv[++i]);
        } else {
            return usage();
        }
    }

    // Wait for Ctrl+C or a termination request on this thread.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    vermix::testing::FakeServer server(options);
    if (!server.isListening()) {
        std::cerr << "fake-server : impossible d'écouter sur le port " << options.port << ".\n";
        return 1;
    }
    // The demo accounts sign in for real; the accounting book answers and
    // records the writes; every other module serves its sample bodies.
    auto auth = vermix::testing::installAuthRoutes(server);
    vermix::testing::AccountingFakeOptions accounting;
    accounting.writeLog = &std::cout;
    vermix::testing::installAccounting(server, accounting);
    // The release feed, for "Rechercher des mises à jour…".
    vermix::testing::installReleaseFeed(server);
    vermix::testing::BillingFakeOptions billing;
    billing.writeLog = &std::cout;
    vermix::testing::installBilling(server, billing);
    vermix::testing::TreasuryFakeOptions treasury;
    treasury.writeLog = &std::cout;
    vermix::testing::installTreasury(server, treasury);
    vermix::testing::PurchasesFakeOptions purchases;
    purchases.writeLog = &std::cout;
    vermix::testing::installPurchases(server, purchases);
    vermix::testing::TaxReturnsFakeOptions taxReturns;
    taxReturns.writeLog = &std::cout;
    vermix::testing::installTaxReturns(server, taxReturns);
    vermix::testing::ReportingFakeOptions reporting;
    reporting.writeLog = &std::cout;
    vermix::testing::installReporting(server, reporting);
    vermix::testing::SecurityFakeOptions security;
    security.writeLog = &std::cout;
    security.auth = auth;
    vermix::testing::installSecurity(server, security);
    vermix::testing::CompanyFakeOptions company;
    company.writeLog = &std::cout;
    company.auth = auth;
    vermix::testing::installCompany(server, company);
    vermix::testing::FixedAssetsFakeOptions fixedAssets;
    fixedAssets.writeLog = &std::cout;
    vermix::testing::installFixedAssets(server, fixedAssets);
    vermix::testing::HrFakeOptions hr;
    hr.writeLog = &std::cout;
    vermix::testing::installHr(server, hr);
    vermix::testing::ExpensesFakeOptions expenses;
    expenses.writeLog = &std::cout;
    expenses.auth = auth;
    vermix::testing::installExpenses(server, expenses);

    std::cout << server.baseUrl() << '\n'
              << server.sampleRoutes().size() << " réponses d'exemple servies ; Ctrl+C pour arrêter." << std::endl;

    int received = 0;
    sigwait(&signals, &received);
    return 0;
}
