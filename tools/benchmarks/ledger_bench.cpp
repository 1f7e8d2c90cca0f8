// Decoding a 100 000-line general ledger (the body of GET
// /api/v1/accounting/ledger) into records, next to simdjson's bare parse of
// the same bytes, and what the reader keeps once a 25 MB answer is done with.
// Goals: decoding at no less than 0.6 x the bare parse speed, on one thread
// (both with warm parser buffers, the decoder's kept by a ParserBatch); at
// most 10 MB resident left behind by one 25 MB ledger read the way the API
// client reads an answer (large parser buffers given back after it) once its
// records are freed.

#include "BenchSupport.hpp"

#include "Models/AccountingModels.hpp"
#include "Models/WireReader.hpp"
#include "Models/WireWriter.hpp"

#include <random>

#include <malloc.h>

namespace {

using namespace vermix;

constexpr std::int64_t kLines = 100'000;
constexpr std::int64_t kMemoryLines = 86'000; // a body of about 25 MB
constexpr double kGoal = 0.6;
constexpr double kRetainedGoalMb = 10;

struct Account {
    const char* number;
    const char* label;
    const char* party; // nullptr: no third party on its lines
};

const Account kAccounts[] = {
    {"401DUR", "Imprimerie Durand", "Imprimerie Durand"},
    {"401RHO", "Rhône Énergie", "Rhône Énergie"},
    {"411DUP", "Boulangerie Dupont", "Boulangerie Dupont"},
    {"411HOT", "Hôtel des Alpes", "Hôtel des Alpes"},
    {"411MAI", "Mairie de Villeurbanne", "Mairie de Villeurbanne"},
    {"445660", "TVA déductible sur autres biens et services", nullptr},
    {"445710", "TVA collectée", nullptr},
    {"512000", "Banque du Rhône", nullptr},
    {"606100", "Fournitures non stockables (eau, énergie)", nullptr},
    {"613200", "Locations immobilières", nullptr},
    {"626000", "Frais postaux et de télécommunications", nullptr},
    {"706000", "Prestations de services", nullptr},
};

const char* const kJournals[] = {"VE", "HA", "BQ", "OD"};
const char* const kWords[] = {"Facture", "Règlement", "Avoir", "Prélèvement", "Virement", "Acompte"};

std::string makeLedgerBody(std::int64_t kLines)
{
    {
        std::mt19937_64 rng(2025);
        std::uniform_int_distribution<std::int64_t> cents(1, 2'500'000);
        std::uniform_int_distribution<int> day(1, 28), month(1, 12), pick(0, 1 << 20);
        AccountingLedgerDto ledger;
        ledger.total = kLines;
        ledger.page = 1;
        ledger.perPage = kLines;
        ledger.lines.emplace();
        ledger.lines->reserve(std::size_t(kLines));
        std::int64_t running[std::size(kAccounts)] = {};
        for (std::int64_t i = 0; i < kLines; ++i) {
            const std::size_t a = std::size_t(i * std::int64_t(std::size(kAccounts)) / kLines); // grouped by account
            const Account& account = kAccounts[a];
            const int r = pick(rng);
            AccountingLedgerLineDto line;
            line.lineId = 100'000 + i;
            line.entryId = 20'000 + i / 3;
            line.entryNo = 1 + i / 3;
            char date[11];
            std::snprintf(date, sizeof date, "2025-%02d-%02d", month(rng), day(rng));
            line.entryDate = date;
            line.journalCode = kJournals[r % 4];
            line.accountNumber = account.number;
            line.accountLabel = account.label;
            line.description = std::string(kWords[r % 6]) + " F2025-" + std::to_string(i / 3 % 10'000);
            if (r % 3 == 0)
                line.lineLabel = std::string(kWords[(r / 6) % 6]) + " n° " + std::to_string(i);
            if (account.party)
                line.thirdPartyName = account.party;
            const std::int64_t amount = cents(rng);
            if (r % 2 == 0)
                line.debit = double(amount) / 100.0;
            else
                line.credit = double(amount) / 100.0;
            running[a] += r % 2 == 0 ? amount : -amount;
            line.runningBalance = double(running[a]) / 100.0;
            if (account.party && r % 5 != 0)
                line.letterCode = std::string(1, char('A' + r % 26)) + char('A' + (r / 26) % 26);
            ledger.lines->push_back(std::move(line));
        }
        return wire::writeRecord(ledger);
    }
}

const std::string& ledgerBody()
{
    static const std::string body = makeLedgerBody(kLines);
    return body;
}

struct Retained {
    double bodyMb = 0;
    double withRecordsMb = 0;
    double afterMb = 0;
};

// Resident memory left behind by one large answer, read as the API client
// reads one (no batch: large parser buffers are given back after the read),
// once its records are freed.
Retained retainedAfterLargeBody()
{
    Retained r;
    const std::string body = makeLedgerBody(kMemoryLines);
    r.bodyMb = double(body.size()) / 1e6;
    malloc_trim(0); // making the body left free memory behind: not the reader's
    const double before = bench::residentBytes();
    {
        const auto ledger = wire::readRecord<AccountingLedgerDto>(body);
        benchmark::DoNotOptimize(ledger);
        r.withRecordsMb = (bench::residentBytes() - before) / 1e6;
    }
    r.afterMb = (bench::residentBytes() - before) / 1e6;
    return r;
}

// The decoder and the bare parse in turns (see measureAgainstBareParse).
void BM_LedgerDecodeAndBareParse(benchmark::State& state)
{
    bench::measureAgainstBareParse(
        state, "ledger_decode", "ledger_bare_parse", ledgerBody(),
        [](std::string_view padded, std::size_t readable) {
            return wire::readRecord<AccountingLedgerDto>(padded, wire::KeyMode::Server, readable);
        },
        [](const AccountingLedgerDto& ledger) { return ledger.lines ? ledger.lines->size() : 0; });
}

BENCHMARK(BM_LedgerDecodeAndBareParse)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    std::printf("goals: decoding at >= %.2f x the bare parse, on one thread; <= %.0f MB resident left by one 25 MB answer\n",
                kGoal, kRetainedGoalMb);
    // First, while the process is small: what one large answer leaves behind.
    const Retained retained = retainedAfterLargeBody();
    std::printf("one %.1f MB ledger answer: +%.1f MB resident with its records, +%.1f MB once they are freed\n",
                retained.bodyMb, retained.withRecordsMb, retained.afterMb);
    const auto check = wire::readRecord<AccountingLedgerDto>(ledgerBody());
    std::printf("general ledger: %lld lines, %.1f MB\n", static_cast<long long>(check.lines->size()), ledgerBody().size() / 1e6);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\n");
    bench::printRatio("ledger decoding", "ledger_decode", "ledger_bare_parse", kGoal);
    bench::addGoal("parser memory after " + bench::format("%.0f", retained.bodyMb) + " MB body",
                   bench::format("%.1f MB retained", retained.afterMb), bench::format("<= %.0f MB", kRetainedGoalMb),
                   retained.afterMb <= kRetainedGoalMb);
    bench::printGoals();
    return 0;
}
