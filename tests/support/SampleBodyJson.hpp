#pragma once

// A sample body must say nothing the record cannot hold: a misspelt optional
// key would be ignored by the reader and the sample would silently lose it.
// These checks compare the sample's JSON with the record written back.

#include "support/SampleBodies.hpp"

#include <simdjson.h>

#include <set>
#include <string>
#include <string_view>

namespace vermix::testing {

namespace detail {

inline bool sameJsonValue(simdjson::dom::element a, simdjson::dom::element b, const std::string& path, std::string& where)
{
    using simdjson::dom::element_type;
    const auto isNumber = [](element_type t) {
        return t == element_type::INT64 || t == element_type::UINT64 || t == element_type::DOUBLE;
    };
    if (isNumber(a.type()) && isNumber(b.type())) {
        // 1250.0 and 1250 are the same number; only the value matters.
        double numberA = 0, numberB = 0;
        if (a.get(numberA) == simdjson::SUCCESS && b.get(numberB) == simdjson::SUCCESS && numberA == numberB)
            return true;
        where = path + " (number)";
        return false;
    }
    if (a.type() != b.type()) {
        where = path + " (kind)";
        return false;
    }
    switch (a.type()) {
    case element_type::OBJECT: {
        simdjson::dom::object objectA, objectB;
        if (a.get(objectA) != simdjson::SUCCESS || b.get(objectB) != simdjson::SUCCESS)
            return false;
        std::set<std::string> keysA, keysB;
        for (auto field : objectA)
            keysA.emplace(field.key);
        for (auto field : objectB)
            keysB.emplace(field.key);
        for (const std::string& key : keysA) {
            if (!keysB.count(key)) {
                where = path + "." + key + " (dropped)";
                return false;
            }
        }
        for (const std::string& key : keysB) {
            if (!keysA.count(key)) {
                where = path + "." + key + " (added)";
                return false;
            }
        }
        for (const std::string& key : keysA) {
            simdjson::dom::element valueA, valueB;
            if (objectA.at_key(key).get(valueA) != simdjson::SUCCESS || objectB.at_key(key).get(valueB) != simdjson::SUCCESS)
                return false;
            if (!sameJsonValue(valueA, valueB, path + "." + key, where))
                return false;
        }
        return true;
    }
    case element_type::ARRAY: {
        simdjson::dom::array arrayA, arrayB;
        if (a.get(arrayA) != simdjson::SUCCESS || b.get(arrayB) != simdjson::SUCCESS)
            return false;
        if (arrayA.size() != arrayB.size()) {
            where = path + " (length)";
            return false;
        }
        std::size_t i = 0;
        auto itB = arrayB.begin();
        for (simdjson::dom::element itemA : arrayA) {
            if (!sameJsonValue(itemA, *itB, path + "[" + std::to_string(i) + "]", where))
                return false;
            ++itB;
            ++i;
        }
        return true;
    }
    case element_type::STRING: {
        std::string_view textA, textB;
        if (a.get(textA) == simdjson::SUCCESS && b.get(textB) == simdjson::SUCCESS && textA == textB)
            return true;
        break;
    }
    case element_type::BOOL: {
        bool flagA = false, flagB = false;
        if (a.get(flagA) == simdjson::SUCCESS && b.get(flagB) == simdjson::SUCCESS && flagA == flagB)
            return true;
        break;
    }
    case element_type::NULL_VALUE:
        return true;
    default:
        break;
    }
    where = path;
    return false;
}

} // namespace detail

// Same members, same values, member order and number spelling aside.
inline ::testing::AssertionResult sameJson(std::string_view expected, std::string_view actual)
{
    simdjson::dom::parser parserA, parserB;
    simdjson::dom::element a, b;
    if (parserA.parse(expected.data(), expected.size()).get(a) != simdjson::SUCCESS)
        return ::testing::AssertionFailure() << "expected text is not JSON";
    if (parserB.parse(actual.data(), actual.size()).get(b) != simdjson::SUCCESS)
        return ::testing::AssertionFailure() << "actual text is not JSON";
    std::string where;
    if (detail::sameJsonValue(a, b, "$", where))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "differs at " << where;
}

// The sample survives the round trip, and writing its record gives back the
// sample's own JSON: every member it carries is a field of the record.
template <class T, Shape S>
::testing::AssertionResult keptWhole(const std::string& body)
{
    if (auto trip = roundTrips<T, S>(body); !trip)
        return trip;
    if constexpr (S == Shape::Optional)
        return sameJson(body, wire::writeRecord(*wire::readOptional<T>(body)));
    else
        return sameJson(body, wire::writeRecord(wire::readRecord<T>(body)));
}

} // namespace vermix::testing
