// The treasury's "À classer" tab with 50 000 bank transactions: the bytes of
// GET /api/v1/treasury/transactions-grouped decoded, put in the view model
// (booked ones filtered out, grouped by month into card rows) and shown, up to
// the first paint of the list; then scrolling the screen a page at a time.
// Goals: bytes to first paint under 300 ms; each scrolled frame under 16 ms.

#include "FirstPaint.hpp"

#include "Models/TreasuryModels.hpp"
#include "Models/WireReader.hpp"
#include "Models/WireWriter.hpp"
#include "Services/APIService.hpp"
#include "Services/CryptoService.hpp"
#include "Services/ToastService.hpp"
#include "ViewModels/Treasury/TreasuryViewModel.hpp"
#include "Views/Treasury/ToClassifyTab.hpp"

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>

namespace {

using namespace vermix;

constexpr int kTransactions = 50'000;
constexpr int kMonths = 24;
constexpr double kPaintGoalMs = 300;
constexpr double kScrollGoalMs = 16;

// Read with the same index as kCategories, so both arrays must keep the same length and order:
// entry 1, a transfer received, goes with "Ventes".
const char* const kLabels[] = {"PRLV SEPA RHONE ENERGIE", "VIR SEPA BOULANGERIE DUPONT FACT F2025-", "CB GARAGE MOREAU",
                               "VIR IMPRIMERIE DURAND FA-", "PRLV SEPA URSSAF RHONE-ALPES", "CB LEROY MERLIN VENISSIEUX",
                               "VIR SEPA HOTEL DES ALPES FACT F2025-", "FRAIS TENUE DE COMPTE"};
const char* const kCategories[] = {"Énergie", "Ventes", "Véhicules", "Fournitures", "Charges sociales", "Achats", "Ventes",
                                   "Frais bancaires"};

// Two bodies with different ids, so that each run replaces the list.
std::string groupedBody(int variant)
{
    // A fixed seed per variant gives the same rows on each run of the same build, while the two
    // variants differ in their content.
    std::mt19937 rng(2025 + variant);
    std::uniform_int_distribution<int> pick(0, 7), cents(100, 900'000), day(1, 28);
    TreasuryGroupedDto dto;
    dto.accountId = 1;
    dto.currentBalance = 48250.37;
    dto.currency = "EUR";
    dto.months.emplace();
    // Variant 0 numbers its rows from 0 and variant 1 from 50 000, so the transaction ids run from
    // 100 000 to 149 999 and from 150 000 to 199 999 without overlap.
    int id = variant * kTransactions;
    for (int m = 0; m < kMonths; ++m) {
        MonthGroupDto group;
        // Months go backwards from December 2025: m = 11 is January 2025, m = 12 is December 2024
        // and m = 23 is January 2024.
        group.year = 2025 - m / 12;
        group.month = 12 - m % 12;
        group.label = "mois " + std::to_string(group.month) + " " + std::to_string(group.year);
        group.transactions.emplace();
        // Spreads the remainder over the first months: 50 000 / 24 is 2083 with 8 left over, so
        // eight months get 2084 rows and sixteen get 2083, which adds up to 50 000.
        const int count = kTransactions / kMonths + (m < kTransactions % kMonths ? 1 : 0);
        for (int i = 0; i < count; ++i, ++id) {
            const int k = pick(rng);
            BridgeTransactionDto tx;
            tx.id = 100'000 + id;
            tx.bridgeTransactionId = 38'920'400'000 + id;
            // Ten characters and the terminating null. Days stop at 28, so the date exists in
            // February too.
            char date[11];
            std::snprintf(date, sizeof date, "%04d-%02d-%02d", int(group.year), int(group.month), day(rng));
            tx.transactionDate = date;
            tx.description = std::string(kLabels[k]) + std::to_string(id % 10'000);
            // Labels 1 and 6 are the sales and come in as positive amounts; the rest are negative.
            // Cents from 100 to 900 000 give 1.00 to 9000.00.
            tx.amount = (k == 1 || k == 6 ? 1 : -1) * cents(rng) / 100.0;
            tx.currency = "EUR";
            tx.categoryName = kCategories[k];
            tx.isFuture = false;
            group.transactions->push_back(std::move(tx));
        }
        group.count = count;
        dto.months->push_back(std::move(group));
    }
    return wire::writeRecord(dto);
}

// Members are destroyed in reverse order, which matters here: the window and its tab go before the
// view model they show, and the view model before the toast service and the API service it refers
// to.
struct Screen {
    std::unique_ptr<ApiService> api;
    ToastService toast;
    std::unique_ptr<TreasuryViewModel> vm;
    std::unique_ptr<QScrollArea> window;
    ToClassifyTab* tab = nullptr;
    FirstPaint watcher;

    Screen()
    {
        AppConfig config;
        config.api.baseUrl = "http://127.0.0.1:9";
        api = std::make_unique<ApiService>(config, std::make_shared<CryptoService>(std::string("bench-salt-13")));
        vm = std::make_unique<TreasuryViewModel>(*api, toast);
        window = std::make_unique<QScrollArea>();
        window->setWidgetResizable(true);
        tab = new ToClassifyTab(*vm);
        // The scroll area takes ownership of the tab, so the raw pointer stays valid as long as
        // the window does.
        window->setWidget(tab);
        window->resize(1200, 900);
        window->show();
        watcher.exitOnPaint = false;
        // A list view paints its rows on its viewport, so the paint event to wait for arrives
        // there and not on the list itself.
        watcher.target = tab->listView()->viewport();
        qApp->installEventFilter(&watcher);
        QCoreApplication::processEvents();
    }
};

// Made after the application and torn down before it.
std::unique_ptr<Screen>& screenHolder()
{
    static std::unique_ptr<Screen> s;
    return s;
}

// Creates the screen on first use and then hands out the same one, so both benchmarks work on a
// single window. The QApplication must exist by the first call.
Screen& screen()
{
    if (!screenHolder())
        screenHolder() = std::make_unique<Screen>();
    return *screenHolder();
}

const std::string& body(int variant)
{
    // Both bodies are built on the first call, whichever variant is asked for. Main makes that
    // call when it prints the size, ahead of the benchmarks.
    static const std::string bodies[2] = {groupedBody(0), groupedBody(1)};
    return bodies[variant];
}

double g_paintMs = 0;
double g_paintRuns = 0;
double g_scrollMs = 0;
double g_scrollFrames = 0;

void BM_BytesToFirstPaint(benchmark::State& state)
{
    Screen& s = screen();
    int variant = 0;
    for (auto _ : state) {
        const std::string& bytes = body(variant);
        variant ^= 1;
        // Cleared before the new data goes in. Left true by an earlier paint, it would end the
        // wait below at once and the time would leave out the painting.
        s.watcher.painted = false;
        QElapsedTimer clock;
        clock.start();
        // Decoding is inside the timed part, since the goal runs from the bytes to the paint.
        auto grouped = wire::readRecord<TreasuryGroupedDto>(bytes);
        s.vm->applyGroupedTransactions(std::move(grouped), std::string("EUR"));
        s.tab->refresh();
        while (!s.watcher.painted)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        state.SetIterationTime(ms / 1000.0);
        g_paintMs += ms;
        g_paintRuns += 1;
    }
    state.counters["rows"] = double(s.tab->model()->rowCount());
}

void BM_ScrollFrame(benchmark::State& state)
{
    // Scrolls the rows that BM_BytesToFirstPaint left in the shared screen, so the order in which
    // the two are registered matters.
    Screen& s = screen();
    QScrollBar* bar = s.window->verticalScrollBar();
    for (auto _ : state) {
        // Each step is a third of the visible height, about 300 pixels for a 900-pixel viewport. A
        // step past the end goes back to the top, so the 300 iterations can outlast the list.
        const int next = bar->value() + s.window->viewport()->height() / 3;
        QElapsedTimer clock;
        clock.start();
        bar->setValue(next > bar->maximum() ? 0 : next);
        // repaint() paints before it returns, whereas update() would only queue the work and leave
        // it out of the measured time.
        s.window->viewport()->repaint();
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        state.SetIterationTime(ms / 1000.0);
        g_scrollMs += ms;
        g_scrollFrames += 1;
    }
}

BENCHMARK(BM_BytesToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ScrollFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(300);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    std::printf("treasury to-classify: %d transactions in %d months, %.1f MB of JSON\n", kTransactions, kMonths,
                body(0).size() / 1e6);
    std::printf("goals: bytes to first paint < %.0f ms; scrolled frame < %.0f ms\n", kPaintGoalMs, kScrollGoalMs);
    screen();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The goals are judged on the mean over the timed frames or runs, not on the slowest one.
    const double scroll = g_scrollFrames > 0 ? g_scrollMs / g_scrollFrames : 0;
    const double paint = g_paintRuns > 0 ? g_paintMs / g_paintRuns : 0;
    std::printf("\ngoal scroll-frame: %.2f ms (goal %.0f ms) %s\n", scroll, kScrollGoalMs, scroll < kScrollGoalMs ? "met" : "missed");
    std::printf("goal bytes-to-first-paint: %.1f ms (goal %.0f ms) %s\n", paint, kPaintGoalMs, paint < kPaintGoalMs ? "met" : "missed");
    std::fflush(stdout);
    // The holder is a static and would otherwise outlive the application, a local of main; widgets
    // have to be destroyed while the QApplication still exists.
    screenHolder().reset();
    return 0;
}
