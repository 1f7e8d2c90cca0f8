/*
 * Checks the reporting records, which are all read through readOptional. Sample bodies and small
 * literals go in; the tests then look at the resulting members, at the identities derived from
 * them, or at the error raised. The members of a report itself may all be missing, so {} is a
 * valid report, but the lines inside its lists have required members, and one line lacking such a
 * member fails the whole report. Several tests index into the sample bodies by position, so those
 * bodies and the expected values must change together.
 */
#include "Models/ReportingModels.hpp"
#include "support/RecordChecks.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace vermix;
using namespace vermix::wire;
using vermix::testing::expectReadError;
using vermix::testing::readSampleBody;
using vermix::testing::roundTrips;
using vermix::testing::Shape;

namespace {

TEST(ReportingModels, SampleBodiesReadAndWriteBack)
{
    // Every report is read as an optional record.
    vermix::testing::checkSampleBodies("reporting", "/api/v1/reporting/",
        {
            {"kpis.json", roundTrips<ReportingKpisDto, Shape::Optional>},
            {"income-statement.json", roundTrips<IncomeStatementDto, Shape::Optional>},
            {"balance-sheet.json", roundTrips<BalanceSheetDto, Shape::Optional>},
            {"trial-balance.json", roundTrips<TrialBalanceDto, Shape::Optional>},
            {"general-ledger.json", roundTrips<GeneralLedgerDto, Shape::Optional>},
            {"comparison.json", roundTrips<ComparisonDto, Shape::Optional>},
            {"ratios.json", roundTrips<ReportingRatiosDto, Shape::Optional>},
            {"evolution.json", roundTrips<EvolutionDto, Shape::Optional>},
            {"saved-views.json", roundTrips<SavedViewsListDto, Shape::Optional>},
        });
}

TEST(ReportingModels, GeneralLedgerRowIdentity)
{
    struct Case {
        std::string account;
        std::int64_t entryNo;
        std::optional<std::string> date;
        double debit;
        double credit;
        const char* identity;
    };
    // The parts are account, entry number, date, debit and credit, joined by hyphens. An absent
    // date and an empty one both leave a gap, giving "42--1250.0". A negative number adds its own
    // sign after the separator, as in "--12.5", and negative zero does the same. Amounts show at
    // least one decimal, so 1250 becomes "1250.0".
    const Case cases[] = {
        {"512000", 42, "2025-03-14", 1250, 0, "512000-42-2025-03-14-1250.0-0.0"},
        {"512000", 42, std::nullopt, 1250, 0, "512000-42--1250.0-0.0"},
        {"512000", 42, "", 1250, 0, "512000-42--1250.0-0.0"},
        {"706000", 7, "2025-12-31T00:00:00", 0, 99.9, "706000-7-2025-12-31T00:00:00-0.0-99.9"},
        {"401DUR", -3, "2025-01-02", 0.1, -12.5, "401DUR--3-2025-01-02-0.1--12.5"},
        {"445710", 1200, "2025-06-30", 100000, -0.0, "445710-1200-2025-06-30-100000.0--0.0"},
        {"", 0, std::nullopt, 1234.56, 0.005, "-0--1234.56-0.005"},
    };
    for (const Case& c : cases) {
        GeneralLedgerRowDto row;
        row.accountNumber = c.account;
        row.entryNo = c.entryNo;
        row.entryDate = c.date;
        row.debit = c.debit;
        row.credit = c.credit;
        row.runningBalance = 777; // not part of the identity
        EXPECT_EQ(row.identity(), c.identity);
    }

    // The sample page: the invoice and its payment on the same account stay apart.
    const auto ledger = readOptional<GeneralLedgerDto>(readSampleBody("reporting", "general-ledger.json"));
    // The record is tested before its rows are touched; the fixed positions used next rely on the
    // order of rows in the sample.
    ASSERT_TRUE(ledger && ledger->rows);
    const auto& rows = *ledger->rows;
    // Both rows are on account 401DUR for 222.0, once as credit under entry 12 and once as debit
    // under entry 31.
    EXPECT_EQ(rows[9].identity(), "401DUR-12-2025-01-13-0.0-222.0");
    EXPECT_EQ(rows[10].identity(), "401DUR-31-2025-01-31-222.0-0.0");
    EXPECT_EQ(rows.back().identity(), "411HOT-77-2025-03-03-2820.0-0.0");
}

TEST(ReportingModels, MonthlyIdentities)
{
    // One expected text serves both record types, since each uses only the year and the month. The
    // amounts, 1250 and -80.5, leave no trace in it, and the month is not padded.
    const std::tuple<std::int64_t, std::int64_t, const char*> cases[] = {
        {2025, 3, "2025-3"}, {2025, 12, "2025-12"}, {2024, 10, "2024-10"}, {-1, 0, "-1-0"},
    };
    for (const auto& [year, month, identity] : cases) {
        EXPECT_EQ((MonthlyAmountDto {year, month, 1250}.identity()), identity);
        EXPECT_EQ((MonthlyTreasuryDto {year, month, -80.5}.identity()), identity);
    }
    const auto evolution = readOptional<EvolutionDto>(readSampleBody("reporting", "evolution.json"));
    ASSERT_TRUE(evolution);
    // Index 2 is the third month of the sample. at() throws if the list is shorter, where
    // operator[] would be undefined.
    EXPECT_EQ(evolution->monthlyRevenue->at(2).identity(), "2025-3");
    EXPECT_EQ(evolution->monthlyTreasury->at(2).identity(), "2025-3");
    EXPECT_EQ(evolution->expenseByCategory->at(3).identity(), "64");
}

// Every report is all optional: `{}` reads with nothing in it and writes back as `{}`.
template <class T>
void expectEmptyReport()
{
    const auto report = readOptional<T>("{}");
    ASSERT_TRUE(report);
    // Comparing with a default-built record shows that reading {} fills nothing in; the next check
    // shows that the writer leaves absent members out.
    EXPECT_TRUE(vermix::testing::sameValue(*report, T {}));
    EXPECT_EQ(writeRecord(*report), "{}");
}

TEST(ReportingModels, EmptyObjectIsAnEmptyReport)
{
    expectEmptyReport<ReportingKpisDto>();
    expectEmptyReport<IncomeStatementDto>();
    expectEmptyReport<BalanceSheetDto>();
    expectEmptyReport<TrialBalanceDto>();
    expectEmptyReport<GeneralLedgerDto>();
    expectEmptyReport<ComparisonDto>();
    expectEmptyReport<ReportingRatiosDto>();
    expectEmptyReport<EvolutionDto>();
    expectEmptyReport<SavedViewsListDto>();
    // Unlike {}, a null body gives no report at all.
    EXPECT_FALSE(readOptional<BalanceSheetDto>("null"));
}

TEST(ReportingModels, BalanceCheckAbsentIsNeitherTrueNorFalse)
{
    const auto sheet = readOptional<BalanceSheetDto>(R"({"fiscal_year":{"id":3},"total_assets":95112.3})");
    ASSERT_TRUE(sheet && sheet->fiscalYear);
    // This asks whether a value is present. A stored false would also count as present and fail
    // the check.
    EXPECT_FALSE(sheet->isBalanced);
    EXPECT_EQ(sheet->fiscalYear->id, 3);
    EXPECT_FALSE(sheet->fiscalYear->name);
    EXPECT_FALSE(sheet->fiscalYear->startDate);

    const auto sample = readOptional<BalanceSheetDto>(readSampleBody("reporting", "balance-sheet.json"));
    ASSERT_TRUE(sample);
    // The comparison with true needs both a value and the right one; testing the optional by
    // itself would also pass for a stored false.
    EXPECT_EQ(sample->isBalanced, true);
    EXPECT_EQ(sample->fiscalYear->name, "Exercice 2025");
    // An absent member does not compare equal to false, so this passes only if false was really
    // read.
    EXPECT_EQ(readOptional<BalanceSheetDto>(R"({"is_balanced":false})")->isBalanced, false);
}

TEST(ReportingModels, SavedViewFiltersTravelAsText)
{
    const auto views = readOptional<SavedViewsListDto>(readSampleBody("reporting", "saved-views.json"));
    ASSERT_TRUE(views && views->views);
    // The filters are JSON held inside a string: they stay unparsed text, with the inner quotes
    // restored.
    EXPECT_EQ((*views->views)[1].filters, R"({"fiscalYearId":"3","accountNumber":"512000"})");
    EXPECT_FALSE((*views->views)[3].filters);
    EXPECT_EQ((*views->views)[3].identity(), 9);

    // A view whose filters come as an object takes the whole list down.
    expectReadError(
        [] {
            (void)readOptional<SavedViewsListDto>(
                R"({"views":[{"id":4,"filters":"{}"},{"id":6,"name":"Banque","filters":{"fiscalYearId":"3"}}]})");
        },
        ReadErrorKind::WrongType, "views[1].filters");
}

// One broken line fails the whole report; optional members may be missing.
TEST(ReportingModels, OneBrokenLineFailsTheReport)
{
    // The adjacent literals join into one body. Row 0 is complete and only row 1 lacks its running
    // balance, so the path must name index 1.
    expectReadError(
        [] {
            (void)readOptional<GeneralLedgerDto>(
                R"({"total":2,"rows":[{"account_number":"512000","entry_no":1,"debit":10,"credit":0,"running_balance":10},)"
                R"({"account_number":"512000","entry_no":2,"debit":0,"credit":4})"
                R"(]})");
        },
        ReadErrorKind::Missing, "rows[1].runningBalance");
    // The key is there but holds null, which is reported as Null and not as Missing.
    expectReadError(
        [] {
            (void)readOptional<TrialBalanceDto>(
                R"({"rows":[{"account_number":"512000","opening_balance":0,"debit":1,"credit":0,"closing_balance":null}]})");
        },
        ReadErrorKind::Null, "rows[0].closingBalance");
    expectReadError(
        [] {
            (void)readOptional<EvolutionDto>(
                R"({"monthly_revenue":[{"year":2025,"month":1,"amount":10},{"year":2025,"month":2}],"monthly_treasury":[]})");
        },
        ReadErrorKind::Missing, "monthlyRevenue[1].amount");
    // delta is required even though delta_percent is given; the last block of this test shows the
    // reverse, where delta_percent is missing and the line still reads.
    expectReadError(
        [] {
            (void)readOptional<ComparisonDto>(
                R"({"income_lines":[{"account_number":"706000","current_amount":2,"previous_amount":1,"delta_percent":100}]})");
        },
        ReadErrorKind::Missing, "incomeLines[0].delta");
    // Being optional does not loosen the type: a page that is given must be a whole number.
    expectReadError([] { (void)readOptional<GeneralLedgerDto>(R"({"page":1.5})"); }, ReadErrorKind::WrongType, "page");

    const auto comparison = readOptional<ComparisonDto>(
        R"({"income_lines":[{"account_number":"706000","current_amount":2,"previous_amount":0,"delta":2}]})");
    ASSERT_TRUE(comparison);
    // With a previous amount of 0 the line carries a delta of 2 and no percentage, and the reader
    // leaves that member absent instead of making it 0.
    EXPECT_FALSE(comparison->incomeLines->at(0).deltaPercent);
    EXPECT_FALSE(comparison->expenseLines);
}

} // namespace
