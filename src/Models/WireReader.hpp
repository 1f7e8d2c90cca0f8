#pragma once

// The one strict JSON reader, over simdjson's DOM (exact number parsing).
// One failure anywhere rejects the whole body; nothing partial reaches the caller.

#include "Models/Wire.hpp"

#include <simdjson.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <exception>
#include <functional>
#include <limits>

namespace vermix::wire {

// Parses a body into the calling thread's document. The element stays valid
// until the next parse on the same thread. Throws WireReadError(Damaged).
simdjson::dom::element parseBody(std::string_view body, KeyMode mode);

// The thread's parser keeps its buffers between bodies (about three times the
// largest body read so far). Past this size they are given back once the body
// has been read: one 50 MB answer must not hold 150 MB for the rest of the run.
inline constexpr std::size_t kKeptParserCapacity = std::size_t(8) << 20;

// Gives the thread's parser buffers back when they grew past
// kKeptParserCapacity. Invalidates every element of the last parse.
void releaseLargeParserBuffers() noexcept;

// The body size the thread's parser can take without growing.
std::size_t threadParserCapacity();

// Calls releaseLargeParserBuffers() when a read ends, however it ends.
struct ParserRelease {
    ParserRelease() = default;
    ParserRelease(const ParserRelease&) = delete;
    ParserRelease& operator=(const ParserRelease&) = delete;
    ~ParserRelease() { releaseLargeParserBuffers(); }
};

namespace detail {

using simdjson::dom::element;
using simdjson::dom::element_type;

[[noreturn]] inline void wrongType() { throw WireReadError(ReadErrorKind::WrongType); }

// Large lists of records are read by several threads at once, each filling
// runs of the already sized result in place; the document is read-only by
// then. Below these sizes the threads cost more than they save.
inline constexpr std::size_t kParallelMinItems = 2048;
inline constexpr std::size_t kParallelMinSlots = std::size_t(1) << 16; // tape slots of the whole list
inline constexpr std::size_t kParallelRun = 128; // items handed to a thread at a time

// Threads that may read one list, the calling one included: 1 inside a list
// already read in parallel, so nested lists stay on their thread.
std::size_t listReaders(std::size_t runs);

// Threads for `runs` runs of items on `cores` cores, `busy` of them taken by
// other runnable tasks: never more than the runs or the free cores, at least 1.
std::size_t readersFor(std::size_t runs, std::size_t cores, std::size_t busy);

// Runs job(0) on the calling thread and job(1) … job(count - 1) on threads of
// their own, then waits for all of them. A job must not throw. Fewer threads
// run when the system refuses more; job(0) must then do what they would have.
void runReaders(std::size_t count, const std::function<void(std::size_t)>& job);

// Hints the system to back a large, fresh result buffer with huge pages: first
// touches of small pages are what a list of records pays most for.
void adviseLargeBuffer(void* data, std::size_t bytes) noexcept;

// Faults in the whole pages inside [data, data + bytes) without touching
// their contents (a hint to the system: nothing happens where it cannot).
void prefaultBuffer(void* data, std::size_t bytes) noexcept;


template <class T>
void readValue(element el, T& out, KeyMode mode);

inline void readText(element el, std::string& out)
{
    std::string_view text;
    if (el.get(text) != simdjson::SUCCESS)
        wrongType();
    out.assign(text.data(), text.size());
}

template <class M>
inline void readMember(M& member, bool present, element el, const std::string& key, KeyMode mode)
{
    try {
        if constexpr (IsOptional<M>::value) {
            if (!present || el.is_null()) {
                member.reset();
                return;
            }
            if constexpr (std::is_same_v<typename M::value_type, std::string>) {
                // Built straight from the text: one allocation, no empty string first.
                std::string_view text;
                if (el.get(text) != simdjson::SUCCESS)
                    wrongType();
                member.emplace(text.data(), text.size());
            } else {
                readValue(el, member.emplace(), mode);
            }
        } else {
            if (!present)
                throw WireReadError(ReadErrorKind::Missing);
            if (el.is_null())
                throw WireReadError(ReadErrorKind::Null);
            readValue(el, member, mode);
        }
    } catch (WireReadError& e) {
        e.prependKey(key);
        throw;
    }
}

// Equality of two texts of the same length, without a call: member names are short.
inline bool sameBytes(const char* a, const char* b, std::size_t n)
{
    const auto load8 = [](const char* p) { std::uint64_t v; std::memcpy(&v, p, 8); return v; };
    const auto load4 = [](const char* p) { std::uint32_t v; std::memcpy(&v, p, 4); return v; };
    if (n >= 8) {
        for (std::size_t i = 0; i + 8 < n; i += 8) {
            if (load8(a + i) != load8(b + i))
                return false;
        }
        return load8(a + n - 8) == load8(b + n - 8); // the last 8 bytes, overlapping if need be
    }
    if (n >= 4)
        return load4(a) == load4(b) && load4(a + n - 4) == load4(b + n - 4);
    for (std::size_t i = 0; i < n; ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

// Index of the field an incoming member name fills, or -1. The exact
// spellings are tried from `hint`, the field expected next, on: bodies usually
// list members in declaration order, leaving out some.
inline int matchKey(const KeyTable& table, std::string_view name, KeyMode mode, std::size_t hint)
{
    const std::vector<std::string>& keys = mode == KeyMode::Server ? table.snake : table.plain;
    const std::size_t n = keys.size();
    if (hint >= n)
        hint = 0;
    for (std::size_t k = 0, i = hint; k < n; ++k) {
        const std::string& key = keys[i];
        if (key.size() == name.size() && sameBytes(key.data(), name.data(), name.size()))
            return int(i);
        if (++i == n)
            i = 0;
    }
    if (mode == KeyMode::Plain || n == 0)
        return -1;
    return table.matchOtherSpelling(name);
}

template <class T>
void readObject(element el, T& out, KeyMode mode)
{
    simdjson::dom::object object;
    if (el.get(object) != simdjson::SUCCESS)
        wrongType();
    constexpr std::size_t N = wire::fieldCount<T>;
    const KeyTable& table = keyTable<T>();
    std::array<element, N> found {};
    std::array<bool, N> present {};
    std::size_t hint = 0;
    for (auto field : object) {
        const int index = matchKey(table, field.key, mode, hint);
        if (index >= 0) {
            found[std::size_t(index)] = field.value; // a repeated name: the last one wins
            present[std::size_t(index)] = true;
            hint = std::size_t(index) + 1;
        }
    }
    std::size_t i = 0;
    forEachField(out, [&](auto& member, std::string_view) {
        readMember(member, present[i], found[i], table.plain[i], mode);
        ++i;
    });
}

// Blocks until `progress` (which only grows) reaches `target`.
inline void awaitProgress(const std::atomic<std::size_t>& progress, std::size_t target)
{
    for (std::size_t seen = progress.load(std::memory_order_acquire); seen < target;
         seen = progress.load(std::memory_order_acquire))
        progress.wait(seen, std::memory_order_acquire);
}

// One element of a list, its index put in front of the path of any failure.
template <class Item>
void readItem(element item, Item& out, KeyMode mode, std::size_t index)
{
    try {
        if constexpr (!IsOptional<Item>::value) {
            if (item.is_null())
                throw WireReadError(ReadErrorKind::Null);
        }
        readValue(item, out, mode);
    } catch (WireReadError& e) {
        e.prependIndex(index);
        throw;
    }
}

// The parallel read of a list of `count` records. Reports exactly what the
// sequential read would: the failure of the lowest failing index.
//
// Three serial chains feed the readers: the pages of the fresh result are
// faulted in first (shared by all threads but the walker), then one thread
// constructs the items in order (a vector grows only at its end), while
// another walks the document to find where each run of items starts (one
// dependent step per item). Every thread then reads the runs both have reached.
template <class V>
void readListInParallel(simdjson::dom::array array, std::size_t count, V& out, KeyMode mode, std::size_t readers)
{
    using Item = typename V::value_type;
    using Iter = simdjson::dom::array::iterator;
    const std::size_t runs = (count + kParallelRun - 1) / kParallelRun;

    out.reserve(count);
    const std::size_t bytes = count * sizeof(Item);
    adviseLargeBuffer(out.data(), bytes);
    // Threads use this, never `out`: the storage stays put, the capacity being there.
    Item* const items = out.data();

    // Pages are faulted in by 2 MB pieces (a huge page each where the system
    // grants them), aligned so that no two pieces share a page.
    constexpr std::uintptr_t kPiece = std::uintptr_t(2) << 20;
    const auto first = reinterpret_cast<std::uintptr_t>(items);
    const std::uintptr_t firstPiece = first & ~(kPiece - 1);
    const std::size_t pieces = bytes == 0 ? 0 : std::size_t((first + bytes - 1 - firstPiece) / kPiece + 1);
    std::atomic<std::size_t> nextPiece {0};
    std::atomic<std::size_t> faulted {0};

    std::vector<Iter> starts(runs);
    std::vector<std::exception_ptr> failures(runs);
    std::atomic<bool> walkClaimed {false};
    std::atomic<std::size_t> walked {0};      // runs whose start is known
    std::atomic<std::size_t> constructed {0}; // items constructed
    std::atomic<bool> sizingFailed {false};
    std::exception_ptr sizingFailure;
    std::atomic<std::size_t> nextRun {0};
    std::atomic<std::size_t> firstFailed {runs};

    const auto prefault = [&] {
        for (;;) {
            const std::size_t k = nextPiece.fetch_add(1, std::memory_order_relaxed);
            if (k >= pieces)
                return;
            const std::uintptr_t begin = std::max(first, firstPiece + k * kPiece);
            const std::uintptr_t end = std::min(first + bytes, firstPiece + (k + 1) * kPiece);
            prefaultBuffer(reinterpret_cast<void*>(begin), std::size_t(end - begin));
            if (faulted.fetch_add(1, std::memory_order_release) + 1 == pieces)
                faulted.notify_all();
        }
    };

    const auto size = [&] {
        // Sizing among threads faulting pages in would wait on them page by page.
        awaitProgress(faulted, pieces);
        try {
            constexpr std::size_t step = 8 * kParallelRun;
            for (std::size_t n = 0; n < count;) {
                n = std::min(count, n + step);
                out.resize(n);
                constructed.store(n, std::memory_order_release);
                constructed.notify_all();
            }
        } catch (...) {
            sizingFailure = std::current_exception();
            sizingFailed.store(true, std::memory_order_relaxed);
            constructed.store(count, std::memory_order_release); // wakes the readers, who then stop
            constructed.notify_all();
        }
    };

    const auto walk = [&] {
        Iter it = array.begin();
        for (std::size_t r = 0; r < runs; ++r) {
            starts[r] = it;
            walked.store(r + 1, std::memory_order_release);
            if ((r + 1) % 8 == 0 || r + 1 == runs)
                walked.notify_all(); // waking readers costs a system call: not at every run
            if (r + 1 < runs) {
                for (std::size_t k = 0; k < kParallelRun; ++k)
                    ++it;
            }
        }
    };

    const auto readRuns = [&] {
        for (;;) {
            const std::size_t r = nextRun.fetch_add(1, std::memory_order_relaxed);
            if (r >= runs)
                return;
            if (r > firstFailed.load(std::memory_order_relaxed))
                continue; // a lower index already failed: this run cannot change the outcome
            std::size_t index = r * kParallelRun;
            const std::size_t end = std::min(count, index + kParallelRun);
            awaitProgress(walked, r + 1);
            awaitProgress(constructed, end);
            if (sizingFailed.load(std::memory_order_relaxed))
                return;
            Iter it = starts[r];
            try {
                for (; index < end; ++index, ++it)
                    readItem(*it, items[index], mode, index);
            } catch (...) {
                failures[r] = std::current_exception();
                std::size_t lowest = firstFailed.load(std::memory_order_relaxed);
                while (r < lowest && !firstFailed.compare_exchange_weak(lowest, r, std::memory_order_relaxed)) {
                }
            }
        }
    };

    runReaders(readers, [&](std::size_t reader) {
        // The caller sizes; a helper walks (the caller too when it is alone).
        if (reader != 0 && !walkClaimed.exchange(true, std::memory_order_relaxed))
            walk();
        else
            prefault();
        if (reader == 0) {
            size();
            if (!walkClaimed.exchange(true, std::memory_order_relaxed))
                walk();
        }
        readRuns();
    });

    if (sizingFailure)
        std::rethrow_exception(sizingFailure);
    const std::size_t failed = firstFailed.load();
    if (failed < runs)
        std::rethrow_exception(failures[failed]);
}

template <class V>
void readArray(element el, V& out, KeyMode mode)
{
    simdjson::dom::array array;
    if (el.get(array) != simdjson::SUCCESS)
        wrongType();
    out.clear();
    if constexpr (isDescribed<typename V::value_type>) {
        // size() saturates at 2^24 - 1; past that the list is counted.
        std::size_t count = array.size();
        if (count >= kParallelMinItems && array.number_of_slots() >= kParallelMinSlots) {
            if (count == 0xFFFFFF) {
                count = 0;
                for (auto it = array.begin(), end = array.end(); it != end; ++it)
                    ++count;
            }
            const std::size_t readers = listReaders((count + kParallelRun - 1) / kParallelRun);
            if (readers > 1) {
                readListInParallel(array, count, out, mode, readers);
                return;
            }
        }
    }
    out.reserve(array.size());
    adviseLargeBuffer(out.data(), out.capacity() * sizeof(typename V::value_type));
    std::size_t index = 0;
    for (element item : array) {
        readItem(item, out.emplace_back(), mode, index);
        ++index;
    }
}

template <class T>
void readValue(element el, T& out, KeyMode mode)
{
    if constexpr (std::is_same_v<T, bool>) {
        if (el.get(out) != simdjson::SUCCESS)
            wrongType();
    } else if constexpr (std::is_integral_v<T>) {
        // Only whole numbers within the signed 64-bit range; no fractions.
        if (el.type() != element_type::INT64)
            wrongType();
        const std::int64_t v = el.get_int64().value_unsafe();
        if (v < std::int64_t(std::numeric_limits<T>::min()) || v > std::int64_t(std::numeric_limits<T>::max()))
            wrongType();
        out = static_cast<T>(v);
    } else if constexpr (std::is_floating_point_v<T>) {
        switch (el.type()) {
        case element_type::INT64: out = T(std::int64_t(el.get_int64().value_unsafe())); break;
        case element_type::UINT64: out = T(std::uint64_t(el.get_uint64().value_unsafe())); break;
        case element_type::DOUBLE: out = T(el.get_double().value_unsafe()); break;
        default: wrongType();
        }
    } else if constexpr (std::is_same_v<T, std::string>) {
        readText(el, out);
    } else if constexpr (IsOptional<T>::value) {
        if (el.is_null())
            out.reset();
        else
            readValue(el, out.emplace(), mode);
    } else if constexpr (IsVector<T>::value) {
        readArray(el, out, mode);
    } else if constexpr (IsStringMap<T>::value) {
        simdjson::dom::object object;
        if (el.get(object) != simdjson::SUCCESS)
            wrongType();
        out.clear();
        for (auto field : object) {
            std::string_view text;
            if (field.value.get(text) != simdjson::SUCCESS) {
                WireReadError e(field.value.is_null() ? ReadErrorKind::Null : ReadErrorKind::WrongType);
                e.prependKey(field.key);
                throw e;
            }
            out[std::string(field.key)] = std::string(text);
        }
    } else {
        static_assert(isDescribed<T>, "record type is not described");
        readObject(el, out, mode);
    }
}

} // namespace detail

// Reads a body that must be one record (a JSON object).
template <class T>
T readRecord(std::string_view body, KeyMode mode = KeyMode::Server)
{
    const ParserRelease release;
    const auto root = parseBody(body, mode);
    T out {};
    detail::readValue(root, out, mode);
    return out;
}

// Reads a body that is either `null` (no record, no error) or one record.
template <class T>
std::optional<T> readOptional(std::string_view body, KeyMode mode = KeyMode::Server)
{
    const ParserRelease release;
    const auto root = parseBody(body, mode);
    if (root.is_null())
        return std::nullopt;
    std::optional<T> out {std::in_place};
    detail::readValue(root, *out, mode);
    return out;
}

// Reads a body that must be a JSON array of records.
template <class T>
std::vector<T> readList(std::string_view body, KeyMode mode = KeyMode::Server)
{
    const ParserRelease release;
    const auto root = parseBody(body, mode);
    std::vector<T> out;
    detail::readValue(root, out, mode);
    return out;
}

} // namespace vermix::wire
