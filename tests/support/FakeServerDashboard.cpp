#include "support/FakeServerDashboard.hpp"

#include "support/FakeServerBooks.hpp"
#include "support/FakeServerFigures.hpp"
#include "support/FakeServerFixedAssets.hpp"
#include "support/FakeServerTreasury.hpp"

#include "Models/CoreModels.hpp"
#include "Models/NumberText.hpp"
#include "Models/TreasuryModels.hpp"
#include "Models/WireWriter.hpp"

#include <QDate>
#include <QString>

#include <algorithm>
#include <cmath>
#include <map>

namespace vermix::testing {

namespace {

struct SummaryRecord {
    std::vector<KpiCard> kpis;
};
BOOST_DESCRIBE_STRUCT(SummaryRecord, (), (kpis))

const char* const kMonthLabels[] = {"janv.", "févr.", "mars", "avr.", "mai", "juin",
                                    "juil.", "août", "sept.", "oct.", "nov.", "déc."};

using money::cents;

// "+6,2 % sur 30 jours": the cash's change since the balance 30 days before
// the company's day; none without operations or a balance to compare with.
std::optional<std::string> cashChange(CompanyBooks& books, double cash)
{
    const auto movements = books.bank()->movements();
    const QDate last = QDate::fromString(QString::fromStdString(books.today()), Qt::ISODate);
    if (movements.empty() || !last.isValid())
        return std::nullopt;
    const std::string from = last.addDays(-30).toString(Qt::ISODate).toStdString();
    std::int64_t moved = 0;
    for (const auto& [date, amount] : movements)
        if (date > from)
            moved += cents(amount);
    const std::int64_t before = cents(cash) - moved;
    if (before == 0)
        return std::nullopt;
    std::string percent = numtext::fixed(double(moved) * 100.0 / double(std::llabs(before)), 1);
    if (percent.front() != '-')
        percent.insert(0, "+");
    std::replace(percent.begin(), percent.end(), '.', ',');
    return percent + " % sur 30 jours";
}

// The span a dashboard read asks for: the fiscal year "?fiscalYearId=N" names,
// or every year the ledger holds ("Tous les exercices"); the corporate tax is
// that year's estimate, or the open year's.
struct Span {
    FiscalYearFullDto years;
    FiscalYearFullDto taxYear;
    bool wholeYear = true; // the chart starts with the year's first month
};

FakeReply summary(CompanyBooks& books, const Span& span)
{
    const double cash = cashAtBank(books);
    const YearTotals totals = yearTotals(linesOf(books.ledger()->postedLines(), span.years));
    const UnpaidInvoices unpaid = unpaidInvoices(books);
    SummaryRecord out;
    out.kpis.push_back({"Solde bancaire", frenchAmount(cash), cashChange(books, cash)});
    out.kpis.push_back({"Chiffre d'affaires", frenchAmount(totals.revenue), std::nullopt});
    out.kpis.push_back({"Dépenses", frenchAmount(totals.expenses), std::nullopt});
    out.kpis.push_back({"Résultat", frenchAmount(totals.result), std::nullopt});
    out.kpis.push_back({"IS prévisionnel", frenchAmount(corporateTaxFigures(books, span.taxYear).estimatedAmount), std::nullopt});
    out.kpis.push_back({"Factures impayées", std::to_string(unpaid.count) + " (" + frenchAmount(unpaid.amount) + ")",
                        unpaid.overdueCount > 0 ? std::optional(std::to_string(unpaid.overdueCount) + " en retard")
                                                : std::nullopt});
    return FakeReply::json(200, wire::writeRecord(out));
}

// The cents of `total` that the first `count` of `months` months take, the
// cents left over going one each to the last months: all of them once every
// month counts, as the register has the year.
std::int64_t monthsShare(std::int64_t total, std::int64_t months, std::int64_t count)
{
    return total / months * count + std::max<std::int64_t>(0, count - (months - total % months));
}

// The months up to the last one with an entry. The last one also carries the
// depreciation still to post of the tax year's months the chart shows, the
// one figure of planned depreciation the chart names.
FakeReply monthly(CompanyBooks& books, const Span& span)
{
    std::map<std::string, std::pair<std::int64_t, std::int64_t>> months; // "yyyy-MM" → revenue, expenses
    for (const auto& l : linesOf(books.ledger()->postedLines(), span.years)) {
        auto& month = months[l.date.substr(0, 7)];
        const std::int64_t credit = l.line.creditCents - l.line.debitCents;
        if (l.line.accountNumber.rfind("70", 0) == 0)
            month.first += credit;
        if (l.line.accountNumber.rfind("6", 0) == 0)
            month.second -= credit;
    }
    MonthlyResponse out;
    if (months.empty())
        return FakeReply::json(200, wire::writeRecord(out));
    const QDate taxStart = QDate::fromString(QString::fromStdString(span.taxYear.startDate.value_or("")), Qt::ISODate);
    const QDate taxEnd = QDate::fromString(QString::fromStdString(span.taxYear.endDate.value_or("")), Qt::ISODate);
    const auto monthIndex = [&taxStart](const QDate& month) {
        return std::int64_t(month.year() - taxStart.year()) * 12 + month.month() - taxStart.month();
    };
    const std::int64_t taxMonths = taxStart.isValid() && taxEnd.isValid() ? monthIndex(taxEnd) + 1 : 0;

    const std::string start = span.wholeYear ? span.years.startDate.value_or("").substr(0, 7) : months.begin()->first;
    QDate month = QDate::fromString(QString::fromStdString(start + "-01"), Qt::ISODate);
    if (!month.isValid())
        month = QDate::fromString(QString::fromStdString(months.begin()->first + "-01"), Qt::ISODate);
    std::int64_t taxMonthsShown = 0;
    for (; month.toString(QStringLiteral("yyyy-MM")).toStdString() <= months.rbegin()->first; month = month.addMonths(1)) {
        const auto found = months.find(month.toString(QStringLiteral("yyyy-MM")).toStdString());
        ChartBar bar;
        bar.month = kMonthLabels[month.month() - 1];
        if (found != months.end()) {
            bar.revenue = double(found->second.first) / 100.0;
            bar.expenses = double(found->second.second) / 100.0;
        }
        const std::int64_t index = monthIndex(month);
        taxMonthsShown += index >= 0 && index < taxMonths ? 1 : 0;
        out.months.push_back(bar);
    }
    const std::int64_t planned = taxMonthsShown > 0 ? cents(corporateTaxFigures(books, span.taxYear).plannedDepreciation) : 0;
    if (planned > 0) {
        ChartBar& last = out.months.back();
        const std::int64_t shown = monthsShare(planned, taxMonths, taxMonthsShown);
        last.plannedDepreciation = double(shown) / 100.0;
        last.expenses = double(cents(last.expenses) + shown) / 100.0;
    }
    return FakeReply::json(200, wire::writeRecord(out));
}

template <class Answer>
FakeReply forSpan(CompanyBooks& books, const RecordedRequest& request, Answer answer)
{
    Span span;
    if (const auto text = request.queryParam("fiscalYearId")) {
        const auto id = numtext::parseInteger(*text);
        if (!id)
            return FakeReply::error(400, "Paramètre fiscalYearId invalide.");
        const auto year = fiscalYearOf(books, *id);
        if (!year)
            return FakeReply::error(404, "Exercice introuvable.");
        span.years = span.taxYear = *year;
        return answer(books, span);
    }
    const auto open = fiscalYearOf(books, std::nullopt);
    if (!open)
        return FakeReply::error(404, "Aucun exercice ouvert.");
    span.taxYear = *open;
    span.wholeYear = false;
    span.years.startDate = "0000-01-01";
    span.years.endDate = "9999-12-31";
    return answer(books, span);
}

} // namespace

void installDashboard(FakeServer& server)
{
    server.route("GET", "/api/v1/dashboard/summary", [books = server.books()](const RecordedRequest& request) {
        return forSpan(*books, request, summary);
    });
    server.route("GET", "/api/v1/dashboard/monthly", [books = server.books()](const RecordedRequest& request) {
        return forSpan(*books, request, monthly);
    });
}

} // namespace vermix::testing
