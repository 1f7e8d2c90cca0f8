#pragma once

// Shared pieces of the codec benchmarks: throughput bookkeeping so that each
// driver can print decode speed as a fraction of simdjson's bare parse.

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <string>

namespace bench {

struct Throughput {
    double seconds = 0;        // decoding only
    double releaseSeconds = 0; // releasing what was decoded
    double bytes = 0;
    double items = 0;
    double runs = 0;
    double mbPerSecond() const { return seconds > 0 ? bytes / seconds / 1e6 : 0; }
    double itemsPerSecond() const { return seconds > 0 ? items / seconds : 0; }
};

inline std::map<std::string, Throughput>& results()
{
    static std::map<std::string, Throughput> r;
    return r;
}

// Runs `body` once per iteration and records bytes and items per second.
// `body` returns what it decoded: releasing it is timed apart (and left out
// of the benchmark's own time), since the bare parse releases nothing.
template <class F>
void measure(benchmark::State& state, const std::string& name, const std::string& bytes, double items, F&& body)
{
    using Clock = std::chrono::steady_clock;
    Throughput& t = results()[name];
    for (auto _ : state) {
        const auto start = Clock::now();
        std::optional result {body()};
        const auto decoded = Clock::now();
        benchmark::DoNotOptimize(*result);
        state.PauseTiming();
        const auto releaseStart = Clock::now();
        result.reset();
        t.releaseSeconds += std::chrono::duration<double>(Clock::now() - releaseStart).count();
        state.ResumeTiming();
        t.seconds += std::chrono::duration<double>(decoded - start).count();
        t.bytes += double(bytes.size());
        t.items += items;
        t.runs += 1;
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes.size()));
    state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(items));
}

inline void bareParse(benchmark::State& state, const std::string& name, const std::string& bytes, double items)
{
    simdjson::dom::parser parser;
    const simdjson::padded_string padded(bytes);
    // The first parse sizes the parser's buffers; the decoders reuse a warm
    // parser, so the bare parse is measured warm too.
    simdjson::dom::element warm;
    if (parser.parse(padded).get(warm) != simdjson::SUCCESS)
        state.SkipWithError("parse failed");
    measure(state, name, bytes, items, [&] {
        simdjson::dom::element root;
        if (parser.parse(padded).get(root) != simdjson::SUCCESS)
            state.SkipWithError("parse failed");
        return root;
    });
}

inline void printRatio(const char* decodeName, const char* bareName, double goal)
{
    const auto& r = results();
    const auto d = r.find(decodeName);
    const auto b = r.find(bareName);
    if (d == r.end() || b == r.end() || b->second.mbPerSecond() == 0)
        return;
    const Throughput& decode = d->second;
    const double ratio = decode.mbPerSecond() / b->second.mbPerSecond();
    std::printf("%-28s %9.1f MB/s  %12.0f items/s\n", decodeName, decode.mbPerSecond(), decode.itemsPerSecond());
    std::printf("%-28s %9.1f MB/s\n", bareName, b->second.mbPerSecond());
    std::printf("ratio decode / bare parse: %.2f (goal >= %.2f) %s\n", ratio, goal, ratio >= goal ? "OK" : "BELOW GOAL");
    if (decode.runs > 0) {
        const double withRelease = decode.bytes / (decode.seconds + decode.releaseSeconds) / 1e6 / b->second.mbPerSecond();
        std::printf("  (releasing the records afterwards: %.1f ms a body, not counted above; counted: %.2f)\n",
                    decode.releaseSeconds / decode.runs * 1e3, withRelease);
    }
    std::printf("\n");
}

} // namespace bench
