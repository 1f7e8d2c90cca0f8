// The answers of every module from arbitrary bytes, read as the screens read
// them: no crash, the one-pass reading agrees with the strict one, and what
// reads is written and read back to the same text (WireRoundTrip.hpp).

#include "WireRoundTrip.hpp"

#include "Models/AccountingModels.hpp"
#include "Models/AdminModels.hpp"
#include "Models/BillingModels.hpp"
#include "Models/ExpenseModels.hpp"
#include "Models/FixedAssetModels.hpp"
#include "Models/HrModels.hpp"
#include "Models/LaunchModels.hpp"
#include "Models/PurchaseModels.hpp"
#include "Models/ReportingModels.hpp"
#include "Models/SessionModels.hpp"
#include "Models/TaxReturnModels.hpp"
#include "Models/TreasuryModels.hpp"

using namespace vermix;
using vermix::fuzz::both;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view body = vermix::fuzz::bytesOf(data, size);
    // Accounting and treasury beyond what fuzz_wire_records reads.
    both<AccountingBalanceDto>(body);
    both<FiscalYearsFullListDto>(body);
    both<FecImportResultDto>(body);
    both<TreasuryAccountsDto>(body);
    both<TreasuryForecastDto>(body);
    both<TreasuryRecurringDto>(body);
    both<TreasuryAnomaliesDto>(body);
    both<BankRulesListDto>(body);
    // Billing.
    both<QuoteListDto>(body);
    both<SalesInvoiceListDto>(body);
    both<SalesInvoiceAnalyzeResultDto>(body);
    both<BillingCustomersListDto>(body);
    both<BillingPaymentScheduleDto>(body);
    both<BillingDashboardDto>(body);
    // Purchases.
    both<PurchaseInvoiceListDto>(body);
    both<PurchaseSupplierDetailDto>(body);
    both<PurchaseDashboardDto>(body);
    both<PurchaseAnalyzeResultDto>(body);
    // Tax returns.
    both<TvaPeriodDto>(body);
    both<TvaAcomptesDto>(body);
    both<IsEstimateDto>(body);
    both<EdiSubmissionsListDto>(body);
    both<TvaCreditHistoryDto>(body);
    // Reporting.
    both<IncomeStatementDto>(body);
    both<BalanceSheetDto>(body);
    both<TrialBalanceDto>(body);
    both<GeneralLedgerDto>(body);
    both<EvolutionDto>(body);
    both<SavedViewsListDto>(body);
    // Fixed assets, expense reports, HR.
    both<FixedAssetDetailDto>(body);
    both<FixedAssetSummaryDto>(body);
    both<FixedAssetTaxAnnexDto>(body);
    both<ExpenseReportsListDto>(body);
    both<ExpenseConfigDto>(body);
    both<HrEmployeesListDto>(body);
    both<HrEmployeeDetailDto>(body);
    both<HrSummaryDto>(body);
    // Company, team, security centre, session, launch centre.
    both<UsersListDto>(body);
    both<AuditListDto>(body);
    both<SecuritySummaryDto>(body);
    both<ComplianceDto>(body);
    both<TwoFactorSetupDto>(body);
    both<MeResponse>(body);
    both<LaunchCenterDto>(body);
    return 0;
}
