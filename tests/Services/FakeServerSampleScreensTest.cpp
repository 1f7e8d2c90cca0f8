// The sample company agrees with itself on the screens that sum up the books,
// whatever its day: the Dashboard chart's last month alone carries planned
// depreciation, the share still to post of the months it shows, so that its
// margin is the result less the figure its hover names; Lancement's
// reconciliation signal counts the bank's operations that the journal books,
// as Trésorerie shows them, and moves when one is classified; an operation
// classified with a family and no account is booked on the family's account
// of the chart, the suspense account when the sample does not know the
// family; every account a screen names for a booking is in the chart, and the
// asset under construction is booked on one of them until it is put in
// service.

#include "SampleBooksReader.hpp"

#include "Models/AccountingModels.hpp"
#include "Models/AdminModels.hpp"
#include "Models/FixedAssetModels.hpp"
#include "Models/LaunchModels.hpp"
#include "Models/PurchaseModels.hpp"
#include "Models/TreasuryModels.hpp"
#include "Models/WireReader.hpp"
#include "Models/WireWriter.hpp"
#include "support/FakeServerAccounting.hpp"

#include <QDate>
#include <QRegularExpression>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vermix::testing {
namespace {

// Early in a year (its first days in the closed one), in March, on the first day of July and in December.
constexpr const char* kDays[] = {"2026-01-05", "2026-03-10", "2026-07-01", "2026-12-16"};

std::int64_t cents(double euros)
{
    return std::llround(euros * 100);
}

FiscalYearFullDto openYear(BooksReader& books)
{
    for (const auto& year : books.get<FiscalYearsFullListDto>("/api/v1/fiscal-years").fiscalYears.value_or(std::vector<FiscalYearFullDto> {}))
        if (year.status == std::optional<std::string>("open"))
            return year;
    ADD_FAILURE() << "no open fiscal year";
    return {};
}

// The depreciation still to post of the first `shown` months of the year: each month's share of the
// year's, the cents left over one each on the last months of the year.
std::int64_t shareOfMonths(std::int64_t year, std::size_t shown)
{
    std::int64_t share = 0;
    for (std::size_t month = 0; month < shown; ++month)
        share += year / 12 + (std::int64_t(month) >= 12 - year % 12 ? 1 : 0);
    return share;
}

TEST(FakeServerSampleScreensTest, OnlyTheChartsLastMonthCarriesTheDepreciationOfTheMonthsItShows)
{
    for (const char* day : kDays) {
        SCOPED_TRACE(day);
        BooksReader books(day);
        const FiscalYearFullDto year = openYear(books);
        const std::string ofYear = "?fiscalYearId=" + std::to_string(year.id);
        const Figures f = books.read();
        const std::int64_t planned = cents(f.assets.currentYearUnpostedDepreciation);
        ASSERT_GT(planned, 0);
        const auto months = books.get<MonthlyResponse>("/api/v1/dashboard/monthly" + ofYear).months;
        ASSERT_FALSE(months.empty());
        EXPECT_EQ(months.front().month, "janv.");
        EXPECT_LE(months.size(), std::size_t(QDate::fromString(day, Qt::ISODate).month()));

        std::int64_t revenue = 0, expenses = 0;
        for (std::size_t i = 0; i + 1 < months.size(); ++i) {
            SCOPED_TRACE(months[i].month);
            EXPECT_EQ(months[i].plannedDepreciation, 0);
        }
        for (const auto& month : months) {
            revenue += cents(month.revenue);
            expenses += cents(month.expenses);
        }
        const std::int64_t shown = cents(months.back().plannedDepreciation);
        EXPECT_EQ(shown, shareOfMonths(planned, months.size()));
        EXPECT_EQ(shareOfMonths(planned, 12), planned);

        // The year's revenue and expenses beside the indicators, the depreciation shown added to the
        // expenses: the margin is Reporting's result less the figure the last month's hover names.
        SummaryRecord summary = books.get<SummaryRecord>("/api/v1/dashboard/summary" + ofYear);
        ASSERT_EQ(summary.kpis.size(), 6u);
        const auto reporting = books.get<ReportingKpisDto>("/api/v1/reporting/kpis" + ofYear);
        EXPECT_EQ(revenue, cents(euros(summary.kpis[1].value)));
        EXPECT_EQ(expenses - shown, cents(euros(summary.kpis[2].value)));
        EXPECT_EQ(cents(*reporting.netResult) - (revenue - expenses), shown);

        // Every year of the ledger: the same figure, on the last month alone.
        const auto all = books.get<MonthlyResponse>("/api/v1/dashboard/monthly").months;
        ASSERT_FALSE(all.empty());
        EXPECT_EQ(cents(all.back().plannedDepreciation), shown);
        for (std::size_t i = 0; i + 1 < all.size(); ++i)
            EXPECT_EQ(all[i].plannedDepreciation, 0) << all[i].month;
    }
}

// Lancement's "Rapprochement bancaire": "NN % des opérations de 2026 sont classées (N sur M)."
struct ReconciliationSignal {
    std::string status;
    int percent = -1;
    std::string year;
    std::size_t classified = 0, operations = 0;
};

ReconciliationSignal reconciliationSignal(BooksReader& books)
{
    static const QRegularExpression detail(QStringLiteral("^(\\d+) % des opérations de (\\d{4}) sont classées \\((\\d+) sur (\\d+)\\)\\.$"));
    ReconciliationSignal out;
    for (const auto& signal : books.get<LaunchCenterDto>("/api/v1/commercialization/launch-center").qualitySignals) {
        if (signal.label != "Rapprochement bancaire")
            continue;
        const auto match = detail.match(QString::fromStdString(signal.detail));
        EXPECT_TRUE(match.hasMatch()) << signal.detail;
        out = {signal.status, match.captured(1).toInt(), match.captured(2).toStdString(), match.captured(3).toULongLong(),
               match.captured(4).toULongLong()};
    }
    return out;
}

// Trésorerie's operations of the year, every account's, and its booked entries' operations.
struct TreasuryOperations {
    std::vector<BridgeTransactionDto> all;
    std::set<std::string> classified; // "bridge:" and the operation's id
};

TreasuryOperations treasuryOperations(BooksReader& books, const FiscalYearFullDto& year)
{
    TreasuryOperations out;
    for (const auto& entry : books.get<AccountingEntriesDto>("/api/v1/accounting/entries?page=1&perPage=5000&sourceType=bank")
                                 .entries.value_or(std::vector<AccountingEntryDto> {}))
        out.classified.insert(entry.sourceRef.value_or(""));
    for (const auto& account : books.get<TreasuryAccountsDto>("/api/v1/treasury/accounts").accounts.value_or(std::vector<BridgeAccountDto> {}))
        for (const auto& month : books.get<TreasuryGroupedDto>("/api/v1/treasury/transactions-grouped?accountId=" + std::to_string(account.id)
                                                               + "&fiscalYearId=" + std::to_string(year.id))
                                     .months.value_or(std::vector<MonthGroupDto> {}))
            for (const auto& tx : month.transactions.value_or(std::vector<BridgeTransactionDto> {}))
                out.all.push_back(tx);
    return out;
}

bool isClassified(const TreasuryOperations& operations, const BridgeTransactionDto& tx)
{
    return operations.classified.count("bridge:" + std::to_string(tx.bridgeTransactionId)) > 0;
}

TEST(FakeServerSampleScreensTest, LancementCountsTheOperationsTrésorerieShowsClassified)
{
    for (const char* day : kDays) {
        SCOPED_TRACE(day);
        BooksReader books(day);
        const FiscalYearFullDto year = openYear(books);
        const auto expectSignal = [&](const ReconciliationSignal& signal) {
            const TreasuryOperations operations = treasuryOperations(books, year);
            std::size_t classified = 0;
            for (const auto& tx : operations.all)
                classified += isClassified(operations, tx) ? 1 : 0;
            EXPECT_EQ(signal.year, std::string(day, 4));
            EXPECT_EQ(signal.operations, operations.all.size());
            EXPECT_EQ(signal.classified, classified);
            EXPECT_EQ(signal.percent, int(classified * 100 / operations.all.size()));
            EXPECT_EQ(signal.status, signal.percent >= 90 ? "ok" : "warning");
            return operations;
        };
        const ReconciliationSignal before = reconciliationSignal(books);
        const TreasuryOperations operations = expectSignal(before);
        ASSERT_FALSE(operations.all.empty());

        // Classifying one of the year's operations moves the signal by one.
        std::optional<BridgeTransactionDto> pending;
        for (const auto& tx : operations.all)
            if (!isClassified(operations, tx) && !pending)
                pending = tx;
        ASSERT_TRUE(pending);
        const ClassifyBody body {pending->description.value_or(""), pending->amount, pending->transactionDate.value_or(""),
                                 pending->bridgeTransactionId, "bridge:" + std::to_string(pending->bridgeTransactionId), "other",
                                 "", false, "Frais bancaires", "627000", 0, std::fabs(pending->amount)};
        ASSERT_EQ(books.send("POST", "/api/v1/accounting/bank/classify", wire::writeRecord(body)), 200);
        const ReconciliationSignal after = reconciliationSignal(books);
        expectSignal(after);
        EXPECT_EQ(after.classified, before.classified + 1);
        EXPECT_EQ(after.operations, before.operations);
    }
}

// The accounts the screens name for a booking: each asset's and each category's (Immobilisations),
// what each supplier invoice is posted to (Achats, 607000 when the server suggests none, the
// example of Comptabilité's line move), the learnt rules' (Trésorerie), the shareholders' current
// accounts (Mon entreprise) and every account the journal books (Comptabilité).
std::set<std::string> accountsNamed(BooksReader& books)
{
    std::set<std::string> named {"607000"};
    const auto add = [&named](const std::optional<std::string>& account) {
        if (account && !account->empty())
            named.insert(*account);
    };
    for (const auto& category : books.getList<FixedAssetCategoryDto>("/api/v1/fixed-assets/categories")) {
        add(category.assetAccount);
        add(category.depreciationAccount);
    }
    for (const auto& asset : books.getList<FixedAssetDto>("/api/v1/fixed-assets")) {
        add(asset.assetAccount);
        add(asset.depreciationAccount);
        add(asset.expenseAccount);
    }
    for (const auto& invoice : books.get<PurchaseInvoiceListDto>("/api/v1/purchases/invoices").invoices.value_or(std::vector<PurchaseInvoiceDto> {}))
        add(invoice.expenseAccount());
    for (const auto& rule : books.get<BankRulesListDto>("/api/v1/accounting/bank-rules").rules.value_or(std::vector<BankRuleDto> {}))
        add(rule.accountNumber);
    for (const auto& shareholder : books.getList<ShareholderDto>("/api/v1/company/shareholders"))
        add(shareholder.accountNumber);
    for (const auto& entry : books.get<AccountingEntriesDto>("/api/v1/accounting/entries?page=1&perPage=5000").entries.value_or(
             std::vector<AccountingEntryDto> {}))
        for (const auto& line : entry.lines.value_or(std::vector<AccountingEntryLineDto> {}))
            add(line.accountNumber);
    return named;
}

std::set<std::string> chartOf(BooksReader& books)
{
    std::set<std::string> chart;
    for (const auto& account : books.get<AccountingAccountListDto>("/api/v1/accounting/accounts").accounts.value_or(
             std::vector<AccountingAccountItemDto> {}))
        chart.insert(account.accountNumber.value_or(""));
    return chart;
}

// What the journal holds on `account` for the asset: debit − credit of the lines that name it.
std::int64_t heldFor(const Figures& f, const std::string& account, const FixedAssetDto& asset)
{
    std::int64_t held = 0;
    for (const auto& entry : f.journal.entries.value_or(std::vector<AccountingEntryDto> {}))
        for (const auto& line : entry.lines.value_or(std::vector<AccountingEntryLineDto> {}))
            if (line.accountNumber == account && line.lineLabel == asset.name)
                held += cents(line.debit) - cents(line.credit);
    return held;
}

TEST(FakeServerSampleScreensTest, EveryAccountAScreenNamesForABookingIsInTheChart)
{
    for (const char* day : kDays) {
        SCOPED_TRACE(day);
        BooksReader books(day);
        const std::set<std::string> chart = chartOf(books);
        for (const auto& account : accountsNamed(books))
            EXPECT_TRUE(chart.count(account)) << account << " is not in the chart";
        // The asset form's hint: an asset "en cours" is booked on 231/232 until it is put in service.
        for (const char* underConstruction : {"231", "232"})
            EXPECT_TRUE(std::any_of(chart.begin(), chart.end(), [&](const std::string& a) { return a.starts_with(underConstruction); }))
                << underConstruction;
        // Comptabilité moves a line there as to any account of the chart.
        std::optional<std::int64_t> line;
        for (const auto& posted : books.company.accounting->postedLines())
            if (posted.sourceType != std::optional<std::string>("opening") && !posted.line.letterCode)
                line = posted.line.lineId;
        ASSERT_TRUE(line);
        const auto [status, answer] = books.call("PUT", "/api/v1/accounting/entry-lines/" + std::to_string(*line) + "/account",
                                                 wire::writeRecord(MoveLineBody {"231000"}));
        EXPECT_EQ(status, 200) << answer;
    }
}

// The workshop fitting, in progress, is booked on an account of assets under construction of the
// chart, on its acquisition's day or in the opening entry when the day moved it into the closed
// year; put in service, it moves to its category's account, and the balance sheet's fixed assets
// stay the register's net book value.
TEST(FakeServerSampleScreensTest, TheAssetUnderConstructionIsBookedOnItsAccountUntilPutInService)
{
    for (const char* day : kDays) {
        SCOPED_TRACE(day);
        BooksReader books(day);
        const std::set<std::string> chart = chartOf(books);
        std::optional<FixedAssetDto> fitting;
        for (const auto& asset : books.getList<FixedAssetDto>("/api/v1/fixed-assets"))
            if (asset.status == "in_progress")
                fitting = asset;
        ASSERT_TRUE(fitting);
        EXPECT_EQ(fitting->name, "Aménagement de l'atelier de maquettes");
        EXPECT_TRUE(fitting->assetAccount.starts_with("231"));
        EXPECT_TRUE(chart.count(fitting->assetAccount));
        std::string category;
        for (const auto& c : books.getList<FixedAssetCategoryDto>("/api/v1/fixed-assets/categories"))
            if (c.key == fitting->category)
                category = c.assetAccount;
        ASSERT_EQ(category, "218100");

        const Figures before = books.read();
        EXPECT_EQ(heldFor(before, fitting->assetAccount, *fitting), cents(fitting->acquisitionValueHt));
        EXPECT_EQ(heldFor(before, category, *fitting), 0);
        EXPECT_NEAR(before.balanceSheetFixedAssets, before.assets.totalNetBookValue, 0.005);

        ASSERT_EQ(books.send("POST", "/api/v1/fixed-assets/" + std::to_string(fitting->id) + "/put-in-service",
                             wire::writeRecord(FixedAssetPutInServiceBody {day})),
                  200);
        const auto detail = books.get<FixedAssetDetailDto>("/api/v1/fixed-assets/" + std::to_string(fitting->id));
        EXPECT_EQ(detail.asset.status, "in_service");
        EXPECT_EQ(detail.asset.assetAccount, category);
        const Figures after = books.read();
        EXPECT_EQ(heldFor(after, fitting->assetAccount, *fitting), 0);
        EXPECT_EQ(heldFor(after, category, *fitting), cents(fitting->acquisitionValueHt));
        EXPECT_EQ(after.journal.entries->size(), before.journal.entries->size() + 1);
        EXPECT_NEAR(after.balanceSheetFixedAssets, after.assets.totalNetBookValue, 0.005);
        EXPECT_NEAR(after.assets.totalNetBookValue, before.assets.totalNetBookValue, 0.005);
    }
}

// The operation classified as Trésorerie sends it with no account named: party, third party and family as given.
std::pair<int, std::string> classifyWithoutAccount(BooksReader& books, const BridgeTransactionDto& tx, const std::string& partyType,
                                                   const std::string& thirdParty, const std::string& family)
{
    const ClassifyBody body {tx.description.value_or(""), tx.amount, tx.transactionDate.value_or(""), tx.bridgeTransactionId,
                             "bridge:" + std::to_string(tx.bridgeTransactionId), partyType, thirdParty, false, family, "", 0,
                             std::fabs(tx.amount)};
    return books.call("POST", "/api/v1/accounting/bank/classify", wire::writeRecord(body));
}

// The account an outflow's classification booked it on (its debit).
std::string bookedOn(const std::pair<int, std::string>& answer)
{
    EXPECT_EQ(answer.first, 200) << answer.second;
    return answer.first == 200 ? wire::readRecord<AccountingClassifyResultDto>(answer.second).debitAccount.value_or("") : "";
}

// The Dashboard's expenses of the year, in cents.
std::int64_t dashboardExpenses(BooksReader& books, const FiscalYearFullDto& year)
{
    const auto summary = books.get<SummaryRecord>("/api/v1/dashboard/summary?fiscalYearId=" + std::to_string(year.id));
    EXPECT_EQ(summary.kpis.size(), 6u);
    return summary.kpis.size() == 6 ? cents(euros(summary.kpis[2].value)) : 0;
}

// The account of the learnt rule whose keyword the label holds.
std::optional<std::string> ruleAccount(BooksReader& books, const std::string& label)
{
    std::optional<std::string> account;
    for (const auto& rule : books.get<BankRulesListDto>("/api/v1/accounting/bank-rules").rules.value_or(std::vector<BankRuleDto> {}))
        if (rule.keyword && !rule.keyword->empty() && label.find(*rule.keyword) != std::string::npos)
            account = rule.accountNumber;
    return account;
}

// The year's outflows that the journal does not book yet, newest first.
std::vector<BridgeTransactionDto> pendingOutflows(BooksReader& books, const FiscalYearFullDto& year)
{
    const TreasuryOperations operations = treasuryOperations(books, year);
    std::vector<BridgeTransactionDto> out;
    for (const auto& tx : operations.all)
        if (tx.amount < 0 && !isClassified(operations, tx))
            out.push_back(tx);
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.transactionDate > b.transactionDate; });
    return out;
}

// « CB TOTALENERGIES LYON 7 », classified as the sample suggests (a fuel charge, no account named), is
// booked on the fuel account of the chart and moves the Dashboard's expenses; the rule it teaches names
// that account. A family the sample does not know waits on the suspense account, off the expenses.
TEST(FakeServerSampleScreensTest, TheFuelOperationClassifiedAsSuggestedIsBookedOnAChargeAccount)
{
    std::size_t daysWithFuel = 0;
    for (const char* day : kDays) {
        SCOPED_TRACE(day);
        BooksReader books(day);
        const FiscalYearFullDto year = openYear(books);
        const std::vector<BridgeTransactionDto> pending = pendingOutflows(books, year);
        const auto fuel = std::find_if(pending.begin(), pending.end(), [](const BridgeTransactionDto& tx) {
            return tx.description == std::optional<std::string>("CB TOTALENERGIES LYON 7");
        });
        if (fuel == pending.end())
            continue; // early in the year, its fuel operations are the closed year's
        ++daysWithFuel;

        const auto [asked, suggested] = books.call("POST", "/api/v1/accounting/bank/suggest",
                                                   wire::writeRecord(SuggestBody {*fuel->description, fuel->amount, *fuel->transactionDate}));
        ASSERT_EQ(asked, 200);
        const auto suggestion = wire::readRecord<AccountingSuggestDto>(suggested);
        EXPECT_EQ(suggestion.partyType, "other");
        EXPECT_EQ(suggestion.chargeFamily, "Carburant");
        EXPECT_EQ(suggestion.suggestionSource, "global_knowledge");

        const std::int64_t before = dashboardExpenses(books, year);
        const std::string account = bookedOn(classifyWithoutAccount(books, *fuel, suggestion.partyType.value_or(""),
                                                                    suggestion.thirdPartyName.value_or(""),
                                                                    suggestion.chargeFamily.value_or("")));
        EXPECT_EQ(account, "606140");
        std::string label;
        for (const auto& a : books.get<AccountingAccountListDto>("/api/v1/accounting/accounts").accounts.value_or(
                 std::vector<AccountingAccountItemDto> {}))
            if (a.accountNumber == account)
                label = a.label.value_or("");
        EXPECT_EQ(label, "Carburants");
        EXPECT_EQ(dashboardExpenses(books, year), before - cents(fuel->amount));
        EXPECT_EQ(ruleAccount(books, *fuel->description), account);

        // A family the sample does not know: the suspense account, the expenses as they were.
        const auto other = std::find_if(pending.begin(), pending.end(), [&](const BridgeTransactionDto& tx) {
            return tx.bridgeTransactionId != fuel->bridgeTransactionId;
        });
        ASSERT_NE(other, pending.end());
        EXPECT_EQ(bookedOn(classifyWithoutAccount(books, *other, "other", "", "Cadeaux d'affaires")), "471000");
        EXPECT_EQ(dashboardExpenses(books, year), before - cents(fuel->amount));
        EXPECT_EQ(ruleAccount(books, other->description.value_or("")), "471000");
    }
    EXPECT_EQ(daysWithFuel, 3u);
}

// Each family the sample's suggestions, rules and expense reports name, however it is typed, is booked on
// its account of the chart: a charge's on class 6, so that the Dashboard's expenses move by what they
// hold; the salaries and the VAT paid on what the payroll and the returns leave owed.
TEST(FakeServerSampleScreensTest, EachFamilyTheSampleNamesIsBookedOnItsAccount)
{
    BooksReader books("2026-07-01");
    const FiscalYearFullDto year = openYear(books);
    const std::set<std::string> chart = chartOf(books);
    const std::pair<const char*, const char*> families[] = {
        {"Carburant", "606140"},         {"Loyer", "613200"},         {"Téléphone et internet", "626000"},
        {"Télécommunications", "626000"}, {"Assurances", "616000"},    {"Honoraires", "622600"},
        {"Fournitures", "606300"},       {"Petit équipement", "606300"}, {"Frais bancaires", "627000"},
        {"Charges sociales", "645100"},  {"Repas", "625100"},         {"Déplacements", "625100"},
        {"Énergie", "606100"},           {"Entretien véhicules", "615500"}, {"Achats de végétaux", "607000"},
        {"Achats divers", "606800"},     {"  FRAIS bancaires ", "627000"}, {"Energie", "606100"},
        {"Salaires", "421000"},          {"TVA", "445510"},           {"Cadeaux clients", "471000"},
    };
    const std::vector<BridgeTransactionDto> pending = pendingOutflows(books, year);
    ASSERT_GE(pending.size(), std::size(families));
    const std::int64_t before = dashboardExpenses(books, year);
    std::int64_t charges = 0;
    for (std::size_t i = 0; i < std::size(families); ++i) {
        const auto& [family, expected] = families[i];
        SCOPED_TRACE(family);
        const std::string account = bookedOn(classifyWithoutAccount(books, pending[i], "other", "", family));
        EXPECT_EQ(account, expected);
        EXPECT_TRUE(chart.count(account)) << account;
        charges += account.starts_with("6") ? -cents(pending[i].amount) : 0;
    }
    EXPECT_GT(charges, 0);
    EXPECT_EQ(dashboardExpenses(books, year), before + charges);
}

} // namespace
} // namespace vermix::testing
