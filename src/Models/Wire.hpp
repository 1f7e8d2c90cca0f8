#pragma once

// Shared machinery of the JSON codec: key modes, errors, the per-record key
// table and the walk over a record's fields (bases first, then members, in
// declaration order). Records are plain structs described with Boost.Describe.

#include "Models/OptionalText.hpp"

#include <boost/describe.hpp>
#include <boost/mp11.hpp>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace vermix::wire {

// Server: keys are snake_case on the wire. Plain: keys as the record spells
// them (the settings resource and the local cache).
enum class KeyMode { Server, Plain };

// Bytes a body's buffer keeps free after it so that the reader reads the body
// where it lies (see readRecord's `readable`).
inline constexpr std::size_t kReadPadding = 64;

enum class ReadErrorKind { Missing, Null, WrongType, Damaged };

// A body that does not read as the record asked for. Carries the kind and the
// path of the member, never its value: bodies hold personal data and secrets.
class WireReadError : public std::exception {
public:
    explicit WireReadError(ReadErrorKind kind, std::string path = {});

    ReadErrorKind kind() const noexcept { return m_kind; }
    const std::string& path() const noexcept { return m_path; }
    const char* what() const noexcept override { return m_message.c_str(); }

    void prependKey(std::string_view key);
    void prependIndex(std::size_t index);

private:
    void prependSegment(std::string segment);
    void rebuildMessage();

    ReadErrorKind m_kind;
    std::string m_path;
    std::string m_message;
};

// A record that cannot be written (a number that is not finite): nothing is sent.
class WireWriteError : public std::exception {
public:
    explicit WireWriteError(std::string path);
    const std::string& path() const noexcept { return m_path; }
    const char* what() const noexcept override { return m_message.c_str(); }

private:
    std::string m_path;
    std::string m_message;
};

// Per-record key overrides. A record whose keys differ from its field names
// specialises this; every other record uses the field names.
template <class T>
struct KeyOverride {
    static constexpr std::string_view key(std::string_view fieldName) { return fieldName; }
};

template <class T>
inline constexpr bool isDescribed = boost::describe::has_describe_members<T>::value;

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
// Absent or a text, read and written as an optional text.
template <>
struct IsOptional<OptionalText> : std::true_type {};

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};

template <class T>
struct IsStringMap : std::false_type {};
template <class C, class A>
struct IsStringMap<std::map<std::string, std::string, C, A>> : std::true_type {};

namespace detail {

template <class T>
using Members = boost::describe::describe_members<T, boost::describe::mod_public>;
template <class T>
using Bases = boost::describe::describe_bases<T, boost::describe::mod_public>;

template <class T>
constexpr std::size_t countFields()
{
    std::size_t n = boost::mp11::mp_size<Members<T>>::value;
    boost::mp11::mp_for_each<Bases<T>>([&](auto base) {
        n += countFields<typename decltype(base)::type>();
    });
    return n;
}

} // namespace detail

// The number of keyed fields of a record, bases included.
template <class T>
inline constexpr std::size_t fieldCount = detail::countFields<T>();

// Calls f(member, fieldName) for every keyed field, bases first.
template <class T, class F>
void forEachField(T& record, F&& f)
{
    using Plain = std::remove_const_t<T>;
    boost::mp11::mp_for_each<detail::Bases<Plain>>([&](auto base) {
        using B = typename decltype(base)::type;
        using Ref = std::conditional_t<std::is_const_v<T>, const B&, B&>;
        forEachField(static_cast<Ref>(record), f);
    });
    boost::mp11::mp_for_each<detail::Members<Plain>>([&](auto member) {
        f(record.*member.pointer, std::string_view(member.name));
    });
}

struct KeyTable {
    std::vector<std::string> plain; // key-table spelling (also used in error paths)
    std::vector<std::string> snake; // the server's spelling

    const std::string& key(std::size_t i, KeyMode mode) const
    {
        return mode == KeyMode::Server ? snake[i] : plain[i];
    }

    // The field whose name an incoming member spells another way (camelCase,
    // upper-case snake, doubled underscores), or -1: what the reader tries once
    // the exact spellings failed. Server keys only.
    int matchOtherSpelling(std::string_view name) const;
};

KeyTable makeKeyTable(std::vector<std::string> plainKeys);

namespace detail {
template <class T>
void collectKeys(std::vector<std::string>& out)
{
    boost::mp11::mp_for_each<Bases<T>>([&](auto base) {
        collectKeys<typename decltype(base)::type>(out);
    });
    boost::mp11::mp_for_each<Members<T>>([&](auto member) {
        out.emplace_back(KeyOverride<T>::key(member.name));
    });
}
} // namespace detail

template <class T>
const KeyTable& keyTable()
{
    static const KeyTable table = [] {
        std::vector<std::string> keys;
        keys.reserve(fieldCount<T>);
        detail::collectKeys<T>(keys);
        return makeKeyTable(std::move(keys));
    }();
    return table;
}

namespace detail {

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

// Index of the first key `same` accepts, tried from `hint`, the field expected
// next, round to it: bodies usually list members in declaration order,
// leaving out some. -1 when none does.
template <class Same>
int findKeyFrom(const std::vector<std::string>& keys, std::size_t hint, Same&& same)
{
    const std::size_t n = keys.size();
    if (hint >= n)
        hint = 0;
    for (std::size_t k = 0, i = hint; k < n; ++k) {
        if (same(keys[i]))
            return int(i);
        if (++i == n)
            i = 0;
    }
    return -1;
}

// Index of the field an incoming member name fills, or -1: its exact
// spellings first, then, for server keys, the other spellings.
inline int matchKey(const KeyTable& table, std::string_view name, KeyMode mode, std::size_t hint)
{
    const std::vector<std::string>& keys = mode == KeyMode::Server ? table.snake : table.plain;
    const int index = findKeyFrom(keys, hint, [name](const std::string& key) {
        return key.size() == name.size() && sameBytes(key.data(), name.data(), name.size());
    });
    if (index >= 0 || mode == KeyMode::Plain || keys.empty())
        return index;
    return table.matchOtherSpelling(name);
}

} // namespace detail

} // namespace vermix::wire
