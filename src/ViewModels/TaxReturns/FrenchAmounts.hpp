#pragma once

// Amounts as French users read them: "1 250,50", with a narrow no-break space
// between thousands and a decimal comma. What they type is read back by
// readTypedAmount (TypedAmount.hpp).

#include <QString>


namespace vermix {

// "-1 234,50" (grouping by U+202F, two decimals, correctly rounded).
QString frenchAmount(double value);

} // namespace vermix
