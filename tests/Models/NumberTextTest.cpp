/*
 * Pins the text written for numbers and the text accepted as numbers. Three writers differ in how
 * they treat the decimal point: the shortest form, the fixed number of decimals, and the JSON
 * form. The parsers return an optional that is empty for text they refuse.
 */
#include "Models/NumberText.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace numtext = vermix::numtext;

TEST(NumberText, ShortestFormAlwaysHasAPoint)
{
    const std::pair<double, const char*> cases[] = {
        {1250.0, "1250.0"}, {12.5, "12.5"}, {0.1, "0.1"}, {0.0, "0.0"}, {-0.0, "-0.0"},
        {100000.0, "100000.0"}, {1000000.0, "1000000.0"}, {-42.75, "-42.75"},
        {1234567.89, "1234567.89"}, {0.30000000000000004, "0.30000000000000004"},
        {9999999999999998.0, "9999999999999998.0"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(numtext::shortest(value), text) << text;
    // Outside the fixed range one number still always yields one text.
    EXPECT_EQ(numtext::shortest(1e20), numtext::shortest(1e20));
    // The spelling of such values is left open; what counts is that the text parses back to the
    // same double.
    EXPECT_EQ(std::stod(numtext::shortest(1e20)), 1e20);
    EXPECT_EQ(std::stod(numtext::shortest(1.5e-7)), 1.5e-7);
}

TEST(NumberText, TwoDecimalsRoundsTheBinaryValueLikeTheCLocale)
{
    // 0.125 and 0.375 are exact in binary, so they are true ties and go to the even digit: 0.12
    // and 0.38. 2.675 is stored slightly below its decimal value and gives 2.67.
    const std::pair<double, const char*> cases[] = {
        {1234.5, "1234.50"}, {0.125, "0.12"}, {0.375, "0.38"}, {2.675, "2.67"}, {-0.0, "-0.00"},
        {-0.004, "-0.00"}, {1e6, "1000000.00"}, {-1250.456, "-1250.46"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(numtext::twoDecimals(value), text) << text;
    EXPECT_EQ(numtext::noDecimals(2.5), "2");
    EXPECT_EQ(numtext::noDecimals(1234.6), "1235");
}

TEST(NumberText, JsonNumbersAreShortestWithoutForcedPoint)
{
    // Whole values drop the ".0", except negative zero, which keeps it along with its sign.
    const std::pair<double, const char*> cases[] = {
        {1250.0, "1250"}, {12.5, "12.5"}, {0.0, "0"}, {-0.0, "-0.0"}, {100000.0, "100000"},
    };
    for (const auto& [value, text] : cases) {
        std::string out;
        numtext::appendJsonNumber(out, value);
        EXPECT_EQ(out, text);
    }
}

TEST(NumberText, ParsingAcceptsPlainDecimalsOnly)
{
    EXPECT_EQ(numtext::parseNumber("12.5"), 12.5);
    EXPECT_EQ(numtext::parseNumber(" -3 "), -3.0);
    EXPECT_EQ(numtext::parseNumber("+7"), 7.0);
    EXPECT_EQ(numtext::parseNumber("1e3"), 1000.0);
    for (const char* bad : {"", " ", "12,5", "abc", "12.5€", "inf", "nan", "1e400", "+-3", "0x10"})
        EXPECT_FALSE(numtext::parseNumber(bad).has_value()) << bad;

    EXPECT_EQ(numtext::parseInteger("42"), 42);
    EXPECT_EQ(numtext::parseInteger("-7"), -7);
    // 9223372036854775808 is one more than the largest 64-bit signed integer.
    for (const char* bad : {"", "4.2", "9223372036854775808", "12a"})
        EXPECT_FALSE(numtext::parseInteger(bad).has_value()) << bad;
    EXPECT_EQ(numtext::integer(-2025), "-2025");
    EXPECT_EQ(numtext::integer(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
}
