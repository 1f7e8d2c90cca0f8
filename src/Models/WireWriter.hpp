#pragma once

// The one JSON writer: compact, declaration order, absent optionals left out,
// doubles in shortest round-trip form, non-finite numbers refused.

#include "Models/NumberText.hpp"
#include "Models/Wire.hpp"

#include <cmath>

namespace vermix::wire {

void appendJsonString(std::string& out, std::string_view text);

namespace detail {

template <class T>
void writeValue(std::string& out, const T& value, KeyMode mode, std::string_view key);

template <class T>
void writeObject(std::string& out, const T& record, KeyMode mode)
{
    const KeyTable& table = keyTable<T>();
    out += '{';
    bool first = true;
    std::size_t i = 0;
    forEachField(record, [&](const auto& member, std::string_view) {
        using M = std::decay_t<decltype(member)>;
        const std::string& key = table.key(i, mode);
        const std::string& pathKey = table.plain[i];
        ++i;
        if constexpr (IsOptional<M>::value) {
            if (!member)
                return;
        }
        if (!first)
            out += ',';
        first = false;
        out += '"';
        out += key; // field names are ASCII letters and digits: nothing to escape
        out += "\":";
        if constexpr (IsOptional<M>::value)
            writeValue(out, *member, mode, pathKey);
        else
            writeValue(out, member, mode, pathKey);
    });
    out += '}';
}

template <class T>
void writeValue(std::string& out, const T& value, KeyMode mode, std::string_view key)
{
    if constexpr (std::is_same_v<T, bool>) {
        out += value ? "true" : "false";
    } else if constexpr (std::is_integral_v<T>) {
        out += numtext::integer(static_cast<std::int64_t>(value));
    } else if constexpr (std::is_floating_point_v<T>) {
        if (!std::isfinite(value))
            throw WireWriteError(std::string(key));
        numtext::appendJsonNumber(out, static_cast<double>(value));
    } else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, std::string_view>) {
        appendJsonString(out, value);
    } else if constexpr (IsOptional<T>::value) {
        if (value)
            writeValue(out, *value, mode, key);
        else
            out += "null"; // only reachable for optionals inside lists
    } else if constexpr (IsVector<T>::value) {
        out += '[';
        bool first = true;
        for (const auto& element : value) {
            if (!first)
                out += ',';
            first = false;
            writeValue(out, element, mode, key);
        }
        out += ']';
    } else if constexpr (IsStringMap<T>::value) {
        // Map keys are data, not field names: written as they stand.
        out += '{';
        bool first = true;
        for (const auto& [k, v] : value) {
            if (!first)
                out += ',';
            first = false;
            appendJsonString(out, k);
            out += ':';
            appendJsonString(out, v);
        }
        out += '}';
    } else {
        static_assert(isDescribed<T>, "record type is not described");
        writeObject(out, value, mode);
    }
}

} // namespace detail

// A record (or a list of records) as a JSON text. Throws WireWriteError.
template <class T>
std::string writeRecord(const T& record, KeyMode mode = KeyMode::Server)
{
    std::string out;
    out.reserve(256);
    detail::writeValue(out, record, mode, {});
    return out;
}

template <class T>
std::string writeList(const std::vector<T>& records, KeyMode mode = KeyMode::Server)
{
    return writeRecord(records, mode);
}

} // namespace vermix::wire
