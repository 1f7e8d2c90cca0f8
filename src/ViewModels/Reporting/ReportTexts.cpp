/*
 * Turns report figures and labels into display text: a number is formatted by numtext, then gets
 * its sign, unit or suffix. What an absent value becomes depends on the function: a dash, a zero
 * or an empty text.
 */
#include "ViewModels/Reporting/ReportTexts.hpp"

#include "Models/NumberText.hpp"
#include "ViewModels/ViewModelSupport.hpp"

namespace vermix::reporttext {

namespace {
const QString kDash = QStringLiteral("—");
const QString kEuro = QStringLiteral(" €");
QString fixed(double value, int decimals) { return qstr(numtext::fixed(value, decimals)); }
} // namespace

QString wholeEuros(std::optional<double> value) { return value ? fixed(*value, 0) + kEuro : kDash; }

QString euros(double value) { return fixed(value, 2) + kEuro; }

// The sign is chosen before rounding: -0.004 gets no "+" and keeps the minus of its own formatted
// text.
QString signedEuros(double value) { return (value >= 0 ? QStringLiteral("+") : QString()) + euros(value); }

QString amount(double value) { return fixed(value, 2); }

QString signedWholeEuros(std::optional<double> delta)
{
    const double value = delta.value_or(0);
    return (value >= 0 ? QStringLiteral("+") : QString()) + fixed(value, 0) + kEuro;
}

QString signedPercent(std::optional<double> percent)
{
    if (!percent)
        return kDash;
    return (*percent >= 0 ? QStringLiteral("+") : QString()) + fixed(*percent, 0) + QLatin1Char('%');
}

QString ratio(std::optional<double> value, const QString& suffix) { return value ? fixed(*value, 1) + suffix : kDash; }

QString accountLine(const std::string& account, const std::optional<std::string>& label)
{
    return qstr(account) + QStringLiteral(" · ") + qstr(label.value_or(""));
}

QString monthCategory(std::int64_t year, std::int64_t month)
{
    return qstr(numtext::integer(month)) + QLatin1Char('/') + qstr(numtext::integer(year));
}

QString ledgerWording(const GeneralLedgerRowDto& row)
{
    // Presence decides, not content: a third party name that is present but empty gives an empty
    // cell and does not fall through to the label.
    if (row.thirdPartyName)
        return qstr(*row.thirdPartyName);
    if (row.lineLabel)
        return qstr(*row.lineLabel);
    return qstr(row.description.value_or(""));
}

QString ledgerLineCount(const GeneralLedgerDto& ledger)
{
    // The total wins even when it differs from the number of rows held; with neither, the count is
    // 0.
    const std::int64_t count =
        ledger.total ? *ledger.total : std::int64_t(ledger.rows ? ledger.rows->size() : 0);
    return qstr(numtext::integer(count)) + QStringLiteral(" ligne(s)");
}

} // namespace vermix::reporttext
