#pragma once

// The "À classer" list as the tab shows it: the server's month groups with
// the transactions already booked left out, and the texts of a card. Pure
// functions over the view model's state: one pass, one hash look-up per
// transaction.

#include "Models/TreasuryModels.hpp"

#include <QString>

#include <cstdint>
#include <unordered_set>
#include <vector>

namespace vermix::treasury {

// A month that still holds transactions to classify.
struct PendingMonth {
    const MonthGroupDto* group = nullptr;
    std::vector<const BridgeTransactionDto*> pending;
};

// The months in server order, each with its transactions not in `booked`;
// months left with none are dropped.
std::vector<PendingMonth> pendingMonths(const std::vector<MonthGroupDto>& groups,
                                        const std::unordered_set<std::int64_t>& booked);

// "1 opération", "2 opérations".
QString countLabel(std::size_t count);
// "+1250.50 €", "-80.00 €": zero counts as positive.
QString netText(double net);
// "Solde : 1234.57 €".
QString endBalanceText(double endBalance);
// "mars 2025" → "Mars 2025": each word's first letter upper case, the rest lower case.
QString titleCased(const QString& text);
// "(sans libellé)" for a transaction without description.
QString transactionDescription(const BridgeTransactionDto& transaction);

} // namespace vermix::treasury
