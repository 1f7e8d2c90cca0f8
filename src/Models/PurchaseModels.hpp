/*
 * Declares the data structs exchanged with the server for purchases: rows, the records that wrap
 * them in lists, and request bodies. Each struct is followed by a BOOST_DESCRIBE_STRUCT naming its
 * fields; code that walks a record by reflection sees just those names, so a new field has to be
 * added in both places. Optional members can tell a missing value from zero or an empty text,
 * while plain members start from a default. Several row types offer identity(), the key that tells
 * one row from another. The type list at the end feeds AllRecords in Models.hpp.
 */
#pragma once

// Purchases records: supplier invoices as the server recognised them, the
// suppliers, the payment schedule, the purchases dashboard and the analysis of
// an uploaded supplier invoice with the entry the server proposes for it.

#include "Models/RecordSupport.hpp"

namespace vermix {

// One supplier invoice recorded from an uploaded file.
struct PurchaseInvoiceDto {
    std::int64_t id = 0;
    std::optional<std::string> supplierName;
    std::optional<std::int64_t> supplierThirdPartyId;
    std::optional<std::string> invoiceNumber;
    std::optional<std::string> invoiceDate;
    std::optional<std::string> dueDate;
    // The three amounts are plain doubles starting at 0, so a 0 may also mean the value was never
    // filled. vatRate and paidAmount are optional and keep "unknown" apart from a real zero.
    double amountHt = 0;
    double amountTva = 0;
    double amountTtc = 0;
    std::optional<double> vatRate;
    double confidence = 0;
    std::optional<std::string> status;
    std::optional<std::string> paymentStatus;
    std::optional<double> paidAmount;
    std::optional<std::string> suggestedExpenseAccount;
    std::optional<bool> isLikelyFixedAsset;
    std::optional<std::string> sourceFileName;

    // The id alone is the key, so an invoice whose amounts or status change is still the same row.
    std::int64_t identity() const { return id; }

    // Only a text with no character at all counts as empty: blanks are shown as they are.
    std::string supplierDisplay() const
    {
        // Presence is tested before empty(), since dereferencing an absent optional is undefined
        // behaviour. The result is a new string in both cases and can outlive the record.
        return supplierName && !supplierName->empty() ? *supplierName : "(fournisseur inconnu)";
    }
    std::string invoiceNumberDisplay() const
    {
        return invoiceNumber && !invoiceNumber->empty() ? *invoiceNumber : "(sans numéro)";
    }
    // The account posted to when the server suggests none.
    std::string expenseAccount() const
    {
        // An empty suggestion counts as none: "" gives "607000", while "606100" is returned
        // unchanged.
        return suggestedExpenseAccount && !suggestedExpenseAccount->empty() ? *suggestedExpenseAccount : "607000";
    }
    std::string paymentStatusLabel() const
    {
        // An absent optional compares unequal to a text, so a missing status falls through to
        // "Impayée". So does a value other than these two exact lower-case codes: a further status
        // needs its own branch here.
        if (paymentStatus == "paid")
            return "Payée";
        if (paymentStatus == "partial")
            return "Partiellement payée";
        return "Impayée";
    }
};
// The display methods are not described, so fallback texts such as "(sans numéro)" stay out of the
// record's described data.
BOOST_DESCRIBE_STRUCT(PurchaseInvoiceDto, (),
    (id, supplierName, supplierThirdPartyId, invoiceNumber, invoiceDate, dueDate, amountHt, amountTva, amountTtc,
     vatRate, confidence, status, paymentStatus, paidAmount, suggestedExpenseAccount, isLikelyFixedAsset,
     sourceFileName))

struct PurchaseInvoiceListDto {
    // An absent list and an empty list are different states: test the optional before going
    // through the rows.
    std::optional<std::vector<PurchaseInvoiceDto>> invoices;
};
BOOST_DESCRIBE_STRUCT(PurchaseInvoiceListDto, (), (invoices))

// One supplier with its purchase totals.
struct PurchaseSupplierDto {
    std::int64_t id = 0;
    std::optional<std::string> name;
    std::optional<std::string> email;
    std::optional<std::string> phone;
    std::optional<std::string> address;
    std::optional<std::int64_t> paymentTermsDays;
    std::optional<std::string> iban;
    std::optional<std::string> siret;
    std::optional<std::string> defaultAccountNumber;
    // The count and the two totals are stored figures; nothing here recomputes them from invoices.
    std::int64_t invoiceCount = 0;
    double totalSpent = 0;
    double unpaidAmount = 0;
    std::optional<std::string> lastInvoiceDate;

    std::int64_t identity() const { return id; }
};
BOOST_DESCRIBE_STRUCT(PurchaseSupplierDto, (),
    (id, name, email, phone, address, paymentTermsDays, iban, siret, defaultAccountNumber, invoiceCount, totalSpent,
     unpaidAmount, lastInvoiceDate))

struct PurchaseSuppliersListDto {
    std::optional<std::vector<PurchaseSupplierDto>> suppliers;
};
BOOST_DESCRIBE_STRUCT(PurchaseSuppliersListDto, (), (suppliers))

// One invoice of the supplier sheet.
struct PurchaseSupplierInvoiceDto {
    std::int64_t id = 0;
    std::optional<std::string> invoiceNumber;
    std::optional<std::string> invoiceDate;
    std::optional<std::string> dueDate;
    double amountTtc = 0;
    std::optional<std::string> status;
    std::optional<std::string> paymentStatus;
    // An absent value is not the same as 0 paid, so code that subtracts it from amountTtc must
    // first decide what absence means.
    std::optional<double> paidAmount;

    std::int64_t identity() const { return id; }
};
BOOST_DESCRIBE_STRUCT(PurchaseSupplierInvoiceDto, (),
    (id, invoiceNumber, invoiceDate, dueDate, amountTtc, status, paymentStatus, paidAmount))

// One supplier's record with its invoices (the supplier sheet). Its fields
// are not those of the list's supplier: the order differs too.
struct PurchaseSupplierDetailDto {
    std::int64_t id = 0;
    std::optional<std::string> name;
    std::optional<std::string> email;
    std::optional<std::string> phone;
    std::optional<std::string> address;
    std::optional<std::int64_t> paymentTermsDays;
    std::optional<std::string> iban;
    std::optional<std::string> siret;
    std::optional<std::string> vatRegime;
    std::optional<std::string> defaultAccountNumber;
    double totalSpent = 0;
    std::int64_t invoiceCount = 0;
    // These rows are the shorter PurchaseSupplierInvoiceDto, which has only the total with tax:
    // the amounts before tax and of tax are fields of PurchaseInvoiceDto.
    std::optional<std::vector<PurchaseSupplierInvoiceDto>> invoices;
};
BOOST_DESCRIBE_STRUCT(PurchaseSupplierDetailDto, (),
    (id, name, email, phone, address, paymentTermsDays, iban, siret, vatRegime, defaultAccountNumber, totalSpent,
     invoiceCount, invoices))

// One invoice of the payment schedule; here `paidAmount` is always given.
struct PurchasePaymentScheduleItemDto {
    std::int64_t id = 0;
    std::optional<std::string> supplierName;
    std::optional<std::string> invoiceNumber;
    std::optional<std::string> dueDate;
    double amountTtc = 0;
    double paidAmount = 0;
    // Stored rather than derived: changing amountTtc or paidAmount in memory does not update it.
    double remaining = 0;
    std::optional<std::string> paymentStatus;
    // Two separate optionals instead of one signed count. The type allows both, one or neither to
    // be set, so test each before reading it.
    std::optional<std::int64_t> daysOverdue;
    std::optional<std::int64_t> daysUntilDue;

    std::int64_t identity() const { return id; }
};
BOOST_DESCRIBE_STRUCT(PurchasePaymentScheduleItemDto, (),
    (id, supplierName, invoiceNumber, dueDate, amountTtc, paidAmount, remaining, paymentStatus, daysOverdue,
     daysUntilDue))

struct PurchasePaymentScheduleDto {
    std::optional<std::vector<PurchasePaymentScheduleItemDto>> overdue;
    std::optional<std::vector<PurchasePaymentScheduleItemDto>> upcoming;
    // The totals are independent of the two lists, so a total may be present while its list is
    // absent.
    std::optional<double> overdueTotal;
    std::optional<double> upcomingTotal;
};
BOOST_DESCRIBE_STRUCT(PurchasePaymentScheduleDto, (), (overdue, upcoming, overdueTotal, upcomingTotal))

struct PurchaseMonthlyAmountDto {
    std::int64_t year = 0;
    std::int64_t month = 0;
    double amount = 0;

    // The amount takes no part, so a month keeps its identity when its figure changes. Both
    // arguments have the same integer type: swapping them would still compile.
    std::string identity() const { return yearMonthIdentity(year, month); }
};
BOOST_DESCRIBE_STRUCT(PurchaseMonthlyAmountDto, (), (year, month, amount))

struct PurchaseTopSupplierDto {
    std::int64_t supplierId = 0;
    std::optional<std::string> supplierName;
    double total = 0;
    std::int64_t invoiceCount = 0;

    std::int64_t identity() const { return supplierId; }
};
BOOST_DESCRIBE_STRUCT(PurchaseTopSupplierDto, (), (supplierId, supplierName, total, invoiceCount))

struct PurchaseCategoryAmountDto {
    std::string categoryPrefix;
    std::optional<std::string> categoryLabel;
    double amount = 0;

    // Returns a reference into the record, valid while the record lives; copy the text to keep it
    // longer.
    const std::string& identity() const { return categoryPrefix; }
};
BOOST_DESCRIBE_STRUCT(PurchaseCategoryAmountDto, (), (categoryPrefix, categoryLabel, amount))

// The purchases dashboard; every figure may be missing.
struct PurchaseDashboardDto {
    // A default-built dashboard therefore holds no figures at all, which differs from a dashboard
    // full of zeros.
    std::optional<double> totalSpent;
    std::optional<std::int64_t> invoiceCount;
    std::optional<std::int64_t> supplierCount;
    std::optional<std::vector<PurchaseMonthlyAmountDto>> monthlyEvolution;
    std::optional<std::vector<PurchaseTopSupplierDto>> topSuppliers;
    std::optional<std::vector<PurchaseCategoryAmountDto>> byCategory;
    std::optional<std::int64_t> unpaidCount;
    std::optional<double> unpaidAmount;
    std::optional<std::int64_t> overdueCount;
    std::optional<double> overdueAmount;
};
BOOST_DESCRIBE_STRUCT(PurchaseDashboardDto, (),
    (totalSpent, invoiceCount, supplierCount, monthlyEvolution, topSuppliers, byCategory, unpaidCount, unpaidAmount,
     overdueCount, overdueAmount))

// One line of the entry the server proposes.
struct PurchaseProposalLineDto {
    std::optional<std::string> accountNumber;
    double debit = 0;
    double credit = 0;
    std::optional<std::string> label;

    // A line has no id, so its four fields together make the key. The label goes before the
    // amounts here, unlike the field order, and debit and credit are both doubles, so the compiler
    // would not notice them swapped.
    std::string identity() const { return entryLineIdentity(accountNumber, label, debit, credit); }
};
BOOST_DESCRIBE_STRUCT(PurchaseProposalLineDto, (), (accountNumber, debit, credit, label))

struct PurchaseAccountingProposalDto {
    std::optional<std::string> journalCode;
    std::optional<std::vector<PurchaseProposalLineDto>> lines;
};
BOOST_DESCRIBE_STRUCT(PurchaseAccountingProposalDto, (), (journalCode, lines))

// The server's reading of an uploaded supplier invoice file.
struct PurchaseAnalyzeResultDto {
    std::int64_t invoiceId = 0;
    std::optional<std::string> supplierName;
    std::optional<std::string> supplierVat;
    std::optional<std::int64_t> supplierThirdPartyId;
    std::optional<std::string> supplierAccountNumber;
    std::optional<std::string> invoiceNumber;
    std::optional<std::string> invoiceDate;
    std::optional<std::string> dueDate;
    double amountHt = 0;
    double amountTva = 0;
    double amountTtc = 0;
    std::optional<double> vatRate;
    double confidence = 0;
    std::optional<std::string> currency;
    std::optional<std::string> suggestedExpenseAccount;
    std::optional<std::string> ocrTextPreview;
    // Three things can be missing in turn: the proposal, its lines vector, and the lines inside
    // that vector. Check them in that order before reading a line.
    std::optional<PurchaseAccountingProposalDto> accountingProposal;
};
BOOST_DESCRIBE_STRUCT(PurchaseAnalyzeResultDto, (),
    (invoiceId, supplierName, supplierVat, supplierThirdPartyId, supplierAccountNumber, invoiceNumber, invoiceDate,
     dueDate, amountHt, amountTva, amountTtc, vatRate, confidence, currency, suggestedExpenseAccount,
     ocrTextPreview, accountingProposal))

// ---- Request bodies (absent optionals are left out of the JSON object) ----

// POST /api/v1/purchases/invoices/{id}/post-accounting: all three always sent.
struct PurchasePostBody {
    // Plain members have no absent state, which is why all three are sent. The texts start empty,
    // and the fallback of PurchaseInvoiceDto::expenseAccount() is not applied here: the caller
    // fills in the account.
    std::string descriptionOverride;
    std::string expenseAccountNumber;
    // Starts as true, so a caller that does not want a supplier created must set it to false.
    bool autoCreateSupplier = true;
};
BOOST_DESCRIBE_STRUCT(PurchasePostBody, (), (descriptionOverride, expenseAccountNumber, autoCreateSupplier))

// PUT /api/v1/purchases/invoices/{id}: the user's corrections; the three amounts are always sent.
struct PurchaseInvoiceEditsBody {
    std::optional<std::string> supplierName;
    std::optional<std::string> supplierVat;
    std::optional<std::string> invoiceNumber;
    std::optional<std::string> invoiceDate;
    // The type does not force a value: the caller must set all three amounts, zeros included,
    // because an absent optional is left out of the body.
    std::optional<double> amountHt;
    std::optional<double> amountTva;
    std::optional<double> amountTtc;
    std::optional<std::string> expenseAccountNumber;
};
BOOST_DESCRIBE_STRUCT(PurchaseInvoiceEditsBody, (),
    (supplierName, supplierVat, invoiceNumber, invoiceDate, amountHt, amountTva, amountTtc, expenseAccountNumber))

// PUT /api/v1/purchases/invoices/{id}/payment
struct PurchasePaymentStatusBody {
    std::string status;
    // Leaving this unset omits the key, whereas setting it to 0 sends a zero.
    std::optional<double> paidAmount;
};
BOOST_DESCRIBE_STRUCT(PurchasePaymentStatusBody, (), (status, paidAmount))

// PUT /api/v1/purchases/suppliers/{id}: the VAT regime is always sent, even empty.
struct PurchaseSupplierProfileBody {
    std::optional<std::string> email;
    std::optional<std::string> phone;
    std::optional<std::string> address;
    std::optional<std::int64_t> paymentTermsDays;
    std::optional<std::string> iban;
    // A plain string, unlike its neighbours, so that an empty regime is still written to the body.
    std::string vatRegime;
};
BOOST_DESCRIBE_STRUCT(PurchaseSupplierProfileBody, (), (email, phone, address, paymentTermsDays, iban, vatRegime))

// POST /api/v1/fixed-assets/from-invoice/{id}: no duration for an asset that is not depreciated.
struct PurchaseCreateAssetBody {
    std::string category;
    // Nothing ties this to isDepreciable: the caller leaves it unset when that flag is false, and
    // the key is then omitted.
    std::optional<std::int64_t> durationMonths;
    std::string method;
    bool isDepreciable = true;
};
BOOST_DESCRIBE_STRUCT(PurchaseCreateAssetBody, (), (category, durationMonths, method, isDepreciable))

// Records of this header that travel as JSON.
using PurchaseRecords = boost::mp11::mp_list<PurchaseInvoiceListDto, PurchaseInvoiceDto, PurchaseSuppliersListDto,
    PurchaseSupplierDto, PurchaseSupplierDetailDto, PurchaseSupplierInvoiceDto, PurchasePaymentScheduleDto,
    PurchasePaymentScheduleItemDto, PurchaseDashboardDto, PurchaseMonthlyAmountDto, PurchaseTopSupplierDto,
    PurchaseCategoryAmountDto, PurchaseAnalyzeResultDto, PurchaseAccountingProposalDto, PurchaseProposalLineDto,
    PurchasePostBody, PurchaseInvoiceEditsBody, PurchasePaymentStatusBody, PurchaseSupplierProfileBody,
    PurchaseCreateAssetBody>;

} // namespace vermix
