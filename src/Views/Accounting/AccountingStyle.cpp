/*
 * Formats accounting amounts as two-decimal text; amounts in cents pass through fromCents() first,
 * so both share one formatter.
 */
#include "Views/Accounting/AccountingStyle.hpp"

#include "Models/NumberText.hpp"
#include "ViewModels/Accounting/LedgerGrouping.hpp"

namespace vermix {

QString accountingAmount(double value)
{
    return qstr(numtext::twoDecimals(value));
}

QString accountingCents(std::int64_t cents)
{
    return qstr(numtext::twoDecimals(fromCents(cents)));
}

} // namespace vermix
