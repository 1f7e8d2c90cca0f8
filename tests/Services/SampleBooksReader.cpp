/*
 * Collects the figures that the fake server gives for one company through its different endpoints
 * into a single Figures, so that the same amount seen from several screens can be compared. `read`
 * fetches typed records through `get`, turns the dashboard's display texts into numbers with
 * `euros`, and adds up lists where an endpoint gives only lines. An optional list that is absent
 * counts as empty, and an absent total as zero. The two-factor state and the current day come
 * straight from the server's objects, and `onDay` builds the options that set that day.
 */
#include "SampleBooksReader.hpp"

#include "Models/BillingModels.hpp"
#include "Models/PurchaseModels.hpp"
#include "Models/SessionModels.hpp"
#include "support/FakeServerAuth.hpp"
#include "support/FakeServerBooks.hpp"

#include <QDate>
#include <QString>

namespace vermix::testing {

// "186 420,00 €" (any kind of blank between the groups) as a number.
double euros(const std::string& text)
{
    std::string plain;
    // Works byte by byte: blanks and the euro sign, even in several UTF-8 bytes, match neither
    // branch and drop out, so "186 420,00 €" becomes "186420.00". Only the ASCII hyphen counts as
    // a minus sign.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if ((c >= '0' && c <= '9') || c == '-')
            plain += c;
        else if (c == ',')
            plain += '.';
    }
    // Throws std::invalid_argument when the text held no digit. It follows the C locale, which
    // must use a point as decimal separator or the cents are lost.
    return std::stod(plain);
}

FakeServer::Options onDay(std::string today)
{
    FakeServer::Options options;
    options.today = std::move(today);
    return options;
}

Figures BooksReader::read()
{
    // The sums below add to these fields, so they count on Figures starting at zero.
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
        else if (card.label == "Factures impayées") {
            // The unpaid card is kept as text, unlike the amounts. Its delta carries the overdue
            // count, and a card without one counts as zero overdue.
            f.dashboardUnpaid = card.value;
            f.dashboardOverdue = card.delta ? std::stoll(*card.delta) : 0;
        }
    }
    f.reporting = get<ReportingKpisDto>("/api/v1/reporting/kpis?fiscalYearId=3");
    f.incomeStatement = get<IncomeStatementDto>("/api/v1/reporting/income-statement?fiscalYearId=3");
    const auto sheet = get<BalanceSheetDto>("/api/v1/reporting/balance-sheet?fiscalYearId=3");
    // Searching from position 0 only makes this a prefix test: "411000" matches "411", "1411" does
    // not.
    const auto starts = [](const BalanceSheetLineDto& line, const char* prefix) { return line.accountNumber.rfind(prefix, 0) == 0; };
    for (const auto& line : sheet.assets.value_or(std::vector<BalanceSheetLineDto> {})) {
        f.balanceSheetFixedAssets += starts(line, "2") ? line.amount : 0;
        // Customer and supplier accounts can appear on both sides of the sheet, so each is netted:
        // 411 lines of 1000 in assets and 200 in liabilities give 800 for customers. Suppliers
        // take the opposite signs, as their normal side is liabilities.
        f.balanceSheetCustomers += starts(line, "411") ? line.amount : 0;
        f.balanceSheetSuppliers -= starts(line, "401") ? line.amount : 0;
    }
    for (const auto& line : sheet.liabilitiesAndEquity.value_or(std::vector<BalanceSheetLineDto> {})) {
        f.balanceSheetCustomers -= starts(line, "411") ? line.amount : 0;
        f.balanceSheetSuppliers += starts(line, "401") ? line.amount : 0;
    }
    for (const auto& month : get<EvolutionDto>("/api/v1/reporting/evolution?fiscalYearId=3").monthlyRevenue.value_or(
             std::vector<MonthlyAmountDto> {})) {
        // Months that round to zero cents are skipped before either map is touched, so
        // `monthlyRevenue` and `vatBase` hold the same keys.
        if (std::llround(month.amount * 100) == 0)
            continue;
        const QDate first(int(month.year), int(month.month), 1);
        const std::string key = first.toString(QStringLiteral("yyyy-MM")).toStdString();
        f.monthlyRevenue[key] = month.amount;
        // The end date is the last day of the month, found by going one month on and one day back:
        // 2024-02-01 gives 2024-02-29.
        f.vatBase[key] = get<TvaLedgerValuesDto>("/api/v1/edi/tva/ledger-values?start=" + first.toString(Qt::ISODate).toStdString()
                                                 + "&end=" + first.addMonths(1).addDays(-1).toString(Qt::ISODate).toStdString())
                             .collectedVatBase20;
    }
    for (const auto& account : get<TreasuryAccountsDto>("/api/v1/treasury/accounts").accounts.value_or(std::vector<BridgeAccountDto> {}))
        f.accountsCash += account.balance.value_or(0);
    f.ratios = get<TreasuryHealthRatiosDto>("/api/v1/treasury/health-ratios");
    f.treasuryForecast = get<TreasuryForecastDto>("/api/v1/treasury/forecast?days=90");
    f.assets = get<FixedAssetSummaryDto>("/api/v1/fixed-assets/summary");
    f.securityForecast = get<SecurityForecastDto>("/api/v1/security/forecast?days=180");
    // Counted from the server's day, not the machine's clock, to stay in step with the 90-day
    // forecast requested above.
    f.day90 = QDate::fromString(QString::fromStdString(server.books()->today()), Qt::ISODate)
                  .addDays(90)
                  .toString(Qt::ISODate)
                  .toStdString();
    f.corporateTax = get<IsEstimateDto>("/api/v1/edi/is/estimate?fiscalYearId=3");
    const auto invoices = get<SalesInvoiceListDto>("/api/v1/billing/invoices").invoices.value_or(std::vector<SalesInvoiceDto> {});
    for (const auto& invoice : invoices)
        if (invoice.status == "posted" && invoice.invoiceType != "credit" && invoice.paymentStatus != "paid") {
            ++f.unpaidCount;
            f.unpaidAmount += invoice.amountTtc - invoice.paidAmount;
        }
    const auto schedule = get<BillingPaymentScheduleDto>("/api/v1/billing/payment-schedule");
    // One name per overdue item, so a customer with two late invoices appears twice, and a missing
    // name becomes an empty string.
    for (const auto& item : schedule.overdue.value_or(std::vector<BillingPaymentScheduleItemDto> {}))
        f.overdueCustomers.push_back(item.customerName.value_or(""));
    f.billingScheduleTotal = schedule.overdueTotal.value_or(0) + schedule.upcomingTotal.value_or(0);
    f.billingDashboardUnpaid = get<BillingDashboardDto>("/api/v1/billing/dashboard").unpaidAmount.value_or(0);
    for (const auto& customer : get<BillingCustomersListDto>("/api/v1/billing/customers").customers.value_or(
             std::vector<BillingCustomerDto> {}))
        f.billingCustomersUnpaid += customer.unpaidAmount;
    const auto owed = get<PurchasePaymentScheduleDto>("/api/v1/purchases/payment-schedule");
    f.payablesSchedule = owed.overdueTotal.value_or(0) + owed.upcomingTotal.value_or(0);
    f.payablesDashboard = get<PurchaseDashboardDto>("/api/v1/purchases/dashboard").unpaidAmount.value_or(0);
    for (const auto& supplier : get<PurchaseSuppliersListDto>("/api/v1/purchases/suppliers").suppliers.value_or(
             std::vector<PurchaseSupplierDto> {}))
        f.payablesSuppliers += supplier.unpaidAmount;
    f.launch = get<LaunchCenterDto>("/api/v1/commercialization/launch-center");
    // Only the first page is requested, so books with more than 5000 entries would not fit in this
    // journal.
    f.journal = get<AccountingEntriesDto>("/api/v1/accounting/entries?page=1&perPage=5000");
    f.bankJournal = get<AccountingEntriesDto>("/api/v1/accounting/entries?page=1&perPage=5000&sourceType=bank");
    // The check is found by its exact label. Without a match, `twoFactorCheck` keeps its initial
    // value.
    for (const auto& check : get<ComplianceDto>("/api/v1/security/compliance").checks)
        if (check.label == "Double authentification des administrateurs")
            f.twoFactorCheck = check;
    // Built from the user list and the server's own two-factor state, independently of the
    // compliance check above. A member with no account id is looked up as account 0.
    for (const auto& member : get<UsersListDto>("/api/v1/users").users.value_or(std::vector<UserItemDto> {}))
        if ((member.role == "owner" || member.role == "admin") && member.status == "active"
            && !company.auth->twoFactorEnabled(member.authUserId.value_or(0)))
            f.adminsWithoutTwoFactor.push_back(member.firstName + " " + member.lastName);
    f.ownerTwoFactor = company.auth->twoFactorEnabled(CompanyBooks::kOwnerAccount);
    return f;
}

} // namespace vermix::testing
