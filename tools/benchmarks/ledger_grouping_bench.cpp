// Grouping a general ledger on the client (classes, class-4 families,
// accounts, date order, running balances in cents) for generated ledgers of
// 10 000, 100 000 and 1 000 000 lines arriving in no particular order, up
// to every account's lines sorted (an account is sorted when first read, on
// the thread that reads it).
// Goal: under 50 ms for 100 000 lines, as the application groups them (large
// ledgers on a few threads), and growth no faster than n log n, measured on
// one thread so that the threads do not hide it, and from cold caches at
// every size: 10 000 lines stay in the caches from one round to the next,
// where larger ledgers cannot, and the growth would then measure the caches'
// size rather than the work's.

#include "ViewModels/Accounting/LedgerGrouping.hpp"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>
#include <map>
#include <random>

namespace {

using namespace vermix;

const char* const kFixedAccounts[][2] = {
    {"101300", "Capital souscrit, appelé, versé"}, {"164000", "Emprunts auprès des établissements de crédit"},
    {"215400", "Matériel industriel"}, {"218300", "Matériel de bureau et informatique"},
    {"421000", "Personnel - Rémunérations dues"}, {"431000", "Sécurité sociale"},
    {"445660", "TVA déductible sur autres biens et services"}, {"445710", "TVA collectée"},
    {"455000", "Associés - Comptes courants"}, {"512000", "Banque du Rhône"}, {"530000", "Caisse"},
    {"601000", "Achats stockés - Matières premières"}, {"606100", "Fournitures non stockables (eau, énergie)"},
    {"613200", "Locations immobilières"}, {"626000", "Frais postaux et de télécommunications"},
    {"641000", "Rémunérations du personnel"}, {"706000", "Prestations de services"},
};

// A ledger of `n` lines: fixed accounts plus one customer or supplier account
// per 400 lines, dates over a year, lines shuffled.
SharedLedgerLines generate(std::int64_t n)
{
    std::mt19937_64 rng {std::uint64_t(n)};
    std::uniform_int_distribution<int> month(1, 12), day(1, 28), cents(1, 500'000), pick(0, 99);
    const std::int64_t parties = std::max<std::int64_t>(4, n / 400);
    auto lines = std::make_shared<LedgerLines>();
    lines->reserve(std::size_t(n));
    for (std::int64_t i = 0; i < n; ++i) {
        AccountingLedgerLineDto line;
        line.lineId = i + 1;
        line.entryId = i / 3 + 1;
        line.entryNo = i / 3 + 1;
        char date[11];
        std::snprintf(date, sizeof date, "2025-%02d-%02d", month(rng), day(rng));
        line.entryDate = date;
        line.journalCode = "OD";
        const int p = pick(rng);
        if (p < 45) {
            const std::int64_t party = std::int64_t(rng() % std::uint64_t(parties));
            char number[32];
            std::snprintf(number, sizeof number, "%s%05lld", party % 2 ? "401" : "411", static_cast<long long>(party));
            line.accountNumber = number;
            line.accountLabel = std::string(party % 2 ? "Fournisseur " : "Client ") + std::to_string(party);
            line.thirdPartyName = line.accountLabel;
            if (p < 30)
                line.letterCode = "AA";
        } else {
            const auto& account = kFixedAccounts[std::size_t(p) % std::size(kFixedAccounts)];
            line.accountNumber = account[0];
            line.accountLabel = account[1];
        }
        line.description = "Pièce " + std::to_string(line.entryNo);
        const double amount = double(cents(rng)) / 100.0;
        (p % 2 ? line.debit : line.credit) = amount;
        lines->push_back(std::move(line));
    }
    return lines;
}

long minorFaults()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Real time per size, as the application groups (false) and on one thread (true).
std::map<std::int64_t, double>& medians(bool oneThread)
{
    static std::map<std::int64_t, double> m[2];
    return m[oneThread ? 1 : 0];
}

// Pushes the lines and the grouping's blocks out of every cache level: writes,
// then reads, a buffer twice the size of the last level.
void leaveCachesCold()
{
    static std::vector<std::uint64_t> sweep(std::size_t(64) << 20 >> 3, 1);
    std::uint64_t sum = 0;
    for (std::uint64_t& word : sweep)
        sum += ++word;
    benchmark::DoNotOptimize(sum);
}

// threads: 0 for the application's own choice. cold: every round starts
// with nothing in the caches.
void groupLedgers(benchmark::State& state, unsigned threads, bool cold)
{
    const std::int64_t n = state.range(0);
    const SharedLedgerLines lines = generate(n);
    std::size_t accounts = 0;
    const long faultsBefore = minorFaults();
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            leaveCachesCold();
            state.ResumeTiming();
        }
        auto groups = threads == 0 ? groupLedger(lines) : groupLedger(lines, threads);
        // Every account's lines, which are sorted when first read: the whole work.
        const std::vector<const LedgerAccountGroup*> all = allLedgerAccounts(groups);
        for (const LedgerAccountGroup* account : all)
            benchmark::DoNotOptimize(account->lines.data());
        accounts = all.size();
        benchmark::DoNotOptimize(groups);
    }
    // Pages touched for the first time (slow on virtual machines), per 1000 lines.
    state.counters["faults/kline"] = double(minorFaults() - faultsBefore) / double(state.iterations()) / double(n) * 1000.0;
    state.SetComplexityN(n);
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["accounts"] = double(accounts);
}

void BM_GroupLedger(benchmark::State& state)
{
    groupLedgers(state, 0, false);
}

void BM_GroupLedgerOneThread(benchmark::State& state)
{
    groupLedgers(state, 1, true);
}

// The sizes and settings of both runs.
void sizes(benchmark::internal::Benchmark* run)
{
    run->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Complexity(benchmark::oNLogN);
}

BENCHMARK(BM_GroupLedger)->Apply(sizes);
BENCHMARK(BM_GroupLedgerOneThread)->Apply(sizes);

// Prints the per-size times and the verdict on the 100 000-line goal.
class GoalReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                medians(run.run_name.function_name == "BM_GroupLedgerOneThread")[run.complexity_n] = run.GetAdjustedRealTime();
    }
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    std::printf("goals: 100 000 lines grouped in under 50 ms; growth on one thread no faster than n log n\n");
    GoalReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::vector<std::string> goals;
    const auto goal = [&goals](const char* name, const std::string& measured, const std::string& target, bool met) {
        goals.push_back(std::string("goal ") + name + ": " + measured + " (goal " + target + ") " + (met ? "met" : "missed"));
    };
    const auto text = [](const char* pattern, double value) {
        char out[64];
        std::snprintf(out, sizeof out, pattern, value);
        return std::string(out);
    };
    const auto it = medians(false).find(100'000);
    if (it != medians(false).end())
        goal("ledger grouping 100 000 lines", text("%.2f ms", it->second), "< 50 ms", it->second < 50.0);
    else
        goal("ledger grouping 100 000 lines", "not measured", "< 50 ms", false);
    std::printf("\n");
    // Growth per tenfold step on one thread, next to what n log n predicts for that step.
    const std::int64_t sizes[] = {10'000, 100'000, 1'000'000};
    const std::map<std::int64_t, double>& alone = medians(true);
    for (std::size_t i = 0; i + 1 < std::size(sizes); ++i) {
        const auto a = alone.find(sizes[i]);
        const auto b = alone.find(sizes[i + 1]);
        if (a == alone.end() || b == alone.end())
            continue;
        const double predicted = double(sizes[i + 1]) * std::log(double(sizes[i + 1]))
            / (double(sizes[i]) * std::log(double(sizes[i])));
        std::printf("%lld -> %lld lines, one thread: time x %.1f (n log n: x %.1f)\n", static_cast<long long>(sizes[i]),
                    static_cast<long long>(sizes[i + 1]), b->second / a->second, predicted);
        const std::string name = "ledger grouping growth on one thread " + std::to_string(sizes[i]) + " -> "
            + std::to_string(sizes[i + 1]) + " lines";
        goal(name.c_str(), text("x %.1f", b->second / a->second), text("<= x %.1f, n log n", predicted),
             b->second / a->second <= predicted);
    }
    std::printf("\n");
    for (const std::string& line : goals)
        std::printf("%s\n", line.c_str());
    return 0;
}
