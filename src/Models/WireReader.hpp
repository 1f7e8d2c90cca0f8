#pragma once

// The one strict JSON reader, over simdjson's DOM (exact number parsing).
// One failure anywhere rejects the whole body; nothing partial reaches the caller.

#include "Models/Wire.hpp"

#include <simdjson.h>

#include <array>
#include <limits>

namespace vermix::wire {

// Parses a body into the calling thread's document. The element stays valid
// until the next parse on the same thread. Throws WireReadError(Damaged).
simdjson::dom::element parseBody(std::string_view body, KeyMode mode);

namespace detail {

using simdjson::dom::element;
using simdjson::dom::element_type;

[[noreturn]] inline void wrongType() { throw WireReadError(ReadErrorKind::WrongType); }

template <class T>
void readValue(element el, T& out, KeyMode mode);

template <class M>
inline void readMember(M& member, bool present, element el, const std::string& key, KeyMode mode)
{
    try {
        if constexpr (IsOptional<M>::value) {
            if (!present || el.is_null()) {
                member.reset();
                return;
            }
            readValue(el, member.emplace(), mode);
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
        const int index = table.match(field.key, mode, hint);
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
        std::string_view text;
        if (el.get(text) != simdjson::SUCCESS)
            wrongType();
        out.assign(text.data(), text.size());
    } else if constexpr (IsOptional<T>::value) {
        if (el.is_null())
            out.reset();
        else
            readValue(el, out.emplace(), mode);
    } else if constexpr (IsVector<T>::value) {
        simdjson::dom::array array;
        if (el.get(array) != simdjson::SUCCESS)
            wrongType();
        out.clear();
        out.reserve(array.size());
        std::size_t index = 0;
        for (element item : array) {
            try {
                if constexpr (!IsOptional<typename T::value_type>::value) {
                    if (item.is_null())
                        throw WireReadError(ReadErrorKind::Null);
                }
                readValue(item, out.emplace_back(), mode);
            } catch (WireReadError& e) {
                e.prependIndex(index);
                throw;
            }
            ++index;
        }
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
    const auto root = parseBody(body, mode);
    T out {};
    detail::readValue(root, out, mode);
    return out;
}

// Reads a body that is either `null` (no record, no error) or one record.
template <class T>
std::optional<T> readOptional(std::string_view body, KeyMode mode = KeyMode::Server)
{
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
    const auto root = parseBody(body, mode);
    std::vector<T> out;
    detail::readValue(root, out, mode);
    return out;
}

} // namespace vermix::wire
