// The sample company as the try-out serves it: one set of books behind every
// screen. Each figure that two screens show agrees, a write in one module
// shows in the other modules' figures at their next read, a member added to
// the team is listed, each shareholder has a current account of their own, and
// HR refuses a plain employee's writes as the expense reports do.

#include "Models/AdminModels.hpp"
#include "Models/ApiModels.hpp"
#include "Models/BillingModels.hpp"
#include "Models/CoreModels.hpp"
#include "Models/FixedAssetModels.hpp"
#include "Models/ReportingModels.hpp"
#include "Models/SessionModels.hpp"
#include "Models/TaxReturnModels.hpp"
#include "Models/TreasuryModels.hpp"
#include "Models/WireReader.hpp"
#include "Models/WireWriter.hpp"
#include "support/FakeServer.hpp"
#include "support/FakeServerAuth.hpp"
#include "support/FakeServerSampleCompany.hpp"

#include <httplib.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>

namespace vermix::testing {
namespace {

struct SummaryRecord {
    std::vector<KpiCard> kpis;
};
BOOST_DESCRIBE_STRUCT(SummaryRecord, (), (kpis))

// "186 420,00 €" (any kind of blank between the groups) as a number.
double euros(const std::string& text)
{
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if ((c >= '0' && c <= '9') || c == '-')
            plain += c;
        else if (c == ',')
            plain += '.';
    }
    return std::stod(plain);
}

// What each screen shows of the figures that several screens show.
struct Figures {
    // Dashboard
    double dashboardCash = 0, dashboardRevenue = 0, dashboardExpenses = 0, dashboardResult = 0, dashboardTax = 0;
    std::string dashboardUnpaid;
    // Reporting (the open year, 2025)
    ReportingKpisDto reporting;
    IncomeStatementDto incomeStatement;
    // Trésorerie
    double accountsCash = 0;
    TreasuryHealthRatiosDto ratios;
    TreasuryForecastDto treasuryForecast;
    // Immobilisations
    FixedAssetSummaryDto assets;
    // Sécurité
    SecurityForecastDto securityForecast;
    // Déclarations
    IsEstimateDto corporateTax;
    // Facturation: the posted invoices still owed, and what they owe
    std::size_t unpaidCount = 0;
    double unpaidAmount = 0;
};

class FakeServerBooksTest : public ::testing::Test {
protected:
    FakeServer server;
    SampleCompany company = installSampleCompany(server);
    httplib::Client client {"127.0.0.1", server.port()};

    template <class T>
    T get(const std::string& path)
    {
        const auto reply = client.Get(path);
        EXPECT_TRUE(reply && reply->status == 200) << path << " → " << (reply ? reply->body : "no answer");
        return wire::readRecord<T>(reply ? reply->body : "null");
    }

    int send(const std::string& method, const std::string& path, const std::string& body = "{}")
    {
        const auto reply = method == "PUT"      ? client.Put(path, body, "application/json")
                           : method == "DELETE" ? client.Delete(path)
                                                : client.Post(path, body, "application/json");
        EXPECT_TRUE(reply) << method << " " << path;
        return reply ? reply->status : 0;
    }

    Figures read()
    {
        Figures f;
        for (const auto& card : get<SummaryRecord>("/api/v1/dashboard/summary").kpis) {
            if (card.label == "Solde bancaire")
                f.dashboardCash = euros(card.value);
            else if (card.label == "Chiffre d'affaires")
                f.dashboardRevenue = euros(card.value);
            else if (card.label == "Dépenses")
                f.dashboardExpenses = euros(card.value);
            else if (card.label == "Résultat")
                f.dashboardResult = euros(card.value);
            else if (card.label == "IS prévisionnel")
                f.dashboardTax = euros(card.value);
            else if (card.label == "Factures impayées")
                f.dashboardUnpaid = card.value;
        }
        f.reporting = get<ReportingKpisDto>("/api/v1/reporting/kpis?fiscalYearId=3");
        f.incomeStatement = get<IncomeStatementDto>("/api/v1/reporting/income-statement?fiscalYearId=3");
        for (const auto& account : get<TreasuryAccountsDto>("/api/v1/treasury/accounts").accounts.value_or(std::vector<BridgeAccountDto> {}))
            f.accountsCash += account.balance.value_or(0);
        f.ratios = get<TreasuryHealthRatiosDto>("/api/v1/treasury/health-ratios");
        f.treasuryForecast = get<TreasuryForecastDto>("/api/v1/treasury/forecast?days=90");
        f.assets = get<FixedAssetSummaryDto>("/api/v1/fixed-assets/summary");
        f.securityForecast = get<SecurityForecastDto>("/api/v1/security/forecast?days=180");
        f.corporateTax = get<IsEstimateDto>("/api/v1/edi/is/estimate?fiscalYearId=3");
        const auto invoices = get<SalesInvoiceListDto>("/api/v1/billing/invoices").invoices.value_or(std::vector<SalesInvoiceDto> {});
        for (const auto& invoice : invoices)
            if (invoice.status == "posted" && invoice.invoiceType != "credit" && invoice.paymentStatus != "paid") {
                ++f.unpaidCount;
                f.unpaidAmount += invoice.amountTtc - invoice.paidAmount;
            }
        return f;
    }
};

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
    EXPECT_EUROS(*f.treasuryForecast.lowestProjectedBalance, f.securityForecast.lowestBalance);
    EXPECT_EQ(*f.treasuryForecast.lowestProjectedDate, f.securityForecast.lowestBalanceDate);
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

TEST_F(FakeServerBooksTest, AWriteInOneModuleShowsInTheOthersFigures)
{
    const struct {
        const char* name;
        const char* method;
        const char* path;
        std::string body;
        std::function<void(const Figures& before, const Figures& after)> check;
    } cases[] = {
        {"Facturation: FA-2025-0048 paid", "PUT", "/api/v1/billing/invoices/116/payment", R"({"status":"paid"})",
         [](const Figures& before, const Figures& after) {
             EXPECT_EQ(after.unpaidCount, before.unpaidCount - 1);
             EXPECT_EUROS(after.unpaidAmount, before.unpaidAmount - 3420);
             // Its receipt leaves the forecast: it was due within 90 days.
             EXPECT_EUROS(*after.treasuryForecast.projected90, *before.treasuryForecast.projected90 - 3420);
         }},
        {"Facturation: FA-2025-0050 posted", "POST", "/api/v1/billing/invoices/119/post", "{}",
         [](const Figures& before, const Figures& after) {
             EXPECT_EUROS(*after.reporting.revenue, *before.reporting.revenue + 680);
             EXPECT_EUROS(after.dashboardRevenue, before.dashboardRevenue + 680);
             EXPECT_EQ(after.unpaidCount, before.unpaidCount + 1);
         }},
        {"Trésorerie: synchronisation", "POST", "/api/v1/treasury/sync", "{}",
         [](const Figures& before, const Figures& after) {
             EXPECT_EUROS(after.accountsCash, before.accountsCash - 412.40 - 65.99);
             EXPECT_EUROS(after.dashboardCash, before.dashboardCash - 412.40 - 65.99);
         }},
        {"Immobilisations: the year's depreciation posted", "POST", "/api/v1/fixed-assets/post-year/2025", "{}",
         [](const Figures& before, const Figures& after) {
             // Booked in the ledger: the expenses grow by what the estimate planned, the estimate stays.
             EXPECT_GT(before.corporateTax.plannedDepreciation, 0);
             EXPECT_EUROS(after.corporateTax.plannedDepreciation, 0);
             EXPECT_EUROS(*after.reporting.expenses, *before.reporting.expenses + before.corporateTax.plannedDepreciation);
             EXPECT_EUROS(after.corporateTax.result, before.corporateTax.result);
         }},
        {"Achats: a fixed asset made of invoice PL-25-0311", "POST", "/api/v1/fixed-assets/from-invoice/56",
         R"({"category":"industriel","method":"linear","is_depreciable":true})",
         [](const Figures& before, const Figures& after) {
             EXPECT_EQ(after.assets.assetCount, before.assets.assetCount + 1);
             EXPECT_GT(*after.reporting.fixedAssetsNetBookValue, *before.reporting.fixedAssetsNetBookValue);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Figures before = read();
        const int status = send(c.method, c.path, c.body);
        EXPECT_GE(status, 200);
        EXPECT_LT(status, 300);
        const Figures after = read();
        c.check(before, after);
        expectAgreement(after);
    }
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

} // namespace
} // namespace vermix::testing
