/*
 * Answers the treasury and security forecasts and the health ratios from the company's shared
 * books. Each handler holds the books and computes its figures anew for every request, so what was
 * booked since the last one shows in the next. Both forecasts come from the same cashForecast
 * projection and differ in the horizons and fields they copy. Nothing is stored here.
 */
#include "support/FakeServerCash.hpp"

#include "support/FakeServerAccounting.hpp"
#include "support/FakeServerBooks.hpp"
#include "support/FakeServerFigures.hpp"
#include "support/FakeServerTreasury.hpp"

#include "Models/AdminModels.hpp"
#include "Models/NumberText.hpp"
#include "Models/TreasuryModels.hpp"
#include "Models/WireWriter.hpp"

#include <QDate>
#include <QString>

#include <algorithm>
#include <cmath>

namespace vermix::testing {

namespace {

using money::cents;
using money::euros;

// The "days" query: `fallback` when absent or unreadable, within a year.
int daysOf(const RecordedRequest& request, int fallback)
{
    // Clamping happens on 64 bits, before the narrowing to int: 0 becomes 1, 400 becomes 366.
    const auto days = numtext::parseInteger(request.queryParam("days").value_or(""));
    return int(std::clamp<std::int64_t>(days.value_or(fallback), 1, 366));
}

// The ratios of the cash at bank against the invoices still owed and the
// bank's outflows: of the last 90 days for the days left, of the last six
// months for the monthly charges, both counted back from the company's day
// (an operation of that day counts), so that one more operation moves them
// by its own amount only.
TreasuryHealthRatiosDto healthRatios(CompanyBooks& books)
{
    TreasuryHealthRatiosDto dto;
    const double cash = cashAtBank(books);
    const ThirdPartyBalances parties = thirdPartyBalances(books);
    dto.netTreasury = cash;
    dto.currency = "EUR";
    dto.customerBalance = parties.customers;
    dto.supplierBalance = parties.suppliers;
    // The subtraction is made in cents so that no binary fraction is left over in the result.
    dto.bfrEstimate = euros(cents(parties.customers) - cents(parties.suppliers));
    const auto movements = books.bank()->movements();
    const QDate last = QDate::fromString(QString::fromStdString(books.today()), Qt::ISODate);
    // With no movement or an unreadable company day, the reply keeps the balances set above and
    // leaves the burn figures and days of cash at their defaults.
    if (movements.empty() || !last.isValid())
        return dto;
    // Sums the outflows as a positive number of cents. The start day is excluded and the company's
    // day included: from 2026-04-10, 90 days back is 2026-01-10, so 11 January to 10 April count,
    // exactly 90 days. ISO dates compare correctly as text.
    const auto outflows = [&](const QDate& from) {
        std::int64_t total = 0;
        for (const auto& [date, amount] : movements)
            if (amount < 0 && date > from.toString(Qt::ISODate).toStdString() && date <= books.today())
                total -= cents(amount);
        return total;
    };
    // 900000 cents over the window make 9000.00, or 100.00 a day; with 4550.00 in cash that gives
    // 45.5 days left.
    const double daily = double(outflows(last.addDays(-90))) / 100.0 / 90.0;
    dto.avgDailyBurn = euros(cents(daily));
    dto.monthlyBurn = euros(cents(double(outflows(last.addMonths(-6))) / 100.0 / 6.0));
    // The unrounded daily figure is the divisor, so the rounding of avgDailyBurn does not shift
    // the result. Without outflows the field stays at its default instead of dividing by zero.
    if (daily > 0)
        dto.daysOfCashLeft = std::round(cash / daily * 10.0) / 10.0;
    return dto;
}

TreasuryForecastDto forecastOf(CompanyBooks& books, int days)
{
    const CashForecast forecast = cashForecast(books, days);
    TreasuryForecastDto dto;
    dto.currentBalance = forecast.currentBalance;
    dto.currency = "EUR";
    dto.days = days;
    dto.overdueTotal = forecast.overdueSupplierTotal;
    dto.projected30 = forecast.projected(30);
    dto.projected60 = forecast.projected(60);
    dto.projected90 = forecast.projected(90);
    dto.lowestProjectedBalance = forecast.lowestBalance;
    dto.lowestProjectedDate = forecast.lowestDate;
    // Creates the list first, so that a forecast without events carries an empty list and not an
    // absent one.
    dto.events.emplace();
    for (const auto& e : forecast.events)
        dto.events->push_back({e.date, e.label, e.amount, e.kind, e.runningBalance});
    return dto;
}

// The same projection with a 180-day horizon, and without the currency, the overdue total or the
// 60-day figure of the treasury's reply.
SecurityForecastDto securityForecastOf(CompanyBooks& books, int days)
{
    const CashForecast forecast = cashForecast(books, days);
    SecurityForecastDto dto;
    dto.currentBalance = forecast.currentBalance;
    dto.projected30 = forecast.projected(30);
    dto.projected90 = forecast.projected(90);
    dto.projected180 = forecast.projected(180);
    dto.lowestBalance = forecast.lowestBalance;
    dto.lowestBalanceDate = forecast.lowestDate;
    for (const auto& e : forecast.events)
        dto.events.push_back({e.date, e.label, e.amount, e.kind, e.runningBalance});
    return dto;
}

} // namespace

void routeTreasuryFigures(FakeServer& server)
{
    server.route("GET", "/api/v1/treasury/forecast", [books = server.books()](const RecordedRequest& request) {
        return FakeReply::json(200, wire::writeRecord(forecastOf(*books, daysOf(request, 90))));
    });
    server.route("GET", "/api/v1/treasury/health-ratios", [books = server.books()](const RecordedRequest&) {
        return FakeReply::json(200, wire::writeRecord(healthRatios(*books)));
    });
}

void routeSecurityForecast(FakeServer& server)
{
    // The default of 180 days matches the furthest horizon the reply copies.
    server.route("GET", "/api/v1/security/forecast", [books = server.books()](const RecordedRequest& request) {
        return FakeReply::json(200, wire::writeRecord(securityForecastOf(*books, daysOf(request, 180))));
    });
}

} // namespace vermix::testing
