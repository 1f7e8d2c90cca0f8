/*
 * Compares JSON texts structurally and probes records for fields that equality or hashing ignores.
 * The whole-sample check first runs the round trip, then reads the body again, writes it back and
 * hands both texts to the JSON comparison, which reports the path of the first difference it
 * meets. The field check mutates one field per fresh copy and expects both comparison and hash to
 * react. The read-error check is separate: it runs a callable and inspects the exception it
 * throws.
 */
#pragma once

// Checks of the record suites beyond the sample round trip: a sample must
// say nothing its record cannot hold (a misspelt optional key would be
// ignored by the reader and silently lost), and equality and hashing must
// notice a change in any one field.

#include "Models/RecordSupport.hpp"
#include "support/SampleBodies.hpp"

#include <gtest/gtest.h>
#include <simdjson.h>

#include <string>

namespace vermix::testing {

namespace recordchecks {

// JSON equality: members in any order, numbers by value (1250 == 1250.0).
inline bool sameJsonValue(simdjson::dom::element a, simdjson::dom::element b, std::string& where)
{
    using simdjson::dom::element_type;
    // The parser tags 1250 as an integer and 1250.0 as a double, so numbers must be recognised as
    // one group before the types are compared.
    const auto isNumber = [](element_type t) {
        return t == element_type::INT64 || t == element_type::UINT64 || t == element_type::DOUBLE;
    };
    if (isNumber(a.type()) && isNumber(b.type())) {
        if (a.get_double().value_unsafe() == b.get_double().value_unsafe())
            return true;
        where = " (number)";
        return false;
    }
    if (a.type() != b.type()) {
        where = " (kind)";
        return false;
    }
    switch (a.type()) {
    case element_type::OBJECT: {
        const auto objectA = a.get_object().value_unsafe();
        const auto objectB = b.get_object().value_unsafe();
        // This pass only looks for keys missing from the first object; the next one finds keys
        // missing from the second and compares the shared values.
        for (auto field : objectB) {
            if (objectA.at_key(field.key).error() != simdjson::SUCCESS) {
                where = "." + std::string(field.key) + " (added)";
                return false;
            }
        }
        for (auto field : objectA) {
            simdjson::dom::element other;
            if (objectB.at_key(field.key).get(other) != simdjson::SUCCESS) {
                where = "." + std::string(field.key) + " (dropped)";
                return false;
            }
            // The path grows from the inside out: a mismatch in the second item of "prices" starts
            // as " (number)", becomes "[1] (number)", then ".prices[1] (number)".
            if (!sameJsonValue(field.value, other, where)) {
                where = "." + std::string(field.key) + where;
                return false;
            }
        }
        return true;
    }
    case element_type::ARRAY: {
        const auto arrayA = a.get_array().value_unsafe();
        const auto arrayB = b.get_array().value_unsafe();
        // Equal lengths are required before the walk, because the second iterator advances without
        // an end check of its own.
        if (arrayA.size() != arrayB.size()) {
            where = " (length)";
            return false;
        }
        std::size_t i = 0;
        auto itB = arrayB.begin();
        for (auto itemA : arrayA) {
            if (!sameJsonValue(itemA, *itB, where)) {
                where = "[" + std::to_string(i) + "]" + where;
                return false;
            }
            ++itB;
            ++i;
        }
        return true;
    }
    case element_type::STRING:
        if (a.get_string().value_unsafe() == b.get_string().value_unsafe())
            return true;
        break;
    case element_type::BOOL:
        if (a.get_bool().value_unsafe() == b.get_bool().value_unsafe())
            return true;
        break;
    default:
        return true; // null
    }
    where = " (value)";
    return false;
}

template <class M>
void changeValue(M& m)
{
    using namespace vermix::wire;
    // bool must be tested before the integral case: it is integral too, and adding 1 to true
    // leaves it true.
    if constexpr (std::is_same_v<M, bool>) {
        m = !m;
    } else if constexpr (std::is_integral_v<M>) {
        m += 1;
    } else if constexpr (std::is_floating_point_v<M>) {
        m += 1.5;
    } else if constexpr (std::is_same_v<M, std::string>) {
        m += "x";
    } else if constexpr (IsOptional<M>::value) {
        // Only presence is flipped, so the contained value's own fields are not exercised here.
        if (m)
            m.reset();
        else
            m.emplace();
    } else if constexpr (IsVector<M>::value) {
        // Appending a default element changes the length, which works for an empty vector too.
        m.emplace_back();
    } else {
        // Changing the first field is enough to make a nested record differ; the flag is needed
        // because the visitor still runs for the remaining fields.
        bool done = false;
        forEachField(m, [&](auto& inner, std::string_view) {
            if (!done)
                changeValue(inner);
            done = true;
        });
    }
}

} // namespace recordchecks

// Same members and values as `expected`, member order and number spelling aside.
inline ::testing::AssertionResult jsonMatches(const std::string& expected, const std::string& actual)
{
    // Each text needs its own parser: a parser owns the document its elements point into, and a
    // second parse would invalidate the first.
    simdjson::dom::parser parserA, parserB;
    simdjson::dom::element a, b;
    if (parserA.parse(expected).get(a) != simdjson::SUCCESS)
        return ::testing::AssertionFailure() << "expected text is not JSON";
    if (parserB.parse(actual).get(b) != simdjson::SUCCESS)
        return ::testing::AssertionFailure() << "written text is not JSON";
    std::string where;
    if (recordchecks::sameJsonValue(a, b, where))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "differs at $" << where;
}

// The sample round-trips, and its record written back is the sample's own JSON.
template <class T, Shape S>
::testing::AssertionResult readsWhole(const std::string& body)
{
    if (auto trip = roundTrips<T, S>(body); !trip)
        return trip;
    try {
        if constexpr (S == Shape::Optional)
            return jsonMatches(body, wire::writeRecord(*wire::readOptional<T>(body)));
        else if constexpr (S == Shape::List)
            return jsonMatches(body, wire::writeList(wire::readList<T>(body)));
        else
            return jsonMatches(body, wire::writeRecord(wire::readRecord<T>(body)));
    } catch (const std::exception& e) {
        return ::testing::AssertionFailure() << e.what();
    }
}

// Equal copies hash alike; changing any one field breaks equality and the hash.
template <class T>
void expectEveryFieldCounts(const T& base)
{
    const RecordHash<T> hash;
    const T copy = base;
    EXPECT_TRUE(copy == base);
    EXPECT_EQ(hash(copy), hash(base));
    for (std::size_t i = 0; i < wire::fieldCount<T>; ++i) {
        // Starting from the base each round keeps earlier changes from hiding a field that is not
        // compared.
        T changed = base;
        std::size_t k = 0;
        std::string name;
        wire::forEachField(changed, [&](auto& member, std::string_view field) {
            // Members have different types and cannot be indexed, so visits are counted until the
            // i-th is reached.
            if (k++ == i) {
                recordchecks::changeValue(member);
                name = field;
            }
        });
        EXPECT_FALSE(changed == base) << name;
        EXPECT_NE(hash(changed), hash(base)) << name;
    }
}

// The kind and path of the read error that `read` must raise.
template <class F>
void expectReadError(F&& read, wire::ReadErrorKind kind, const std::string& path)
{
    // Only WireReadError is caught; another exception type leaves this function and fails the test
    // there.
    try {
        read();
        ADD_FAILURE() << "the body was read; expected a failure at " << path;
    } catch (const wire::WireReadError& e) {
        EXPECT_EQ(e.kind(), kind) << e.path();
        EXPECT_EQ(e.path(), path);
    }
}

} // namespace vermix::testing
