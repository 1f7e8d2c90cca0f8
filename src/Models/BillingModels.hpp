/*
 * Describes the billing exchanges with the server in two groups: records that are read and request
 * bodies that are written. Bodies carry entries such as quantities, prices and rates, while
 * totals, remaining amounts and dashboard figures come back in the read records and are stored
 * without being recomputed. Quotes and sales invoices share one line record, and converting a
 * quote is asked for by a small body of its own. identity() gives rows their key, and the type
 * lists at the end, BillingBodies and BillingRecords, keep the two directions apart.
 */
#pragma once

// Billing records: quotes, sales invoices, the analysis of an imported past
// invoice, customers, business lines, the receivables schedule and the
// billing dashboard. Every figure comes from the server.

#include "Models/NumberText.hpp"
#include "Models/PurchaseModels.hpp"
#include "Models/RecordSupport.hpp"

namespace vermix {

// One line of a quote or of a sales invoice.
struct InvoiceLineDto {
    // Absent is not 0: a line with id 0 and a line without an id have different identities.
    std::optional<std::int64_t> id;
    std::string description;
    double quantity = 0;
    double unitPriceHt = 0;
    double vatRate = 0;
    // Received, not computed from the fields above. With quantity 3 and unitPriceHt 50 it may
    // arrive as 150; setting quantity to 4 afterwards still leaves 150 here.
    double amountHt = 0;

    // Lines without an id all share the identity of the absent value.
    std::optional<std::int64_t> identity() const { return id; }
};
BOOST_DESCRIBE_STRUCT(InvoiceLineDto, (), (id, description, quantity, unitPriceHt, vatRate, amountHt))

struct QuoteDto {
    std::int64_t id = 0;
    std::string quoteNumber;
    // Optional while customerName is not, so a quote can name a customer without being linked to
    // one. Test this before using it as a key.
    std::optional<std::int64_t> customerId;
    std::string customerName;
    std::optional<std::string> title;
    std::string issueDate;
    std::optional<std::string> validityDate;
    std::string status;
    std::optional<std::string> notes;
    std::optional<std::string> terms;
    // Amounts are binary doubles, so sums are not exact (0.1 + 0.2 is not equal to 0.3). Compare
    // totals with a tolerance rather than with ==.
    double amountHt = 0;
    double amountTva = 0;
    double amountTtc = 0;
    std::optional<std::string> sentAt;
    std::optional<std::string> signedAt;
    std::optional<std::string> signerName;
    std::optional<std::string> declineReason;
    // statusLabel() does not look at this field: a quote with an invoice number here is still
    // labelled by its status text alone.
    std::optional<std::int64_t> convertedInvoiceId;
    // Absent means the answer gave no lines, which is not the same as a quote with an empty list.
    // Test it before dereferencing, since reading an empty optional is undefined behaviour.
    std::optional<std::vector<InvoiceLineDto>> lines;

    std::int64_t identity() const { return id; }

    // Exact, case-sensitive match; anything unknown is still a draft.
    std::string statusLabel() const
    {
        // The texts exclude one another, so the order of the tests does not matter. "sent" gives
        // "Envoyé", but "Sent" matches none of them and ends at the last return.
        if (status == "sent")
            return "Envoyé";
        if (status == "accepted")
            return "Accepté ✔";
        if (status == "declined")
            return "Refusé ✘";
        if (status == "expired")
            return "Expiré";
        // An empty status also lands here. A status added on the server needs a branch of its own
        // above, or its quotes are shown as drafts.
        return "Brouillon";
    }
};
BOOST_DESCRIBE_STRUCT(QuoteDto, (),
    (id, quoteNumber, customerId, customerName, title, issueDate, validityDate, status, notes, terms, amountHt,
     amountTva, amountTtc, sentAt, signedAt, signerName, declineReason, convertedInvoiceId, lines))

struct QuoteListDto {
    std::optional<std::vector<QuoteDto>> quotes;
};
BOOST_DESCRIBE_STRUCT(QuoteListDto, (), (quotes))

// The outcome of sending a quote for online signature.
struct QuoteSendResultDto {
    // False until filled in, so a default record reads as a failed sending; publicUrl is then an
    // empty text, not an absent one.
    bool success = false;
    std::string status;
    std::string publicUrl;
};
BOOST_DESCRIBE_STRUCT(QuoteSendResultDto, (), (success, status, publicUrl))

struct SalesInvoiceDto {
    std::int64_t id = 0;
    std::string invoiceNumber;
    std::string invoiceType;
    std::optional<std::int64_t> customerId;
    std::string customerName;
    std::optional<std::string> groupRef;
    std::optional<double> contractAmountHt;
    std::optional<double> cumulativePercentage;
    std::string issueDate;
    std::optional<std::string> dueDate;
    std::string status;
    // Separate from status: the two texts are stored independently and nothing here keeps them
    // consistent.
    std::string paymentStatus;
    // PaymentStatusBody sends no amount, so changing the payment status leaves this figure as it
    // was read until the record is replaced by a newer one.
    double paidAmount = 0;
    double amountHt = 0;
    double amountTva = 0;
    double amountTtc = 0;
    // A rate for the invoice as a whole; each line has its own vatRate, and nothing here
    // reconciles them.
    std::optional<double> vatRate;
    std::optional<std::string> notes;
    // Use the value, not the optional, in a condition: a present false is "true" when the optional
    // itself is tested. value_or(false) treats an absent flag as not imported.
    std::optional<bool> isImported;
    std::optional<std::string> sourceFileName;
    std::optional<std::int64_t> accountingEntryId;
    std::optional<std::vector<InvoiceLineDto>> lines;

    std::int64_t identity() const { return id; }
};
BOOST_DESCRIBE_STRUCT(SalesInvoiceDto, (),
    (id, invoiceNumber, invoiceType, customerId, customerName, groupRef, contractAmountHt, cumulativePercentage,
     issueDate, dueDate, status, paymentStatus, paidAmount, amountHt, amountTva, amountTtc, vatRate, notes,
     isImported, sourceFileName, accountingEntryId, lines))

struct SalesInvoiceListDto {
    std::optional<std::vector<SalesInvoiceDto>> invoices;
};
BOOST_DESCRIBE_STRUCT(SalesInvoiceListDto, (), (invoices))

// The server's reading of a past sales invoice uploaded for import.
struct SalesInvoiceAnalyzeResultDto {
    // Repeats much of SalesInvoiceDto without deriving from it, so a field added to one does not
    // appear in the other. There are no lines, group reference or accounting entry here; the
    // fields from isCustomerMatched on exist only in this record.
    std::int64_t id = 0;
    std::string invoiceNumber;
    std::string invoiceType;
    std::optional<std::int64_t> customerId;
    std::string customerName;
    std::string issueDate;
    std::optional<std::string> dueDate;
    std::string status;
    std::string paymentStatus;
    double paidAmount = 0;
    double amountHt = 0;
    double amountTva = 0;
    double amountTtc = 0;
    std::optional<double> vatRate;
    std::optional<std::string> notes;
    std::optional<bool> isImported;
    std::optional<std::string> sourceFileName;
    std::optional<bool> isCustomerMatched;
    std::optional<double> confidence;
    std::optional<std::string> ocrTextPreview;
    // Held by value inside the optional, which needs the complete type: a forward declaration in
    // place of its header would not compile.
    std::optional<PurchaseAccountingProposalDto> accountingProposal;

    std::int64_t identity() const { return id; }
};
BOOST_DESCRIBE_STRUCT(SalesInvoiceAnalyzeResultDto, (),
    (id, invoiceNumber, invoiceType, customerId, customerName, issueDate, dueDate, status, paymentStatus, paidAmount,
     amountHt, amountTva, amountTtc, vatRate, notes, isImported, sourceFileName, isCustomerMatched, confidence,
     ocrTextPreview, accountingProposal))

// One customer with its invoicing totals.
struct BillingCustomerDto {
    std::int64_t id = 0;
    std::optional<std::string> name;
    std::optional<std::string> email;
    std::optional<std::string> phone;
    std::optional<std::string> address;
    // 0 days is a term in its own right and differs from an absent one, so a fallback must test
    // presence and not compare with 0.
    std::optional<std::int64_t> paymentTermsDays;
    std::optional<std::string> iban;
    std::optional<std::string> siret;
    std::optional<std::string> siren;
    std::optional<std::string> vatNumber;
    // May be absent here, whereas the creation and update bodies hold a plain bool that starts as
    // true. Code filling a body from this record has to choose a value for the absent case.
    std::optional<bool> isCompany;
    std::optional<std::string> vatRegime;
    std::optional<std::int64_t> businessLineId;
    std::optional<std::string> businessLineName;
    std::optional<std::string> defaultAccountNumber;
    // The three figures are plain, so a customer without invoices and a record not filled in both
    // show 0.
    std::int64_t invoiceCount = 0;
    double totalInvoiced = 0;
    double unpaidAmount = 0;
    std::optional<std::string> lastInvoiceDate;

    std::int64_t identity() const { return id; }
};
BOOST_DESCRIBE_STRUCT(BillingCustomerDto, (),
    (id, name, email, phone, address, paymentTermsDays, iban, siret, siren, vatNumber, isCompany, vatRegime,
     businessLineId, businessLineName, defaultAccountNumber, invoiceCount, totalInvoiced, unpaidAmount,
     lastInvoiceDate))

struct BillingCustomersListDto {
    std::optional<std::vector<BillingCustomerDto>> customers;
};
BOOST_DESCRIBE_STRUCT(BillingCustomersListDto, (), (customers))

// An activity of the company under which customers and revenue are grouped.
struct BusinessLineDto {
    std::int64_t id = 0;
    std::string name;
    std::optional<std::string> customerAccountPrefix;
    std::optional<std::string> revenueAccountNumber;
    std::optional<bool> isActive;

    std::int64_t identity() const { return id; }
};
BOOST_DESCRIBE_STRUCT(BusinessLineDto, (), (id, name, customerAccountPrefix, revenueAccountNumber, isActive))

struct BusinessLinesListDto {
    std::optional<std::vector<BusinessLineDto>> businessLines;
};
BOOST_DESCRIBE_STRUCT(BusinessLinesListDto, (), (businessLines))

// One receivable of the schedule.
struct BillingPaymentScheduleItemDto {
    std::int64_t id = 0;
    std::optional<std::string> customerName;
    std::optional<std::string> invoiceNumber;
    std::optional<std::string> dueDate;
    double amountTtc = 0;
    double paidAmount = 0;
    // Stored as sent: for 1200 with 500 paid it arrives as its own figure, and changing paidAmount
    // here does not update it.
    double remaining = 0;
    std::optional<std::string> paymentStatus;
    // Both day counts can be absent, and the item does not say which list it came from; that is
    // known only from the holder, overdue or upcoming.
    std::optional<std::int64_t> daysOverdue;
    std::optional<std::int64_t> daysUntilDue;

    std::int64_t identity() const { return id; }
};
BOOST_DESCRIBE_STRUCT(BillingPaymentScheduleItemDto, (),
    (id, customerName, invoiceNumber, dueDate, amountTtc, paidAmount, remaining, paymentStatus, daysOverdue,
     daysUntilDue))

struct BillingPaymentScheduleDto {
    std::optional<std::vector<BillingPaymentScheduleItemDto>> overdue;
    std::optional<std::vector<BillingPaymentScheduleItemDto>> upcoming;
    // Travels beside its list and is not summed from it: filtering overdue leaves overdueTotal at
    // the figure for the unfiltered answer.
    std::optional<double> overdueTotal;
    std::optional<double> upcomingTotal;
};
BOOST_DESCRIBE_STRUCT(BillingPaymentScheduleDto, (), (overdue, upcoming, overdueTotal, upcomingTotal))

struct BillingMonthlyAmountDto {
    std::int64_t year = 0;
    std::int64_t month = 0;
    double amount = 0;

    // Year and month are both needed: month 3 of 2024 and month 3 of 2025 are two points. The
    // amount stays out, so a refreshed figure keeps its identity.
    std::string identity() const { return yearMonthIdentity(year, month); }
};
BOOST_DESCRIBE_STRUCT(BillingMonthlyAmountDto, (), (year, month, amount))

struct BillingTopCustomerDto {
    std::int64_t customerId = 0;
    std::optional<std::string> customerName;
    double total = 0;
    std::int64_t invoiceCount = 0;

    // Several entries left at the default customerId of 0 would share one identity.
    std::int64_t identity() const { return customerId; }
};
BOOST_DESCRIBE_STRUCT(BillingTopCustomerDto, (), (customerId, customerName, total, invoiceCount))

struct BillingTypeAmountDto {
    std::string invoiceType;
    double amount = 0;
    std::int64_t count = 0;

    // A reference to the member, not a copy: it must not outlive the record, so do not keep it
    // from a temporary.
    const std::string& identity() const { return invoiceType; }
};
BOOST_DESCRIBE_STRUCT(BillingTypeAmountDto, (), (invoiceType, amount, count))

struct BillingLineAmountDto {
    // Absence needs a key that no number can give, which is why identity() is text here: 7 becomes
    // "7" and no line becomes "none".
    std::optional<std::int64_t> businessLineId;
    std::optional<std::string> businessLineName;
    double amount = 0;
    std::int64_t count = 0;

    // Revenue outside any business line is keyed "none".
    std::string identity() const { return businessLineId ? numtext::integer(*businessLineId) : "none"; }
};
BOOST_DESCRIBE_STRUCT(BillingLineAmountDto, (), (businessLineId, businessLineName, amount, count))

// The billing dashboard; every figure may be missing.
struct BillingDashboardDto {
    // A missing figure is unknown, not zero; replacing it with 0 would show a company without
    // revenue where the answer said nothing.
    std::optional<double> totalInvoiced;
    std::optional<std::int64_t> invoiceCount;
    std::optional<std::int64_t> customerCount;
    std::optional<std::vector<BillingMonthlyAmountDto>> monthlyEvolution;
    std::optional<std::vector<BillingTopCustomerDto>> topCustomers;
    std::optional<std::vector<BillingTypeAmountDto>> byType;
    std::optional<std::vector<BillingLineAmountDto>> byBusinessLine;
    std::optional<std::int64_t> unpaidCount;
    std::optional<double> unpaidAmount;
    std::optional<std::int64_t> overdueCount;
    std::optional<double> overdueAmount;
    std::optional<std::int64_t> quotesPending;
    std::optional<std::int64_t> quotesAccepted;
    // A figure of its own, not calculated from the pending and accepted counts above.
    std::optional<double> quotesConversionRate;
};
BOOST_DESCRIBE_STRUCT(BillingDashboardDto, (),
    (totalInvoiced, invoiceCount, customerCount, monthlyEvolution, topCustomers, byType, byBusinessLine, unpaidCount,
     unpaidAmount, overdueCount, overdueAmount, quotesPending, quotesAccepted, quotesConversionRate))

// ---- Request bodies (written, never read) ----

// One quote or invoice line as sent.
struct BillingLineBody {
    std::string description;
    // Unlike InvoiceLineDto, whose numbers start at 0, a line to send starts with quantity 1 and
    // vatRate 20. Setting only a description and a price of 80 therefore sends one unit at 80 with
    // a rate of 20. No line amount is sent.
    double quantity = 1;
    double unitPriceHt = 0;
    double vatRate = 20;
};
BOOST_DESCRIBE_STRUCT(BillingLineBody, (), (description, quantity, unitPriceHt, vatRate))

struct CreateQuoteBody {
    // The customer is given by name only; this body has no customer id.
    std::string customerName;
    std::optional<std::int64_t> businessLineId;
    std::optional<std::string> title;
    std::optional<std::string> validityDate;
    std::optional<std::string> notes;
    // A plain vector, so the list is present even when empty, whereas CreateInvoiceBody can leave
    // its lines out.
    std::vector<BillingLineBody> lines;
};
BOOST_DESCRIBE_STRUCT(CreateQuoteBody, (), (customerName, businessLineId, title, validityDate, notes, lines))

struct ConvertQuoteBody {
    // Neither the quote's id nor its lines are fields, so the request has to name the quote
    // outside the body.
    std::string invoiceType;
    std::optional<double> depositPercentage;
    std::optional<std::int64_t> paymentTermsDays;
};
BOOST_DESCRIBE_STRUCT(ConvertQuoteBody, (), (invoiceType, depositPercentage, paymentTermsDays))

struct CreateInvoiceBody {
    // One flat body serves the different invoice types. Which optional fields go with which type
    // is not enforced here, so the caller must set those that belong together.
    std::string invoiceType;
    std::string customerName;
    std::optional<std::int64_t> businessLineId;
    std::optional<std::string> groupRef;
    std::optional<double> contractAmountHt;
    std::optional<double> cumulativePercentage;
    std::optional<double> depositPercentage;
    std::optional<double> vatRate;
    std::optional<std::int64_t> paymentTermsDays;
    std::optional<std::string> notes;
    // An absent list and an empty one are different values: to leave the lines out, keep the
    // optional empty rather than assigning an empty vector.
    std::optional<std::vector<BillingLineBody>> lines;
};
BOOST_DESCRIBE_STRUCT(CreateInvoiceBody, (),
    (invoiceType, customerName, businessLineId, groupRef, contractAmountHt, cumulativePercentage, depositPercentage,
     vatRate, paymentTermsDays, notes, lines))

// "unpaid", "partial" or "paid"; no paid amount travels with it.
struct PaymentStatusBody {
    // Starts as an empty text, which is none of the accepted values, so it has to be set before
    // sending.
    std::string status;
};
BOOST_DESCRIBE_STRUCT(PaymentStatusBody, (), (status))

// ---- Customers and business lines ----

// A new customer, fields in the order the service lists them.
struct CreateCustomerBody {
    std::string name;
    std::optional<std::string> email;
    std::optional<std::string> phone;
    std::optional<std::string> address;
    std::optional<std::int64_t> paymentTermsDays;
    std::optional<std::string> iban;
    std::optional<std::string> siret;
    std::optional<std::string> siren;
    std::optional<std::string> vatNumber;
    std::optional<std::int64_t> businessLineId;
    // Starts as true: a customer who is a private individual must be set to false explicitly.
    bool isCompany = true;
    std::string vatRegime;
};
BOOST_DESCRIBE_STRUCT(CreateCustomerBody, (),
    (name, email, phone, address, paymentTermsDays, iban, siret, siren, vatNumber, businessLineId, isCompany, vatRegime))

// The whole customer record as the form holds it (an absent text is an empty field).
struct UpdateCustomerBody {
    std::optional<std::string> name;
    std::optional<std::string> email;
    std::optional<std::string> phone;
    std::optional<std::string> address;
    std::optional<std::int64_t> paymentTermsDays;
    std::optional<std::string> iban;
    // Comes seventh here, where CreateCustomerBody has siret. The two bodies differ in field
    // order, so positional initialisers cannot be carried from one to the other.
    std::optional<std::int64_t> businessLineId;
    bool isCompany = true;
    std::string vatRegime;
    std::optional<std::string> siret;
    std::optional<std::string> siren;
    std::optional<std::string> vatNumber;
};
BOOST_DESCRIBE_STRUCT(UpdateCustomerBody, (),
    (name, email, phone, address, paymentTermsDays, iban, businessLineId, isCompany, vatRegime, siret, siren, vatNumber))

// What a customer's deletion left without a customer.
struct DeleteCustomerResult {
    // As an optional bool it can be present and false, so test the value and not just its presence
    // before reporting a deletion.
    std::optional<bool> success;
    std::optional<std::int64_t> invoicesDeclassified;
    std::optional<std::int64_t> quotesDeclassified;
    std::optional<std::int64_t> entryLinesDeclassified;
};
BOOST_DESCRIBE_STRUCT(DeleteCustomerResult, (), (success, invoicesDeclassified, quotesDeclassified, entryLinesDeclassified))

struct RepairCustomerAccountsResult {
    std::optional<bool> success;
    std::optional<std::int64_t> checkedCount;
    std::optional<std::int64_t> repairedCount;
    std::optional<std::int64_t> collisionsFixed;
};
BOOST_DESCRIBE_STRUCT(RepairCustomerAccountsResult, (), (success, checkedCount, repairedCount, collisionsFixed))

struct CreateBusinessLineBody {
    // Only the name is sent; the account prefix, revenue account and active flag of
    // BusinessLineDto have no place in this body.
    std::string name;
};
BOOST_DESCRIBE_STRUCT(CreateBusinessLineBody, (), (name))

// Moves a customer to a line; without a line the body is {} (no line).
struct ReassignCustomerBody {
    // Here absence is an instruction, not a gap: it takes the customer out of any line. A 0 would
    // be sent as a line id instead.
    std::optional<std::int64_t> businessLineId;
};
BOOST_DESCRIBE_STRUCT(ReassignCustomerBody, (), (businessLineId))

// The reviewed fields of an imported invoice, and of a correction: an empty
// text or an amount left blank is absent from the JSON.
struct ImportInvoiceBody {
    std::string customerName;
    std::optional<std::string> invoiceNumber;
    std::optional<std::string> issueDate;
    // A blank amount and 0 are different: with 100 here, amountTva blank and amountTtc at 120, the
    // JSON carries 100 and 120 and no amountTva key, whereas a 0 would be written.
    std::optional<double> amountHt;
    std::optional<double> amountTva;
    std::optional<double> amountTtc;
};
// This description also serves EditInvoiceBody, which is an alias and not a second type: a field
// added for imports reaches corrections too, the two names cannot be told apart by overloads, and
// BillingBodies needs only one entry.
BOOST_DESCRIBE_STRUCT(ImportInvoiceBody, (), (customerName, invoiceNumber, issueDate, amountHt, amountTva, amountTtc))
using EditInvoiceBody = ImportInvoiceBody;

// Bodies of this header (the send and the posting carry EmptyResponse, "{}").
using BillingBodies = boost::mp11::mp_list<BillingLineBody, CreateQuoteBody, ConvertQuoteBody, CreateInvoiceBody,
    PaymentStatusBody, ImportInvoiceBody, CreateCustomerBody, UpdateCustomerBody, CreateBusinessLineBody, ReassignCustomerBody>;

// Records of this header that travel as JSON.
using BillingRecords = boost::mp11::mp_list<QuoteListDto, QuoteDto, InvoiceLineDto, QuoteSendResultDto,
    SalesInvoiceListDto, SalesInvoiceDto, SalesInvoiceAnalyzeResultDto, BillingCustomersListDto, BillingCustomerDto,
    BusinessLinesListDto, BusinessLineDto, BillingPaymentScheduleDto, BillingPaymentScheduleItemDto,
    BillingDashboardDto, BillingMonthlyAmountDto, BillingTopCustomerDto, BillingTypeAmountDto, BillingLineAmountDto,
    DeleteCustomerResult, RepairCustomerAccountsResult>;

} // namespace vermix
