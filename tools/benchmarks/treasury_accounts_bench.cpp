// The treasury screen with 20 000 bank accounts: the accounts put in the view
// model, the balance hero (the part of the screen that shows every account,
// as chips) built and shown, up to its first paint. Goal: under one second.

#include "FirstPaint.hpp"

#include "Models/TreasuryModels.hpp"
#include "Services/APIService.hpp"
#include "Services/CryptoService.hpp"
#include "Services/ToastService.hpp"
#include "ViewModels/Treasury/TreasuryViewModel.hpp"
#include "Views/Treasury/AccountSwitcher.hpp"
#include "Views/Treasury/BalanceHero.hpp"

#include <QApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

using namespace vermix;

constexpr int kAccounts = 20'000;
constexpr double kGoalMs = 1000;

const char* const kBanks[] = {"Crédit Lyonnais", "Banque Populaire Auvergne Rhône Alpes", "Société Générale", "Qonto"};

// Builds the same list on each call: ids run from 1 to 20 000, and names, banks and balances all
// derive from the index, so runs are comparable.
std::vector<BridgeAccountDto> accounts()
{
    std::vector<BridgeAccountDto> list;
    list.reserve(kAccounts);
    for (int i = 0; i < kAccounts; ++i) {
        BridgeAccountDto account;
        account.id = i + 1;
        account.bridgeAccountId = 38'920'000 + i;
        account.accountName = (i % 3 == 0 ? "Compte courant professionnel " : "Livret entreprise ") + std::to_string(i + 1);
        account.bankName = kBanks[i % 4];
        account.currency = "EUR";
        // The remainder keeps balances between 1000.5 and 50 999.5. For i = 2000, 74 000 % 50 000
        // gives 24 000, so the balance is 25 000.5.
        account.balance = 1000.0 + (i * 37 % 50'000) + 0.5;
        account.status = "active";
        list.push_back(std::move(account));
    }
    return list;
}

// Summed over the iterations and read by main once the benchmarks are done, to give the mean and
// the verdict.
double g_totalMs = 0;
double g_runs = 0;
int g_chips = 0;

void BM_OpenWithManyAccounts(benchmark::State& state)
{
    AppConfig config;
    config.api.baseUrl = "http://127.0.0.1:9";
    ApiService api(config, std::make_shared<CryptoService>(std::string("bench-salt-13")));
    ToastService toast;
    // Built once, before the loop, so that making the test data is not timed.
    const std::vector<BridgeAccountDto> list = accounts();
    for (auto _ : state) {
        // A new view model for each iteration, so none starts with the accounts of the one before.
        TreasuryViewModel vm(api, toast);
        FirstPaint watcher;
        watcher.exitOnPaint = false;
        qApp->installEventFilter(&watcher);
        QElapsedTimer clock;
        clock.start();
        vm.applyAccounts(list);
        auto view = std::make_unique<BalanceHero>(vm);
        // Set before show(), so that the switcher's first paint cannot go by unwatched.
        watcher.target = view->accountSwitcher();
        view->resize(1280, 800);
        view->show();
        while (!watcher.painted)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // Nanoseconds become milliseconds here, and the library wants seconds: 850 ms is passed on
        // as 0.85.
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        state.SetIterationTime(ms / 1000.0);
        g_totalMs += ms;
        g_runs += 1;
        g_chips = view->accountSwitcher()->chipCount();
        // The clock has already been read, so the teardown is not counted. The view goes before
        // the view model it was built on.
        qApp->removeEventFilter(&watcher);
        view.reset();
        QCoreApplication::processEvents();
    }
    state.counters["chips"] = g_chips;
}

BENCHMARK(BM_OpenWithManyAccounts)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    // Must come before the QApplication, which picks its platform when constructed. A value
    // already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    std::printf("treasury screen: %d bank accounts, goal: shown in < %.0f ms\n", kAccounts, kGoalMs);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double ms = g_runs > 0 ? g_totalMs / g_runs : 0;
    // The goal is met if something ran, the mean is strictly under the limit and the last view had
    // one chip per account.
    std::printf("\ngoal treasury-20000-accounts-open: %.1f ms (goal %.0f ms) %s\n", ms, kGoalMs,
                g_runs > 0 && ms < kGoalMs && g_chips == kAccounts ? "met" : "missed");
    std::fflush(stdout);
    return 0;
}
