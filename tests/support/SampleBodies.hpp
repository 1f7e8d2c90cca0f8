#pragma once

// Sample bodies under tests/fixtures/<module>: each reads in the shape its
// call takes, writes back and reads again to the same value; routes.json of
// the module names the samples that the fake server serves.

#include "Models/WireReader.hpp"
#include "Models/WireWriter.hpp"
#include "support/RecordCompare.hpp"

#include <gtest/gtest.h>
#include <simdjson.h>

#include <fstream>
#include <functional>
#include <initializer_list>
#include <set>
#include <sstream>
#include <string>

namespace vermix::testing {

// How a call reads its response: a record, an optional record (`null` allowed)
// or a bare list of records.
enum class Shape { Record, Optional, List };

inline std::string readSampleBody(const std::string& module, const std::string& file)
{
    const std::string path = std::string(VERMIX_FIXTURES_DIR) + "/" + module + "/" + file;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        ADD_FAILURE() << "missing sample body " << path;
        return {};
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Read, write back, read again: the two reads must hold the same value.
template <class T, Shape S>
::testing::AssertionResult roundTrips(const std::string& body)
{
    using namespace vermix::wire;
    try {
        if constexpr (S == Shape::Optional) {
            const std::optional<T> first = readOptional<T>(body);
            if (!first)
                return ::testing::AssertionFailure() << "the sample is null";
            const std::optional<T> again = readOptional<T>(writeRecord(*first));
            if (!again || !sameValue(*first, *again))
                return ::testing::AssertionFailure() << "the value changed on the way back";
        } else if constexpr (S == Shape::List) {
            const std::vector<T> first = readList<T>(body);
            if (!sameValue(first, readList<T>(writeList(first))))
                return ::testing::AssertionFailure() << "the value changed on the way back";
        } else {
            const T first = readRecord<T>(body);
            if (!sameValue(first, readRecord<T>(writeRecord(first))))
                return ::testing::AssertionFailure() << "the value changed on the way back";
        }
    } catch (const WireReadError& e) {
        return ::testing::AssertionFailure() << e.what();
    } catch (const WireWriteError& e) {
        return ::testing::AssertionFailure() << e.what();
    }
    return ::testing::AssertionSuccess();
}

struct SampleBodyCase {
    std::string file;
    std::function<::testing::AssertionResult(const std::string&)> check;
};

// Every listed sample passes its check; routes.json serves only listed
// samples, each of them, on paths under `pathPrefix`.
inline void checkSampleBodies(const std::string& module, const std::string& pathPrefix,
                              std::initializer_list<SampleBodyCase> cases)
{
    std::set<std::string> listed;
    for (const auto& c : cases) {
        listed.insert(c.file);
        EXPECT_TRUE(c.check(readSampleBody(module, c.file))) << module << "/" << c.file;
    }

    const std::string text = readSampleBody(module, "routes.json");
    simdjson::dom::parser parser;
    simdjson::dom::array routes;
    ASSERT_EQ(parser.parse(text).get(routes), simdjson::SUCCESS) << module << "/routes.json";
    std::set<std::string> served;
    for (auto route : routes) {
        std::string_view method, path, file;
        ASSERT_EQ(route["method"].get(method), simdjson::SUCCESS);
        ASSERT_EQ(route["path"].get(path), simdjson::SUCCESS);
        ASSERT_EQ(route["file"].get(file), simdjson::SUCCESS);
        EXPECT_TRUE(method == "GET" || method == "POST" || method == "PUT" || method == "DELETE") << method;
        EXPECT_EQ(path.rfind(pathPrefix, 0), 0u) << path;
        EXPECT_TRUE(listed.count(std::string(file))) << "routes.json serves an unchecked sample: " << file;
        served.emplace(file);
    }
    for (const auto& file : listed)
        EXPECT_TRUE(served.count(file)) << "no route serves " << file;
}

} // namespace vermix::testing
