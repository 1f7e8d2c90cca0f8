#pragma once

// The sample company as the try-out serves it on a day, read as its screens
// read it: each figure that more than one screen shows, from each of them.

#include "Models/AccountingModels.hpp"
#include "Models/AdminModels.hpp"
#include "Models/CoreModels.hpp"
#include "Models/FixedAssetModels.hpp"
#include "Models/LaunchModels.hpp"
#include "Models/ReportingModels.hpp"
#include "Models/TaxReturnModels.hpp"
#include "Models/TreasuryModels.hpp"
#include "Models/WireReader.hpp"
#include "support/FakeServer.hpp"
#include "support/FakeServerSampleCompany.hpp"

#include <httplib.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace vermix::testing {

struct SummaryRecord {
    std::vector<KpiCard> kpis;
};
BOOST_DESCRIBE_STRUCT(SummaryRecord, (), (kpis))

// "186 420,00 €" (any kind of blank between the groups) as a number.
double euros(const std::string& text);

// What each screen shows of the figures that several screens show.
struct Figures {
    // Dashboard
    double dashboardCash = 0, dashboardRevenue = 0, dashboardExpenses = 0, dashboardResult = 0, dashboardTax = 0;
    std::string dashboardUnpaid;
    std::int64_t dashboardOverdue = 0; // "N en retard"
    // Reporting (the open year, 2025)
    ReportingKpisDto reporting;
    IncomeStatementDto incomeStatement;
    double balanceSheetFixedAssets = 0; // class 2, depreciation deducted
    // Trésorerie
    double accountsCash = 0;
    TreasuryHealthRatiosDto ratios;
    TreasuryForecastDto treasuryForecast;
    // Immobilisations
    FixedAssetSummaryDto assets;
    // Sécurité
    SecurityForecastDto securityForecast;
    std::string day90; // "yyyy-MM-dd": the last day of Trésorerie's forecast
    // Déclarations
    IsEstimateDto corporateTax;
    // Facturation: the posted invoices still owed, and what they owe; the customers of those overdue;
    // its own dashboard's, schedule's and customers' totals
    std::size_t unpaidCount = 0;
    double unpaidAmount = 0;
    std::vector<std::string> overdueCustomers;
    double billingDashboardUnpaid = 0, billingScheduleTotal = 0, billingCustomersUnpaid = 0;
    // Achats: what the posted supplier invoices still owe, as its schedule, its dashboard and its suppliers add it up
    double payablesSchedule = 0, payablesDashboard = 0, payablesSuppliers = 0;
    // Comptabilité's balance sheet: the customers' accounts (411…, debit) and the suppliers' (401…, credit)
    double balanceSheetCustomers = 0, balanceSheetSuppliers = 0;
    // Reporting's revenue month by month ("yyyy-MM" → euros), and Déclarations' VAT pre-fill of those months
    std::map<std::string, double> monthlyRevenue, vatBase;
    // Lancement
    LaunchCenterDto launch;
    // Comptabilité's journal, whole, and Trésorerie's booked operations
    AccountingEntriesDto journal, bankJournal;
    // Sécurité's compliance check of the second factor, and the administrators who do not sign in with one
    ComplianceCheckDto twoFactorCheck;
    std::vector<std::string> adminsWithoutTwoFactor;
    bool ownerTwoFactor = false;
};

// A server whose sample company lives on `today`.
FakeServer::Options onDay(std::string today);

// The sample company on a server whose company lives on `today`, read as the screens read it.
class BooksReader {
public:
    explicit BooksReader(std::string today = kSampleToday)
        : server(onDay(std::move(today)))
    {
    }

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

    template <class T>
    std::vector<T> getList(const std::string& path)
    {
        const auto reply = client.Get(path);
        EXPECT_TRUE(reply && reply->status == 200) << path << " → " << (reply ? reply->body : "no answer");
        return wire::readList<T>(reply ? reply->body : "[]");
    }

    // The status and the body of the answer.
    std::pair<int, std::string> call(const std::string& method, const std::string& path, const std::string& body = "{}",
                                     const httplib::Headers& headers = {})
    {
        const auto reply = method == "PUT"      ? client.Put(path, headers, body, "application/json")
                           : method == "DELETE" ? client.Delete(path, headers)
                                                : client.Post(path, headers, body, "application/json");
        EXPECT_TRUE(reply) << method << " " << path;
        return reply ? std::make_pair(reply->status, reply->body) : std::make_pair(0, std::string());
    }

    int send(const std::string& method, const std::string& path, const std::string& body = "{}",
             const httplib::Headers& headers = {})
    {
        return call(method, path, body, headers).first;
    }

    // Every figure above, read as the screens read it.
    Figures read();
};

} // namespace vermix::testing
