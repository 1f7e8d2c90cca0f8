/*
 * Derives the texts and amounts of a booked entry's row from its accounting lines. Lines are
 * chosen by the first digits of their account number: bankLine() feeds the signed amount, and
 * assignedLine() feeds the label and the starting values of the reclassification sheet. Missing
 * lines, numbers and names have fallback values, so incomplete entries still give a result. The
 * returned line pointers lead into the entry passed in and must not outlive it.
 */
#include "ViewModels/Treasury/BookedEntryRows.hpp"

#include "Models/NumberText.hpp"
#include "ViewModels/ViewModelSupport.hpp"

namespace vermix::treasury {

namespace {

// An absent account number is read as empty text, which matches none of the prefixes used here.
bool startsWith(const std::optional<std::string>& account, const char* prefix)
{
    return account.value_or("").starts_with(prefix);
}

const std::vector<AccountingEntryLineDto>& linesOf(const AccountingEntryDto& entry)
{
    // Static, so that the returned reference stays valid after the function ends.
    static const std::vector<AccountingEntryLineDto> none;
    return entry.lines ? *entry.lines : none;
}

} // namespace

const AccountingEntryLineDto* bankLine(const AccountingEntryDto& entry)
{
    for (const auto& line : linesOf(entry))
        if (startsWith(line.accountNumber, "512"))
            return &line;
    return nullptr;
}

const AccountingEntryLineDto* assignedLine(const AccountingEntryDto& entry)
{
    // The whole entry is searched for a party line before any other line is accepted. With lines
    // on 512, 627 and 401 in that order, the 401 line is returned although 627 comes first.
    for (const auto& line : linesOf(entry))
        if (startsWith(line.accountNumber, "401") || startsWith(line.accountNumber, "411"))
            return &line;
    for (const auto& line : linesOf(entry))
        if (!startsWith(line.accountNumber, "512"))
            return &line;
    return nullptr;
}

std::string partyTypeForAccount(const std::string& accountNumber)
{
    if (accountNumber.starts_with("401"))
        return "supplier";
    if (accountNumber.starts_with("411"))
        return "customer";
    return "other";
}

QString assignedLabel(const AccountingEntryDto& entry)
{
    const AccountingEntryLineDto* line = assignedLine(entry);
    if (!line)
        return QStringLiteral("—");
    const std::string party = line->thirdPartyName.value_or("");
    if (party.empty())
        return qstr(line->accountNumber.value_or("")) + QStringLiteral(" · ") + qstr(line->accountLabel.value_or(""));
    const QString kind = startsWith(line->accountNumber, "401") ? QStringLiteral("Fournisseur") : QStringLiteral("Client");
    return kind + QStringLiteral(" · ") + qstr(party);
}

double bankAmount(const AccountingEntryDto& entry)
{
    const AccountingEntryLineDto* line = bankLine(entry);
    if (!line)
        return 0;
    // A debit of 120 gives 120. With a debit of 0 and a credit of 35.5 the result is -35.5.
    if (line->debit > 0)
        return line->debit;
    return -line->credit + 0.0; // a zero credit is +0, drawn as incoming
}

QString bankAmountText(double amount)
{
    // Adding 0.0 turns a negative zero into a plain zero. Without it, -0.0 would pass the >= 0
    // test and could show a minus sign after the "+".
    const double shown = amount + 0.0;
    return (shown >= 0 ? QStringLiteral("+") : QString()) + qstr(numtext::twoDecimals(shown)) + QStringLiteral(" €");
}

std::size_t reconciledCount(const std::vector<AccountingEntryDto>& entries)
{
    std::size_t count = 0;
    for (const auto& entry : entries)
        count += entry.isReconciled.value_or(false) ? 1 : 0;
    return count;
}

QString entryDescription(const AccountingEntryDto& entry)
{
    return entry.description ? qstr(*entry.description) : QStringLiteral("(sans libellé)");
}

} // namespace vermix::treasury
