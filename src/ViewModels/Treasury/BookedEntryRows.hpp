#pragma once

// What a booked bank entry shows in the "Classées" list and what its
// reassignment starts from: the bank line (512), the line it was booked to (a
// supplier 401 or customer 411 line first, else the first line off the bank),
// the assignment text and the bank movement's signed amount. Pure functions.

#include "Models/AccountingModels.hpp"

#include <QString>

#include <string>
#include <vector>

namespace vermix::treasury {

// The first line on a 512 account; none without one.
const AccountingEntryLineDto* bankLine(const AccountingEntryDto& entry);
// The first 401 or 411 line; else the first line not on a 512 account (a line
// without account number qualifies); none when only bank lines remain.
const AccountingEntryLineDto* assignedLine(const AccountingEntryDto& entry);
// "supplier" for a 401 account, "customer" for 411, "other" otherwise.
std::string partyTypeForAccount(const std::string& accountNumber);
// "Fournisseur · Alpha", "Client · Beta", "626 · Frais postaux", "—".
QString assignedLabel(const AccountingEntryDto& entry);
// The bank line's debit when above zero, else minus its credit; 0 without a bank line.
double bankAmount(const AccountingEntryDto& entry);
// "+120.00 €", "-35.50 €": zero counts as incoming.
QString bankAmountText(double amount);
// How many entries carry the mark (an absent mark counts as not reconciled).
std::size_t reconciledCount(const std::vector<AccountingEntryDto>& entries);
// "(sans libellé)" for an entry without description.
QString entryDescription(const AccountingEntryDto& entry);

} // namespace vermix::treasury
