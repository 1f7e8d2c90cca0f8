#pragma once

// The one strict JSON reader. A body is first read in one pass (On-Demand);
// whatever that pass does not take is read again over simdjson's DOM, which
// accepts the same bodies and names the member that failed. Numbers are
// parsed exactly. One failure anywhere rejects the whole body; nothing
// partial reaches the caller.

#include "Models/Wire.hpp"
#include "Models/WireOnDemand.hpp"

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

// The body as the reader sees it: a settings file may start with a BOM.
inline std::string_view withoutBom(std::string_view body, KeyMode mode)
{
    if (mode == KeyMode::Plain && body.size() >= 3 && body.substr(0, 3) == "\xEF\xBB\xBF")
        body.remove_prefix(3);
    return body;
}

namespace detail {

// The strict reading alone, over the document: what the readers fall back to.
// A body `null` reads as an empty optional.
template <class T>
T readStrict(std::string_view body, KeyMode mode)
{
    const auto root = parseBody(body, mode);
    T out {};
    if constexpr (IsOptional<T>::value) {
        if (root.is_null())
            return out;
        readValue(root, out.emplace(), mode);
    } else {
        readValue(root, out, mode);
    }
    return out;
}

// The text the fast pass walks and the bytes readable from its start.
struct FastInput {
    std::string_view text;
    std::size_t readable;
};
inline FastInput fastInput(std::string_view body, KeyMode mode, std::size_t readable)
{
    const std::string_view text = withoutBom(body, mode);
    const std::size_t skipped = body.size() - text.size();
    return {text, readable > skipped ? readable - skipped : 0};
}
} // namespace detail

// The readers below take an optional `readable`: how many bytes may be read
// from body.data() on (the capacity of the buffer holding the body). With room
// for the parser's padding after the body, the body is read where it lies;
// otherwise it is copied first. Past the body's end nothing is interpreted.

namespace detail {

// The one pass first; the strict reading when it gives up. T is the whole
// body: a record, a list of records, or an optional record (`null`: none).
template <class T>
T readBody(std::string_view body, KeyMode mode, std::size_t readable)
{
    const ParserRelease release;
    try {
        T out {};
        const FastInput input = fastInput(body, mode, readable);
        if constexpr (IsOptional<T>::value) {
            if (readOptionalBodyFast(input.text, input.readable, out.emplace(), mode))
                out.reset();
        } else {
            readBodyFast(input.text, input.readable, out, mode);
        }
        return out;
    } catch (const FastReadRefused&) {
    }
    return readStrict<T>(body, mode);
}

} // namespace detail

// Reads a body that must be one record (a JSON object).
template <class T>
T readRecord(std::string_view body, KeyMode mode = KeyMode::Server, std::size_t readable = 0)
{
    return detail::readBody<T>(body, mode, readable);
}

// Reads a body that is either `null` (no record, no error) or one record.
template <class T>
std::optional<T> readOptional(std::string_view body, KeyMode mode = KeyMode::Server, std::size_t readable = 0)
{
    return detail::readBody<std::optional<T>>(body, mode, readable);
}

// Reads a body that must be a JSON array of records.
template <class T>
std::vector<T> readList(std::string_view body, KeyMode mode = KeyMode::Server, std::size_t readable = 0)
{
    return detail::readBody<std::vector<T>>(body, mode, readable);
}

} // namespace vermix::wire
