// The thread's JSON parser gives its buffers back after a large body, and
// keeps them for ordinary ones.

#include "Models/CoreModels.hpp"
#include "Models/WireReader.hpp"

#include <gtest/gtest.h>

using namespace vermix;

namespace {

// Adds the same object until the text reaches the asked size, so the result overshoots by at most
// one object and the closing bracket. kpiList(10) holds exactly one object: the lone "[" is below
// 10, and the first object takes it past.
std::string kpiList(std::size_t bytes)
{
    std::string body = "[";
    while (body.size() < bytes) {
        if (body.size() > 1)
            body += ',';
        body += R"({"label":"Chiffre d'affaires","value":"12 500,00 €","delta":"+4 %"})";
    }
    body += ']';
    return body;
}

TEST(WireParserMemory, ALargeBodyLeavesNoLargeBuffersBehind)
{
    const std::string large = kpiList(3 * wire::kKeptParserCapacity);
    const auto cards = wire::readList<KpiCard>(large, wire::KeyMode::Plain);
    EXPECT_GT(cards.size(), 100000u);
    EXPECT_LE(wire::threadParserCapacity(), wire::kKeptParserCapacity);

    // A failed read gives them back too, and the parser still reads afterwards.
    std::string damaged = large;
    // With the fault in the last byte, the parser works through the whole large body, and its
    // buffers grow, before the read fails.
    damaged.back() = '}';
    EXPECT_THROW(wire::readList<KpiCard>(damaged, wire::KeyMode::Plain), wire::WireReadError);
    EXPECT_LE(wire::threadParserCapacity(), wire::kKeptParserCapacity);
    EXPECT_EQ(wire::readList<KpiCard>(kpiList(10), wire::KeyMode::Plain).size(), 1u);
}

TEST(WireParserMemory, ABatchKeepsLargeBuffersUntilItCloses)
{
    const std::string large = kpiList(3 * wire::kKeptParserCapacity);
    {
        const wire::ParserBatch batch;
        EXPECT_GT(wire::readList<KpiCard>(large, wire::KeyMode::Plain).size(), 100000u);
        // Inside a batch the buffers stay at least as large as the text just read, so the next
        // large read need not allocate them again.
        EXPECT_GE(wire::threadParserCapacity(), large.size());
        {
            const wire::ParserBatch inner; // only the outermost batch gives them back
        }
        EXPECT_GE(wire::threadParserCapacity(), large.size());
        std::string damaged = large;
        damaged.back() = '}';
        EXPECT_THROW(wire::readList<KpiCard>(damaged, wire::KeyMode::Plain), wire::WireReadError);
        EXPECT_GE(wire::threadParserCapacity(), large.size());
    }
    // Closing the batch gives the buffers back even though the last read inside it threw.
    EXPECT_LE(wire::threadParserCapacity(), wire::kKeptParserCapacity);
    EXPECT_EQ(wire::readList<KpiCard>(kpiList(10), wire::KeyMode::Plain).size(), 1u);
}

TEST(WireParserMemory, OrdinaryBodiesKeepTheBuffersForTheNextOne)
{
    // A quarter of the kept limit leaves the buffers under the size at which they are given back.
    const std::string body = kpiList(wire::kKeptParserCapacity / 4);
    (void)wire::readList<KpiCard>(body, wire::KeyMode::Plain);
    EXPECT_GE(wire::threadParserCapacity(), body.size());
}

} // namespace
