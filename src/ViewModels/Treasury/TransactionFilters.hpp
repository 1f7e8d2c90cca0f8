#pragma once

// The treasury's pure calculations on typed and received texts: the filter
// query of the two lists and of the export, the date of a classification,
// the booked-transaction ids read from entry references and the fiscal-year
// picker's entries. No I/O, no widgets: every rule here is tested by table.
//
// The search text is percent-encoded as one query value (an "&", "=", "+"
// or "#" typed by the user never starts another parameter).

#include "Models/CoreModels.hpp"
#include "Models/AccountingModels.hpp"

#include <QDate>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace vermix::treasury {

// The filter query: empty, or "&" then the search, lower and upper bound
// parameters that are set, in that order, joined by "&".
QString filterQueryParams(const QString& searchText, const QString& minAmountText, const QString& maxAmountText);

// Whether any filter text is entered (a search of blanks and tabs only is none;
// the bounds count as soon as they hold a character).
bool hasActiveFilters(const QString& searchText, const QString& minAmountText, const QString& maxAmountText);

// The search with blanks and tabs removed at both ends (line breaks kept).
QString trimmedSearch(const QString& searchText);

// A bound read as an amount ("1 000,50 €" reads as 1000.5); none when empty or unreadable.
std::optional<double> readBound(const QString& boundText);

// A transaction date as "yyyy-MM-dd": an ISO or "dd/MM/yyyy" date is written
// again as ISO, an absent or empty text gives `today`, any other text its
// first ten characters.
QString normalizedDate(const std::optional<std::string>& text, const QDate& today);

// The aggregator transaction id of a booked entry's source reference:
// "bridge:123" and "123" give 123; a sign is allowed, nothing else.
std::optional<std::int64_t> bookedTransactionId(const std::optional<std::string>& sourceRef);

// The ids of every reference that reads, in one set.
std::unordered_set<std::int64_t> bookedTransactionIds(const std::vector<AccountingEntryRefDto>& entries);

// The fiscal-year picker: "Tous les exercices" (id 0) first, then each year
// by its name, or "Exercice <id>" without one.
std::vector<FiscalYearOption> fiscalYearOptions(const std::vector<FiscalYearDto>& years);

// The default choice: the open year with the greatest start date (text
// order, first received on a tie), else the all-years entry.
FiscalYearOption defaultFiscalYear(const std::vector<FiscalYearOption>& options, const std::vector<FiscalYearDto>& years);

} // namespace vermix::treasury
