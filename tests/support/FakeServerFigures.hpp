#pragma once

// The figures that more than one screen shows, each computed here once from
// the company's books, so that two screens never disagree: the cash at bank
// (the connected accounts' balances), a fiscal year's revenue, expenses and
// result (the ledger), the corporate-tax estimate (the ledger's result, with
// the register's depreciation still to post beside it), what customers and
// suppliers owe and are owed and the unpaid sales invoices (the sales and
// supplier invoices still owed on the company's day), and the cash forecast
// (the bank's balances and recurring operations, the invoices still owed). The dashboard, reporting, treasury, security-centre and
// tax-return routes answer from these.

#include "Models/AccountingModels.hpp"
#include "support/FakeServerAccounting.hpp"

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vermix::testing {

class CompanyBooks;

// Money added up in whole cents, as the service does.
namespace money {
inline std::int64_t cents(double euros)
{
    return std::llround(euros * 100.0);
}
inline double euros(std::int64_t cents)
{
    return double(cents) / 100.0;
}
} // namespace money

using PostedLines = std::vector<FakeAccountingBook::PostedLine>;

// The fiscal year `id` of the ledger; without an id, its open year (the
// latest one when several are open).
std::optional<FiscalYearFullDto> fiscalYearOf(CompanyBooks& books, std::optional<std::int64_t> id);
// The lines of `year`, in journal order.
PostedLines linesOf(const PostedLines& lines, const FiscalYearFullDto& year);

struct YearTotals {
    double revenue = 0;  // accounts 70: credit − debit
    double income = 0;   // class 7: credit − debit
    double expenses = 0; // class 6: debit − credit
    double result = 0;   // income − expenses
};
YearTotals yearTotals(const PostedLines& yearLines);

struct ThirdPartyBalances {
    double customers = 0; // what the posted sales invoices still owe
    double suppliers = 0; // what the posted supplier invoices still owe
};
ThirdPartyBalances thirdPartyBalances(CompanyBooks& books);

// The connected bank accounts' balances added up.
double cashAtBank(CompanyBooks& books);

// Corporate tax on a year's result: 15 % up to 42 500 €, 25 % above, nothing on a loss.
double corporateTax(double result);

struct CorporateTaxFigures {
    double revenue = 0;
    double expenses = 0;                // the ledger's, the depreciation posted included
    double plannedDepreciation = 0;     // the register's depreciation of the year not posted yet
    double result = 0;                  // the income statement's
    double estimatedAmount = 0;
};
CorporateTaxFigures corporateTaxFigures(CompanyBooks& books, const FiscalYearFullDto& year);

struct UnpaidInvoices {
    std::int64_t count = 0;
    double amount = 0;
    std::int64_t overdueCount = 0;
};
// Posted sales invoices still owed on the company's day.
UnpaidInvoices unpaidInvoices(CompanyBooks& books);

struct CashEvent {
    std::string date;
    std::string label;
    double amount = 0;
    std::string kind; // "recurring", "receivable", "payable"
    double runningBalance = 0;
};

struct CashForecast {
    std::string start; // the company's day
    double currentBalance = 0;
    std::vector<CashEvent> events; // by date, up to the horizon
    double overdueSupplierTotal = 0;
    double lowestBalance = 0;
    std::string lowestDate;

    // The balance `days` after the start.
    double projected(int days) const;
};
// The projection over `days` from the company's day: the recurring operations
// the bank found, the customers' invoices at their due dates and the
// suppliers' invoices at theirs (those already late are only totalled).
CashForecast cashForecast(CompanyBooks& books, int days);

} // namespace vermix::testing
