#pragma once

// Shared pieces of the codec benchmarks: throughput bookkeeping so that each
// driver can print decode speed as a fraction of simdjson's bare parse, the
// resident memory of the process, and the closing goal lines.

#include "Models/WireReader.hpp"

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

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

// Runs `body` once and records its time, bytes and items. `body` returns
// what it decoded: releasing it is timed apart (and left out of the
// benchmark's own time), since the bare parse releases nothing.
template <class F>
void timeOnce(benchmark::State& state, Throughput& t, const std::string& bytes, double items, F&& body)
{
    using Clock = std::chrono::steady_clock;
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

// The bare parse: simdjson's DOM over the same bytes, with a parser kept warm
// from one body to the next, as the decoders keep theirs.
class BareParse {
public:
    explicit BareParse(const std::string& bytes) : m_padded(bytes)
    {
        simdjson::dom::element warm; // the first parse sizes the parser's buffers
        m_ok = m_parser.parse(m_padded).get(warm) == simdjson::SUCCESS;
    }
    bool ok() const { return m_ok; }
    simdjson::dom::element operator()()
    {
        simdjson::dom::element root;
        if (m_parser.parse(m_padded).get(root) != simdjson::SUCCESS)
            m_ok = false;
        return root;
    }

private:
    simdjson::dom::parser m_parser;
    simdjson::padded_string m_padded;
    bool m_ok = true;
};

// A decoder and the bare parse of the same bytes, timed in turns within one
// benchmark, so that a burst of load on the machine falls on both alike. The
// order swaps every round: neither always finds the body warm from the other.
// `read(body, readable)` decodes the body the way the API client reads an
// answer: from a buffer with room for the reader's padding (the bare parse
// gets its padded copy the same way), with the parser's buffers kept from one
// body to the next by a ParserBatch. Its first read sizes those buffers, as
// the bare parse's first parse does, and gives `count(result)` items a body.
template <class Read, class Count>
void measureAgainstBareParse(benchmark::State& state, const std::string& decodeName, const std::string& bareName,
                             const std::string& bytes, Read&& read, Count&& count)
{
    const vermix::wire::ParserBatch batch;
    std::string padded = bytes;
    padded.reserve(bytes.size() + vermix::wire::kReadPadding);
    const auto decode = [&] { return read(std::string_view(padded), padded.capacity()); };
    const double items = double(count(decode()));
    BareParse parse(bytes);
    Throughput& ours = results()[decodeName];
    Throughput& bare = results()[bareName];
    bool decodeFirst = false;
    for (auto _ : state) {
        if (decodeFirst)
            timeOnce(state, ours, bytes, items, decode);
        timeOnce(state, bare, bytes, items, parse);
        if (!decodeFirst)
            timeOnce(state, ours, bytes, items, decode);
        decodeFirst = !decodeFirst;
    }
    if (!parse.ok())
        state.SkipWithError("parse failed");
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes.size()) * 2);
}

// The closing lines of a benchmark, one per goal, in the form scripts/bench.sh
// collects: "goal NAME: MEASURED (goal TARGET) met|missed".
inline std::vector<std::string>& goalLines()
{
    static std::vector<std::string> lines;
    return lines;
}

inline void addGoal(const std::string& name, const std::string& measured, const std::string& target, bool met)
{
    goalLines().push_back("goal " + name + ": " + measured + " (goal " + target + ") " + (met ? "met" : "missed"));
}

inline void printGoals()
{
    std::printf("\n");
    for (const std::string& line : goalLines())
        std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

inline std::string format(const char* pattern, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

// Prints decode and bare-parse speeds and records the goal on their ratio.
inline void printRatio(const std::string& goalName, const char* decodeName, const char* bareName, double goal)
{
    const auto& r = results();
    const auto d = r.find(decodeName);
    const auto b = r.find(bareName);
    if (d == r.end() || b == r.end() || b->second.mbPerSecond() == 0) {
        addGoal(goalName, "not measured", format(">= %.2f x bare parse", goal), false);
        return;
    }
    const Throughput& decode = d->second;
    const double ratio = decode.mbPerSecond() / b->second.mbPerSecond();
    std::printf("%-28s %9.1f MB/s  %12.0f items/s\n", decodeName, decode.mbPerSecond(), decode.itemsPerSecond());
    std::printf("%-28s %9.1f MB/s\n", bareName, b->second.mbPerSecond());
    std::printf("ratio decode / bare parse: %.2f (goal >= %.2f)\n", ratio, goal);
    if (decode.runs > 0) {
        const double withRelease = decode.bytes / (decode.seconds + decode.releaseSeconds) / 1e6 / b->second.mbPerSecond();
        std::printf("  (releasing the records afterwards: %.1f ms a body, not counted above; counted: %.2f)\n",
                    decode.releaseSeconds / decode.runs * 1e3, withRelease);
    }
    std::printf("\n");
    addGoal(goalName, format("%.2f x bare parse", ratio), format(">= %.2f x", goal), ratio >= goal);
}

// Resident memory of the process, in bytes (0 where it cannot be read).
inline double residentBytes()
{
    long pages = 0;
    long resident = 0;
    std::FILE* file = std::fopen("/proc/self/statm", "re");
    if (!file)
        return 0;
    const bool read = std::fscanf(file, "%ld %ld", &pages, &resident) == 2;
    std::fclose(file);
    return read ? double(resident) * double(sysconf(_SC_PAGESIZE)) : 0;
}

} // namespace bench
