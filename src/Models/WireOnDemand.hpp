#pragma once

// The fast pass of the reader: one walk over the body with simdjson's
// On-Demand API, filling records as the members come, without building a
// document first. It accepts exactly what the strict reader accepts; on the
// first thing it does not like it gives up (FastReadRefused) and the caller
// reads the body again with the strict reader, which names the failure.

#include "Models/Wire.hpp"

#include <simdjson.h>

#include <boost/mp11.hpp>

#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>

namespace vermix::wire::detail {

// Fast pass refused the body: not an error by itself, only "read it strictly".
struct FastReadRefused {};

[[noreturn]] inline void refuse() { throw FastReadRefused {}; }

namespace od = simdjson::ondemand;

// Nesting this pass takes: a little under the strict reader's limit, so that
// whatever lies near the limit is left to the strict reader to decide.
inline constexpr int kFastMaxDepth = 250;

// Where the text the last iterateFast() walks ends.
inline thread_local const char* t_fastBodyEnd = nullptr;

// Asks that a large list's fresh pages come as huge pages where the system
// allows: filled one small fresh page after another, a list of many small
// records took three times as long as the rest of its decoding. A hint only.
void adviseHugePages(void* data, std::size_t bytes) noexcept;

// The thread's On-Demand document over `body`. `readable`: the bytes that may
// be read from body.data() on (its buffer's capacity); a body without room for
// the parser's padding after it is first copied into a padded buffer of the
// thread's. Refuses when it cannot start.
od::document& iterateFast(std::string_view body, std::size_t readable);

// The field a member's name fills, compared on the name as written (no
// unescaping): -1 when no key is spelled that way.
inline int matchWrittenKey(const KeyTable& table, const od::raw_json_string& written, KeyMode mode, std::size_t hint)
{
    const char* raw = written.raw();
    // A name ends at its closing quote (keys hold no backslash, so the quote is
    // not escaped); the padding after the body covers the look past short names.
    return findKeyFrom(mode == KeyMode::Server ? table.snake : table.plain, hint, [raw](const std::string& key) {
        return key.size() <= simdjson::SIMDJSON_PADDING && raw[key.size()] == '"' && sameBytes(raw, key.data(), key.size());
    });
}

// Member accessors of a record, bases first then members in declaration
// order: the order of its key table.
template <class T, class D>
struct OwnField {
    static auto& get(T& record) { return record.*D::pointer; }
};
template <class T, class B, class A>
struct BaseField {
    static auto& get(T& record) { return A::get(static_cast<B&>(record)); }
};

template <class T>
struct FieldAccessors;

template <class T>
using FieldAccessorsOf = typename FieldAccessors<T>::type;

template <class T>
struct FieldAccessors {
    template <class BaseDescriptor>
    using FromBase = boost::mp11::mp_transform_q<
        boost::mp11::mp_bind_front<BaseField, T, typename BaseDescriptor::type>,
        FieldAccessorsOf<typename BaseDescriptor::type>>;
    template <class D>
    using Own = OwnField<T, D>;
    using type = boost::mp11::mp_append<
        boost::mp11::mp_apply<boost::mp11::mp_append,
                              boost::mp11::mp_push_front<boost::mp11::mp_transform<FromBase, Bases<T>>, boost::mp11::mp_list<>>>,
        boost::mp11::mp_transform<Own, Members<T>>>;
};

// `depth`: the nesting of the arrays and objects around the value.
template <class T>
void readFast(od::value value, T& out, KeyMode mode, int depth);

// Checks a value no field takes: what the strict reader refuses, this refuses.
void checkSkipped(od::value value, int depth);

// A short decimal as written ("-1234.56", "7"), to the same double as the
// parser gives, or nothing for any other spelling. Up to 15 digits, the digits
// as a whole number divided by a power of ten below 10^16 is one correctly
// rounded operation on exact values. Amounts are most numbers of a large list,
// and the parser's general path takes several times as long for them.
inline std::optional<double> shortDecimal(std::string_view raw)
{
    static constexpr double kTens[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const char* p = raw.data();
    const char* const end = p + raw.size();
    const bool negative = p != end && *p == '-';
    p += negative;
    const auto digit = [](char c) { return unsigned(c - '0') <= 9; };
    // No leading zero before another digit: that spelling is not JSON.
    if (p == end || !digit(*p) || (*p == '0' && p + 1 != end && digit(p[1])))
        return std::nullopt;
    std::uint64_t whole = 0;
    int digits = 0;
    for (; p != end && digit(*p); ++p, ++digits)
        whole = whole * 10 + unsigned(*p - '0');
    int decimals = 0;
    const bool point = p != end && *p == '.';
    if (point) {
        ++p;
        for (; p != end && digit(*p); ++p, ++decimals)
            whole = whole * 10 + unsigned(*p - '0');
        if (decimals == 0)
            return std::nullopt;
    }
    // Whitespace may follow the number up to the next structural character.
    for (; p != end; ++p)
        if (*p != ' ' && *p != '\t' && *p != '\n' && *p != '\r')
            return std::nullopt;
    if (digits + decimals > 15)
        return std::nullopt;
    const double value = double(whole) / kTens[decimals];
    // "-0" is the whole number zero; "-0.0" keeps its sign, as the parser has it.
    if (negative && (whole != 0 || point))
        return -value;
    return value;
}

// A number as the strict reader reads it into a double: integers within 64
// bits (converted), other numbers as parsed; integers past 64 bits are refused.
inline double readDouble(od::value value)
{
    if (const std::optional<double> d = shortDecimal(value.raw_json_token()))
        return *d; // the value is stepped over with the next member
    double d = 0;
    if (value.get_double().get(d) != simdjson::SUCCESS)
        refuse();
    // Beyond +-2^63, or a zero that may be "-0", the spelling decides.
    if (std::fabs(d) >= 9.2e18 || (d == 0 && std::signbit(d))) {
        od::number_type type;
        if (value.get_number_type().get(type) != simdjson::SUCCESS)
            refuse();
        if (type == od::number_type::signed_integer) {
            std::int64_t i = 0;
            if (value.get_int64().get(i) != simdjson::SUCCESS)
                refuse();
            return double(i);
        }
        if (type == od::number_type::unsigned_integer) {
            std::uint64_t u = 0;
            if (value.get_uint64().get(u) != simdjson::SUCCESS)
                refuse();
            return double(u);
        }
    }
    return d;
}

template <class T>
void readObjectFast(od::value value, T& out, KeyMode mode, int depth)
{
    if (++depth > kFastMaxDepth)
        refuse();
    od::object object;
    if (value.get_object().get(object) != simdjson::SUCCESS)
        refuse();
    constexpr std::size_t N = fieldCount<T>;
    using Accessors = FieldAccessorsOf<T>;
    static_assert(boost::mp11::mp_size<Accessors>::value == N);
    const KeyTable& table = keyTable<T>();
    std::array<bool, N> present {};
    std::size_t hint = 0;
    for (auto entry : object) {
        // Taken where it lies: a copy of the field reloads what was just stored
        // in pieces, which stalls the walk on every member.
        if (entry.error() != simdjson::SUCCESS)
            refuse();
        od::field& field = entry.value_unsafe();
        int index = matchWrittenKey(table, field.key(), mode, hint);
        if (index < 0) {
            // Escapes in the name, another spelling, or a member no field takes.
            std::string_view key;
            if (field.unescaped_key().get(key) != simdjson::SUCCESS)
                refuse();
            index = matchKey(table, key, mode, hint);
        }
        if (index < 0) {
            checkSkipped(field.value(), depth);
            continue;
        }
        if constexpr (N > 0) {
            boost::mp11::mp_with_index<N>(std::size_t(index), [&](auto I) {
                using Accessor = boost::mp11::mp_at_c<Accessors, I>;
                readFast(field.value(), Accessor::get(out), mode, depth);
            });
        }
        present[std::size_t(index)] = true;
        hint = std::size_t(index) + 1;
    }
    // Absent members: optional ones are emptied, any other refuses the body.
    boost::mp11::mp_for_each<boost::mp11::mp_iota_c<N>>([&](auto I) {
        if (present[I])
            return;
        using Accessor = boost::mp11::mp_at_c<Accessors, I>;
        auto& member = Accessor::get(out);
        if constexpr (IsOptional<std::remove_reference_t<decltype(member)>>::value)
            member.reset();
        else
            refuse();
    });
}

template <class V>
void readArrayFast(od::value value, V& out, KeyMode mode, int depth)
{
    using Item = typename V::value_type;
    // The body's own list, or a list member of the body's record (a page of
    // records): these are the large ones.
    const bool root = depth == 0;
    const bool outer = depth <= 1;
    if (++depth > kFastMaxDepth)
        refuse();
    od::array array;
    if (value.get_array().get(array) != simdjson::SUCCESS)
        refuse();
    out.clear();
    // A list deeper in the body is counted first (a walk over its tokens).
    // An outer list's length is estimated instead, from the bytes of its first
    // item and the bytes left in the body, which costs nothing. For the body's
    // own list the estimate is close. A member list may be followed by other
    // members, so its estimate is an upper bound, taken while it stays within
    // twice the bytes left. The list is trimmed at the end when the estimate
    // was far too high.
    if (!outer) {
        std::size_t count = 0;
        if (array.count_elements().get(count) != simdjson::SUCCESS)
            refuse();
        out.reserve(count);
    }
    const char* first = nullptr;
    for (auto element : array) {
        od::value item;
        if (std::move(element).get(item) != simdjson::SUCCESS)
            refuse();
        if (outer && out.size() <= 1) {
            const char* start = item.raw_json_token().data();
            if (out.empty()) {
                first = start;
            } else if (start > first && t_fastBodyEnd > start) {
                const std::size_t left = std::size_t(t_fastBodyEnd - first);
                const std::size_t estimate = left / std::size_t(start - first);
                const std::size_t wanted = estimate + estimate / 8 + 2; // items differ a little in length
                if (root || wanted <= (2 * left + (std::size_t(1) << 20)) / sizeof(Item)) {
                    out.reserve(wanted);
                    adviseHugePages(out.data(), out.capacity() * sizeof(Item));
                }
            }
        }
        // Past the estimate: grow by half.
        if (out.size() == out.capacity() && out.size() > 1) {
            out.reserve(out.size() + out.size() / 2);
            adviseHugePages(out.data(), out.capacity() * sizeof(Item));
        }
        readFast(item, out.emplace_back(), mode, depth);
    }
    if (outer && out.capacity() > out.size() + out.size() / 2 + 64)
        out.shrink_to_fit();
}

template <class T>
void readFast(od::value value, T& out, KeyMode mode, int depth)
{
    if constexpr (std::is_same_v<T, std::optional<std::string>> || std::is_same_v<T, OptionalText>) {
        // Texts are asked for first: most optional texts are present.
        std::string_view text;
        if (value.get_string().get(text) == simdjson::SUCCESS) {
            out.emplace(text.data(), text.size());
            return;
        }
        bool null = false;
        if (value.is_null().get(null) != simdjson::SUCCESS || !null)
            refuse();
        out.reset();
    } else if constexpr (IsOptional<T>::value) {
        bool null = false;
        if (value.is_null().get(null) != simdjson::SUCCESS)
            refuse();
        if (null) {
            out.reset();
        } else {
            readFast(value, out.emplace(), mode, depth);
        }
    } else if constexpr (std::is_same_v<T, bool>) {
        if (value.get_bool().get(out) != simdjson::SUCCESS)
            refuse();
    } else if constexpr (std::is_integral_v<T>) {
        std::int64_t v = 0;
        if (value.get_int64().get(v) != simdjson::SUCCESS)
            refuse();
        if (v < std::int64_t(std::numeric_limits<T>::min()) || v > std::int64_t(std::numeric_limits<T>::max()))
            refuse();
        out = static_cast<T>(v);
    } else if constexpr (std::is_floating_point_v<T>) {
        out = T(readDouble(value));
    } else if constexpr (std::is_same_v<T, std::string>) {
        std::string_view text;
        if (value.get_string().get(text) != simdjson::SUCCESS)
            refuse();
        out.assign(text.data(), text.size());
    } else if constexpr (IsVector<T>::value) {
        readArrayFast(value, out, mode, depth);
    } else if constexpr (IsStringMap<T>::value) {
        if (depth + 1 > kFastMaxDepth)
            refuse();
        od::object object;
        if (value.get_object().get(object) != simdjson::SUCCESS)
            refuse();
        out.clear();
        for (auto entry : object) {
            od::field field;
            std::string_view key;
            std::string_view text;
            if (std::move(entry).get(field) != simdjson::SUCCESS || field.unescaped_key().get(key) != simdjson::SUCCESS)
                refuse();
            std::string name(key); // the key's text lives in the parser's buffer until the next string
            if (field.value().get_string().get(text) != simdjson::SUCCESS)
                refuse();
            out[std::move(name)] = std::string(text);
        }
    } else {
        static_assert(isDescribed<T>, "record type is not described");
        // A record in a list or a member is never null; optional ones were handled above.
        readObjectFast(value, out, mode, depth);
    }
}

// Nothing left after the root value.
inline bool atEnd(od::document& doc)
{
    return doc.current_location().error() == simdjson::OUT_OF_BOUNDS;
}

// The document's root as one value of type T; refuses anything after it.
template <class T>
void readRootFast(od::document& doc, T& out, KeyMode mode)
{
    od::value root;
    if (doc.get_value().get(root) != simdjson::SUCCESS)
        refuse();
    readFast(root, out, mode, 0);
    if (!atEnd(doc))
        refuse();
}

// The whole body as one value of type T.
template <class T>
void readBodyFast(std::string_view body, std::size_t readable, T& out, KeyMode mode)
{
    readRootFast(iterateFast(body, readable), out, mode);
}

// A body that is `null` (true) or one value of type T (false).
template <class T>
bool readOptionalBodyFast(std::string_view body, std::size_t readable, T& out, KeyMode mode)
{
    od::document& doc = iterateFast(body, readable);
    od::json_type type;
    if (doc.type().get(type) != simdjson::SUCCESS)
        refuse();
    if (type == od::json_type::null) {
        bool null = false;
        if (doc.is_null().get(null) != simdjson::SUCCESS || !null || !atEnd(doc))
            refuse();
        return true;
    }
    readRootFast(doc, out, mode);
    return false;
}

} // namespace vermix::wire::detail
