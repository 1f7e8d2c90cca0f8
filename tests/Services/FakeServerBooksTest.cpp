// The sample company as the try-out serves it: one set of books behind every
// screen, living in the year of the day it is started on. Each figure that two
// screens show agrees, a write in one module shows in the other modules'
// figures at their next read, a year without an open fiscal year takes no
// depreciation, a member added to the team is listed, each shareholder has a
// current account of their own, and HR refuses a plain employee's writes as
// the expense reports do. Started on any day, the sample's open fiscal year
// holds that day and its figures are the same. The journal is one: every write
// a screen reports as booked (an expense report approved, an operation
// classified, a VAT return validated) is an entry of it, with the id the write
// answers, and Trésorerie's booked operations are its entries from the bank.

#include "SampleBooksReader.hpp"

#include "Models/AccountingModels.hpp"
#include "Models/AdminModels.hpp"
#include "Models/ApiModels.hpp"
#include "Models/BillingModels.hpp"
#include "Models/CoreModels.hpp"
#include "Models/ExpenseModels.hpp"
#include "Models/FixedAssetModels.hpp"
#include "Models/LaunchModels.hpp"
#include "Models/PurchaseModels.hpp"
#include "Models/ReportingModels.hpp"
#include "Models/SessionModels.hpp"
#include "Models/TaxReturnModels.hpp"
#include "Models/TreasuryModels.hpp"
#include "Models/WireReader.hpp"
#include "Models/WireWriter.hpp"
#include "support/FakeServer.hpp"
#include "support/FakeServerAuth.hpp"
#include "support/FakeServerBooks.hpp"
#include "support/FakeServerFigures.hpp"
#include "support/FakeServerSampleCompany.hpp"
#include "support/FakeServerTreasury.hpp"

#include <QCryptographicHash>
#include <QDate>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QString>

#include <httplib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <map>
#include <set>
#include <tuple>
#include <utility>

namespace vermix::testing {
namespace {

class FakeServerBooksTest : public ::testing::Test, protected BooksReader {};

// Two amounts of euros that agree to the cent.
#define EXPECT_EUROS(a, b) EXPECT_NEAR((a), (b), 0.005)

void expectAgreement(const Figures& f)
{
    // Revenue: Dashboard, Reporting (indicators and income statement), Déclarations.
    EXPECT_EUROS(f.dashboardRevenue, *f.reporting.revenue);
    EXPECT_EUROS(f.corporateTax.revenue, *f.reporting.revenue);
    double sales = 0;
    for (const auto& line : *f.incomeStatement.income)
        sales += line.accountNumber.rfind("70", 0) == 0 ? line.amount : 0;
    EXPECT_EUROS(sales, *f.reporting.revenue);
    // Expenses and result: Dashboard, Reporting, Déclarations.
    EXPECT_EUROS(f.dashboardExpenses, *f.reporting.expenses);
    EXPECT_EUROS(f.corporateTax.expenses, *f.reporting.expenses);
    EXPECT_EUROS(f.dashboardResult, *f.reporting.netResult);
    EXPECT_EUROS(*f.incomeStatement.netResult, *f.reporting.netResult);
    EXPECT_EUROS(f.dashboardTax, f.corporateTax.estimatedAmount);
    // The depreciation the tax estimate plans is what the register has left to post.
    EXPECT_EUROS(f.corporateTax.plannedDepreciation, f.assets.currentYearUnpostedDepreciation);
    // Cash: the accounts, the health ratios, both forecasts, the Dashboard, Reporting.
    EXPECT_EUROS(*f.ratios.netTreasury, f.accountsCash);
    EXPECT_EUROS(*f.treasuryForecast.currentBalance, f.accountsCash);
    EXPECT_EUROS(f.securityForecast.currentBalance, f.accountsCash);
    EXPECT_EUROS(f.dashboardCash, f.accountsCash);
    EXPECT_EUROS(*f.reporting.netTreasury, f.accountsCash);
    // Net book value: Immobilisations and Reporting.
    EXPECT_EUROS(*f.reporting.fixedAssetsNetBookValue, f.assets.totalNetBookValue);
    // Unpaid invoices: Facturation's list and the Dashboard.
    EXPECT_EQ(f.dashboardUnpaid.substr(0, f.dashboardUnpaid.find(' ')), std::to_string(f.unpaidCount));
    EXPECT_EUROS(euros(f.dashboardUnpaid.substr(f.dashboardUnpaid.find('('))), f.unpaidAmount);
    // The cash forecast: Trésorerie's 90 days and Sécurité's 180 are one projection.
    EXPECT_EUROS(*f.treasuryForecast.projected30, f.securityForecast.projected30);
    EXPECT_EUROS(*f.treasuryForecast.projected90, f.securityForecast.projected90);
    // Their lowest point is one when Sécurité's falls within Trésorerie's 90 days.
    if (f.securityForecast.lowestBalanceDate <= f.day90) {
        EXPECT_EUROS(*f.treasuryForecast.lowestProjectedBalance, f.securityForecast.lowestBalance);
        EXPECT_EQ(*f.treasuryForecast.lowestProjectedDate, f.securityForecast.lowestBalanceDate);
    } else {
        EXPECT_GT(*f.treasuryForecast.lowestProjectedBalance, f.securityForecast.lowestBalance);
    }
    // Fixed assets: the register's net book value is the balance sheet's class 2.
    EXPECT_EUROS(f.balanceSheetFixedAssets, f.assets.totalNetBookValue);
    // The result: Déclarations' estimate reads the income statement the Dashboard shows.
    EXPECT_EUROS(f.corporateTax.result, f.dashboardResult);
    EXPECT_EUROS(f.corporateTax.estimatedAmount, corporateTax(f.dashboardResult));
    // Receivables: Reporting's card is what the invoices the Dashboard counts still owe, and what the
    // balance sheet's customer accounts hold; Facturation's dashboard and schedule say the same.
    EXPECT_EUROS(*f.reporting.customerBalance, f.unpaidAmount);
    EXPECT_EUROS(f.balanceSheetCustomers, f.unpaidAmount);
    EXPECT_EUROS(f.billingDashboardUnpaid, f.unpaidAmount);
    EXPECT_EUROS(f.billingScheduleTotal, f.unpaidAmount);
    EXPECT_EUROS(f.billingCustomersUnpaid, f.unpaidAmount);
    // Payables: what Achats shows the posted supplier invoices still owe is the balance sheet's
    // supplier accounts, Reporting's card and Trésorerie's.
    EXPECT_EUROS(f.balanceSheetSuppliers, f.payablesSchedule);
    EXPECT_EUROS(f.payablesDashboard, f.payablesSchedule);
    EXPECT_EUROS(f.payablesSuppliers, f.payablesSchedule);
    EXPECT_EUROS(*f.reporting.supplierBalance, f.payablesSchedule);
    EXPECT_EUROS(*f.ratios.supplierBalance, f.payablesSchedule);
    // The VAT pre-fill of each month is the revenue the ledger books that month.
    EXPECT_EQ(f.vatBase.size(), f.monthlyRevenue.size());
    for (const auto& [month, revenue] : f.monthlyRevenue)
        EXPECT_EUROS(f.vatBase.at(month), revenue) << month;
    // Overdue invoices: the Dashboard and Lancement count them, Lancement names their customers.
    EXPECT_EQ(f.launch.stats.overdueSalesInvoices, f.dashboardOverdue);
    EXPECT_EQ(std::size_t(f.dashboardOverdue), f.overdueCustomers.size());
    EXPECT_EQ(f.launch.stats.unpaidSalesInvoices, std::int64_t(f.unpaidCount));
    std::string overdueNotice;
    for (const auto& notification : f.launch.notifications)
        if (notification.title == "Factures en retard")
            overdueNotice = notification.body;
    EXPECT_EQ(overdueNotice.empty(), f.overdueCustomers.empty());
    for (const auto& customer : f.overdueCustomers)
        EXPECT_NE(overdueNotice.find(customer), std::string::npos) << overdueNotice;
    // The second factor: Sécurité names the administrators without one, Lancement knows the owner's.
    EXPECT_EQ(f.twoFactorCheck.ok, f.adminsWithoutTwoFactor.empty());
    for (const char* name : {"Claire Martin", "Julien Petit"}) {
        const bool without = std::count(f.adminsWithoutTwoFactor.begin(), f.adminsWithoutTwoFactor.end(), name) > 0;
        EXPECT_EQ(f.twoFactorCheck.recommendation.find(name) != std::string::npos, without) << f.twoFactorCheck.recommendation;
    }
    EXPECT_EQ(f.launch.stats.twoFactorEnabled, f.ownerTwoFactor);
    // The journal is one: ids and numbers unique across it, and Trésorerie's booked operations
    // are its entries from the bank, as it holds them.
    const auto entries = f.journal.entries.value_or(std::vector<AccountingEntryDto> {});
    EXPECT_EQ(f.journal.total, std::optional<std::int64_t>(std::int64_t(entries.size())));
    std::map<std::int64_t, std::string> byId;
    std::set<std::int64_t> numbers;
    std::size_t fromBank = 0;
    for (const auto& entry : entries) {
        EXPECT_TRUE(byId.emplace(entry.id, wire::writeRecord(entry)).second) << "id twice: " << entry.id;
        EXPECT_TRUE(numbers.insert(entry.entryNo).second) << "number twice: " << entry.entryNo;
        fromBank += entry.sourceType == std::optional<std::string>("bank") ? 1 : 0;
    }
    const auto bank = f.bankJournal.entries.value_or(std::vector<AccountingEntryDto> {});
    EXPECT_EQ(bank.size(), fromBank);
    for (const auto& entry : bank) {
        const auto whole = byId.find(entry.id);
        ASSERT_NE(whole, byId.end()) << "not in the journal: " << entry.id;
        EXPECT_EQ(whole->second, wire::writeRecord(entry));
    }
}

TEST_F(FakeServerBooksTest, TheFiguresTwoScreensShowAgree)
{
    const Figures f = read();
    expectAgreement(f);
    // Not agreement by emptiness: the sample company has figures.
    EXPECT_GT(*f.reporting.revenue, 0);
    EXPECT_GT(f.accountsCash, 0);
    EXPECT_GT(f.assets.totalNetBookValue, 0);
    EXPECT_GT(f.unpaidCount, 0u);
    EXPECT_FALSE(f.securityForecast.events.empty());
}

// Each invoice Facturation and Achats show as posted has its one entry in Comptabilité's journal
// (the customer's or supplier's account for the amount with VAT, the sale, the expense or the
// asset for the amount without), and each customer's and supplier's accounts hold what their
// invoices still owe: the payments are booked too, each one an operation Trésorerie shows,
// classified.
TEST_F(FakeServerBooksTest, EachPostedSampleInvoiceIsBookedInTheJournal)
{
    const auto cents = [](double euros) -> std::int64_t { return std::llround(euros * 100); };
    const auto starts = [](const std::optional<std::string>& account, const char* prefix) {
        return account.value_or("").rfind(prefix, 0) == 0;
    };
    const auto journal = get<AccountingEntriesDto>("/api/v1/accounting/entries?page=1&perPage=1000");
    ASSERT_TRUE(journal.entries);
    ASSERT_EQ(std::size_t(journal.total.value_or(0)), journal.entries->size());
    std::map<std::string, const AccountingEntryDto*> invoiceEntries; // by the invoice's number
    std::map<std::string, std::int64_t> partyBalances;              // third party → debit − credit on 411… and 401…
    for (const auto& entry : *journal.entries) {
        if (entry.sourceType == std::optional<std::string>("invoice") || entry.sourceType == std::optional<std::string>("purchase")) {
            EXPECT_FALSE(invoiceEntries.count(entry.sourceRef.value_or(""))) << "booked twice: " << entry.sourceRef.value_or("");
            invoiceEntries[entry.sourceRef.value_or("")] = &entry;
        }
        for (const auto& line : entry.lines.value_or(std::vector<AccountingEntryLineDto> {}))
            if (starts(line.accountNumber, "411") || starts(line.accountNumber, "401"))
                partyBalances[line.thirdPartyName.value_or("")] += cents(line.debit) - cents(line.credit);
    }

    // One invoice's entry: the third party's side, and the other side (sale, or expense and asset).
    const auto sides = [&](const AccountingEntryDto& entry, const char* party, std::initializer_list<const char*> others) {
        std::pair<std::int64_t, std::int64_t> out;
        for (const auto& line : entry.lines.value_or(std::vector<AccountingEntryLineDto> {})) {
            if (starts(line.accountNumber, party))
                out.first += cents(line.debit) - cents(line.credit);
            for (const char* other : others)
                out.second += starts(line.accountNumber, other) ? cents(line.debit) - cents(line.credit) : 0;
        }
        return out;
    };
    std::map<std::string, std::int64_t> owed; // third party → what its invoices still owe (suppliers negative)
    std::size_t sales = 0;
    for (const auto& invoice : get<SalesInvoiceListDto>("/api/v1/billing/invoices").invoices.value_or(std::vector<SalesInvoiceDto> {})) {
        SCOPED_TRACE(invoice.invoiceNumber);
        const auto found = invoiceEntries.find(invoice.invoiceNumber);
        if (invoice.status != "posted") {
            EXPECT_EQ(found, invoiceEntries.end());
            continue;
        }
        ++sales;
        ASSERT_NE(found, invoiceEntries.end());
        EXPECT_EQ(found->second->sourceType, std::optional<std::string>("invoice"));
        EXPECT_EQ(invoice.accountingEntryId, std::optional<std::int64_t>(found->second->id));
        EXPECT_EQ(sides(*found->second, "411", {"70"}), std::make_pair(cents(invoice.amountTtc), -cents(invoice.amountHt)));
        if (invoice.invoiceType != "credit" && invoice.paymentStatus != "paid")
            owed[invoice.customerName] += cents(invoice.amountTtc) - cents(invoice.paidAmount);
    }
    std::size_t purchases = 0;
    for (const auto& invoice : get<PurchaseInvoiceListDto>("/api/v1/purchases/invoices").invoices.value_or(std::vector<PurchaseInvoiceDto> {})) {
        const std::string number = invoice.invoiceNumber.value_or("");
        SCOPED_TRACE(number);
        const auto found = invoiceEntries.find(number);
        if (invoice.status != std::optional<std::string>("posted")) {
            EXPECT_EQ(found, invoiceEntries.end());
            continue;
        }
        ++purchases;
        ASSERT_NE(found, invoiceEntries.end());
        EXPECT_EQ(found->second->sourceType, std::optional<std::string>("purchase"));
        EXPECT_EQ(sides(*found->second, "401", {"2", "6"}), std::make_pair(-cents(invoice.amountTtc), cents(invoice.amountHt)));
        if (invoice.paymentStatus != std::optional<std::string>("paid"))
            owed[invoice.supplierName.value_or("")] -= cents(invoice.amountTtc) - cents(invoice.paidAmount.value_or(0));
    }
    EXPECT_GE(sales, 8u);
    EXPECT_GE(purchases, 10u);
    for (const auto& [party, balance] : partyBalances) {
        SCOPED_TRACE(party);
        EXPECT_EQ(balance, owed[party]);
    }
    for (const auto& [party, amount] : owed)
        EXPECT_EQ(partyBalances[party], amount) << party;

    // The payments: the bank's operations, of the same amount.
    std::map<std::string, std::int64_t> operations; // "bridge:<id>" → amount
    for (const auto& month : get<TreasuryGroupedDto>("/api/v1/treasury/transactions-grouped?accountId=1").months.value_or(
             std::vector<MonthGroupDto> {}))
        for (const auto& tx : month.transactions.value_or(std::vector<BridgeTransactionDto> {}))
            operations["bridge:" + std::to_string(tx.bridgeTransactionId)] = cents(tx.amount);
    std::set<std::string> classified;
    for (const auto& entry : get<AccountingEntriesDto>("/api/v1/accounting/entries?page=1&perPage=1000&sourceType=bank")
                                 .entries.value_or(std::vector<AccountingEntryDto> {}))
        classified.insert(entry.sourceRef.value_or(""));
    std::size_t payments = 0;
    for (const auto& entry : *journal.entries) {
        std::int64_t party = 0, bank = 0;
        for (const auto& line : entry.lines.value_or(std::vector<AccountingEntryLineDto> {})) {
            party += starts(line.accountNumber, "411") || starts(line.accountNumber, "401") ? 1 : 0;
            bank += starts(line.accountNumber, "512") ? cents(line.debit) - cents(line.credit) : 0;
        }
        if (party == 0 || bank == 0)
            continue;
        ++payments;
        const std::string ref = entry.sourceRef.value_or("");
        SCOPED_TRACE(entry.description.value_or(""));
        ASSERT_TRUE(operations.count(ref)) << ref;
        EXPECT_EQ(operations[ref], bank);
        EXPECT_TRUE(classified.count(ref));
    }
    EXPECT_GE(payments, 20u);
}

TEST_F(FakeServerBooksTest, AWriteInOneModuleShowsInTheOthersFigures)
{
    // Claire signs in with her second factor.
    const auto login = client.Post("/api/v1/auth/login", wire::writeRecord(LoginBody {"claire.martin@atelier-vert.fr", kDemoPassword}),
                                   "application/json");
    ASSERT_TRUE(login && login->status == 200);
    const auto verified = client.Post(
        "/api/v1/auth/2fa/verify",
        wire::writeRecord(VerifyBody {wire::readRecord<LoginResponse>(login->body).challengeToken.value_or(""),
                                                 kDemoTwoFactorCode}),
        "application/json");
    ASSERT_TRUE(verified && verified->status == 200);
    const httplib::Headers claire {
        {"Authorization", "Bearer " + wire::readRecord<twofactor::LoginResponse>(verified->body).token.value_or("")}};

    // A write the books refuse, or that repeats what they hold, moves no figure.
    const auto unmoved = [](const Figures& before, const Figures& after) {
        EXPECT_EUROS(after.accountsCash, before.accountsCash);
        EXPECT_EUROS(after.balanceSheetCustomers, before.balanceSheetCustomers);
        EXPECT_EUROS(after.balanceSheetSuppliers, before.balanceSheetSuppliers);
        EXPECT_EUROS(after.unpaidAmount, before.unpaidAmount);
        EXPECT_EUROS(after.payablesSchedule, before.payablesSchedule);
        EXPECT_EUROS(*after.reporting.revenue, *before.reporting.revenue);
        EXPECT_EUROS(*after.reporting.expenses, *before.reporting.expenses);
    };
    const struct {
        const char* name;
        const char* method;
        const char* path;
        std::string body;
        std::function<void(const Figures& before, const Figures& after)> check;
        httplib::Headers headers = {};
        int status = 0; // the answer expected; 0: any success
    } cases[] = {
        {"Facturation: FA-2025-0048 paid", "PUT", "/api/v1/billing/invoices/116/payment", R"({"status":"paid"})",
         [](const Figures& before, const Figures& after) {
             EXPECT_EQ(after.unpaidCount, before.unpaidCount - 1);
             EXPECT_EUROS(after.unpaidAmount, before.unpaidAmount - 3420);
             // The receivables of the Dashboard and of Reporting follow the payment.
             EXPECT_EUROS(euros(after.dashboardUnpaid.substr(after.dashboardUnpaid.find('('))),
                          euros(before.dashboardUnpaid.substr(before.dashboardUnpaid.find('('))) - 3420);
             EXPECT_EUROS(*after.reporting.customerBalance, *before.reporting.customerBalance - 3420);
             EXPECT_EUROS(after.balanceSheetCustomers, before.balanceSheetCustomers - 3420);
             // The money is at the bank: the cash grows by it and the forecast, which counted on it
             // within 90 days, ends where it did.
             EXPECT_EUROS(after.accountsCash, before.accountsCash + 3420);
             EXPECT_EUROS(after.dashboardCash, before.dashboardCash + 3420);
             EXPECT_EUROS(*after.treasuryForecast.projected90, *before.treasuryForecast.projected90);
         }},
        {"Facturation: FA-2025-0048 paid again", "PUT", "/api/v1/billing/invoices/116/payment", R"({"status":"paid"})", unmoved},
        {"Facturation: FA-2025-0048, booked in the sample, posted again", "POST", "/api/v1/billing/invoices/116/post", "{}",
         unmoved, {}, 409},
        {"Achats: F-2025-0312, booked in the sample, posted again", "POST", "/api/v1/purchases/invoices/59/post-accounting",
         R"({"description_override":"","expense_account_number":"606300","auto_create_supplier":true})", unmoved, {}, 409},
        {"Facturation: FA-2025-0007, overdue, paid", "PUT", "/api/v1/billing/invoices/117/payment", R"({"status":"paid"})",
         [](const Figures& before, const Figures& after) {
             ASSERT_GT(before.dashboardOverdue, 0);
             EXPECT_EQ(after.dashboardOverdue, before.dashboardOverdue - 1);
             EXPECT_EQ(after.launch.stats.overdueSalesInvoices, before.launch.stats.overdueSalesInvoices - 1);
             EXPECT_EUROS(*after.reporting.customerBalance, *before.reporting.customerBalance - 3720);
             EXPECT_EUROS(after.balanceSheetCustomers, before.balanceSheetCustomers - 3720);
         }},
        {"Facturation: FA-2025-0050 posted", "POST", "/api/v1/billing/invoices/119/post", "{}",
         [](const Figures& before, const Figures& after) {
             EXPECT_EUROS(*after.reporting.revenue, *before.reporting.revenue + 680);
             EXPECT_EUROS(after.dashboardRevenue, before.dashboardRevenue + 680);
             // The result of the Dashboard and of the tax estimate.
             EXPECT_EUROS(after.dashboardResult, before.dashboardResult + 680);
             EXPECT_EUROS(after.corporateTax.result, before.corporateTax.result + 680);
             EXPECT_EQ(after.unpaidCount, before.unpaidCount + 1);
             EXPECT_EUROS(after.balanceSheetCustomers, before.balanceSheetCustomers + 816);
         }},
        {"Achats: GM-2025-118 posted", "POST", "/api/v1/purchases/invoices/60/post-accounting",
         R"({"description_override":"Facture achat OCR","expense_account_number":"615500","auto_create_supplier":true})",
         [](const Figures& before, const Figures& after) {
             // What Achats and the balance sheet owe the supplier, the expenses and the result.
             EXPECT_EUROS(after.payablesSchedule, before.payablesSchedule + 486);
             EXPECT_EUROS(after.payablesDashboard, before.payablesDashboard + 486);
             EXPECT_EUROS(after.balanceSheetSuppliers, before.balanceSheetSuppliers + 486);
             EXPECT_EUROS(*after.reporting.supplierBalance, *before.reporting.supplierBalance + 486);
             EXPECT_EUROS(*after.reporting.expenses, *before.reporting.expenses + 405);
             EXPECT_EUROS(after.dashboardResult, before.dashboardResult - 405);
             EXPECT_EUROS(after.corporateTax.result, before.corporateTax.result - 405);
         }},
        {"Achats: RE-2025-066604 paid", "PUT", "/api/v1/purchases/invoices/61/payment", R"({"status":"paid"})",
         [](const Figures& before, const Figures& after) {
             EXPECT_EUROS(after.payablesSchedule, before.payablesSchedule - 141.60);
             EXPECT_EUROS(after.balanceSheetSuppliers, before.balanceSheetSuppliers - 141.60);
             EXPECT_EUROS(after.accountsCash, before.accountsCash - 141.60);
             EXPECT_EUROS(after.dashboardCash, before.dashboardCash - 141.60);
         }},
        {"Sécurité: Claire turns her second factor off", "POST", "/api/v1/auth/2fa/disable",
         wire::writeRecord(TwoFactorDisableBody {kDemoPassword}),
         [](const Figures& before, const Figures& after) {
             EXPECT_TRUE(before.ownerTwoFactor);
             EXPECT_EQ(before.twoFactorCheck.recommendation.find("Claire Martin"), std::string::npos);
             EXPECT_FALSE(after.ownerTwoFactor);
             EXPECT_NE(after.twoFactorCheck.recommendation.find("Claire Martin"), std::string::npos);
             EXPECT_FALSE(after.launch.stats.twoFactorEnabled);
         },
         claire},
        {"Trésorerie: synchronisation", "POST", "/api/v1/treasury/sync", "{}",
         [](const Figures& before, const Figures& after) {
             EXPECT_EUROS(after.accountsCash, before.accountsCash - 412.40 - 65.99);
             EXPECT_EUROS(after.dashboardCash, before.dashboardCash - 412.40 - 65.99);
         }},
        {"Immobilisations: the year's depreciation posted", "POST", "/api/v1/fixed-assets/post-year/2025", "{}",
         [](const Figures& before, const Figures& after) {
             // Booked in the ledger: the register has nothing left to post, and the
             // net book value, the balance sheet, the expenses, the result and the
             // tax estimate all move by what it had.
             const double posted = before.assets.currentYearUnpostedDepreciation;
             EXPECT_GT(posted, 0);
             EXPECT_EUROS(before.corporateTax.plannedDepreciation, posted);
             EXPECT_EUROS(after.assets.currentYearUnpostedDepreciation, 0);
             EXPECT_EUROS(after.corporateTax.plannedDepreciation, 0);
             EXPECT_EUROS(after.assets.totalNetBookValue, before.assets.totalNetBookValue - posted);
             EXPECT_EUROS(after.balanceSheetFixedAssets, before.balanceSheetFixedAssets - posted);
             EXPECT_EUROS(*after.reporting.expenses, *before.reporting.expenses + posted);
             EXPECT_EUROS(after.corporateTax.expenses, before.corporateTax.expenses + posted);
             EXPECT_EUROS(after.dashboardResult, before.dashboardResult - posted);
             EXPECT_EUROS(after.corporateTax.result, before.corporateTax.result - posted);
             EXPECT_LT(after.corporateTax.estimatedAmount, before.corporateTax.estimatedAmount);
         }},
        {"Immobilisations: a cargo bike taken over, 700 € already depreciated", "POST", "/api/v1/fixed-assets",
         wire::writeRecord(FixedAssetBody {"Vélo cargo électrique", "vehicules", std::nullopt, "2024-01-10", "2024-01-10", 4200, 0,
                                           60, "linear", true, 700.0, std::string("2025-01-01"), "in_service", std::nullopt,
                                           std::nullopt}),
         [](const Figures& before, const Figures& after) {
             EXPECT_EUROS(after.assets.totalNetBookValue, before.assets.totalNetBookValue + 3500);
             EXPECT_EUROS(after.balanceSheetFixedAssets, before.balanceSheetFixedAssets + 3500);
             EXPECT_EUROS(after.dashboardResult, before.dashboardResult);
         }},
        {"Immobilisations: the Kangoo sold for 9 000 €", "POST", "/api/v1/fixed-assets/9/dispose",
         R"({"disposal_date":"2025-06-20","disposal_value":9000,"vat_rate":20})",
         [](const Figures& before, const Figures& after) {
             // Its book value leaves the register and the balance sheet: the year was
             // posted whole above, the half after the sale is taken back; that, the
             // value given up and the price make the result.
             constexpr double bookValue = 18500 - 2158.33 - 3700 - 3700;
             EXPECT_EUROS(after.assets.totalNetBookValue, before.assets.totalNetBookValue - bookValue);
             EXPECT_EUROS(after.balanceSheetFixedAssets, before.balanceSheetFixedAssets - bookValue);
             EXPECT_EUROS(after.dashboardResult, before.dashboardResult + 9000 - bookValue);
             EXPECT_EUROS(after.corporateTax.result, before.corporateTax.result + 9000 - bookValue);
         }},
        {"Achats: a fixed asset made of invoice IRA-25-1184", "POST", "/api/v1/fixed-assets/from-invoice/50",
         R"({"category":"informatique","method":"linear","is_depreciable":true})",
         [](const Figures& before, const Figures& after) {
             EXPECT_EQ(after.assets.assetCount, before.assets.assetCount + 1);
             EXPECT_EUROS(*after.reporting.fixedAssetsNetBookValue, *before.reporting.fixedAssetsNetBookValue + 1490);
             EXPECT_EUROS(after.balanceSheetFixedAssets, before.balanceSheetFixedAssets + 1490);
             EXPECT_EUROS(after.payablesSchedule, before.payablesSchedule); // not posted yet
         }},
        {"Achats: IRA-25-1184, made a fixed asset, posted", "POST", "/api/v1/purchases/invoices/50/post-accounting",
         R"({"description_override":"Facture achat OCR","expense_account_number":"218300","auto_create_supplier":true})",
         [](const Figures& before, const Figures& after) {
             // The supplier is owed; the asset is in the books once.
             EXPECT_EUROS(after.payablesSchedule, before.payablesSchedule + 1788);
             EXPECT_EUROS(after.balanceSheetSuppliers, before.balanceSheetSuppliers + 1788);
             EXPECT_EUROS(after.balanceSheetFixedAssets, before.balanceSheetFixedAssets);
             EXPECT_EUROS(after.assets.totalNetBookValue, before.assets.totalNetBookValue);
             EXPECT_EUROS(*after.reporting.expenses, *before.reporting.expenses);
         }},
        {"Achats: PL-25-0311, booked as the broyeur, made a fixed asset again", "POST", "/api/v1/fixed-assets/from-invoice/56",
         R"({"category":"industriel","method":"linear","is_depreciable":true})",
         [unmoved](const Figures& before, const Figures& after) {
             unmoved(before, after);
             EXPECT_EQ(after.assets.assetCount, before.assets.assetCount);
             EXPECT_EUROS(after.balanceSheetFixedAssets, before.balanceSheetFixedAssets);
         },
         {}, 422},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Figures before = read();
        const int status = send(c.method, c.path, c.body, c.headers);
        if (c.status != 0) {
            EXPECT_EQ(status, c.status);
        } else {
            EXPECT_GE(status, 200);
            EXPECT_LT(status, 300);
        }
        const Figures after = read();
        c.check(before, after);
        expectAgreement(after);
    }
}

TEST_F(FakeServerBooksTest, DepreciationOfAYearWithoutAnOpenFiscalYearIsRefusedAndBooksNothing)
{
    const std::size_t lines = company.accounting->postedLines().size();
    const Figures before = read();
    for (const char* year : {"2024", "2026"}) { // closed, and not opened yet
        SCOPED_TRACE(year);
        const auto reply = client.Post(std::string("/api/v1/fixed-assets/post-year/") + year, "{}", "application/json");
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 422);
        EXPECT_EQ(wire::readRecord<ApiErrorBody>(reply->body).message,
                  std::string("Aucun exercice ouvert pour ") + year + " : les dotations ne peuvent pas être comptabilisées.");
    }
    EXPECT_EQ(company.accounting->postedLines().size(), lines);
    const Figures after = read();
    EXPECT_EUROS(after.assets.totalNetBookValue, before.assets.totalNetBookValue);
    EXPECT_EUROS(after.assets.currentYearUnpostedDepreciation, before.assets.currentYearUnpostedDepreciation);
    EXPECT_EUROS(*after.reporting.expenses, *before.reporting.expenses);
}

// ---- Writes reported as booked ---------------------------------------------------------------

std::size_t journalSize(const Figures& f)
{
    return f.journal.entries ? f.journal.entries->size() : 0;
}

// The journal's entry of this id, if it holds one.
const AccountingEntryDto* entryOf(const Figures& f, std::optional<std::int64_t> id)
{
    if (f.journal.entries)
        for (const auto& entry : *f.journal.entries)
            if (id && entry.id == *id)
                return &entry;
    return nullptr;
}

// What an entry moves on the accounts starting with `prefix`: debit − credit, in cents.
std::int64_t moved(const AccountingEntryDto& entry, const char* prefix)
{
    std::int64_t out = 0;
    for (const auto& line : entry.lines.value_or(std::vector<AccountingEntryLineDto> {}))
        if (line.accountNumber.value_or("").rfind(prefix, 0) == 0)
            out += std::llround(line.debit * 100) - std::llround(line.credit * 100);
    return out;
}

// Lancement's notice of the VAT return to file; empty without one.
std::string vatNotice(const Figures& f)
{
    for (const auto& notification : f.launch.notifications)
        if (notification.title == "Déclaration de TVA")
            return notification.body;
    return {};
}

// A write as a screen sends it, with the figures before and after it; the
// figures still agree after it.
struct Written {
    int status = 0;
    std::string answer;
    Figures before, after;
};

Written write(BooksReader& books, const std::string& method, const std::string& path, const std::string& body = "{}")
{
    Written w;
    w.before = books.read();
    std::tie(w.status, w.answer) = books.call(method, path, body);
    w.after = books.read();
    expectAgreement(w.after);
    return w;
}

// Started on any day, the sample is the same company moved to that day: its
// open fiscal year holds the day, the closed ones come before it, the journal
// runs from the year's opening entry to the day, the figures agree, the cash
// is the sample's own (and so are the year's revenue and result once the day
// is late enough in its year for the sample's whole year to fit in), and that
// year's depreciation posts.
TEST(FakeServerSampleDayTest, TheOpenFiscalYearHoldsTheDayTheServerStartsOn)
{
    BooksReader sample;
    const Figures own = sample.read();
    for (const char* day : {"2026-12-15", "2027-01-01", "2028-02-29", "2024-03-01", "2031-07-14"}) {
        SCOPED_TRACE(day);
        BooksReader books(day);
        std::optional<FiscalYearFullDto> open;
        const auto years = books.get<FiscalYearsFullListDto>("/api/v1/fiscal-years").fiscalYears.value_or(std::vector<FiscalYearFullDto> {});
        for (const auto& year : years)
            if (year.status == std::optional<std::string>("open")) {
                EXPECT_FALSE(open) << "two open years";
                open = year;
            }
        ASSERT_TRUE(open);
        EXPECT_EQ(*open->startDate, std::string(day, 4) + "-01-01");
        EXPECT_EQ(*open->endDate, std::string(day, 4) + "-12-31");
        EXPECT_EQ(open->name, "Exercice " + std::string(day, 4));
        for (const auto& year : years)
            if (year.id != open->id) {
                EXPECT_LT(*year.endDate, *open->startDate);
                EXPECT_GT(year.closedAt.value_or(""), *year.endDate); // closed once it had ended
                EXPECT_LE(year.closedAt.value_or("").substr(0, 10), day);
            }

        const Figures f = books.read();
        expectAgreement(f);
        // The journal: the opening entry on the year's first day, then the days up to this one.
        const auto entries = f.journal.entries.value_or(std::vector<AccountingEntryDto> {});
        ASSERT_FALSE(entries.empty());
        for (const auto& entry : entries) {
            EXPECT_GE(entry.entryDate, *open->startDate) << entry.description.value_or("");
            EXPECT_LE(entry.entryDate, day) << entry.description.value_or("");
            if (entry.sourceType == std::optional<std::string>("opening")) {
                EXPECT_EQ(entry.entryDate, *open->startDate);
                EXPECT_EQ(entry.entryNo, 1);
                EXPECT_EQ(moved(entry, ""), 0); // balanced
            }
        }
        EXPECT_EUROS(f.accountsCash, own.accountsCash);
        if (std::string(day).substr(5) >= std::string(kSampleToday).substr(5)) {
            EXPECT_EUROS(*f.reporting.revenue, *own.reporting.revenue);
            EXPECT_EUROS(*f.reporting.netResult, *own.reporting.netResult);
        }

        // The depreciation button's year is the day's: it posts, and the register has nothing left to post.
        EXPECT_EQ(books.send("POST", "/api/v1/fixed-assets/post-year/" + std::string(day, 4)), 200);
        const Figures posted = books.read();
        EXPECT_EUROS(posted.assets.currentYearUnpostedDepreciation, 0);
        expectAgreement(posted);
    }
}

// ---- The sample on the days of a year ------------------------------------------------------------

// The start, the middle and the end of a year: early in it, most of what the
// sample did lies in the closed year; late in it, the sample's whole year fits.
constexpr const char* kDaysOfAYear[] = {"2026-01-05", "2026-06-08", "2026-12-16"};

// A read's dates, each under the key it stands for ("yyyy-MM-dd", a timestamp cut to its day).
void datesIn(const QJsonValue& value, const QString& key, std::vector<std::pair<std::string, std::string>>& out)
{
    static const QRegularExpression date(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}"));
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            datesIn(it.value(), it.key(), out);
    } else if (value.isArray()) {
        for (const QJsonValue& item : value.toArray())
            datesIn(item, key, out);
    } else if (value.isString() && date.match(value.toString()).hasMatch()) {
        out.emplace_back(key.toStdString(), value.toString().left(10).toStdString());
    }
}

// Every read of the try-out's screens, and the keys under which it may name a
// day after the company's: what is due (invoices, supplier invoices, VAT
// instalments), valid until (quotes, documents) or planned (the recurring
// operations, the cash forecasts, leaves and contracts, the year and the VAT
// period under way).
struct ScreenRead {
    std::string path;
    std::set<std::string> ahead;
};

std::vector<ScreenRead> screenReads(const std::string& day)
{
    return {
        {"/api/v1/dashboard/summary", {}},
        {"/api/v1/dashboard/monthly", {}},
        {"/api/v1/commercialization/launch-center", {}},
        {"/api/v1/accounting/entries?page=1&perPage=5000", {}},
        {"/api/v1/accounting/ledger", {}},
        {"/api/v1/accounting/balance", {}},
        {"/api/v1/accounting/bank-rules", {}},
        {"/api/v1/fiscal-years", {"end_date"}},
        {"/api/v1/treasury/accounts", {}},
        {"/api/v1/treasury/transactions-grouped?accountId=1", {}},
        {"/api/v1/treasury/transactions-grouped?accountId=2", {}},
        {"/api/v1/treasury/recurring", {"next_expected_date"}},
        {"/api/v1/treasury/forecast?days=90", {"date", "lowest_projected_date"}},
        {"/api/v1/treasury/health-ratios", {}},
        {"/api/v1/billing/invoices", {"due_date"}},
        {"/api/v1/billing/quotes", {"validity_date"}},
        {"/api/v1/billing/payment-schedule", {"due_date"}},
        {"/api/v1/billing/customers", {}},
        {"/api/v1/billing/dashboard", {}},
        {"/api/v1/purchases/invoices", {"due_date"}},
        {"/api/v1/purchases/payment-schedule", {"due_date"}},
        {"/api/v1/purchases/suppliers", {}},
        {"/api/v1/purchases/dashboard", {}},
        {"/api/v1/edi/submissions?type=tva", {"period_end"}},
        {"/api/v1/edi/submissions?type=is", {}},
        {"/api/v1/edi/tva/credit-history", {"period_end"}},
        {"/api/v1/edi/tva/acomptes/" + day.substr(0, 4), {"due_date"}},
        {"/api/v1/fixed-assets", {}},
        {"/api/v1/fixed-assets/inventory", {}},
        {"/api/v1/expenses/reports", {}},
        {"/api/v1/hr/employees", {"end_date", "trial_end_date"}},
        {"/api/v1/hr/contracts", {"end_date", "trial_end_date"}},
        {"/api/v1/hr/leaves", {"start_date", "end_date"}},
        {"/api/v1/hr/timesheets", {}},
        {"/api/v1/hr/payslips", {}},
        {"/api/v1/hr/summary", {"end_date"}},
        {"/api/v1/users", {}},
        {"/api/v1/company", {}},
        {"/api/v1/company/shareholders", {}},
        {"/api/v1/expenses/vehicles", {}},
        {"/api/v1/fixed-assets/summary", {}},
        {"/api/v1/security/summary", {}},
        {"/api/v1/security/compliance", {}},
        {"/api/v1/reporting/saved-views", {}},
        {"/api/v1/security/documents", {"retention_until"}},
        {"/api/v1/security/audit", {}},
        {"/api/v1/security/forecast?days=180", {"date", "lowest_balance_date"}},
    };
}

TEST(FakeServerSampleDayTest, NothingIsDatedAfterTheDayButWhatIsDueOrPlanned)
{
    for (const char* day : kDaysOfAYear) {
        SCOPED_TRACE(day);
        BooksReader books(day);
        std::size_t dated = 0;
        for (const auto& read : screenReads(day)) {
            SCOPED_TRACE(read.path);
            const auto reply = books.client.Get(read.path);
            ASSERT_TRUE(reply && reply->status == 200);
            const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(reply->body));
            ASSERT_FALSE(document.isNull());
            std::vector<std::pair<std::string, std::string>> dates;
            datesIn(document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object()), {}, dates);
            for (const auto& [key, date] : dates) {
                if (!read.ahead.count(key)) {
                    EXPECT_LE(date, day) << key;
                }
            }
            dated += dates.size();
        }
        EXPECT_GT(dated, 1000u); // not agreement by emptiness

        // The bank's activity runs up to the day: its newest operation is of the last few days.
        std::string newest;
        for (const auto& [date, amount] : books.server.books()->bank()->movements())
            newest = std::max(newest, date);
        EXPECT_GE(newest, QDate::fromString(day, Qt::ISODate).addDays(-7).toString(Qt::ISODate).toStdString());
    }
}

TEST(FakeServerSampleDayTest, RecurringOperationsAreNextExpectedAfterTheDay)
{
    for (const char* day : kDaysOfAYear) {
        SCOPED_TRACE(day);
        BooksReader books(day);
        const auto series = books.get<TreasuryRecurringDto>("/api/v1/treasury/recurring").series.value_or(std::vector<RecurringSeriesDto> {});
        ASSERT_GE(series.size(), 5u);
        for (const auto& s : series) {
            SCOPED_TRACE(s.label.value_or(""));
            EXPECT_LE(s.lastDate.value_or(""), day);
            ASSERT_TRUE(s.nextExpectedDate);
            EXPECT_GT(*s.nextExpectedDate, day);
            // Within one turn of the series.
            const QDate next = QDate::fromString(QString::fromStdString(*s.nextExpectedDate), Qt::ISODate);
            EXPECT_LE(next, QDate::fromString(day, Qt::ISODate).addMonths(s.frequency == std::optional<std::string>("quarterly") ? 3 : 1));
        }
    }
}

// "+2,2 % sur 30 jours" as a number.
double trend(const std::string& delta)
{
    return std::stod(QString::fromStdString(delta.substr(0, delta.find(' '))).replace(QLatin1Char(','), QLatin1Char('.')).toStdString());
}

// Marking an invoice paid today, an ordinary write, moves the cash by what
// was received: the monthly charges stay, the days of cash grow with the cash,
// and the Dashboard's 30-day trend still counts from the balance of 30 days ago.
TEST(FakeServerSampleDayTest, APaymentReceivedKeepsTheMonthlyChargesAndTheDaysOfCashInRange)
{
    for (const char* day : kDaysOfAYear) {
        SCOPED_TRACE(day);
        BooksReader books(day);
        std::optional<SalesInvoiceDto> invoice;
        for (const auto& i : books.get<SalesInvoiceListDto>("/api/v1/billing/invoices").invoices.value_or(std::vector<SalesInvoiceDto> {}))
            if (i.invoiceNumber.ends_with("-0048"))
                invoice = i;
        ASSERT_TRUE(invoice);
        ASSERT_EQ(invoice->paymentStatus, "unpaid");
        const auto ratiosBefore = books.get<TreasuryHealthRatiosDto>("/api/v1/treasury/health-ratios");
        const Figures before = books.read();
        ASSERT_GT(ratiosBefore.monthlyBurn.value_or(0), 5000);
        ASSERT_GT(ratiosBefore.daysOfCashLeft.value_or(0), 30);

        const Written paid = write(books, "PUT", "/api/v1/billing/invoices/" + std::to_string(invoice->id) + "/payment",
                                   R"({"status":"paid"})");
        ASSERT_EQ(paid.status, 200);
        const auto ratios = books.get<TreasuryHealthRatiosDto>("/api/v1/treasury/health-ratios");
        EXPECT_EUROS(*ratios.netTreasury, *ratiosBefore.netTreasury + invoice->amountTtc);
        EXPECT_EUROS(*ratios.monthlyBurn, *ratiosBefore.monthlyBurn);
        EXPECT_EUROS(*ratios.avgDailyBurn, *ratiosBefore.avgDailyBurn);
        EXPECT_NEAR(*ratios.daysOfCashLeft, *ratios.netTreasury / *ratios.avgDailyBurn, 0.1);
        EXPECT_GT(*ratios.daysOfCashLeft, *ratiosBefore.daysOfCashLeft);
        EXPECT_LT(*ratios.daysOfCashLeft, *ratiosBefore.daysOfCashLeft * 1.2);

        // The trend's starting balance is the same before and after.
        std::optional<std::string> deltaBefore, deltaAfter;
        for (const auto& card : books.get<SummaryRecord>("/api/v1/dashboard/summary").kpis)
            if (card.label == "Solde bancaire")
                deltaAfter = card.delta;
        deltaBefore = [&] {
            BooksReader fresh(day);
            for (const auto& card : fresh.get<SummaryRecord>("/api/v1/dashboard/summary").kpis)
                if (card.label == "Solde bancaire")
                    return card.delta;
            return std::optional<std::string> {};
        }();
        ASSERT_TRUE(deltaBefore && deltaAfter);
        const double start = before.dashboardCash / (1 + trend(*deltaBefore) / 100);
        EXPECT_NEAR(trend(*deltaAfter), (paid.after.dashboardCash - start) / start * 100, 0.2);
        EXPECT_GT(trend(*deltaAfter), trend(*deltaBefore));
    }
}

TEST(FakeServerSampleDayTest, EveryVaultDocumentDownloadsAsListed)
{
    for (const char* day : kDaysOfAYear) {
        SCOPED_TRACE(day);
        BooksReader books(day);
        const auto documents = books.get<SecureDocumentListDto>("/api/v1/security/documents").documents;
        ASSERT_GE(documents.size(), 5u);
        for (const auto& document : documents) {
            SCOPED_TRACE(document.title);
            const auto reply = books.client.Get("/api/v1/security/documents/" + std::to_string(document.id) + "/download");
            ASSERT_TRUE(reply && reply->status == 200);
            EXPECT_EQ(std::int64_t(reply->body.size()), document.fileSize);
            EXPECT_EQ(QCryptographicHash::hash(QByteArray::fromStdString(reply->body), QCryptographicHash::Sha256).toHex().toStdString(),
                      document.sha256Hex);
            // A file of the type listed: a PDF, or a picture that reads.
            EXPECT_EQ(reply->get_header_value("Content-Type"), document.contentType);
            if (document.contentType == "image/png") {
                EXPECT_FALSE(QImage::fromData(QByteArray::fromStdString(reply->body), "PNG").isNull());
            } else {
                EXPECT_TRUE(reply->body.starts_with("%PDF-1.4\n"));
                EXPECT_TRUE(reply->body.ends_with("%%EOF\n"));
            }
        }
        // The sample's sizes stay what they were: 148.2 Ko for the Kbis.
        EXPECT_EQ(documents.front().fileSize, 148221);
    }
}

TEST(FakeServerSampleDayTest, TheReadinessPdfTellsTheScoreAndTheStepsTheScreenShows)
{
    for (const char* day : kDaysOfAYear) {
        SCOPED_TRACE(day);
        BooksReader books(day);
        for (const bool ownerTwoFactor : {true, false}) {
            books.company.auth->setTwoFactor(CompanyBooks::kOwnerAccount, ownerTwoFactor);
            const auto center = books.get<LaunchCenterDto>("/api/v1/commercialization/launch-center");
            const auto done = std::count_if(center.checklist.begin(), center.checklist.end(), [](const auto& c) { return c.done; });
            const auto reply = books.client.Get("/api/v1/commercialization/export/readiness-pdf");
            ASSERT_TRUE(reply && reply->status == 200);
            EXPECT_EQ(reply->get_header_value("Content-Type"), "application/pdf");
            // The dossier's text is in the Windows encoding of its font.
            const QString text = QString::fromLatin1(QByteArray::fromStdString(reply->body));
            EXPECT_TRUE(text.contains(QStringLiteral("Score de préparation : %1 %").arg(center.score))) << center.score;
            EXPECT_TRUE(text.contains(QStringLiteral("Checklist : %1 étapes sur %2 terminées").arg(done).arg(center.checklist.size())));
            EXPECT_EQ(center.score, ownerTwoFactor ? 89 : 78);
        }
    }
}

// "Calculer depuis la comptabilité" on the month under way: the draft's A1
// and line 08's base are the same sales, so the period's check agrees with
// its own pre-fill, before and after the draft is saved.
TEST(FakeServerSampleDayTest, TheVatPreFillReadsOneSetOfSales)
{
    for (const char* day : kDaysOfAYear) {
        SCOPED_TRACE(day);
        BooksReader books(day);
        const QDate first = QDate::fromString(day, Qt::ISODate).addDays(1 - QDate::fromString(day, Qt::ISODate).day());
        for (const QDate& month : {first, first.addMonths(-1), first.addMonths(-3)}) {
            SCOPED_TRACE(month.toString(Qt::ISODate).toStdString());
            const std::string period = "?start=" + month.toString(Qt::ISODate).toStdString()
                + "&end=" + month.addMonths(1).addDays(-1).toString(Qt::ISODate).toStdString();
            const auto stored = books.get<TvaPeriodDto>("/api/v1/edi/tva/period" + period + "&regime=monthly");
            ASSERT_NE(stored.status, "new");
            EXPECT_FALSE(stored.revenueMismatch);
            EXPECT_EUROS(stored.boxes.a1Ventes, stored.boxes.rate08Base);
            EXPECT_EUROS(stored.boxes.a1Ventes, stored.bookedRevenue);
            if (stored.status != "draft")
                continue;
            const auto ledger = books.get<TvaLedgerValuesDto>("/api/v1/edi/tva/ledger-values" + period);
            TvaBoxesDto boxes = stored.boxes; // the client fills four boxes, A1 stays
            boxes.rate08Base = ledger.collectedVatBase20;
            boxes.rate08Tax = ledger.collectedVatTotal;
            boxes.line20AutresBiensServices = ledger.deductibleOther;
            boxes.line19Immobilisations = ledger.deductibleFixedAssets;
            EXPECT_EUROS(boxes.a1Ventes, boxes.rate08Base);
            ASSERT_EQ(books.send("POST", "/api/v1/edi/tva/save" + period, wire::writeRecord(boxes)), 200);
            EXPECT_FALSE(books.get<TvaPeriodDto>("/api/v1/edi/tva/period" + period + "&regime=monthly").revenueMismatch);
        }
    }
}

// Early in a year the sample's earlier days fall in the closed year: they
// leave the journal for the opening entry, which carries what they left owed,
// and the books stay one.
TEST(FakeServerSampleDayTest, WhatTheDayMovesIntoTheClosedYearOpensTheYear)
{
    BooksReader books("2026-01-05");
    const Figures f = books.read();
    expectAgreement(f);
    const auto entries = f.journal.entries.value_or(std::vector<AccountingEntryDto> {});
    std::map<std::string, std::int64_t> partyBalances; // third party → 411… and 401… debit − credit
    const AccountingEntryDto* opening = nullptr;
    for (const auto& entry : entries) {
        if (entry.sourceType == std::optional<std::string>("opening"))
            opening = &entry;
        for (const auto& line : entry.lines.value_or(std::vector<AccountingEntryLineDto> {}))
            if (line.accountNumber.value_or("").starts_with("411") || line.accountNumber.value_or("").starts_with("401"))
                partyBalances[line.thirdPartyName.value_or("")] += std::llround(line.debit * 100) - std::llround(line.credit * 100);
    }
    ASSERT_NE(opening, nullptr);
    EXPECT_EQ(opening->description, "Reprise des soldes au 31/12/2025");
    EXPECT_LT(entries.size(), 20u);
    // Each customer's and supplier's accounts hold what their posted invoices still owe.
    std::map<std::string, std::int64_t> owed;
    std::size_t beforeTheYear = 0;
    for (const auto& invoice : books.get<SalesInvoiceListDto>("/api/v1/billing/invoices").invoices.value_or(std::vector<SalesInvoiceDto> {})) {
        if (invoice.status != "posted")
            continue;
        if (invoice.issueDate < "2026-01-01") {
            ++beforeTheYear;
            EXPECT_FALSE(invoice.accountingEntryId) << invoice.invoiceNumber; // its entry left the journal
        } else {
            EXPECT_TRUE(entryOf(f, invoice.accountingEntryId)) << invoice.invoiceNumber;
        }
        if (invoice.invoiceType != "credit" && invoice.paymentStatus != "paid")
            owed[invoice.customerName] += std::llround(invoice.amountTtc * 100) - std::llround(invoice.paidAmount * 100);
    }
    EXPECT_GE(beforeTheYear, 10u);
    for (const auto& invoice : books.get<PurchaseInvoiceListDto>("/api/v1/purchases/invoices").invoices.value_or(std::vector<PurchaseInvoiceDto> {}))
        if (invoice.status == std::optional<std::string>("posted") && invoice.paymentStatus != std::optional<std::string>("paid"))
            owed[invoice.supplierName.value_or("")] -=
                std::llround(invoice.amountTtc * 100) - std::llround(invoice.paidAmount.value_or(0) * 100);
    for (const auto& [party, amount] : owed)
        EXPECT_EQ(partyBalances[party], amount) << party;
    for (const auto& [party, balance] : partyBalances)
        EXPECT_EQ(balance, owed[party]) << party;

    // A customer of the closed year pays today: the money is at the bank and their account is settled.
    std::optional<SalesInvoiceDto> unpaid;
    for (const auto& invoice : books.get<SalesInvoiceListDto>("/api/v1/billing/invoices").invoices.value_or(std::vector<SalesInvoiceDto> {}))
        if (invoice.status == "posted" && invoice.paymentStatus == "unpaid" && invoice.issueDate < "2026-01-01")
            unpaid = invoice;
    ASSERT_TRUE(unpaid);
    const Written paid = write(books, "PUT", "/api/v1/billing/invoices/" + std::to_string(unpaid->id) + "/payment", R"({"status":"paid"})");
    ASSERT_EQ(paid.status, 200);
    EXPECT_EUROS(paid.after.balanceSheetCustomers, paid.before.balanceSheetCustomers - unpaid->amountTtc);
    EXPECT_EUROS(paid.after.accountsCash, paid.before.accountsCash + unpaid->amountTtc);
}

// A fixture read on another day than the one it was written for: dates move
// by the days between them, named months by the months, other years by the
// years; amounts, ids, account numbers and escapes stay.
TEST(FakeServerSampleDayTest, ShiftingMovesDatesMonthsAndYearsButNotAmounts)
{
    const SampleShift january("2025-06-20", "2026-01-05"); // 199 days, 7 months, 1 year
    const SampleShift hr("2025-11-28", "2025-06-20");      // 161 days, 5 months back
    const struct {
        const SampleShift& shift;
        const char* json;
        const char* moved;
    } cases[] = {
        {january, R"({"entry_date":"2025-06-20","closed_at":"2025-03-28T16:42:10Z","birth":"1988-05-14"})",
         R"({"entry_date":"2026-01-05","closed_at":"2025-10-13T16:42:10Z","birth":"1988-11-29"})"},
        // A 29 February moves as any other day.
        {january, R"(["2024-02-29"])", R"(["2024-09-15"])"},
        {january, R"({"n":"FA-2025-0048","l":"Exercice 2025","f":"F2024-0077","d":"Reprise au 31/12/2024"})",
         R"({"n":"FA-2026-0048","l":"Exercice 2026","f":"F2025-0077","d":"Reprise au 18/07/2025"})"},
        // Months by name, with or without their year, in the case and accents they are written in.
        {january, R"(["Paie janvier 2025","VIR SALAIRES FÉVRIER","PRLV DGFIP TVA FEVRIER","Mars 2025","TVA-2025-05","MAI"])",
         R"(["Paie août 2025","VIR SALAIRES SEPTEMBRE","PRLV DGFIP TVA SEPTEMBRE","Octobre 2025","TVA-2025-12","DÉCEMBRE"])"},
        // A card payment's day, of the latest year it fits before the written-for day.
        {january, R"(["CB GARAGE MOREAU 14/03","CB GARAGE MOREAU 12/11"])", R"(["CB GARAGE MOREAU 29/09","CB GARAGE MOREAU 30/05"])"},
        // Account numbers, names, amounts, ids, other numbers, escapes stay.
        {january,
         R"({"a":"411MAI","b":"Mairie","amount":2025,"credit":1968.0,"label":"1950,49 €","ref":"bridge-tx-38920467509","c":"\u2009"})",
         R"({"a":"411MAI","b":"Mairie","amount":2025,"credit":1968.0,"label":"1950,49 €","ref":"bridge-tx-38920467509","c":"\u2009"})"},
        // A whole number whose key ends in "year"; an escaped quote does not end a text.
        {january, R"({"year":2025,"fiscal_year":2024,"fiscal_year_id":2025,"t":"le \"2025\" compte"})",
         R"({"year":2026,"fiscal_year":2025,"fiscal_year_id":2025,"t":"le \"2026\" compte"})"},
        {hr, R"({"work_date":"2025-11-28","p":"Novembre 2025","r":"Fêtes de décembre"})",
         R"({"work_date":"2025-06-20","p":"Juin 2025","r":"Fêtes de juillet"})"},
        {SampleShift("2025-06-20", "2025-06-20"), R"({"d":"2025-06-20","m":"mars 2025"})", R"({"d":"2025-06-20","m":"mars 2025"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(c.shift.json(c.json), c.moved);
    }
    EXPECT_EQ(january.days(), 199);
    EXPECT_EQ(january.months(), 7);
    EXPECT_EQ(january.years(), 1);
}

TEST_F(FakeServerBooksTest, AMemberAddedToTheTeamIsListedAndARemovedOneIsGone)
{
    const auto members = [this] { return get<UsersListDto>("/api/v1/users").users.value_or(std::vector<UserItemDto> {}); };
    const auto names = [&] {
        std::set<std::string> out;
        for (const auto& member : members())
            out.insert(member.firstName + " " + member.lastName);
        return out;
    };
    ASSERT_EQ(send("POST", "/api/v1/users",
                   R"({"first_name":"Hugo","last_name":"Lambert","email":"hugo.lambert@atelier-vert.fr",)"
                   R"("password":"Paysage2025!","role":"employee"})"),
              201);
    EXPECT_TRUE(names().count("Hugo Lambert"));
    std::int64_t id = 0;
    for (const auto& member : members())
        if (member.lastName == "Lambert")
            id = member.id;
    ASSERT_EQ(send("DELETE", "/api/v1/users/" + std::to_string(id)), 200);
    EXPECT_FALSE(names().count("Hugo Lambert"));
}

TEST_F(FakeServerBooksTest, EachShareholderHasACurrentAccountOfTheirOwn)
{
    std::set<std::string> accounts;
    std::size_t withAccount = 0;
    const auto reply = client.Get("/api/v1/company/shareholders");
    ASSERT_TRUE(reply && reply->status == 200);
    for (const auto& shareholder : wire::readList<ShareholderDto>(reply->body))
        if (shareholder.accountNumber) {
            ++withAccount;
            accounts.insert(*shareholder.accountNumber);
        }
    EXPECT_GE(withAccount, 2u);
    EXPECT_EQ(accounts.size(), withAccount);
}

// Karim Haddad is a plain employee, linked to HR's employee 3; Julien Petit an administrator.
TEST_F(FakeServerBooksTest, HrRefusesAPlainEmployeesWritesAsTheExpenseReportsDo)
{
    const auto signIn = [this](const char* email) {
        const auto reply = client.Post("/api/v1/auth/login", wire::writeRecord(LoginBody {email, kDemoPassword}), "application/json");
        EXPECT_TRUE(reply && reply->status == 200);
        return httplib::Headers {{"Authorization", "Bearer " + wire::readRecord<LoginResponse>(reply->body).token.value_or("")}};
    };
    const httplib::Headers karim = signIn("karim.haddad@atelier-vert.fr");
    const httplib::Headers julien = signIn("julien.petit@atelier-vert.fr");
    const std::string leave = R"({"leave_type":"paid","start_date":"2025-12-22","end_date":"2025-12-24","employee_id":)";
    const std::string time = R"({"work_date":"2025-11-27","clock_in":"08:30","clock_out":"17:00","break_minutes":60,)"
                             R"("location":"Bureau","status":"submitted","employee_id":)";
    const struct {
        const char* path;
        std::string body;
        int karim; // the status Karim gets
    } cases[] = {
        {"/api/v1/hr/payslips/511/validate", "{}", 403},
        {"/api/v1/hr/payslips/513/mark-paid", "{}", 403},
        {"/api/v1/hr/leaves/52/approve", "{}", 403},
        {"/api/v1/hr/timesheets/437/approve", "{}", 403},
        {"/api/v1/hr/employees", R"({"first_name":"Inès","last_name":"Morel","job_title":"Paysagiste","hire_date":"2025-12-01"})", 403},
        {"/api/v1/hr/leaves", leave + "5}", 403}, // another employee's leave
        {"/api/v1/hr/leaves", leave + "3}", 201}, // his own
        {"/api/v1/hr/timesheets", time + "3}", 201},
        {"/api/v1/hr/timesheets", time + "5}", 403},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + c.body);
        const auto reply = client.Post(c.path, karim, c.body, "application/json");
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, c.karim);
        if (reply->status == 403) {
            EXPECT_EQ(wire::readRecord<ApiErrorBody>(reply->body).message, "Action réservée à la gérance et aux administrateurs.");
        }
    }
    // The expense reports refuse him the same way.
    EXPECT_EQ(client.Get("/api/v1/expenses/reports?status=submitted", karim)->status, 403);
    // An administrator's writes pass where his were refused.
    EXPECT_EQ(client.Post("/api/v1/hr/payslips/511/validate", julien, "{}", "application/json")->status, 200);
    EXPECT_EQ(client.Post("/api/v1/hr/leaves", julien, leave + "5}", "application/json")->status, 201);
}

// The sample company on the sample's own day and on the try-out's, early and
// late in a year, with a text of the sample (a date, a year) moved to the company's day.
struct OnEachDay {
    const char* day;
    BooksReader& books;
    std::string date(const char* sample) const { return books.server.books()->shift().text(sample); }
    // The day `days` after the company's ("yyyy-MM-dd").
    std::string after(int days) const
    {
        return QDate::fromString(QString::fromLatin1(day), Qt::ISODate).addDays(days).toString(Qt::ISODate).toStdString();
    }
    std::string yearStart() const { return std::string(day, 4) + "-01-01"; }
};

void onEachDay(const std::function<void(const OnEachDay&)>& tour)
{
    for (const char* day : {kSampleToday, "2026-01-05", "2026-12-16"}) {
        SCOPED_TRACE(day);
        BooksReader books(day);
        tour({day, books});
    }
}

// The expenses of the Dashboard, Reporting and the tax estimate moved by `by`, the result against them.
void expectExpensesMoved(const Written& w, double by)
{
    EXPECT_EUROS(w.after.dashboardExpenses, w.before.dashboardExpenses + by);
    EXPECT_EUROS(*w.after.reporting.expenses, *w.before.reporting.expenses + by);
    EXPECT_EUROS(w.after.corporateTax.expenses, w.before.corporateTax.expenses + by);
    EXPECT_EUROS(w.after.dashboardResult, w.before.dashboardResult - by);
}

// Each write a screen reports as booked books its entry in the one journal
// (the id it answers is the entry's), a cancellation takes it out, and a
// refused write books nothing; Comptabilité's count and the expenses of the
// Dashboard, Reporting and the tax estimate move with it, on the sample's own
// day and on the try-out's.
TEST(FakeServerBooksWritesTest, AnApprovedExpenseReportIsBookedAndItsCancellationTakesItBack)
{
    onEachDay([](const OnEachDay& on) {
        BooksReader& books = on.books;
        const auto report = books.get<ExpenseReportDto>("/api/v1/expenses/reports/13");
        ASSERT_EQ(report.status, "submitted");
        EXPECT_EUROS(report.totalAmount, 352.56);
        std::int64_t total = 0, vat = 0;
        for (const auto& line : report.lines.value_or(std::vector<ExpenseLineDto> {})) {
            total += std::llround(line.amount * 100);
            vat += std::llround(line.vatAmount.value_or(0) * 100);
        }
        const Written approved = write(books, "POST", "/api/v1/expenses/reports/13/approve");
        ASSERT_EQ(approved.status, 200);
        EXPECT_EQ(journalSize(approved.after), journalSize(approved.before) + 1);
        const auto entryId = books.get<ExpenseReportDto>("/api/v1/expenses/reports/13").accountingEntryId;
        const AccountingEntryDto* entry = entryOf(approved.after, entryId);
        ASSERT_NE(entry, nullptr) << "the report's entry is not in the journal";
        // The expenses and the VAT against what the company owes Julien.
        EXPECT_EQ(moved(*entry, "6"), total - vat);
        EXPECT_EQ(moved(*entry, "445660"), vat);
        EXPECT_EQ(moved(*entry, "421"), -total);
        expectExpensesMoved(approved, double(total - vat) / 100);

        const Written cancelled = write(books, "POST", "/api/v1/expenses/reports/13/unapprove");
        ASSERT_EQ(cancelled.status, 200);
        EXPECT_EQ(journalSize(cancelled.after), journalSize(cancelled.before) - 1);
        EXPECT_EQ(entryOf(cancelled.after, entryId), nullptr);
        expectExpensesMoved(cancelled, -double(total - vat) / 100);
    });
}

TEST(FakeServerBooksWritesTest, AClassifiedOperationIsBookedAndAReclassificationMovesItsEntry)
{
    onEachDay([](const OnEachDay& on) {
        BooksReader& books = on.books;
        std::set<std::string> classified;
        const Figures start = books.read();
        for (const auto& entry : start.bankJournal.entries.value_or(std::vector<AccountingEntryDto> {}))
            classified.insert(entry.sourceRef.value_or(""));
        // The newest outflow still to classify of the open year, and one of the closed year.
        std::optional<BridgeTransactionDto> fee, closedYearFee;
        for (const auto& month : books.get<TreasuryGroupedDto>("/api/v1/treasury/transactions-grouped?accountId=1")
                                     .months.value_or(std::vector<MonthGroupDto> {}))
            for (const auto& tx : month.transactions.value_or(std::vector<BridgeTransactionDto> {}))
                if (tx.amount < 0 && !classified.count("bridge:" + std::to_string(tx.bridgeTransactionId))) {
                    auto& found = tx.transactionDate.value_or("") >= on.yearStart() ? fee : closedYearFee;
                    if (!found)
                        found = tx;
                }
        ASSERT_TRUE(fee);
        EXPECT_LE(fee->transactionDate.value_or(""), on.day);
        const auto classifyBody = [](const BridgeTransactionDto& tx) {
            return ClassifyBody {tx.description.value_or(""), tx.amount, tx.transactionDate.value_or(""), tx.bridgeTransactionId,
                                 "bridge:" + std::to_string(tx.bridgeTransactionId), "other", "", false,
                                 "Frais bancaires", "627000", 0, std::fabs(tx.amount)};
        };

        const ClassifyBody body = classifyBody(*fee);
        const Written classifiedFee = write(books, "POST", "/api/v1/accounting/bank/classify", wire::writeRecord(body));
        ASSERT_EQ(classifiedFee.status, 200) << classifiedFee.answer;
        const auto result = wire::readRecord<AccountingClassifyResultDto>(classifiedFee.answer);
        EXPECT_EQ(journalSize(classifiedFee.after), journalSize(classifiedFee.before) + 1);
        const AccountingEntryDto* entry = entryOf(classifiedFee.after, result.entryId);
        ASSERT_NE(entry, nullptr) << "entry " << result.entryId << " is not in the journal";
        EXPECT_EQ(entry->entryNo, result.entryNo); // the number the toast shows
        EXPECT_EQ(entry->sourceRef, body.sourceRef);
        EXPECT_EQ(moved(*entry, "627000"), -std::llround(fee->amount * 100));
        EXPECT_EQ(moved(*entry, "512"), std::llround(fee->amount * 100));
        expectExpensesMoved(classifiedFee, -fee->amount);
        bool listed = false;
        for (const auto& booked : classifiedFee.after.bankJournal.entries.value_or(std::vector<AccountingEntryDto> {}))
            listed = listed || booked.id == result.entryId;
        EXPECT_TRUE(listed);

        // Classified again: the same entry, nothing booked.
        const Written again = write(books, "POST", "/api/v1/accounting/bank/classify", wire::writeRecord(body));
        ASSERT_EQ(again.status, 200);
        EXPECT_TRUE(wire::readRecord<AccountingClassifyResultDto>(again.answer).alreadyClassified);
        EXPECT_EQ(wire::readRecord<AccountingClassifyResultDto>(again.answer).entryId, result.entryId);
        EXPECT_EQ(journalSize(again.after), journalSize(again.before));

        // Moved to the suspense account: the same entry, off the expenses.
        const Written reclassified = write(books, "PUT",
                                           "/api/v1/accounting/bank/entries/" + std::to_string(result.entryId) + "/reclassify",
                                           wire::writeRecord(ReclassifyBody {"other", "", false, "471000"}));
        ASSERT_EQ(reclassified.status, 200) << reclassified.answer;
        EXPECT_EQ(journalSize(reclassified.after), journalSize(reclassified.before));
        entry = entryOf(reclassified.after, result.entryId);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(moved(*entry, "627000"), 0);
        EXPECT_EQ(moved(*entry, "471000"), -std::llround(fee->amount * 100));
        expectExpensesMoved(reclassified, fee->amount);

        // The closed year's books take no more entries.
        ASSERT_TRUE(closedYearFee);
        const Written refused = write(books, "POST", "/api/v1/accounting/bank/classify",
                                      wire::writeRecord(classifyBody(*closedYearFee)));
        EXPECT_EQ(refused.status, 409);
        EXPECT_EQ(wire::readRecord<ApiErrorBody>(refused.answer).message,
                  "L'exercice " + std::to_string(std::stoi(std::string(on.day, 4)) - 1)
                      + " est clôturé : cette opération ne peut plus être classée.");
        EXPECT_EQ(journalSize(refused.after), journalSize(refused.before));
    });
}

TEST(FakeServerBooksWritesTest, AnAssetPutInServiceBeforeItsAcquisitionIsRefusedAndBooksNothing)
{
    onEachDay([](const OnEachDay& on) {
        const auto french = [](const std::string& date) {
            return QDate::fromString(QString::fromStdString(date), Qt::ISODate).toString(QStringLiteral("dd/MM/yyyy")).toStdString();
        };
        // The workshop fitting, in progress, acquired five weeks before the sample's day.
        const std::string fitting = on.date("2025-05-15");
        const std::string beforeFitting = QDate::fromString(QString::fromStdString(fitting), Qt::ISODate).addDays(-14).toString(Qt::ISODate).toStdString();
        const struct {
            const char* method;
            std::string path;
            std::string body;
            std::string dates; // the two dates the refusal names
        } refused[] = {
            {"POST", "/api/v1/fixed-assets",
             wire::writeRecord(FixedAssetBody {"Tondeuse autoportée", "industriel", std::nullopt, on.after(-5), on.after(-36), 6400, 0,
                                               60, "linear", true, std::nullopt, std::nullopt, "in_service", std::nullopt, std::nullopt}),
             "(" + french(on.after(-36)) + ") précède la date d'acquisition (" + french(on.after(-5)) + ")."},
            {"POST", "/api/v1/fixed-assets/16/put-in-service", wire::writeRecord(FixedAssetPutInServiceBody {beforeFitting}),
             "(" + french(beforeFitting) + ") précède la date d'acquisition (" + french(fitting) + ")."},
        };
        for (const auto& c : refused) {
            SCOPED_TRACE(c.path);
            const Written w = write(on.books, c.method, c.path, c.body);
            EXPECT_EQ(w.status, 422);
            EXPECT_EQ(wire::readRecord<ApiErrorBody>(w.answer).message, "La date de mise en service " + c.dates);
            EXPECT_EQ(journalSize(w.after), journalSize(w.before));
            EXPECT_EQ(w.after.assets.assetCount, w.before.assets.assetCount);
            EXPECT_EQ(w.after.assets.inServiceCount, w.before.assets.inServiceCount);
            EXPECT_EUROS(w.after.assets.totalNetBookValue, w.before.assets.totalNetBookValue);
            EXPECT_EUROS(w.after.dashboardExpenses, w.before.dashboardExpenses);
        }
    });
}

// The VAT returns: a validation books the return's entry in the journal (the
// id it answers), its cancellation takes it out, and Lancement names the
// oldest month whose return is still to file. A period filled from the ledger
// declares the revenue the ledger books there.
TEST(FakeServerBooksWritesTest, VatReturnsMoveTheJournalAndLancement)
{
    const auto validated = [](BooksReader& books, std::int64_t returnId, const char* monthNotice) {
        const Written w = write(books, "POST", "/api/v1/edi/tva/" + std::to_string(returnId) + "/validate");
        EXPECT_EQ(w.status, 200) << w.answer;
        const auto answer = wire::readRecord<TvaValidateResult>(w.answer);
        EXPECT_EQ(journalSize(w.after), journalSize(w.before) + 1);
        const AccountingEntryDto* entry = entryOf(w.after, answer.accountingEntryId);
        EXPECT_NE(entry, nullptr) << "the return's entry is not in the journal";
        EXPECT_EQ(vatNotice(w.after), monthNotice);
        return entry ? std::optional(*entry) : std::nullopt;
    };

    {
        SCOPED_TRACE("the sample's own day: May's return, filed, withdrawn and filed again");
        BooksReader books;
        EXPECT_EQ(vatNotice(books.read()), "");
        const Written withdrawn = write(books, "POST", "/api/v1/edi/tva/13/unvalidate");
        EXPECT_EQ(withdrawn.status, 200);
        EXPECT_EQ(journalSize(withdrawn.after), journalSize(withdrawn.before) - 1);
        EXPECT_EQ(entryOf(withdrawn.after, 352), nullptr); // the sample's entry of May's return
        EXPECT_EQ(vatNotice(withdrawn.after),
                  "La déclaration de TVA de mai 2025 est à déposer au plus vite : l'échéance du 19 juin 2025 est passée.");
        const auto entry = validated(books, 13, "");
        ASSERT_TRUE(entry);
        const AccountingEntryDto* sample = entryOf(withdrawn.before, 352);
        ASSERT_NE(sample, nullptr);
        for (const char* account : {"445710", "445660", "445620", "445670", "445510"})
            EXPECT_EQ(moved(*entry, account), moved(*sample, account)) << account;
    }

    {
        SCOPED_TRACE("late in a year: November's return withdrawn and filed again, December's draft");
        BooksReader books("2026-12-16");
        const Figures start = books.read();
        EXPECT_EQ(vatNotice(start), "");
        // The sample's May is November: its return books what the ledger holds for November.
        const std::string november = "?start=2026-11-01&end=2026-11-30";
        const auto novemberLedger = books.get<TvaLedgerValuesDto>("/api/v1/edi/tva/ledger-values" + november);
        EXPECT_GT(novemberLedger.collectedVatBase20, 0);
        const AccountingEntryDto* filed = entryOf(start, 352);
        ASSERT_NE(filed, nullptr);
        EXPECT_EQ(filed->description, "Déclaration de TVA novembre 2026");
        EXPECT_EQ(moved(*filed, "445710"), std::llround(novemberLedger.collectedVatTotal * 100));
        const Written withdrawn = write(books, "POST", "/api/v1/edi/tva/13/unvalidate");
        EXPECT_EQ(withdrawn.status, 200);
        EXPECT_EQ(vatNotice(withdrawn.after), "La déclaration de TVA de novembre 2026 est à déposer avant le 19 décembre 2026.");
        validated(books, 13, "");

        // "Calculer depuis la comptabilité" on December's draft, then saved: the period's check reads what the pre-fill read.
        const std::string period = "?start=2026-12-01&end=2026-12-31";
        const auto ledger = books.get<TvaLedgerValuesDto>("/api/v1/edi/tva/ledger-values" + period);
        EXPECT_GT(ledger.collectedVatBase20, 0);
        TvaBoxesDto boxes = books.get<TvaPeriodDto>("/api/v1/edi/tva/period" + period + "&regime=monthly").boxes;
        boxes.rate08Base = ledger.collectedVatBase20;
        boxes.rate08Tax = ledger.collectedVatTotal;
        boxes.line20AutresBiensServices = ledger.deductibleOther;
        boxes.line19Immobilisations = ledger.deductibleFixedAssets;
        const Written saved = write(books, "POST", "/api/v1/edi/tva/save" + period, wire::writeRecord(boxes));
        ASSERT_EQ(saved.status, 200) << saved.answer;
        EXPECT_EQ(journalSize(saved.after), journalSize(saved.before));
        const auto december = books.get<TvaPeriodDto>("/api/v1/edi/tva/period" + period + "&regime=monthly");
        EXPECT_EQ(december.status, "draft");
        EXPECT_EUROS(december.bookedRevenue, ledger.collectedVatBase20);
        EXPECT_EUROS(december.boxes.a1Ventes, ledger.collectedVatBase20);
        EXPECT_FALSE(december.revenueMismatch);
        ASSERT_TRUE(december.id);

        const auto entry = validated(books, *december.id, "");
        ASSERT_TRUE(entry);
        EXPECT_EQ(moved(*entry, "445710"), std::llround(ledger.collectedVatTotal * 100));
        EXPECT_EQ(moved(*entry, "445660"), -std::llround(ledger.deductibleOther * 100));

        const Written cancelled = write(books, "POST", "/api/v1/edi/tva/" + std::to_string(*december.id) + "/unvalidate");
        EXPECT_EQ(cancelled.status, 200);
        EXPECT_EQ(journalSize(cancelled.after), journalSize(cancelled.before) - 1);
        EXPECT_EQ(entryOf(cancelled.after, entry->id), nullptr);
        EXPECT_EQ(vatNotice(cancelled.after), ""); // the month under way is not due yet
    }

    {
        SCOPED_TRACE("early in a year: December's return, of the closed year, filed on the 4th");
        BooksReader books("2026-01-05");
        const Figures f = books.read();
        EXPECT_EQ(vatNotice(f), "");
        // Its sales left the journal for the opening entry; the return still declares them.
        const auto december = books.get<TvaPeriodDto>("/api/v1/edi/tva/period?start=2025-12-01&end=2025-12-31&regime=monthly");
        EXPECT_EQ(december.status, "validated");
        EXPECT_EQ(december.accountingEntryId, std::optional<std::int64_t>(352));
        EXPECT_GT(december.boxes.rate08Base, 0);
        EXPECT_EUROS(december.bookedRevenue, december.boxes.rate08Base);
        const AccountingEntryDto* filed = entryOf(f, 352);
        ASSERT_NE(filed, nullptr);
        EXPECT_EQ(filed->entryDate, "2026-01-04");
        EXPECT_EQ(filed->description, "Déclaration de TVA décembre 2025");
        EXPECT_EQ(moved(*filed, "445710"), std::llround(december.boxes.rate08Tax * 100));
        // The returns the opening entry carries book what they declare too: the credit account
        // holds the credit December carries. January's pre-fill reads January's entries, not
        // what the opening entry carries.
        std::int64_t credit = 0, collectedInJanuary = 0;
        for (const auto& entry : f.journal.entries.value_or(std::vector<AccountingEntryDto> {})) {
            credit += moved(entry, "445670");
            if (entry.sourceType != std::optional<std::string>("opening") && entry.sourceType != std::optional<std::string>("vat_return"))
                collectedInJanuary -= moved(entry, "445710");
        }
        EXPECT_EQ(credit, std::llround(december.boxes.line27CreditAReporter * 100));
        const auto january = books.get<TvaLedgerValuesDto>("/api/v1/edi/tva/ledger-values?start=2026-01-01&end=2026-01-31");
        EXPECT_EQ(std::llround(january.collectedVatTotal * 100), collectedInJanuary);
    }
}

} // namespace
} // namespace vermix::testing
