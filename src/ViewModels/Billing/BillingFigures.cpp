/*
 * Turns the server's billing records into the French texts shown on the schedule and dashboard
 * tabs. The functions keep no state and can be called in any order: each takes a record or a
 * number, settles its absent fields and returns a finished value. Numbers go through the numtext
 * helpers, and the unit or label is joined on afterwards.
 */
#include "ViewModels/Billing/BillingFigures.hpp"

#include "Models/NumberText.hpp"
#include "ViewModels/ViewModelSupport.hpp"

namespace vermix::billingfigures {

namespace {

QString integerText(std::int64_t value)
{
    return qstr(numtext::integer(value));
}

} // namespace

QString euros(double value)
{
    return qstr(numtext::twoDecimals(value)) + QStringLiteral(" €");
}

QString wholeEuros(double value)
{
    return qstr(numtext::noDecimals(value)) + QStringLiteral(" €");
}

QString overdueHeading(const BillingPaymentScheduleDto& schedule)
{
    return QStringLiteral("En retard — ") + euros(schedule.overdueTotal.value_or(0));
}

QString upcomingHeading(const BillingPaymentScheduleDto& schedule)
{
    return QStringLiteral("À venir — ") + euros(schedule.upcomingTotal.value_or(0));
}

QString scheduleTitle(const BillingPaymentScheduleItemDto& item)
{
    return qstr(item.invoiceNumber.value_or("")) + QStringLiteral(" — ") + qstr(item.customerName.value_or(""));
}

std::optional<ScheduleDay> scheduleDay(const BillingPaymentScheduleItemDto& item, bool isOverdue)
{
    // An overdue row without its day count falls through to the next test, so it can still show a
    // "dans … j" text, which is not marked overdue.
    if (isOverdue && item.daysOverdue)
        return ScheduleDay {integerText(*item.daysOverdue) + QStringLiteral(" j de retard"), true};
    if (item.daysUntilDue)
        return ScheduleDay {QStringLiteral("dans ") + integerText(*item.daysUntilDue) + QStringLiteral(" j"), false};
    return std::nullopt;
}

std::vector<StatTile> statTiles(const BillingDashboardDto& dashboard)
{
    // The three amounts are shown without decimals, while the pending quotes are a count and carry
    // no unit.
    std::vector<StatTile> tiles {
        {QStringLiteral("Facturé"), wholeEuros(dashboard.totalInvoiced.value_or(0)), TileTone::plain},
        {QStringLiteral("Impayés"), wholeEuros(dashboard.unpaidAmount.value_or(0)), TileTone::red},
        {QStringLiteral("En retard"), wholeEuros(dashboard.overdueAmount.value_or(0)), TileTone::orange},
        {QStringLiteral("Devis en attente"), integerText(dashboard.quotesPending.value_or(0)), TileTone::plain},
    };
    // An unknown rate adds no tile, because "0 %" would read as a real result; the list therefore
    // holds four or five tiles.
    if (dashboard.quotesConversionRate)
        tiles.push_back({QStringLiteral("Taux transfo. devis"),
                         qstr(numtext::noDecimals(*dashboard.quotesConversionRate)) + QStringLiteral(" %"),
                         TileTone::green});
    return tiles;
}

QString monthLabel(const BillingMonthlyAmountDto& month)
{
    // The remainder is not padded: 2025 % 100 gives 25, but 2005 % 100 gives 5.
    return integerText(month.month) + QLatin1Char('/') + integerText(month.year % 100);
}

QString lineName(const BillingLineAmountDto& line)
{
    return line.businessLineName ? qstr(*line.businessLineName) : QStringLiteral("Non catégorisé");
}

QString invoiceCountText(std::int64_t count)
{
    return integerText(count) + QStringLiteral(" facture(s)");
}

bool showsTurnoverByLine(const BillingDashboardDto& dashboard)
{
    // An absent list counts as too short, and the test before && keeps size() from being read on
    // it.
    return dashboard.byBusinessLine && dashboard.byBusinessLine->size() >= 2;
}

QString topCustomerName(const BillingTopCustomerDto& customer)
{
    return customer.customerName ? qstr(*customer.customerName) : QStringLiteral("—");
}

} // namespace vermix::billingfigures
