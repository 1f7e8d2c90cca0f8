#pragma once

// Treasury records: the bank connection kept by the aggregator (Bridge), the
// accounts and their transactions by month, the forecast, the recurring
// series, the health ratios, the anomalies and the learned bank rules. All
// are responses; the client computes only the labels and row identities below.

#include "Models/CoreModels.hpp"
#include "Models/NumberText.hpp"
#include "Models/RecordSupport.hpp"

namespace vermix {

// GET /api/v1/treasury/status
struct TreasuryStatusDto {
    bool connected = false;
    std::optional<std::string> bridgeUuid;
    std::optional<std::string> bridgeEmail;
    std::optional<std::int64_t> accountCount;
};
BOOST_DESCRIBE_STRUCT(TreasuryStatusDto, (), (connected, bridgeUuid, bridgeEmail, accountCount))

// GET /api/v1/treasury/connect-url
struct TreasuryConnectUrlDto {
    std::optional<std::string> url;
};
BOOST_DESCRIBE_STRUCT(TreasuryConnectUrlDto, (), (url))

struct BridgeAccountDto {
    std::int64_t id = 0;
    std::int64_t bridgeAccountId = 0;
    std::optional<std::string> accountName;
    std::optional<std::string> accountType;
    std::optional<std::string> accountIban;
    std::optional<std::string> currency;
    std::optional<double> balance;
    std::optional<std::string> bankName;
    std::optional<std::string> status;
    std::optional<double> lowBalanceThreshold; // editable: set once the server accepted it

    std::int64_t identity() const { return id; }

    // "1234.50 EUR", "-80.10 €" without currency, "—" without balance.
    std::string balanceLabel() const
    {
        if (!balance)
            return "—";
        return numtext::twoDecimals(*balance) + " " + currency.value_or("€");
    }
};
BOOST_DESCRIBE_STRUCT(BridgeAccountDto, (),
    (id, bridgeAccountId, accountName, accountType, accountIban, currency, balance, bankName, status, lowBalanceThreshold))

// GET /api/v1/treasury/accounts, read as an optional record.
struct TreasuryAccountsDto {
    std::optional<std::vector<BridgeAccountDto>> accounts;
};
BOOST_DESCRIBE_STRUCT(TreasuryAccountsDto, (), (accounts))

struct BridgeTransactionDto {
    std::int64_t id = 0;
    std::int64_t bridgeTransactionId = 0;
    std::optional<std::string> transactionDate;
    std::optional<std::string> description;
    double amount = 0;
    std::optional<std::string> currency;
    std::optional<std::string> categoryName;
    std::optional<bool> isFuture;

    std::int64_t identity() const { return id; }

    // "+42.00 EUR", "-15.50 €". Zero counts as positive; a negative zero is
    // shown as zero too, rather than the malformed "+-0.00".
    std::string amountLabel() const
    {
        const double shown = amount + 0.0; // turns -0 into +0
        return std::string(shown >= 0 ? "+" : "") + numtext::twoDecimals(shown) + " " + currency.value_or("€");
    }
};
BOOST_DESCRIBE_STRUCT(BridgeTransactionDto, (),
    (id, bridgeTransactionId, transactionDate, description, amount, currency, categoryName, isFuture))

struct MonthGroupDto {
    std::int64_t year = 0;
    std::int64_t month = 0;
    std::optional<std::string> label;
    double net = 0;
    double credits = 0;
    double debits = 0;
    double endBalance = 0;
    std::int64_t count = 0;
    std::optional<std::vector<BridgeTransactionDto>> transactions;

    std::string identity() const { return yearMonthIdentity(year, month); }

    // The server's title when it sent one (even empty), else "3/2025".
    std::string labelText() const
    {
        if (label)
            return *label;
        return numtext::integer(month) + "/" + numtext::integer(year);
    }
};
BOOST_DESCRIBE_STRUCT(MonthGroupDto, (), (year, month, label, net, credits, debits, endBalance, count, transactions))

// GET /api/v1/treasury/transactions-grouped?accountId=…
struct TreasuryGroupedDto {
    std::optional<std::int64_t> accountId;
    std::optional<double> currentBalance;
    std::optional<std::string> currency;
    std::optional<FiscalYearDto> fiscalYear;
    std::optional<std::vector<MonthGroupDto>> months;
};
BOOST_DESCRIBE_STRUCT(TreasuryGroupedDto, (), (accountId, currentBalance, currency, fiscalYear, months))

struct ForecastEventDto {
    std::optional<std::string> date;
    std::optional<std::string> label;
    double amount = 0;
    std::optional<std::string> kind;
    std::optional<double> runningBalance;

    // date, label and amount run together: "2025-04-10Loyer-1200.0".
    std::string identity() const { return date.value_or("") + label.value_or("") + numtext::shortest(amount); }
};
BOOST_DESCRIBE_STRUCT(ForecastEventDto, (), (date, label, amount, kind, runningBalance))

// GET /api/v1/treasury/forecast?days=90, read as an optional record.
struct TreasuryForecastDto {
    std::optional<double> currentBalance;
    std::optional<std::string> currency;
    std::optional<std::int64_t> days;
    std::optional<double> overdueTotal;
    std::optional<double> projected30;
    std::optional<double> projected60;
    std::optional<double> projected90;
    std::optional<double> lowestProjectedBalance;
    std::optional<std::string> lowestProjectedDate;
    std::optional<std::vector<ForecastEventDto>> events;
};
BOOST_DESCRIBE_STRUCT(TreasuryForecastDto, (),
    (currentBalance, currency, days, overdueTotal, projected30, projected60, projected90, lowestProjectedBalance,
     lowestProjectedDate, events))

struct RecurringSeriesDto {
    std::optional<std::string> label;
    double averageAmount = 0;
    std::optional<std::string> frequency;
    std::int64_t occurrences = 0;
    std::optional<std::string> lastDate;
    std::optional<std::string> nextExpectedDate;

    // "Loyer2025-05-01"; empty when both are absent.
    std::string identity() const { return label.value_or("") + nextExpectedDate.value_or(""); }
};
BOOST_DESCRIBE_STRUCT(RecurringSeriesDto, (), (label, averageAmount, frequency, occurrences, lastDate, nextExpectedDate))

// GET /api/v1/treasury/recurring, read as an optional record.
struct TreasuryRecurringDto {
    std::optional<std::vector<RecurringSeriesDto>> series;
};
BOOST_DESCRIBE_STRUCT(TreasuryRecurringDto, (), (series))

// GET /api/v1/treasury/health-ratios, read as an optional record.
struct TreasuryHealthRatiosDto {
    std::optional<double> netTreasury;
    std::optional<std::string> currency;
    std::optional<double> supplierBalance;
    std::optional<double> customerBalance;
    std::optional<double> bfrEstimate;
    std::optional<double> avgDailyBurn;
    std::optional<double> monthlyBurn;
    std::optional<double> daysOfCashLeft;
};
BOOST_DESCRIBE_STRUCT(TreasuryHealthRatiosDto, (),
    (netTreasury, currency, supplierBalance, customerBalance, bfrEstimate, avgDailyBurn, monthlyBurn, daysOfCashLeft))

struct AnomalyDto {
    std::optional<std::string> type;
    std::int64_t transactionId = 0;
    std::optional<std::string> message;
    std::optional<std::string> transactionDate;
    double amount = 0;

    std::int64_t identity() const { return transactionId; }
};
BOOST_DESCRIBE_STRUCT(AnomalyDto, (), (type, transactionId, message, transactionDate, amount))

// GET /api/v1/treasury/anomalies?accountId=…
struct TreasuryAnomaliesDto {
    std::optional<std::vector<AnomalyDto>> anomalies;
};
BOOST_DESCRIBE_STRUCT(TreasuryAnomaliesDto, (), (anomalies))

struct BankRuleDto {
    std::int64_t id = 0;
    std::optional<std::string> keyword;
    std::optional<std::string> accountNumber;  // editable
    std::optional<std::string> thirdPartyType; // editable
    std::optional<std::string> thirdPartyName; // editable
    std::optional<std::int64_t> priority;
    std::optional<bool> isActive;              // editable
    std::optional<std::string> createdAt;

    std::int64_t identity() const { return id; }
};
BOOST_DESCRIBE_STRUCT(BankRuleDto, (),
    (id, keyword, accountNumber, thirdPartyType, thirdPartyName, priority, isActive, createdAt))

// GET /api/v1/accounting/bank-rules, read as an optional record.
struct BankRulesListDto {
    std::optional<std::vector<BankRuleDto>> rules;
};
BOOST_DESCRIBE_STRUCT(BankRulesListDto, (), (rules))

// GET /api/v1/fiscal-years as the treasury reads it: the list is required.
struct FiscalYearsDto {
    std::vector<FiscalYearDto> fiscalYears;
};
BOOST_DESCRIBE_STRUCT(FiscalYearsDto, (), (fiscalYears))

// POST /api/v1/accounting/bank/suggest: every key is always sent.
struct SuggestBody {
    std::string label;
    double amount = 0;
    std::string entryDate;
};
BOOST_DESCRIBE_STRUCT(SuggestBody, (), (label, amount, entryDate))

// POST /api/v1/accounting/bank/classify: twelve keys in this order, none left out.
struct ClassifyBody {
    std::string label;
    double amount = 0;
    std::string entryDate;
    std::int64_t bridgeTransactionId = 0;
    std::string sourceRef;
    std::string partyType;
    std::string thirdPartyName;
    bool createThirdParty = true;
    std::string chargeFamily;
    std::string accountNumber;
    double feeAmount = 0;
    double grossAmount = 0;
};
BOOST_DESCRIBE_STRUCT(ClassifyBody, (),
    (label, amount, entryDate, bridgeTransactionId, sourceRef, partyType, thirdPartyName, createThirdParty, chargeFamily,
     accountNumber, feeAmount, grossAmount))

// PUT /api/v1/accounting/bank/entries/{id}/reclassify: four keys, none left out.
struct ReclassifyBody {
    std::string partyType;
    std::string thirdPartyName;
    bool createThirdParty = true;
    std::string accountNumber;
};
BOOST_DESCRIBE_STRUCT(ReclassifyBody, (), (partyType, thirdPartyName, createThirdParty, accountNumber))

// PUT /api/v1/accounting/entries/{id}/reconciled: the new mark.
struct ReconciledBody {
    bool reconciled = false;
};
BOOST_DESCRIBE_STRUCT(ReconciledBody, (), (reconciled))

// PUT /api/v1/treasury/accounts/{id}/threshold: absent clears it ("{}").
struct ThresholdBody {
    std::optional<double> threshold;
};
BOOST_DESCRIBE_STRUCT(ThresholdBody, (), (threshold))

// PUT /api/v1/accounting/bank-rules/{id}: the rule's four changeable fields, absent ones left out.
struct BankRuleUpdateBody {
    std::optional<std::string> accountNumber;
    std::optional<std::string> thirdPartyName;
    std::optional<std::string> thirdPartyType;
    std::optional<bool> isActive;
};
BOOST_DESCRIBE_STRUCT(BankRuleUpdateBody, (), (accountNumber, thirdPartyName, thirdPartyType, isActive))

// GET /api/v1/dashboard/monthly as the cash simulator reads it: the list is required.
struct MonthlyResponse {
    std::vector<ChartBar> months;
};
BOOST_DESCRIBE_STRUCT(MonthlyResponse, (), (months))

// Records of this header that travel as JSON.
using TreasuryRecords = boost::mp11::mp_list<TreasuryStatusDto, TreasuryConnectUrlDto, TreasuryAccountsDto, BridgeAccountDto,
                                             TreasuryGroupedDto, MonthGroupDto, BridgeTransactionDto, TreasuryForecastDto,
                                             ForecastEventDto, TreasuryRecurringDto, RecurringSeriesDto,
                                             TreasuryHealthRatiosDto, TreasuryAnomaliesDto, AnomalyDto, BankRulesListDto,
                                             BankRuleDto, FiscalYearsDto, SuggestBody, ClassifyBody, MonthlyResponse,
                                             ReclassifyBody, ReconciledBody, ThresholdBody, BankRuleUpdateBody>;

} // namespace vermix
