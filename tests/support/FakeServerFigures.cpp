/*
 * Computes the company's accounting figures from the in-memory books: yearly totals, corporate
 * tax, unpaid invoices, cash at bank and a cash forecast. Each call reads the books afresh and
 * keeps nothing between calls. Ledger figures go from posted lines, cut to a fiscal year, through
 * the yearly totals to the tax estimate; the forecast starts from the bank balance and adds dated
 * events to it. Amounts are summed in integer cents and turned back into euros at the end, so
 * additions don't drift. Dates are compared as ISO text, whose alphabetical order is also
 * chronological.
 */
#include "support/FakeServerFigures.hpp"

#include "support/FakeServerBilling.hpp"
#include "support/FakeServerBooks.hpp"
#include "support/FakeServerFixedAssets.hpp"
#include "support/FakeServerPurchases.hpp"
#include "support/FakeServerTreasury.hpp"

#include <QDate>

#include <algorithm>
#include <cmath>

namespace vermix::testing {

namespace {

using money::cents;
using money::euros;

bool startsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

// Empty or malformed text gives an invalid date, which the forecast tests with isValid() to skip
// records without a usable date.
QDate dateOf(const std::string& text)
{
    return QDate::fromString(QString::fromStdString(text), Qt::ISODate);
}

std::string iso(const QDate& date)
{
    return date.toString(Qt::ISODate).toStdString();
}

// The months between two occurrences of a series; 0 for a weekly one, -1 when unknown.
int monthsOf(const std::string& frequency)
{
    if (frequency == "monthly")
        return 1;
    if (frequency == "quarterly")
        return 3;
    if (frequency == "yearly" || frequency == "annual")
        return 12;
    if (frequency == "weekly")
        return 0;
    return -1;
}

// Counts from the anchor rather than from the previous occurrence, so a short month doesn't shift
// the later ones: from 31 January, count 1 gives 28 February and count 2 gives 31 March. The -1 of
// an unknown frequency must be filtered out before calling.
QDate step(const QDate& anchor, int months, int count)
{
    return months == 0 ? anchor.addDays(7 * count) : anchor.addMonths(months * count);
}

} // namespace

// With an id, finds that year whatever its status; without one, the open year that starts last.
// Empty when nothing matches.
std::optional<FiscalYearFullDto> fiscalYearOf(CompanyBooks& books, std::optional<std::int64_t> id)
{
    std::optional<FiscalYearFullDto> found;
    for (const auto& year : books.ledger()->fiscalYears()) {
        if (id ? year.id == *id
               : year.status == std::optional<std::string>("open")
                     && (!found || year.startDate.value_or("") > found->startDate.value_or("")))
            found = year;
    }
    return found;
}

// Both bounds are inclusive. A missing start lets in everything from the beginning, a missing end
// everything up to 9999.
PostedLines linesOf(const PostedLines& lines, const FiscalYearFullDto& year)
{
    const std::string from = year.startDate.value_or("");
    const std::string to = year.endDate.value_or("9999-12-31");
    PostedLines out;
    for (const auto& l : lines)
        if (l.date >= from && l.date <= to)
            out.push_back(l);
    return out;
}

// Accounts in 70 count in both revenue and income, as they also start with 7. Expenses flip the
// sign because they normally sit on the debit side: 1000 credited to 706 and 400 debited to 601
// give revenue 1000, income 1000, expenses 400, result 600.
YearTotals yearTotals(const PostedLines& yearLines)
{
    std::int64_t revenue = 0, income = 0, expenses = 0;
    for (const auto& l : yearLines) {
        const auto& account = l.line.accountNumber;
        const std::int64_t credit = l.line.creditCents - l.line.debitCents;
        if (startsWith(account, "70"))
            revenue += credit;
        if (startsWith(account, "7"))
            income += credit;
        if (startsWith(account, "6"))
            expenses -= credit;
    }
    return {euros(revenue), euros(income), euros(expenses), euros(income - expenses)};
}

ThirdPartyBalances thirdPartyBalances(CompanyBooks& books)
{
    return {unpaidInvoices(books).amount, books.purchases()->dashboard().unpaidAmount.value_or(0)};
}

double cashAtBank(CompanyBooks& books)
{
    std::int64_t total = 0;
    for (const auto& account : books.bank()->accounts())
        total += cents(account.balance.value_or(0));
    return euros(total);
}

double corporateTax(double result)
{
    if (result <= 0)
        return 0;
    constexpr double kReducedCeiling = 42500;
    const double tax = std::min(result, kReducedCeiling) * 0.15 + std::max(0.0, result - kReducedCeiling) * 0.25;
    return euros(cents(tax));
}

CorporateTaxFigures corporateTaxFigures(CompanyBooks& books, const FiscalYearFullDto& year)
{
    const YearTotals totals = yearTotals(linesOf(books.ledger()->postedLines(), year));
    CorporateTaxFigures out;
    out.revenue = totals.revenue;
    out.expenses = totals.expenses;
    // The register counts the depreciation still to post for the company's year only.
    if (year.startDate.value_or("").substr(0, 4) == books.today().substr(0, 4))
        out.plannedDepreciation = books.assets()->summary().currentYearUnpostedDepreciation;
    // The income statement's result: depreciation counts once posted, as on every other screen.
    out.result = totals.result;
    out.estimatedAmount = corporateTax(out.result);
    return out;
}

// Overdue and upcoming items both count towards the number and amount; an absent list counts as
// empty.
UnpaidInvoices unpaidInvoices(CompanyBooks& books)
{
    const BillingPaymentScheduleDto schedule = books.billing()->schedule();
    UnpaidInvoices out;
    std::int64_t amount = 0;
    for (const auto* list : {&schedule.overdue, &schedule.upcoming})
        for (const auto& item : list->value_or(std::vector<BillingPaymentScheduleItemDto> {})) {
            ++out.count;
            amount += cents(item.remaining);
        }
    out.amount = euros(amount);
    out.overdueCount = std::int64_t(schedule.overdue.value_or(std::vector<BillingPaymentScheduleItemDto> {}).size());
    return out;
}

// Takes the running balance of the last event up to the limit day, so events must be sorted and
// their balances filled, as cashForecast does. From 1000, with -300 on day 5 and +200 on day 10,
// projected(7) is 700.
double CashForecast::projected(int days) const
{
    const std::string limit = iso(dateOf(start).addDays(days));
    double balance = currentBalance;
    for (const auto& event : events)
        if (event.date <= limit)
            balance = event.runningBalance;
    return balance;
}

CashForecast cashForecast(CompanyBooks& books, int days)
{
    CashForecast out;
    const QDate start = dateOf(books.today());
    const QDate end = start.addDays(days);
    out.start = iso(start);
    out.currentBalance = cashAtBank(books);

    std::vector<CashEvent> events;
    for (const auto& series : books.bank()->recurringSeries()) {
        const int months = monthsOf(series.frequency.value_or(""));
        QDate anchor = dateOf(series.nextExpectedDate.value_or(""));
        // Without a next date, expects the series one period after its last one; with neither date
        // it is skipped below.
        if (!anchor.isValid() && months >= 0)
            anchor = step(dateOf(series.lastDate.value_or("")), months, 1);
        if (months < 0 || !anchor.isValid())
            continue;
        int count = 0;
        // Skips occurrences before today: a monthly anchor of 31 January seen on 10 March stops at
        // count 2, 31 March.
        while (step(anchor, months, count) < start)
            ++count;
        for (QDate date = step(anchor, months, count); date <= end; date = step(anchor, months, ++count))
            events.push_back({iso(date), series.label.value_or(""), series.averageAmount, "recurring", 0});
    }
    const auto sales = books.billing()->schedule();
    for (const auto& item : sales.upcoming.value_or(std::vector<BillingPaymentScheduleItemDto> {}))
        if (const QDate due = dateOf(item.dueDate.value_or("")); due.isValid() && due >= start && due <= end)
            events.push_back({iso(due), item.customerName.value_or("") + " - facture " + item.invoiceNumber.value_or(""),
                              item.remaining, "receivable", 0});
    const auto purchases = books.purchases()->schedule();
    for (const auto& item : purchases.upcoming.value_or(std::vector<PurchasePaymentScheduleItemDto> {}))
        if (const QDate due = dateOf(item.dueDate.value_or("")); due.isValid() && due >= start && due <= end)
            events.push_back({iso(due), item.supplierName.value_or("") + " - facture " + item.invoiceNumber.value_or(""),
                              -item.remaining, "payable", 0});
    // Reported apart: overdue supplier invoices don't become events, so they don't lower the
    // running balance.
    out.overdueSupplierTotal = purchases.overdueTotal.value_or(0);

    // Stable, so events of one day keep their insertion order (recurring, receivable, payable),
    // which decides the intermediate balances and possibly the lowest one.
    std::stable_sort(events.begin(), events.end(), [](const CashEvent& a, const CashEvent& b) { return a.date < b.date; });
    std::int64_t running = cents(out.currentBalance);
    std::int64_t lowest = running;
    // Today's balance is the first candidate, and the strict comparison below keeps the earliest
    // date when the same low is reached again.
    out.lowestDate = out.start;
    for (auto& event : events) {
        running += cents(event.amount);
        event.runningBalance = euros(running);
        if (running < lowest) {
            lowest = running;
            out.lowestDate = event.date;
        }
    }
    out.lowestBalance = euros(lowest);
    out.events = std::move(events);
    return out;
}

} // namespace vermix::testing
