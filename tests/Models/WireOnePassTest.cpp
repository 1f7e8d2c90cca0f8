// Bodies are read in one pass first and read again strictly only when that
// pass gives up: whatever the body, the result must be the strict reader's.
// These cases sit where the two readings could drift apart.

#include "Models/WireReader.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

using namespace vermix::wire;

namespace onepasstest {

struct Line {
    std::int64_t lineNo = 0;
    double runningBalance = 0;
    std::optional<std::string> label;
};
BOOST_DESCRIBE_STRUCT(Line, (), (lineNo, runningBalance, label))

struct Page {
    std::optional<std::int64_t> total;
    std::vector<Line> lines;
};
BOOST_DESCRIBE_STRUCT(Page, (), (total, lines))

} // namespace onepasstest

using onepasstest::Line;
using onepasstest::Page;

namespace {

std::string line(const std::string& members)
{
    return R"({"line_no":1,"running_balance":2.5)" + members + "}";
}

TEST(WireOnePass, RefusesWhatTheStrictReaderRefuses)
{
    const std::string deep = std::string(300, '[') + std::string(300, ']');
    const std::string bodies[] = {
        line(R"(,"extra":tru)"),                          // a damaged literal no field takes
        line(R"(,"extra":100000000000000000000)"),        // a whole number past 64 bits no field takes
        line(R"(,"extra":"\q")"),                         // a bad escape no field takes
        line(R"(,"extra":)" + deep),                      // nesting past the limit no field takes
        R"({"line_no":1,"running_balance":100000000000000000000})", // the same number in a number field
        line("") + " {}",                                 // a second value after the body
        line("") + "x",
        "[" + line("") + "] ]",
    };
    for (const std::string& body : bodies) {
        SCOPED_TRACE(body.substr(0, 80));
        try {
            (void)readRecord<Line>(body);
            FAIL() << "read";
        } catch (const WireReadError& e) {
            EXPECT_EQ(e.kind(), ReadErrorKind::Damaged);
        }
    }
    EXPECT_THROW((void)readList<Line>("[" + line("") + "] ]"), WireReadError);
    EXPECT_THROW((void)readOptional<Line>("null null"), WireReadError);
}

TEST(WireOnePass, RepeatedNamesEscapedNamesAndZeroSigns)
{
    // The last of two members of one name wins, even when the first would not read.
    EXPECT_EQ(readRecord<Line>(R"({"line_no":"x","line_no":2,"running_balance":1})").lineNo, 2);
    EXPECT_FALSE(readRecord<Line>(R"({"line_no":1,"running_balance":1,"label":"a","label":null})").label);
    // A name written with escapes is the same name.
    EXPECT_EQ(readRecord<Line>(R"({"line\u005fno":3,"running_balance":1})").lineNo, 3);
    // "-0" is the whole number zero; "-0.0" keeps its sign.
    EXPECT_FALSE(std::signbit(readRecord<Line>(R"({"line_no":1,"running_balance":-0})").runningBalance));
    EXPECT_TRUE(std::signbit(readRecord<Line>(R"({"line_no":1,"running_balance":-0.0})").runningBalance));
}

// Short decimals, the amounts of every list, are read on a path of their own:
// each spelling gives the strict reader's double to the bit, or the same refusal.
TEST(WireOnePass, NumbersReadAsTheStrictReaderReadsThem)
{
    const char* const numbers[] = {
        "0", "-0", "0.0", "-0.0", "-0.00", "7", "-7", "0.5", "2.50", "1234.56", "-1234.56", "0.1", "0.3", "-0.07",
        "999999999999999", "-99999999999999.9", "123456789012.345", "0.000000000000001",
        // Past fifteen digits, exponents, and bytes after the number: the parser's path.
        "9999999999999999", "1.0000000000000001", "12345678901234567890", "9007199254740993", "1e5", "1E-2",
        "-2.5e+3", "1234.56 ",
        // Not JSON.
        "01", "-01", "00.5", "1.", ".5", "-", "+1", "1.2.3", "0x10", "1,5",
    };
    for (const char* number : numbers) {
        SCOPED_TRACE(number);
        const std::string body = std::string(R"({"line_no":1,"running_balance":)") + number + "}";
        double strict = 0;
        bool strictRead = true;
        try {
            strict = vermix::wire::detail::readStrict<Line>(body, KeyMode::Server).runningBalance;
        } catch (const WireReadError&) {
            strictRead = false;
        }
        if (!strictRead) {
            EXPECT_THROW((void)readRecord<Line>(body), WireReadError);
            continue;
        }
        const double read = readRecord<Line>(body).runningBalance;
        EXPECT_EQ(std::memcmp(&read, &strict, sizeof read), 0) << read << " / " << strict;
        // The correctly rounded value of the text ("-0" is the whole number zero).
        const double exact = std::string(number) == "-0" ? 0.0 : std::strtod(number, nullptr);
        EXPECT_EQ(std::memcmp(&read, &exact, sizeof read), 0) << read << " / " << exact;
    }
}

TEST(WireOnePass, ReadsTheSameWhereTheBodyLiesOrFromACopy)
{
    const std::string text = R"({"total":2,"lines":[{"line_no":1,"running_balance":-12.5,"label":"Caisse"},)"
                             R"({"line_no":2,"running_balance":0.1}]})";
    std::string roomy = text;
    roomy.reserve(text.size() + kReadPadding);
    const std::size_t readables[] = {0, text.size(), text.size() + kReadPadding - 1, roomy.capacity()};
    for (const std::size_t readable : readables) {
        SCOPED_TRACE(readable);
        const Page page = readRecord<Page>(roomy, KeyMode::Server, std::min(readable, roomy.capacity()));
        ASSERT_EQ(page.lines.size(), 2u);
        EXPECT_EQ(page.lines[0].label, "Caisse");
        EXPECT_EQ(page.lines[1].runningBalance, 0.1);
    }
    // A byte-order mark in front of a settings body that is read in place.
    std::string marked = "\xEF\xBB\xBF{\"lineNo\":4,\"runningBalance\":2}";
    marked.reserve(marked.size() + kReadPadding);
    EXPECT_EQ(readRecord<Line>(marked, KeyMode::Plain, marked.capacity()).lineNo, 4);
}

TEST(WireOnePass, ListsWhoseItemsDifferInLengthFromTheFirst)
{
    // The body's list is sized from its first item: a short first item under-
    // estimates it, a long one over-estimates it; every item is read either way.
    const std::string shortItem = R"({"line_no":0,"running_balance":0})";
    const std::string longItem = R"({"line_no":1,"running_balance":1,"label":")" + std::string(200, 'x') + R"("})";
    for (const bool shortFirst : {true, false}) {
        SCOPED_TRACE(shortFirst);
        std::string body = "[" + (shortFirst ? shortItem : longItem);
        for (int i = 0; i < 5000; ++i)
            body += "," + (shortFirst ? longItem : shortItem);
        body += "]";
        const std::vector<Line> lines = readList<Line>(body);
        ASSERT_EQ(lines.size(), 5001u);
        EXPECT_EQ(lines.back().label.has_value(), shortFirst);
        EXPECT_LE(lines.capacity(), lines.size() + lines.size() / 2 + 64);
    }
}

} // namespace
