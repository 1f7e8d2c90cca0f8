#pragma once

// Shared pieces of the codec benchmarks: throughput bookkeeping so that each
// driver can print decode speed as a fraction of simdjson's bare parse.

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>

namespace bench {

struct Throughput {
    double seconds = 0;
    double bytes = 0;
    double items = 0;
    double mbPerSecond() const { return seconds > 0 ? bytes / seconds / 1e6 : 0; }
    double itemsPerSecond() const { return seconds > 0 ? items / seconds : 0; }
};

inline std::map<std::string, Throughput>& results()
{
    static std::map<std::string, Throughput> r;
    return r;
}

// Runs `body` once per iteration and records bytes and items per second.
template <class F>
void measure(benchmark::State& state, const std::string& name, const std::string& bytes, double items, F&& body)
{
    Throughput& t = results()[name];
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        body();
        t.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        t.bytes += double(bytes.size());
        t.items += items;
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
        benchmark::DoNotOptimize(root);
    });
}

inline void printRatio(const char* decodeName, const char* bareName, double goal)
{
    const auto& r = results();
    const auto d = r.find(decodeName);
    const auto b = r.find(bareName);
    if (d == r.end() || b == r.end() || b->second.mbPerSecond() == 0)
        return;
    const double ratio = d->second.mbPerSecond() / b->second.mbPerSecond();
    std::printf("%-28s %9.1f MB/s  %12.0f items/s\n", decodeName, d->second.mbPerSecond(), d->second.itemsPerSecond());
    std::printf("%-28s %9.1f MB/s\n", bareName, b->second.mbPerSecond());
    std::printf("ratio decode / bare parse: %.2f (goal >= %.2f) %s\n\n", ratio, goal, ratio >= goal ? "OK" : "BELOW GOAL");
}

} // namespace bench
