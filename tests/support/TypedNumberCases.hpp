#pragma once

// The texts a user may type in a number field and what every field must read
// from them: one table for the shared reader and for each field built on it.

#include <QString>

#include <optional>
#include <vector>

namespace vermix::testing {

struct TypedCase {
    QString text;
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
        {QStringLiteral("10 0")},
        {QStringLiteral("1 2,5")},
        {QStringLiteral("1,000.50")},
        {QStringLiteral("1.250,50")},
        {QStringLiteral("12,5,0")},
        {QStringLiteral("1 0000")},
        {QStringLiteral("1  000")},
        {QStringLiteral(" 000")},
        {QStringLiteral("1 000e3")},
        {QStringLiteral("abc")},
        {QStringLiteral("12abc")},
        {QStringLiteral("12-5")},
        {QStringLiteral("--5")},
        {QStringLiteral("€")},
        {QStringLiteral(",")},
        {QStringLiteral("inf")},
        {QStringLiteral("nan")},
        {QStringLiteral("1e999")},
        {QStringLiteral("1000000000001")},
        {QStringLiteral("-2e12")},
        {QStringLiteral("12 %")},
        {QStringLiteral("\u0661\u0662")},
        {QStringLiteral("1\u2009000")},
        {QStringLiteral("1\u200B000")},
    };
    return cases;
}

// Whole months, days and counts (readTypedWhole).
inline const std::vector<TypedCase>& typedWholeCases()
{
    static const std::vector<TypedCase> cases = {
        {QStringLiteral("12"), 12},
        {QStringLiteral(" 36 "), 36},
        {QStringLiteral("1 000"), 1000},
        {QStringLiteral("-5"), -5},
        {QStringLiteral("+5"), 5},
        {QStringLiteral(""), std::nullopt, true},
        {QStringLiteral("12.5")},
        {QStringLiteral("12,5")},
        {QStringLiteral("1e2")},
        {QStringLiteral("12 €")},
        {QStringLiteral("10 0")},
        {QStringLiteral("trente")},
        {QStringLiteral("99999999999999999999")},
    };
    return cases;
}

// Percentages from 0 to 100 (readTypedRate).
inline const std::vector<TypedCase>& typedRateCases()
{
    static const std::vector<TypedCase> cases = {
        {QStringLiteral("20"), 20},
        {QStringLiteral("5,5"), 5.5},
        {QStringLiteral("5,5 %"), 5.5},
        {QStringLiteral("0"), 0},
        {QStringLiteral("100"), 100},
        {QStringLiteral(""), std::nullopt, true},
        {QStringLiteral("100,01")},
        {QStringLiteral("-1")},
        {QStringLiteral("1 000")},
        {QStringLiteral("20 €")},
        {QStringLiteral("vingt")},
    };
    return cases;
}

} // namespace vermix::testing
