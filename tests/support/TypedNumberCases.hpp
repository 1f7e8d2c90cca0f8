/*
 * Three tables of typed text and expected reading, one per kind of number, each built on the first
 * call of its function and handed out by constant reference for the rest of the run. The rows only
 * state what is expected; a test loops over them, feeds the text to its reader and compares the
 * outcome. Accepted forms come first in each table and refused ones last, so the limits of a
 * format can be read from neighbouring rows.
 */
#pragma once

// The texts a user may type in a number field and what every field must read
// from them: one table for the shared reader and for each field built on it.

#include <QString>

#include <optional>
#include <vector>

namespace vermix::testing {

// Rows fill the members by position, so their order matters; a row that leaves out the last one is
// not empty.
struct TypedCase {
    QString text;
    // Blank and refused texts both hold nothing here, so a test has to look at the flag as well to
    // tell them apart.
    std::optional<double> value; // none: refused (or empty when `empty`)
    bool empty = false;
};

// Amounts (readTypedAmount).
inline const std::vector<TypedCase>& typedAmountCases()
{
    static const std::vector<TypedCase> cases = {
        {QStringLiteral("1 000"), 1000},
        {QStringLiteral("1 250,50 €"), 1250.5},
        {QStringLiteral("-12,5"), -12.5},
        {QStringLiteral("125.4"), 125.4},
        {QStringLiteral("  42  "), 42},
        {QStringLiteral("1\u00A0000"), 1000},
        {QStringLiteral("1\u202F250,50"), 1250.5},
        {QStringLiteral("12 500 000,75"), 12500000.75},
        {QStringLiteral("€12,5"), 12.5},
        {QStringLiteral("€\u00A099"), 99},
        {QStringLiteral("+7"), 7},
        {QStringLiteral("1e3"), 1000},
        {QStringLiteral("1000000000000"), 1e12},
        {QStringLiteral(""), std::nullopt, true},
        {QStringLiteral(" \u00A0 "), std::nullopt, true},
        {QStringLiteral("10 0"), std::nullopt},
        {QStringLiteral("1 2,5"), std::nullopt},
        {QStringLiteral("1,000.50"), std::nullopt},
        {QStringLiteral("1.250,50"), std::nullopt},
        {QStringLiteral("12,5,0"), std::nullopt},
        {QStringLiteral("1 0000"), std::nullopt},
        {QStringLiteral("1  000"), std::nullopt},
        {QStringLiteral("1 000 00"), std::nullopt},
        {QStringLiteral("1 000e3"), std::nullopt},
        {QStringLiteral("abc"), std::nullopt},
        {QStringLiteral("12abc"), std::nullopt},
        {QStringLiteral("12-5"), std::nullopt},
        {QStringLiteral("--5"), std::nullopt},
        {QStringLiteral("€"), std::nullopt},
        {QStringLiteral(","), std::nullopt},
        {QStringLiteral("inf"), std::nullopt},
        {QStringLiteral("nan"), std::nullopt},
        {QStringLiteral("1e999"), std::nullopt},
        {QStringLiteral("1000000000001"), std::nullopt},
        {QStringLiteral("-2e12"), std::nullopt},
        {QStringLiteral("12 %"), std::nullopt},
        {QStringLiteral("\u0661\u0662"), std::nullopt},
        {QStringLiteral("1\u2009000"), std::nullopt},
        {QStringLiteral("1\u200B000"), std::nullopt},
    };
    return cases;
}

// Whole months, days and counts (readTypedWhole).
inline const std::vector<TypedCase>& typedWholeCases()
{
    // Fractions are refused, not rounded, and so is "1e2", although an amount may carry an
    // exponent. Negative numbers pass. The twenty nines exceed even an unsigned 64-bit integer, so
    // overflow has to end in a refusal.
    static const std::vector<TypedCase> cases = {
        {QStringLiteral("12"), 12},
        {QStringLiteral(" 36 "), 36},
        {QStringLiteral("1 000"), 1000},
        {QStringLiteral("-5"), -5},
        {QStringLiteral("+5"), 5},
        {QStringLiteral(""), std::nullopt, true},
        {QStringLiteral("12.5"), std::nullopt},
        {QStringLiteral("12,5"), std::nullopt},
        {QStringLiteral("1e2"), std::nullopt},
        {QStringLiteral("12 €"), std::nullopt},
        {QStringLiteral("10 0"), std::nullopt},
        {QStringLiteral("trente"), std::nullopt},
        {QStringLiteral("99999999999999999999"), std::nullopt},
    };
    return cases;
}

// Percentages from 0 to 100 (readTypedRate).
inline const std::vector<TypedCase>& typedRateCases()
{
    // Both bounds belong to the range: 0 and 100 pass, -1 and 100,01 do not. The percent sign is
    // taken here and the euro sign refused, the reverse of amounts.
    static const std::vector<TypedCase> cases = {
        {QStringLiteral("20"), 20},
        {QStringLiteral("5,5"), 5.5},
        {QStringLiteral("5,5 %"), 5.5},
        {QStringLiteral("0"), 0},
        {QStringLiteral("100"), 100},
        {QStringLiteral(""), std::nullopt, true},
        {QStringLiteral("100,01"), std::nullopt},
        {QStringLiteral("-1"), std::nullopt},
        {QStringLiteral("1 000"), std::nullopt},
        {QStringLiteral("20 €"), std::nullopt},
        {QStringLiteral("vingt"), std::nullopt},
    };
    return cases;
}

} // namespace vermix::testing
