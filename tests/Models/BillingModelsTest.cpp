/*
 * Checks the billing records: reading and writing sample bodies, the French quote status labels,
 * the identities of list items and the errors for bad bodies. Label and identity tests mostly fill
 * a record by hand and compare the derived text, then some repeat the check on records read from
 * the samples. The error tests build JSON from shared fragments and expect the whole read to fail
 * with the exact kind and path of the bad member. Absent, null and empty values are kept apart
 * throughout, since the billing records hold many optional members.
 */
#include "Models/BillingModels.hpp"
#include "Models/WireReader.hpp"
#include "Models/WireWriter.hpp"
#include "support/RecordChecks.hpp"

#include <gtest/gtest.h>

#include <functional>

using namespace vermix;
using namespace vermix::wire;
using vermix::testing::expectReadError;
using vermix::testing::readsWhole;
using vermix::testing::Shape;

namespace {

TEST(BillingModels, SampleBodiesReadWriteBackAndReadAgain)
{
    // The payment schedule and the dashboard use the Optional shape because their bodies may be
    // null, which a later test reads. The created and the converted invoice are both read as the
    // same record type.
    vermix::testing::checkSampleBodies("billing", "/api/v1/billing/",
        {
            {"quotes.json", readsWhole<QuoteListDto, Shape::Record>},
            {"quote-created.json", readsWhole<QuoteDto, Shape::Record>},
            {"quote-send.json", readsWhole<QuoteSendResultDto, Shape::Record>},
            {"invoices.json", readsWhole<SalesInvoiceListDto, Shape::Record>},
            {"invoice-created.json", readsWhole<SalesInvoiceDto, Shape::Record>},
            {"invoice-converted.json", readsWhole<SalesInvoiceDto, Shape::Record>},
            {"import-analyze.json", readsWhole<SalesInvoiceAnalyzeResultDto, Shape::Record>},
            {"customers.json", readsWhole<BillingCustomersListDto, Shape::Record>},
            {"business-lines.json", readsWhole<BusinessLinesListDto, Shape::Record>},
            {"payment-schedule.json", readsWhole<BillingPaymentScheduleDto, Shape::Optional>},
            {"dashboard.json", readsWhole<BillingDashboardDto, Shape::Optional>},
        });
}

TEST(BillingModels, QuoteStatusLabel)
{
    // Only the four exact lower-case words have a label of their own. Any other text in the table,
    // including an empty one, another case or a stray space, falls back to "Brouillon".
    const std::pair<const char*, const char*> cases[] = {
        {"sent", "Envoyé"},
        {"accepted", "Accepté ✔"},
        {"declined", "Refusé ✘"},
        {"expired", "Expiré"},
        {"draft", "Brouillon"},
        {"", "Brouillon"},
        {"Sent", "Brouillon"},
        {"SENT", "Brouillon"},
        {" sent", "Brouillon"},
        {"accepted ", "Brouillon"},
        {"signed", "Brouillon"},
    };
    for (const auto& [status, label] : cases) {
        QuoteDto quote;
        quote.status = status;
        EXPECT_EQ(quote.statusLabel(), label) << status;
    }

    // U+00E9 precomposed, one space, then U+2714 / U+2718.
    QuoteDto quote;
    // The labels are compared byte by byte, because a decomposed accent would look the same on
    // screen yet differ as a string. For "accepted" the length is 6 letters, 2 bytes for the
    // accented e, 1 space and 3 bytes for the mark, so 12.
    quote.status = "accepted";
    EXPECT_EQ(quote.statusLabel(), "Accept\xC3\xA9 \xE2\x9C\x94");
    EXPECT_EQ(quote.statusLabel().size(), 12u);
    // One letter fewer before the accent: 5 + 2 + 1 + 3 = 11 bytes.
    quote.status = "declined";
    EXPECT_EQ(quote.statusLabel(), "Refus\xC3\xA9 \xE2\x9C\x98");
    EXPECT_EQ(quote.statusLabel().size(), 11u);
    quote.status = "sent";
    EXPECT_EQ(quote.statusLabel(), "Envoy\xC3\xA9");
}

TEST(BillingModels, MonthlyAmountIdentity)
{
    // The month is not padded with a zero, so January gives "2025-1". These texts do not sort by
    // date, as "2024-12" comes before "2024-3". A month out of range is passed through as it is:
    // -2 gives "2025--2".
    const struct {
        std::int64_t year, month;
        const char* identity;
    } cases[] = {
        {2025, 1, "2025-1"},
        {2024, 3, "2024-3"},
        {2024, 12, "2024-12"},
        {2005, 10, "2005-10"},
        {2025, -2, "2025--2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ((BillingMonthlyAmountDto {c.year, c.month, 0.0}.identity()), c.identity);
    // Two entries for the same month share an identity whatever their amounts are.
    EXPECT_EQ((BillingMonthlyAmountDto {2025, 6, 4236}.identity()), (BillingMonthlyAmountDto {2025, 6, 1}.identity()));
}

TEST(BillingModels, BusinessLineAmountIdentity)
{
    // An absent id becomes the word "none", which keeps it apart from the real id 0. The large
    // value is 2^53 + 1 and would lose its last digit if it passed through a double.
    const std::pair<std::optional<std::int64_t>, const char*> cases[] = {
        {1, "1"},
        {0, "0"},
        {-7, "-7"},
        {9007199254740993, "9007199254740993"},
        {std::nullopt, "none"},
    };
    for (const auto& [id, identity] : cases) {
        BillingLineAmountDto line;
        line.businessLineId = id;
        EXPECT_EQ(line.identity(), identity);
    }

    const auto dashboard = readOptional<BillingDashboardDto>(vermix::testing::readSampleBody("billing", "dashboard.json"));
    // The && checks the outer optional before the inner one is reached, and the ASSERT stops the
    // test before either is dereferenced.
    ASSERT_TRUE(dashboard && dashboard->byBusinessLine);
    std::vector<std::string> identities;
    for (const auto& line : *dashboard->byBusinessLine)
        identities.push_back(line.identity());
    // The last sample line belongs to no business line. A second such line would also get "none",
    // so this identity is unique only while at most one line lacks an id.
    EXPECT_EQ(identities, (std::vector<std::string> {"1", "2", "none"}));
}

TEST(BillingModels, InvoiceLineIdentityIsTheOptionalId)
{
    const auto quotes = readRecord<QuoteListDto>(vermix::testing::readSampleBody("billing", "quotes.json"));
    ASSERT_TRUE(quotes.quotes);
    const QuoteDto& draft = quotes.quotes->front();
    // The lines are optional on a quote, so their presence is asserted before they are
    // dereferenced.
    ASSERT_TRUE(draft.lines);
    ASSERT_EQ(draft.lines->size(), 2u);
    // Lines without an id share the identity of the absent value.
    EXPECT_FALSE(draft.lines->at(0).identity());
    EXPECT_EQ(draft.lines->at(0).identity(), draft.lines->at(1).identity());

    // at() throws if the sample holds fewer than four quotes, where operator[] would read out of
    // bounds.
    const QuoteDto& accepted = quotes.quotes->at(3);
    ASSERT_TRUE(accepted.lines);
    // A line identity is itself an optional, so it is compared with an optional; the identity of
    // the quote below is a plain number.
    EXPECT_EQ(accepted.lines->at(0).identity(), std::optional<std::int64_t>(301));
    EXPECT_NE(accepted.lines->at(0).identity(), accepted.lines->at(1).identity());
    EXPECT_EQ(accepted.identity(), 31);
    EXPECT_EQ(accepted.statusLabel(), "Accepté ✔");
}

TEST(BillingModels, StoredIdentities)
{
    const auto dashboard = readOptional<BillingDashboardDto>(vermix::testing::readSampleBody("billing", "dashboard.json"));
    ASSERT_TRUE(dashboard && dashboard->topCustomers && dashboard->byType);
    // Compared with the stored field and not with a literal, so the sample values can change
    // without touching this test.
    EXPECT_EQ(dashboard->topCustomers->front().identity(), dashboard->topCustomers->front().customerId);
    EXPECT_EQ(dashboard->byType->front().identity(), dashboard->byType->front().invoiceType);

    const auto analysis = readRecord<SalesInvoiceAnalyzeResultDto>(vermix::testing::readSampleBody("billing", "import-analyze.json"));
    EXPECT_EQ(analysis.identity(), analysis.id);
    const auto lines = readRecord<BusinessLinesListDto>(vermix::testing::readSampleBody("billing", "business-lines.json"));
    ASSERT_TRUE(lines.businessLines);
    EXPECT_EQ(lines.businessLines->back().identity(), lines.businessLines->back().id);
}

TEST(BillingModels, NullAndEmptyDashboardAndSchedule)
{
    // A null body gives no record at all, while {} below gives a record that is present with
    // nothing set in it.
    EXPECT_FALSE(readOptional<BillingDashboardDto>("null"));
    EXPECT_FALSE(readOptional<BillingPaymentScheduleDto>("null"));

    const auto dashboard = readOptional<BillingDashboardDto>("{}");
    ASSERT_TRUE(dashboard);
    // Each operand tests presence, not value: a count that is present and 0 would make the
    // expression true and fail the check.
    EXPECT_FALSE(dashboard->totalInvoiced || dashboard->invoiceCount || dashboard->customerCount
                 || dashboard->monthlyEvolution || dashboard->topCustomers || dashboard->byType
                 || dashboard->byBusinessLine || dashboard->unpaidCount || dashboard->unpaidAmount
                 || dashboard->overdueCount || dashboard->overdueAmount || dashboard->quotesPending
                 || dashboard->quotesAccepted || dashboard->quotesConversionRate);
    // Unset members are left out, so the empty object comes back unchanged.
    EXPECT_EQ(writeRecord(*dashboard), "{}");

    const auto schedule = readOptional<BillingPaymentScheduleDto>("{}");
    ASSERT_TRUE(schedule);
    EXPECT_FALSE(schedule->overdue || schedule->upcoming || schedule->overdueTotal || schedule->upcomingTotal);
    EXPECT_EQ(writeRecord(*schedule), "{}");

    // A present, empty list is not an absent one.
    const auto quotes = readRecord<QuoteListDto>(R"({"quotes":[]})");
    ASSERT_TRUE(quotes.quotes);
    EXPECT_EQ(writeRecord(quotes), R"({"quotes":[]})");
}

TEST(BillingModels, OneBadMemberFailsTheWholeResponse)
{
    // A complete quote, used whole as a list element. One case needs it open again and cuts its
    // last character, so the text must end with the closing brace.
    const std::string quote = R"({"id":31,"quote_number":"DEV-2025-0012","customer_name":"Hôtel des Alpes",
        "issue_date":"2025-03-04","status":"accepted","amount_ht":6000,"amount_tva":1200,"amount_ttc":7200})";
    // Left open after a comma, so each use appends one more member and the closing brace.
    const std::string analysis = R"({"id":121,"invoice_number":"FA-2025-0003","invoice_type":"standard",
        "customer_name":"Cabinet Rousseau Avocats","issue_date":"2025-01-06","status":"draft","payment_status":"paid",
        "paid_amount":1800,"amount_ht":1500,"amount_tva":300,"amount_ttc":1800,)";

    // Each body has one fault in an otherwise readable record. The lambdas capture the fragments
    // above by reference, which is fine because the table is used within the same scope.
    const struct {
        const char* what;
        std::function<void()> read;
        // The kind separates three faults: Missing when the key is not there, Null when a required
        // member is explicitly null, and WrongType when the value has another JSON type, such as
        // "1800" given as text for a debit.
        ReadErrorKind kind;
        // The path goes down to the innermost bad member. In the first case quotes[0] is valid, so
        // the error must point to quotes[1].
        const char* path;
    } cases[] = {
        {"quote without quote_number",
         [&] { (void)readRecord<QuoteListDto>(R"({"quotes":[)" + quote + R"(,{"id":32,"customer_name":"Mairie de Villeurbanne",
                 "issue_date":"2025-04-22","status":"sent","amount_ht":1,"amount_tva":0,"amount_ttc":1}]})"); },
         ReadErrorKind::Missing, "quotes[1].quoteNumber"},
        {"quote line without description",
         [&] { (void)readRecord<QuoteDto>(quote.substr(0, quote.size() - 1) + R"(,"lines":[{"id":301,"quantity":1,"unit_price_ht":1800,
                 "vat_rate":20,"amount_ht":1800}]})"); },
         ReadErrorKind::Missing, "lines[0].description"},
        {"dashboard month without amount",
         [] { (void)readOptional<BillingDashboardDto>(R"({"monthly_evolution":[{"year":2025,"month":1}]})"); },
         ReadErrorKind::Missing, "monthlyEvolution[0].amount"},
        {"analysis with an unreadable proposal",
         [&] { (void)readRecord<SalesInvoiceAnalyzeResultDto>(analysis + R"("accounting_proposal":{"journal_code":"VE",
                 "lines":[{"account_number":"411ROU","debit":"1800","credit":0}]}})"); },
         ReadErrorKind::WrongType, "accountingProposal.lines[0].debit"},
        {"analysis with a proposal that is a list",
         [&] { (void)readRecord<SalesInvoiceAnalyzeResultDto>(analysis + R"("accounting_proposal":[]})"); },
         ReadErrorKind::WrongType, "accountingProposal"},
        {"send result without public_url",
         [] { (void)readRecord<QuoteSendResultDto>(R"({"success":true,"status":"sent"})"); },
         ReadErrorKind::Missing, "publicUrl"},
        {"customer flag as text",
         [] { (void)readRecord<BillingCustomersListDto>(R"({"customers":[{"id":41,"is_company":"true","invoice_count":2,
                 "total_invoiced":2316,"unpaid_amount":816}]})"); },
         ReadErrorKind::WrongType, "customers[0].isCompany"},
        {"business line without name",
         [] { (void)readRecord<BusinessLinesListDto>(R"({"business_lines":[{"id":3}]})"); },
         ReadErrorKind::Missing, "businessLines[0].name"},
        {"receivable with a null remaining",
         [] { (void)readOptional<BillingPaymentScheduleDto>(R"({"upcoming":[{"id":115,"amount_ttc":8640,"paid_amount":4000,
                 "remaining":null}]})"); },
         ReadErrorKind::Null, "upcoming[0].remaining"},
    };
    for (const auto& c : cases) {
        // Adds the case name to any failure reported inside the shared helper, which would
        // otherwise not show which row failed.
        SCOPED_TRACE(c.what);
        expectReadError(c.read, c.kind, c.path);
    }

    // Without the proposal, the same analysis reads.
    const auto read = readRecord<SalesInvoiceAnalyzeResultDto>(analysis + R"("is_customer_matched":false})");
    EXPECT_FALSE(read.accountingProposal);
    EXPECT_EQ(read.isCustomerMatched, false);
}

} // namespace
