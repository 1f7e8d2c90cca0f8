/*
 * Declares plain value records, each followed by a Boost.Describe line naming its members, so that
 * generic code can walk the fields without a hand-written list per type. Data nests downwards: a
 * report holds optional lists of row records, and some reports also hold the fiscal year they
 * concern. Row records offer identity(), a key computed from their current fields and stored
 * nowhere, so it changes when those fields change. The type list at the end gathers the records
 * for code that handles them as a set.
 */
#pragma once

// Reporting records: the eight financial reports that the server computes for
// one fiscal year, and the views saved on the server. No figure is computed
// here; the only work is the row identities of the general ledger and of the
// monthly series.

#include "Models/NumberText.hpp"
#include "Models/RecordSupport.hpp"

#include <map>

namespace vermix {

// The fiscal year a report concerns.
struct ReportFiscalYearDto {
    // The initialiser matters: without it a default-constructed record would hold an indeterminate
    // number, whereas strings and optionals start out empty by themselves.
    std::int64_t id = 0;
    std::optional<std::string> name;
    std::optional<std::string> startDate;
    std::optional<std::string> endDate;
};
// The empty parentheses are the list of base classes. The macro has to stand in the namespace of
// the struct, because the descriptors are found through argument-dependent lookup.
BOOST_DESCRIBE_STRUCT(ReportFiscalYearDto, (), (id, name, startDate, endDate))

struct ReportingKpisDto {
    std::optional<double> revenue;
    std::optional<double> expenses;
    std::optional<double> netResult;
    std::optional<double> netTreasury;
    std::optional<double> fixedAssetsNetBookValue;
    std::optional<double> supplierBalance;
    std::optional<double> customerBalance;
};
// A member left out of this list still compiles but stays invisible to code that walks the
// descriptors, so a new field has to be added in both places.
BOOST_DESCRIBE_STRUCT(ReportingKpisDto, (),
    (revenue, expenses, netResult, netTreasury, fixedAssetsNetBookValue, supplierBalance, customerBalance))

struct IncomeStatementLineDto {
    // Kept as text, so leading zeros survive and ordering goes character by character: "1010"
    // sorts before "607".
    std::string accountNumber;
    std::optional<std::string> label;
    double amount = 0;

    // Returns a reference into the record, with no copy made. It must not outlive the row, nor be
    // kept across a change to the vector that holds it.
    const std::string& identity() const { return accountNumber; }
};
BOOST_DESCRIBE_STRUCT(IncomeStatementLineDto, (), (accountNumber, label, amount))

struct IncomeStatementDto {
    // An absent list and an empty one are different states, so test the optional before looping
    // over it.
    std::optional<std::vector<IncomeStatementLineDto>> income;
    std::optional<std::vector<IncomeStatementLineDto>> expense;
    std::optional<double> totalIncome;
    std::optional<double> totalExpense;
    // Held apart from the lines and the two totals: editing one of them leaves the others as they
    // were.
    std::optional<double> netResult;
};
BOOST_DESCRIBE_STRUCT(IncomeStatementDto, (), (income, expense, totalIncome, totalExpense, netResult))

struct BalanceSheetLineDto {
    std::string accountNumber;
    std::optional<std::string> label;
    double amount = 0;

    // The key tells rows apart within one list only. Assets and liabilities share this row type,
    // so an account number present in both lists gives the same key twice.
    const std::string& identity() const { return accountNumber; }
};
BOOST_DESCRIBE_STRUCT(BalanceSheetLineDto, (), (accountNumber, label, amount))

struct BalanceSheetDto {
    std::optional<ReportFiscalYearDto> fiscalYear;
    std::optional<std::vector<BalanceSheetLineDto>> assets;
    std::optional<double> totalAssets;
    std::optional<std::vector<BalanceSheetLineDto>> liabilitiesAndEquity;
    std::optional<double> netResult;
    std::optional<double> totalLiabilitiesAndEquity;
    // Has three states. Testing the optional itself only says whether a value is present, and is
    // true even when that value is false; dereference it to get the answer.
    std::optional<bool> isBalanced;
};
BOOST_DESCRIBE_STRUCT(BalanceSheetDto, (),
    (fiscalYear, assets, totalAssets, liabilitiesAndEquity, netResult, totalLiabilitiesAndEquity, isBalanced))

struct TrialBalanceRowDto {
    std::string accountNumber;
    std::optional<std::string> label;
    double openingBalance = 0;
    double debit = 0;
    double credit = 0;
    double closingBalance = 0;

    const std::string& identity() const { return accountNumber; }
};
BOOST_DESCRIBE_STRUCT(TrialBalanceRowDto, (), (accountNumber, label, openingBalance, debit, credit, closingBalance))

struct TrialBalanceDto {
    std::optional<ReportFiscalYearDto> fiscalYear;
    std::optional<std::vector<TrialBalanceRowDto>> rows;
    std::optional<double> totalDebit;
    std::optional<double> totalCredit;
};
BOOST_DESCRIBE_STRUCT(TrialBalanceDto, (), (fiscalYear, rows, totalDebit, totalCredit))

struct GeneralLedgerRowDto {
    std::string accountNumber;
    std::optional<std::string> accountLabel;
    std::optional<std::string> entryDate;
    std::int64_t entryNo = 0;
    std::optional<std::string> description;
    std::optional<std::string> journalCode;
    std::optional<std::string> thirdPartyName;
    std::optional<std::string> lineLabel;
    double debit = 0;
    double credit = 0;
    double runningBalance = 0;

    // account-entryNo-date-debit-credit; an absent date leaves two hyphens in a row.
    std::string identity() const
    {
        // Starts from a copy of the account number, so the appends below leave the record
        // untouched. Account 607000, entry 12, no date, debit 100 and credit 0 give
        // "607000-12--100.0-0.0".
        std::string out = accountNumber;
        out += '-';
        out += numtext::integer(entryNo);
        out += '-';
        if (entryDate)
            out += *entryDate;
        out += '-';
        out += numtext::shortest(debit);
        out += '-';
        // Labels, description, journal and running balance stay out of the key, so two lines of
        // one entry with the same account, date and amounts share it. A negative amount brings its
        // own hyphen, so the text cannot be split back reliably.
        out += numtext::shortest(credit);
        return out;
    }
};
BOOST_DESCRIBE_STRUCT(GeneralLedgerRowDto, (),
    (accountNumber, accountLabel, entryDate, entryNo, description, journalCode, thirdPartyName, lineLabel, debit, credit,
     runningBalance))

// One page of general-ledger lines.
struct GeneralLedgerDto {
    std::optional<std::int64_t> total;
    std::optional<std::int64_t> page;
    std::optional<std::int64_t> perPage;
    std::optional<std::vector<GeneralLedgerRowDto>> rows;
};
BOOST_DESCRIBE_STRUCT(GeneralLedgerDto, (), (total, page, perPage, rows))

struct ComparisonLineDto {
    std::string accountNumber;
    std::optional<std::string> label;
    double currentAmount = 0;
    double previousAmount = 0;
    double delta = 0;
    // Unlike the three amounts above, which start at 0, this can be absent; keep that apart from a
    // change of 0 percent.
    std::optional<double> deltaPercent;

    const std::string& identity() const { return accountNumber; }
};
BOOST_DESCRIBE_STRUCT(ComparisonLineDto, (), (accountNumber, label, currentAmount, previousAmount, delta, deltaPercent))

struct ComparisonDto {
    // The two years are optional independently, so the presence of one says nothing about the
    // other.
    std::optional<ReportFiscalYearDto> currentFiscalYear;
    std::optional<ReportFiscalYearDto> previousFiscalYear;
    std::optional<std::vector<ComparisonLineDto>> incomeLines;
    std::optional<std::vector<ComparisonLineDto>> expenseLines;
    std::optional<double> totalIncomeCurrent;
    std::optional<double> totalIncomePrevious;
    std::optional<double> totalIncomeDelta;
    std::optional<double> totalExpenseCurrent;
    std::optional<double> totalExpensePrevious;
    std::optional<double> totalExpenseDelta;
    std::optional<double> netResultCurrent;
    std::optional<double> netResultPrevious;
    std::optional<double> netResultDelta;
};
BOOST_DESCRIBE_STRUCT(ComparisonDto, (),
    (currentFiscalYear, previousFiscalYear, incomeLines, expenseLines, totalIncomeCurrent, totalIncomePrevious,
     totalIncomeDelta, totalExpenseCurrent, totalExpensePrevious, totalExpenseDelta, netResultCurrent,
     netResultPrevious, netResultDelta))

struct ReportingRatiosDto {
    std::optional<double> netMarginPercent;
    std::optional<double> currentRatio;
    std::optional<double> equityRatioPercent;
    std::optional<double> debtToEquity;
    std::optional<double> equity;
    std::optional<double> financialDebt;
    std::optional<double> currentAssets;
    std::optional<double> currentLiabilities;
    std::optional<double> totalAssets;
};
BOOST_DESCRIBE_STRUCT(ReportingRatiosDto, (),
    (netMarginPercent, currentRatio, equityRatioPercent, debtToEquity, equity, financialDebt, currentAssets,
     currentLiabilities, totalAssets))

struct MonthlyAmountDto {
    std::int64_t year = 0;
    std::int64_t month = 0;
    double amount = 0;

    // Year 2025 and month 3 give "2025-3". Without a leading zero, "2025-10" sorts before "2025-3"
    // as text, so order rows by year and month, not by this key.
    std::string identity() const { return yearMonthIdentity(year, month); }
};
BOOST_DESCRIBE_STRUCT(MonthlyAmountDto, (), (year, month, amount))

struct ExpenseCategoryDto {
    std::string categoryPrefix;
    std::optional<std::string> categoryLabel;
    double amount = 0;

    const std::string& identity() const { return categoryPrefix; }
};
BOOST_DESCRIBE_STRUCT(ExpenseCategoryDto, (), (categoryPrefix, categoryLabel, amount))

struct MonthlyTreasuryDto {
    std::int64_t year = 0;
    std::int64_t month = 0;
    double net = 0;

    // Same form as the key of a monthly amount row, so the two series give equal keys for the same
    // month and need separate containers.
    std::string identity() const { return yearMonthIdentity(year, month); }
};
BOOST_DESCRIBE_STRUCT(MonthlyTreasuryDto, (), (year, month, net))

struct EvolutionDto {
    std::optional<std::vector<MonthlyAmountDto>> monthlyRevenue;
    std::optional<std::vector<ExpenseCategoryDto>> expenseByCategory;
    std::optional<std::vector<MonthlyTreasuryDto>> monthlyTreasury;
};
BOOST_DESCRIBE_STRUCT(EvolutionDto, (), (monthlyRevenue, expenseByCategory, monthlyTreasury))

// A saved view. `filters` arrives as the text of a JSON object, which the
// reporting screen parses itself; an object in its place fails the read.
struct SavedReportViewDto {
    std::int64_t id = 0;
    std::optional<std::string> name;
    std::optional<std::string> reportType;
    std::optional<std::string> filters;
    std::optional<std::string> createdAt;

    // A record whose id was never filled answers 0, so several such records share one key.
    std::int64_t identity() const { return id; }
};
BOOST_DESCRIBE_STRUCT(SavedReportViewDto, (), (id, name, reportType, filters, createdAt))

struct SavedViewsListDto {
    std::optional<std::vector<SavedReportViewDto>> views;
};
BOOST_DESCRIBE_STRUCT(SavedViewsListDto, (), (views))

// POST /api/v1/reporting/saved-views. The keys of `filters` travel as written
// ("fiscalYearId", "compareFiscalYearId", "accountNumber"), each only when set.
struct SavedReportViewBody {
    std::string name;
    std::string reportType;
    // A map here, although a saved view reads its filters back as a single string. Keys are unique
    // and iterate in alphabetical order, and values are text even for ids. Looking a key up with
    // operator[] inserts an empty entry when it is missing; use find to test for one.
    std::map<std::string, std::string> filters;
};
// Describing a record does not enter it in the type list below; that is a separate step.
BOOST_DESCRIBE_STRUCT(SavedReportViewBody, (), (name, reportType, filters))

// Records of this header that travel as JSON.
using ReportingRecords =
    boost::mp11::mp_list<ReportingKpisDto, IncomeStatementDto, IncomeStatementLineDto, BalanceSheetDto,
                         BalanceSheetLineDto, TrialBalanceDto, TrialBalanceRowDto, GeneralLedgerDto, GeneralLedgerRowDto,
                         ComparisonDto, ComparisonLineDto, ReportingRatiosDto, EvolutionDto, MonthlyAmountDto,
                         ExpenseCategoryDto, MonthlyTreasuryDto, ReportFiscalYearDto, SavedViewsListDto,
                         SavedReportViewDto, SavedReportViewBody>;

} // namespace vermix
