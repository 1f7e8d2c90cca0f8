#pragma once

// The one strict JSON reader, over simdjson's DOM (exact number parsing).
// One failure anywhere rejects the whole body; nothing partial reaches the caller.

#include "Models/Wire.hpp"

#include <simdjson.h>

#include <algorithm>
#include <array>
#include <cstring>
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

// While a batch is open on a thread, its parser keeps large buffers from one
// body to the next: a caller reading several large bodies in a row sets them
// up once. They are given back when the outermost batch closes.
class ParserBatch {
public:
    ParserBatch();
    ~ParserBatch();
    ParserBatch(const ParserBatch&) = delete;
    ParserBatch& operator=(const ParserBatch&) = delete;
};

bool parserBatchOpen() noexcept;

// Gives large parser buffers back when a read ends, however it ends (unless
// a batch keeps them).
struct ParserRelease {
    ParserRelease() = default;
    ParserRelease(const ParserRelease&) = delete;
    ParserRelease& operator=(const ParserRelease&) = delete;
    ~ParserRelease()
    {
        if (!parserBatchOpen())
            releaseLargeParserBuffers();
    }
};

namespace detail {

using simdjson::dom::element;
using simdjson::dom::element_type;

[[noreturn]] inline void wrongType() { throw WireReadError(ReadErrorKind::WrongType); }

// Hints the system to back a large, fresh result buffer with huge pages and
// faults it in at once: first touches of small pages one by one are what a
// list of records pays most for. Nothing happens below a few megabytes.
void prepareLargeBuffer(void* data, std::size_t bytes) noexcept;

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

template <class V>
void readArray(element el, V& out, KeyMode mode)
{
    simdjson::dom::array array;
    if (el.get(array) != simdjson::SUCCESS)
        wrongType();
    out.clear();
    // Lists are read on the calling thread, one item after another: the time
    // a body takes does not depend on how busy the machine is. size()
    // saturates at 2^24 - 1; past that the vector grows as it goes.
    out.reserve(array.size());
    prepareLargeBuffer(out.data(), out.capacity() * sizeof(typename V::value_type));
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
