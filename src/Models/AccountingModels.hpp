#pragma once

// Accounting records: journal entries, the general ledger, the trial balance,
// third parties, the chart of accounts, fiscal years, the opening-balance
// import and the classification of bank transactions.

#include "Models/OptionalText.hpp"
#include "Models/RecordSupport.hpp"

#include <QtCore/QUuid>

namespace vermix {

namespace accountingtext {

// "label · party", or whichever of the two is not empty.
inline std::string joinLabelAndParty(std::string_view label, std::string_view party)
{
    if (party.empty())
        return std::string(label);
    if (label.empty())
        return std::string(party);
    return std::string(label) + " · " + std::string(party);
}
inline std::string joinLabelAndParty(const std::string& label, const std::optional<std::string>& party)
{
    return joinLabelAndParty(std::string_view(label), party ? std::string_view(*party) : std::string_view());
}

// "607000 - Achats"; the label only when present and not empty.
inline std::string accountWithLabel(const std::optional<std::string>& number, const std::optional<std::string>& label)
{
    std::string out = number.value_or("");
    if (label && !label->empty())
        out += " - " + *label;
    return out;
}

} // namespace accountingtext

struct AccountingEntryLineDto {
    std::optional<std::string> accountNumber;
    std::optional<std::string> accountLabel;
    std::optional<std::string> thirdPartyName;
    std::optional<std::string> lineLabel;
    double debit = 0;
    double credit = 0;

    std::string identity() const { return entryLineIdentity(accountNumber, lineLabel, debit, credit); }
    std::string accountDisplay() const { return accountingtext::accountWithLabel(accountNumber, accountLabel); }
    std::string labelDisplay() const { return accountingtext::joinLabelAndParty(lineLabel.value_or(""), thirdPartyName); }
};
BOOST_DESCRIBE_STRUCT(AccountingEntryLineDto, (), (accountNumber, accountLabel, thirdPartyName, lineLabel, debit, credit))

struct AccountingEntryDto {
    std::int64_t id = 0;
    std::int64_t entryNo = 0;
    std::optional<std::string> entryDate;
    std::optional<std::string> description;
    std::optional<std::string> sourceType;
    std::optional<std::string> sourceRef;
    std::optional<std::string> journalCode;
    std::optional<std::string> journalLabel;
    std::optional<std::vector<AccountingEntryLineDto>> lines;
    std::optional<bool> isReconciled; // editable

    std::int64_t identity() const { return id; }
};
BOOST_DESCRIBE_STRUCT(AccountingEntryDto, (),
    (id, entryNo, entryDate, description, sourceType, sourceRef, journalCode, journalLabel, lines, isReconciled))

// GET /api/v1/accounting/entries?…
struct AccountingEntriesDto {
    std::optional<std::vector<AccountingEntryDto>> entries;
    std::optional<std::int64_t> total;
    std::optional<std::int64_t> page;
    std::optional<std::int64_t> perPage;
};
BOOST_DESCRIBE_STRUCT(AccountingEntriesDto, (), (entries, total, page, perPage))

struct AccountingEntryRefDto {
    std::optional<std::string> sourceRef;
};
BOOST_DESCRIBE_STRUCT(AccountingEntryRefDto, (), (sourceRef))

// The bank entries' references: reads the same body as AccountingEntriesDto
// and keeps only each entry's sourceRef.
struct AccountingEntryRefListDto {
    std::optional<std::vector<AccountingEntryRefDto>> entries;
};
BOOST_DESCRIBE_STRUCT(AccountingEntryRefListDto, (), (entries))

// Its texts are OptionalText: a general ledger can hold 100 000 lines.
struct AccountingLedgerLineDto {
    AccountingLedgerLineDto() noexcept {} // members set one by one: a new line is not zeroed whole first

    std::int64_t lineId = 0;
    std::int64_t entryId = 0;
    OptionalText entryDate;
    std::int64_t entryNo = 0;
    OptionalText journalCode;
    OptionalText accountNumber;
    OptionalText accountLabel;
    OptionalText description;
    OptionalText lineLabel;
    OptionalText thirdPartyName;
    double debit = 0;
    double credit = 0;
    double runningBalance = 0;
    OptionalText letterCode;

    // The line id is what lettering and moves send back; rows keep to it.
    std::int64_t identity() const { return lineId; }

    // A present line label wins, even empty; otherwise the entry's description.
    std::string labelDisplay() const
    {
        const std::string_view base = lineLabel ? *lineLabel : description.value_or("");
        return accountingtext::joinLabelAndParty(base, thirdPartyName.value_or(""));
    }
};
BOOST_DESCRIBE_STRUCT(AccountingLedgerLineDto, (),
    (lineId, entryId, entryDate, entryNo, journalCode, accountNumber, accountLabel, description, lineLabel, thirdPartyName,
     debit, credit, runningBalance, letterCode))

// GET /api/v1/accounting/ledger?page=1&perPage=1000[&accountNumber=…]
struct AccountingLedgerDto {
    std::optional<std::int64_t> total;
    std::optional<std::int64_t> page;
    std::optional<std::int64_t> perPage;
    std::optional<std::vector<AccountingLedgerLineDto>> lines;
};
BOOST_DESCRIBE_STRUCT(AccountingLedgerDto, (), (total, page, perPage, lines))

struct AccountingBalanceLineDto {
    std::optional<std::string> accountNumber;
    std::optional<std::string> accountLabel;
    std::optional<std::int64_t> classCode;
    double debitTotal = 0;
    double creditTotal = 0;
    double balance = 0;

    // The account number (even empty); a line without one gets a fresh
    // identifier at each asking, so nothing may be keyed on it.
    std::string identity() const
    {
        if (accountNumber)
            return *accountNumber;
        return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
    }
    std::string accountDisplay() const { return accountingtext::accountWithLabel(accountNumber, accountLabel); }
};
BOOST_DESCRIBE_STRUCT(AccountingBalanceLineDto, (), (accountNumber, accountLabel, classCode, debitTotal, creditTotal, balance))

// GET /api/v1/accounting/balance
struct AccountingBalanceDto {
    std::optional<double> totalDebit;
    std::optional<double> totalCredit;
    std::optional<std::vector<AccountingBalanceLineDto>> lines;
};
BOOST_DESCRIBE_STRUCT(AccountingBalanceDto, (), (totalDebit, totalCredit, lines))

struct AccountingThirdPartyItemDto {
    std::int64_t id = 0;
    std::optional<std::string> partyType; // "customer", "supplier" or "other"
    std::optional<std::string> name;
    std::optional<std::string> defaultAccountNumber;

    std::int64_t identity() const { return id; }
};
BOOST_DESCRIBE_STRUCT(AccountingThirdPartyItemDto, (), (id, partyType, name, defaultAccountNumber))

// GET /api/v1/accounting/third-parties?limit=…, read as an optional record.
struct AccountingThirdPartyListDto {
    std::optional<std::vector<AccountingThirdPartyItemDto>> thirdParties;
};
BOOST_DESCRIBE_STRUCT(AccountingThirdPartyListDto, (), (thirdParties))

struct AccountingAccountItemDto {
    std::int64_t id = 0;
    std::optional<std::string> accountNumber;
    std::optional<std::string> label;
    std::optional<std::int64_t> classCode;

    std::int64_t identity() const { return id; }
};
BOOST_DESCRIBE_STRUCT(AccountingAccountItemDto, (), (id, accountNumber, label, classCode))

// GET /api/v1/accounting/accounts
struct AccountingAccountListDto {
    std::optional<std::vector<AccountingAccountItemDto>> accounts;
};
BOOST_DESCRIBE_STRUCT(AccountingAccountListDto, (), (accounts))

// An element of GET /api/v1/fiscal-years, and the answer of POST /api/v1/fiscal-years.
struct FiscalYearFullDto {
    std::int64_t id = 0;
    std::optional<std::string> name;
    std::optional<std::string> startDate;
    std::optional<std::string> endDate;
    std::optional<std::string> status; // "open", "closed" or "archived"
    std::optional<std::string> closedAt;
    std::optional<bool> openingBalanceDone;

    std::int64_t identity() const { return id; }

    // Exact, case-sensitive match; any other status is shown as it came.
    std::string statusLabel() const
    {
        if (!status)
            return {};
        if (*status == "open")
            return "Ouvert";
        if (*status == "closed")
            return "Clôturé";
        if (*status == "archived")
            return "Archivé";
        return *status;
    }
};
BOOST_DESCRIBE_STRUCT(FiscalYearFullDto, (), (id, name, startDate, endDate, status, closedAt, openingBalanceDone))

// GET /api/v1/fiscal-years, read as an optional record.
struct FiscalYearsFullListDto {
    std::optional<std::vector<FiscalYearFullDto>> fiscalYears;
};
BOOST_DESCRIBE_STRUCT(FiscalYearsFullListDto, (), (fiscalYears))

// Multipart POST /api/v1/accounting/fec/import-opening
struct FecImportResultDto {
    std::optional<bool> success;
    std::optional<std::int64_t> entryId;
    std::optional<std::int64_t> entryNo;
    std::optional<std::int64_t> importedAccounts;
    std::optional<double> debitTotal;
    std::optional<double> creditTotal;
    std::optional<double> difference;
    std::optional<std::string> fiscalYear;
};
BOOST_DESCRIBE_STRUCT(FecImportResultDto, (),
    (success, entryId, entryNo, importedAccounts, debitTotal, creditTotal, difference, fiscalYear))

// POST /api/v1/accounting/bank/suggest, read as an optional record.
struct AccountingSuggestDto {
    std::optional<std::string> partyType;
    std::optional<std::string> thirdPartyName;
    std::optional<std::string> chargeFamily;
    std::optional<double> suggestionConfidence;
    std::optional<std::string> suggestionSource;
};
BOOST_DESCRIBE_STRUCT(AccountingSuggestDto, (), (partyType, thirdPartyName, chargeFamily, suggestionConfidence, suggestionSource))

// POST /api/v1/accounting/bank/classify
struct AccountingClassifyResultDto {
    std::int64_t entryId = 0;
    std::int64_t entryNo = 0;
    std::optional<std::string> journalCode;
    std::optional<std::string> debitAccount;
    std::optional<std::string> creditAccount;
    std::optional<std::string> thirdPartyName;
    std::optional<std::string> partyType;
    std::optional<std::string> chargeFamily;
    double amount = 0;
    std::optional<double> feeAmount;
    std::optional<double> grossAmount;
    bool alreadyClassified = false;
};
BOOST_DESCRIBE_STRUCT(AccountingClassifyResultDto, (),
    (entryId, entryNo, journalCode, debitAccount, creditAccount, thirdPartyName, partyType, chargeFamily, amount, feeAmount,
     grossAmount, alreadyClassified))

// ---- Writes of the general ledger and of the fiscal years ----
// Every field of an answer is optional, so any JSON object reads.

// The lines to letter or unletter.
struct LineIdsBody {
    std::vector<std::int64_t> lineIds;
};
BOOST_DESCRIBE_STRUCT(LineIdsBody, (), (lineIds))

struct AutoLetteringResultDto {
    std::optional<bool> success;
    std::optional<std::int64_t> pairsLettered;
    std::optional<std::int64_t> invoicesMarkedPaid;
};
BOOST_DESCRIBE_STRUCT(AutoLetteringResultDto, (), (success, pairsLettered, invoicesMarkedPaid))

struct ManualLetteringResultDto {
    std::optional<bool> success;
    std::optional<std::string> letterCode;
    std::optional<std::int64_t> invoicesMarkedPaid;
};
BOOST_DESCRIBE_STRUCT(ManualLetteringResultDto, (), (success, letterCode, invoicesMarkedPaid))

struct UnletteringResultDto {
    std::optional<bool> success;
    std::optional<std::int64_t> linesUnlettered;
    std::optional<std::int64_t> invoicesReverted;
};
BOOST_DESCRIBE_STRUCT(UnletteringResultDto, (), (success, linesUnlettered, invoicesReverted))

// The account kept and the one merged into it (then deactivated).
struct MergeAccountsBody {
    std::string keepAccountNumber;
    std::string mergeAccountNumber;
};
BOOST_DESCRIBE_STRUCT(MergeAccountsBody, (), (keepAccountNumber, mergeAccountNumber))

struct MergeAccountsResultDto {
    std::optional<bool> success;
    std::optional<std::int64_t> entryLinesMoved;
    std::optional<bool> thirdPartyMerged;
};
BOOST_DESCRIBE_STRUCT(MergeAccountsResultDto, (), (success, entryLinesMoved, thirdPartyMerged))

// The account an entry line moves to, as typed.
struct MoveLineBody {
    std::string accountNumber;
};
BOOST_DESCRIBE_STRUCT(MoveLineBody, (), (accountNumber))

struct MoveLineResultDto {
    std::optional<bool> success;
    std::optional<std::string> accountNumber;
    std::optional<std::string> accountLabel;
};
BOOST_DESCRIBE_STRUCT(MoveLineResultDto, (), (success, accountNumber, accountLabel))

// A new fiscal year; the name is left out when blank. Dates are "yyyy-MM-dd".
struct FiscalYearCreateBody {
    std::optional<std::string> name;
    std::string startDate;
    std::string endDate;
};
BOOST_DESCRIBE_STRUCT(FiscalYearCreateBody, (), (name, startDate, endDate))

// Records of this header that travel as JSON.
using AccountingRecords = boost::mp11::mp_list<AccountingEntriesDto, AccountingEntryDto, AccountingEntryLineDto,
                                               AccountingEntryRefListDto, AccountingEntryRefDto, AccountingLedgerDto,
                                               AccountingLedgerLineDto, AccountingBalanceDto, AccountingBalanceLineDto,
                                               AccountingThirdPartyListDto, AccountingThirdPartyItemDto,
                                               AccountingAccountListDto, AccountingAccountItemDto, FiscalYearsFullListDto,
                                               FiscalYearFullDto, FecImportResultDto, AccountingSuggestDto,
                                               AccountingClassifyResultDto, LineIdsBody, AutoLetteringResultDto,
                                               ManualLetteringResultDto, UnletteringResultDto, MergeAccountsBody,
                                               MergeAccountsResultDto, MoveLineBody, MoveLineResultDto,
                                               FiscalYearCreateBody>;

} // namespace vermix
