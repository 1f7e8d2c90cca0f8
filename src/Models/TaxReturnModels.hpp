#pragma once

// Tax returns records: the module's status and configuration, the VAT period
// with its return, the ledger's VAT figures, the credit history, the
// instalments of the simplified regime, the corporate-tax estimate and the
// history of declarations.

#include "Models/RecordSupport.hpp"
#include "Models/VatBoxes.hpp"

namespace vermix {

struct EdiStatusDto {
    std::optional<bool> isAccredited;
    std::optional<bool> isConfigured;
    std::optional<std::string> environment;
    std::optional<std::string> partnerReference;
    std::optional<std::string> tvaRegime;
    std::optional<std::int64_t> draftSubmissionCount;
};
BOOST_DESCRIBE_STRUCT(EdiStatusDto, (),
    (isAccredited, isConfigured, environment, partnerReference, tvaRegime, draftSubmissionCount))

struct EdiConfigDto {
    std::optional<std::string> environment;
    std::optional<std::string> partnerReference;
    std::optional<bool> isActive;
    std::optional<std::string> notes;
    std::optional<std::string> tvaRegime;
};
BOOST_DESCRIBE_STRUCT(EdiConfigDto, (), (environment, partnerReference, isActive, notes, tvaRegime))

// One VAT period with its return. `id` is absent while no declaration is
// stored for the period.
struct TvaPeriodDto {
    std::optional<std::int64_t> id;
    std::string status;
    std::optional<std::int64_t> accountingEntryId;
    std::optional<std::string> paidAt;
    std::string periodStart;
    std::string periodEnd;
    std::string periodLabel;
    std::string regime;
    std::string previousPeriodStart;
    std::string previousPeriodEnd;
    std::string nextPeriodStart;
    std::string nextPeriodEnd;
    std::string deadline;
    double expectedPriorCredit = 0;
    bool priorCreditMismatch = false;
    double bookedRevenue = 0;
    bool revenueMismatch = false;
    TvaBoxesDto boxes;
};
BOOST_DESCRIBE_STRUCT(TvaPeriodDto, (),
    (id, status, accountingEntryId, paidAt, periodStart, periodEnd, periodLabel, regime, previousPeriodStart,
     previousPeriodEnd, nextPeriodStart, nextPeriodEnd, deadline, expectedPriorCredit, priorCreditMismatch,
     bookedRevenue, revenueMismatch, boxes))

struct TvaLedgerValuesDto {
    double collectedVatTotal = 0;
    double collectedVatBase20 = 0;
    double deductibleOther = 0;
    double deductibleFixedAssets = 0;
};
BOOST_DESCRIBE_STRUCT(TvaLedgerValuesDto, (),
    (collectedVatTotal, collectedVatBase20, deductibleOther, deductibleFixedAssets))

struct TvaCreditHistoryPointDto {
    std::string periodLabel;
    std::string periodEnd;
    double creditAReporter = 0;
    double tvaNetteDue = 0;

    const std::string& identity() const { return periodEnd; }
};
BOOST_DESCRIBE_STRUCT(TvaCreditHistoryPointDto, (), (periodLabel, periodEnd, creditAReporter, tvaNetteDue))

struct TvaCreditHistoryDto {
    std::vector<TvaCreditHistoryPointDto> points;
};
BOOST_DESCRIBE_STRUCT(TvaCreditHistoryDto, (), (points))

// One instalment of the simplified regime; `half` 1 is July's.
struct TvaAcompteDto {
    std::int64_t half = 0;
    std::string dueDate;
    double suggestedAmount = 0;
    double amount = 0;
    std::string status;
    std::optional<std::int64_t> accountingEntryId;

    std::int64_t identity() const { return half; }
};
BOOST_DESCRIBE_STRUCT(TvaAcompteDto, (), (half, dueDate, suggestedAmount, amount, status, accountingEntryId))

struct TvaAcomptesDto {
    std::int64_t year = 0;
    double baseAmount = 0;
    std::vector<TvaAcompteDto> acomptes;
};
BOOST_DESCRIBE_STRUCT(TvaAcomptesDto, (), (year, baseAmount, acomptes))

// The corporate-tax estimate and return of one fiscal year.
struct IsEstimateDto {
    std::optional<std::int64_t> id;
    std::string status;
    std::optional<std::int64_t> accountingEntryId;
    std::int64_t fiscalYearId = 0;
    std::string periodLabel;
    double revenue = 0;
    double expenses = 0;
    double plannedDepreciation = 0;
    double result = 0;
    double estimatedAmount = 0;
    double validatedAmount = 0;
    std::optional<std::string> notes;
};
BOOST_DESCRIBE_STRUCT(IsEstimateDto, (),
    (id, status, accountingEntryId, fiscalYearId, periodLabel, revenue, expenses, plannedDepreciation, result,
     estimatedAmount, validatedAmount, notes))

struct EdiSubmissionSummaryDto {
    std::int64_t id = 0;
    std::optional<std::string> declarationType;
    std::optional<std::string> periodLabel;
    std::optional<std::string> periodStart;
    std::optional<std::string> periodEnd;
    std::optional<std::string> status;
    std::optional<std::int64_t> accountingEntryId;
    std::optional<std::string> dgfipReference;
    std::optional<std::string> submittedAt;
    std::optional<std::string> acknowledgedAt;
    std::optional<std::string> errorMessage;

    std::int64_t identity() const { return id; }
};
BOOST_DESCRIBE_STRUCT(EdiSubmissionSummaryDto, (),
    (id, declarationType, periodLabel, periodStart, periodEnd, status, accountingEntryId, dgfipReference, submittedAt,
     acknowledgedAt, errorMessage))

struct EdiSubmissionsListDto {
    std::optional<std::vector<EdiSubmissionSummaryDto>> submissions;
};
BOOST_DESCRIBE_STRUCT(EdiSubmissionsListDto, (), (submissions))

// ---- Request bodies and write answers ----

// The module configuration as saved; every field always sent.
struct EdiConfigBody {
    std::string environment;
    std::string partnerReference;
    bool isActive = false;
    std::string notes;
    std::string tvaRegime;
};
BOOST_DESCRIBE_STRUCT(EdiConfigBody, (), (environment, partnerReference, isActive, notes, tvaRegime))

// The answer to a VAT draft save: the stored return's id.
struct TvaDraftSaveResult {
    std::optional<std::int64_t> id;
    std::optional<std::string> status;
};
BOOST_DESCRIBE_STRUCT(TvaDraftSaveResult, (), (id, status))

// The answer to a VAT validation: where the next period starts.
struct TvaValidateResult {
    std::optional<bool> success;
    std::optional<std::int64_t> accountingEntryId;
    std::optional<std::string> nextPeriodStart;
    std::optional<std::string> nextPeriodEnd;
};
BOOST_DESCRIBE_STRUCT(TvaValidateResult, (), (success, accountingEntryId, nextPeriodStart, nextPeriodEnd))

// The amount booked for one instalment of the simplified regime.
struct TvaAcompteBody {
    double amount = 0;
};
BOOST_DESCRIBE_STRUCT(TvaAcompteBody, (), (amount))

// The corporate-tax return of a fiscal year; the three fields always sent.
struct IsSaveBody {
    std::int64_t fiscalYearId = 0;
    double validatedAmount = 0;
    std::string notes;
};
BOOST_DESCRIBE_STRUCT(IsSaveBody, (), (fiscalYearId, validatedAmount, notes))

struct IsSaveResult {
    std::optional<std::int64_t> id;
    std::optional<std::string> status;
};
BOOST_DESCRIBE_STRUCT(IsSaveResult, (), (id, status))

// Records of this header that travel as JSON.
using TaxReturnRecords =
    boost::mp11::mp_list<EdiStatusDto, EdiConfigDto, TvaPeriodDto, TvaLedgerValuesDto, TvaCreditHistoryDto,
                         TvaCreditHistoryPointDto, TvaAcomptesDto, TvaAcompteDto, IsEstimateDto, EdiSubmissionsListDto,
                         EdiSubmissionSummaryDto, EdiConfigBody, TvaDraftSaveResult, TvaValidateResult,
                         TvaAcompteBody, IsSaveBody, IsSaveResult>;

} // namespace vermix
