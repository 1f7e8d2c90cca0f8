#pragma once

// The number texts of the report views: printf-style with no locale (a point
// as decimal separator, no grouping, a leading minus), made by the one number
// helper, and the few fallbacks the views choose for absent values.

#include "Models/ReportingModels.hpp"

#include <QString>

#include <optional>

namespace vermix::reporttext {

// "%.0f €": 1234.56 → "1235 €", -0.4 → "-0 €"; absent → "—".
QString wholeEuros(std::optional<double> value);
// "%.2f €".
QString euros(double value);
// "%@%.2f €": "+" before a zero or positive value.
QString signedEuros(double value);
// "%.2f" without currency: table cells.
QString amount(double value);
// "%@%.0f €": "+" when the difference is absent or not negative (absent shows +0 €).
QString signedWholeEuros(std::optional<double> delta);
// "%@%.0f%%": "+12%", "-4%"; absent → "—".
QString signedPercent(std::optional<double> percent);
// "%.1f" then the suffix: "12.3%", "1.5×"; absent → "—".
QString ratio(std::optional<double> value, const QString& suffix);
// "401 · Fournisseurs"; without label "401 · ".
QString accountLine(const std::string& account, const std::optional<std::string>& label);
// "3/2025".
QString monthCategory(std::int64_t year, std::int64_t month);
// The wording cell of a ledger line: third party, else line label, else description.
QString ledgerWording(const GeneralLedgerRowDto& row);
// The count under the ledger: the server's total, else the rows received.
QString ledgerLineCount(const GeneralLedgerDto& ledger);

} // namespace vermix::reporttext
