#pragma once

// Amounts as French users read and type them: "1 250,50". Shown with a narrow
// no-break space between thousands and a decimal comma; read back with any
// kind of space between the digits, a comma or a point, and a euro sign
// before or after. Nothing else reads as an amount.

#include <QString>

#include <optional>

namespace vermix {

// "-1 234,50" (grouping by U+202F, two decimals, correctly rounded).
QString frenchAmount(double value);

struct FrenchAmountReading {
    std::optional<double> value; // none for an empty or unreadable text
    bool empty = false;
};

FrenchAmountReading readFrenchAmount(const QString& text);

} // namespace vermix
