/*
 * Builds the months of transactions still to classify and formats the texts shown with them.
 * pendingMonths() filters the server's groups against the set of booked ids and stores pointers
 * instead of copies. The groups passed in must therefore stay alive and unchanged for as long as
 * the result is used.
 */
#include "ViewModels/Treasury/PendingTransactions.hpp"

#include "Models/NumberText.hpp"
#include "ViewModels/ViewModelSupport.hpp"

namespace vermix::treasury {

std::vector<PendingMonth> pendingMonths(const std::vector<MonthGroupDto>& groups,
                                        const std::unordered_set<std::int64_t>& booked)
{
    std::vector<PendingMonth> months;
    months.reserve(groups.size());
    for (const auto& group : groups) {
        // A group without a transactions array is skipped, just like one whose transactions are
        // all booked.
        if (!group.transactions)
            continue;
        PendingMonth month;
        month.group = &group;
        month.pending.reserve(group.transactions->size());
        for (const auto& transaction : *group.transactions)
            if (!booked.contains(transaction.bridgeTransactionId))
                month.pending.push_back(&transaction);
        if (!month.pending.empty())
            months.push_back(std::move(month));
    }
    return months;
}

QString countLabel(std::size_t count)
{
    // French uses the singular for zero as well as one, so 0 gives "0 opération".
    return qstr(numtext::integer(std::int64_t(count))) + (count < 2 ? QStringLiteral(" opération") : QStringLiteral(" opérations"));
}

QString netText(double net)
{
    // The sign test accepts a negative zero, and adding 0.0 keeps that zero from bringing its own
    // minus sign.
    return (net >= 0 ? QStringLiteral("+") : QString()) + qstr(numtext::twoDecimals(net + 0.0)) + QStringLiteral(" €");
}

QString endBalanceText(double endBalance)
{
    return QStringLiteral("Solde : ") + qstr(numtext::twoDecimals(endBalance)) + QStringLiteral(" €");
}

QString titleCased(const QString& text)
{
    QString out;
    out.reserve(text.size());
    bool wordStart = true;
    // Only white space starts a new word, so "saint-denis" becomes "Saint-denis". A leading digit
    // uses up the word start, so "1er" stays as it is.
    for (const QChar c : text) {
        if (c.isSpace()) {
            out += c;
            wordStart = true;
            continue;
        }
        out += wordStart ? c.toUpper() : c.toLower();
        wordStart = false;
    }
    return out;
}

QString transactionDescription(const BridgeTransactionDto& transaction)
{
    return transaction.description ? qstr(*transaction.description) : QStringLiteral("(sans libellé)");
}

} // namespace vermix::treasury
