// Decoding large list bodies into records, next to simdjson's bare parse of
// the same bytes. Goal: decoding each list at no less than 0.6 x the bare
// parse speed, on one thread (the reader never starts threads of its own).
// Both keep their parser's buffers from one body to the next (the decoder
// within a ParserBatch), so that both are measured on warm buffers, and they
// run in turns, so that the machine's load falls on both alike.

#include "BenchSupport.hpp"

#include "Models/CoreModels.hpp"
#include "Models/VatBoxes.hpp"
#include "Models/WireReader.hpp"
#include "Models/WireWriter.hpp"

#include <random>

namespace {

using namespace vermix;

constexpr std::size_t kTargetBytes = 60u * 1000 * 1000;

const std::string& vatBody()
{
    static const std::string body = [] {
        std::mt19937_64 rng(42);
        std::uniform_int_distribution<std::int64_t> cents(0, 50'000'000);
        std::vector<TvaBoxesDto> list;
        std::size_t size = 0;
        while (size < kTargetBytes) {
            TvaBoxesDto boxes;
            wire::forEachField(boxes, [&](double& v, std::string_view) { v = double(cents(rng)) / 100.0; });
            list.push_back(boxes);
            size += 2300;
        }
        return wire::writeList(list);
    }();
    return body;
}

const std::string& monthBody()
{
    static const std::string body = [] {
        std::mt19937_64 rng(7);
        std::uniform_int_distribution<std::int64_t> cents(0, 9'000'000);
        static const char* months[] = {"janv.", "févr.", "mars", "avr.", "mai", "juin", "juil.", "août", "sept.", "oct.", "nov.", "déc."};
        std::vector<ChartBar> list;
        std::size_t size = 0;
        for (std::size_t i = 0; size < kTargetBytes; ++i) {
            ChartBar bar;
            bar.month = std::string(months[i % 12]) + " " + std::to_string(2000 + i % 30);
            bar.revenue = double(cents(rng)) / 100.0;
            bar.expenses = double(cents(rng)) / 100.0;
            bar.plannedDepreciation = double(cents(rng)) / 100.0;
            list.push_back(bar);
            size += 95;
        }
        return wire::writeList(list);
    }();
    return body;
}

constexpr double kGoal = 0.6;

// The decoder and the bare parse in turns (see measureAgainstBareParse).
template <class T>
void decodeList(benchmark::State& state, const std::string& name, const std::string& bareName, const std::string& body)
{
    bench::measureAgainstBareParse(
        state, name, bareName, body,
        [](std::string_view padded, std::size_t readable) { return wire::readList<T>(padded, wire::KeyMode::Server, readable); },
        [](const std::vector<T>& list) { return list.size(); });
}

void BM_VatBoxes(benchmark::State& state)
{
    decodeList<TvaBoxesDto>(state, "vat_boxes_decode", "vat_boxes_bare_parse", vatBody());
}

void BM_ChartMonths(benchmark::State& state)
{
    decodeList<ChartBar>(state, "chart_months_decode", "chart_months_bare_parse", monthBody());
}

BENCHMARK(BM_VatBoxes)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ChartMonths)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    std::printf("body sizes: VAT returns %.1f MB, chart months %.1f MB\n", vatBody().size() / 1e6, monthBody().size() / 1e6);
    std::printf("goal: decoding each list at >= %.2f x the bare parse of the same bytes, on one thread\n", kGoal);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\n");
    bench::printRatio("VAT returns decoding", "vat_boxes_decode", "vat_boxes_bare_parse", kGoal);
    bench::printRatio("chart months decoding", "chart_months_decode", "chart_months_bare_parse", kGoal);
    bench::printGoals();
    return 0;
}
