/*
 * Checks the purchase records in three respects: reading and writing their JSON, the texts shown
 * for an invoice, and the identities built from their fields. Display and identity cases mostly
 * fill a record directly, without JSON, so they depend on the record's methods alone. Reading
 * cases separate an absent member, an empty list and a null body, and then show that a single bad
 * element deep in a list makes the whole read fail with a path to it.
 */
#include "Models/PurchaseModels.hpp"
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

TEST(PurchaseModels, SampleBodiesReadWriteBackAndReadAgain)
{
    vermix::testing::checkSampleBodies("purchases", "/api/v1/purchases/",
        {
            {"invoices.json", readsWhole<PurchaseInvoiceListDto, Shape::Record>},
            {"suppliers.json", readsWhole<PurchaseSuppliersListDto, Shape::Record>},
            {"supplier-detail.json", readsWhole<PurchaseSupplierDetailDto, Shape::Record>},
            {"payment-schedule.json", readsWhole<PurchasePaymentScheduleDto, Shape::Optional>},
            {"dashboard.json", readsWhole<PurchaseDashboardDto, Shape::Optional>},
            {"analyze.json", readsWhole<PurchaseAnalyzeResultDto, Shape::Record>},
        });
}

TEST(PurchaseModels, InvoiceDisplayTexts)
{
    using Text = std::optional<std::string>;
    // An absent text and an empty one lead to the same fallback, for example 607000 for the
    // expense account. Nothing is trimmed: the tab before the invoice number and the space after
    // "606100 " come back unchanged.
    const struct {
        Text supplierName;
        Text invoiceNumber;
        Text suggestedExpenseAccount;
        const char* supplier;
        const char* number;
        const char* account;
    } cases[] = {
        {"Garage Moreau", "GM-2025-118", "615500", "Garage Moreau", "GM-2025-118", "615500"},
        {std::nullopt, std::nullopt, std::nullopt, "(fournisseur inconnu)", "(sans numéro)", "607000"},
        {"", "", "", "(fournisseur inconnu)", "(sans numéro)", "607000"},
        // A blank is not empty: it is shown as it came.
        {" ", " ", " ", " ", " ", " "},
        {"Rhône Énergie", "\tRE-2025-010482", "606100 ", "Rhône Énergie", "\tRE-2025-010482", "606100 "},
    };
    for (const auto& c : cases) {
        PurchaseInvoiceDto invoice;
        invoice.supplierName = c.supplierName;
        invoice.invoiceNumber = c.invoiceNumber;
        invoice.suggestedExpenseAccount = c.suggestedExpenseAccount;
        EXPECT_EQ(invoice.supplierDisplay(), c.supplier);
        EXPECT_EQ(invoice.invoiceNumberDisplay(), c.number);
        EXPECT_EQ(invoice.expenseAccount(), c.account);
    }
}

TEST(PurchaseModels, PaymentStatusLabel)
{
    // The match is exact: "PAID", "Partial" and "paid " with its trailing space are not
    // recognised. Whatever is not recognised, "overdue" and an absent status included, gets the
    // unpaid label.
    const std::pair<std::optional<std::string>, const char*> cases[] = {
        {"paid", "Payée"},
        {"partial", "Partiellement payée"},
        {"unpaid", "Impayée"},
        {std::nullopt, "Impayée"},
        {"PAID", "Impayée"},
        {"Partial", "Impayée"},
        {"paid ", "Impayée"},
        {"", "Impayée"},
        {"overdue", "Impayée"},
    };
    for (const auto& [status, label] : cases) {
        PurchaseInvoiceDto invoice;
        invoice.paymentStatus = status;
        EXPECT_EQ(invoice.paymentStatusLabel(), label) << status.value_or("(absent)");
    }
}

TEST(PurchaseModels, MonthlyAmountIdentity)
{
    // The month is not padded, so March is "2025-3" and not "2025-03". A negative number keeps its
    // sign after the separator, hence the two hyphens in "2025--1".
    const struct {
        std::int64_t year, month;
        const char* identity;
    } cases[] = {
        {2025, 3, "2025-3"},
        {2025, 12, "2025-12"},
        {2025, 1, "2025-1"},
        {2024, 0, "2024-0"},
        {2025, -1, "2025--1"},
        {-44, 3, "-44-3"},
    };
    // The amount of 10.0 appears in no expected text: two amounts for the same month share one
    // identity.
    for (const auto& c : cases)
        EXPECT_EQ((PurchaseMonthlyAmountDto {c.year, c.month, 10.0}.identity()), c.identity);
}

TEST(PurchaseModels, ProposalLineIdentity)
{
    using Text = std::optional<std::string>;
    // The identity joins account, label, debit and credit, which is not the order in which the
    // record is filled (account, debit, credit, label). The first case gives "607000" + "Achats" +
    // "100.0" + "0.0". An absent text adds nothing, so the second case is just "0.0" + "20.5".
    // Amounts carry at least one decimal and keep the sign of a negative zero.
    const struct {
        Text account;
        double debit;
        double credit;
        Text label;
        const char* identity;
    } cases[] = {
        {"607000", 100, 0, "Achats", "607000Achats100.00.0"},
        {std::nullopt, 0, 20.5, std::nullopt, "0.020.5"},
        {"445660", 42.5, 0, "TVA déductible 20 %", "445660TVA déductible 20 %42.50.0"},
        {"401DUR", 0, 255, std::nullopt, "401DUR0.0255.0"},
        {std::nullopt, 120, -3, "Avoir", "Avoir120.0-3.0"},
        {"", -0.0, 0.1, "", "-0.00.1"},
        {"512000", 100000, 1250, "Banque", "512000Banque100000.01250.0"},
        {"606100", 185.17, 0.01, "Énergie", "606100Énergie185.170.01"},
    };
    for (const auto& c : cases)
        EXPECT_EQ((PurchaseProposalLineDto {c.account, c.debit, c.credit, c.label}.identity()), c.identity);

    // The fields run together, so these two lines collide by design.
    EXPECT_EQ((PurchaseProposalLineDto {"6070", 1, 0, "00X"}.identity()),
              (PurchaseProposalLineDto {"607000", 1, 0, "X"}.identity()));
}

TEST(PurchaseModels, StoredIdentities)
{
    const auto dashboard = readOptional<PurchaseDashboardDto>(vermix::testing::readSampleBody("purchases", "dashboard.json"));
    // The order matters: the record must be present before its lists can be looked at, and both
    // lists before front() is called on them below.
    ASSERT_TRUE(dashboard && dashboard->topSuppliers && dashboard->byCategory);
    // The identity is compared with the record's own field and not with a fixed text, so the
    // sample may change its suppliers without touching this test.
    EXPECT_EQ(dashboard->topSuppliers->front().identity(), dashboard->topSuppliers->front().supplierId);
    const auto& category = dashboard->byCategory->front();
    EXPECT_EQ(category.identity(), category.categoryPrefix);

    const auto list = readRecord<PurchaseSuppliersListDto>(vermix::testing::readSampleBody("purchases", "suppliers.json"));
    // back() on an empty list is undefined, so presence and content are both asserted first.
    ASSERT_TRUE(list.suppliers && !list.suppliers->empty());
    EXPECT_EQ(list.suppliers->back().identity(), list.suppliers->back().id);
}

TEST(PurchaseModels, OptionalListsAndRecords)
{
    // Absent and empty lists must stay distinct in both directions: a missing key is written back
    // as a missing key, and [] as [].
    const auto absent = readRecord<PurchaseInvoiceListDto>("{}");
    EXPECT_FALSE(absent.invoices);
    EXPECT_EQ(writeRecord(absent), "{}");
    const auto empty = readRecord<PurchaseInvoiceListDto>(R"({"invoices":[]})");
    ASSERT_TRUE(empty.invoices);
    EXPECT_TRUE(empty.invoices->empty());
    EXPECT_EQ(writeRecord(empty), R"({"invoices":[]})");

    // A null body means no record at all, whereas {} below gives a record whose members are all
    // absent.
    EXPECT_FALSE(readOptional<PurchasePaymentScheduleDto>("null"));
    EXPECT_FALSE(readOptional<PurchaseDashboardDto>("null"));
    const auto blank = readOptional<PurchaseDashboardDto>("{}");
    ASSERT_TRUE(blank);
    // Each operand asks whether the optional holds a value, not what the value is. A total read as
    // 0 would count as present and fail here.
    EXPECT_FALSE(blank->totalSpent || blank->invoiceCount || blank->supplierCount || blank->monthlyEvolution
                 || blank->topSuppliers || blank->byCategory || blank->unpaidCount || blank->unpaidAmount
                 || blank->overdueCount || blank->overdueAmount);
    EXPECT_EQ(writeRecord(*blank), "{}");
}

TEST(PurchaseModels, RequiredMembersDecideTheWholeBody)
{
    // An invoice of the list may lack paid_amount; a schedule item may not.
    const auto list = readRecord<PurchaseInvoiceListDto>(
        R"({"invoices":[{"id":60,"amount_ht":405,"amount_tva":81,"amount_ttc":486,"confidence":88,"payment_status":"unpaid"}]})");
    ASSERT_TRUE(list.invoices);
    EXPECT_FALSE(list.invoices->at(0).paidAmount);
    EXPECT_EQ(list.invoices->at(0).paymentStatusLabel(), "Impayée");

    // std::function hides the record type, which differs from case to case, and delays the read
    // until expectReadError runs it, since the read is expected to throw. In the first two cases
    // element 0 is complete and element 1 is broken, so the index in the path shows that the error
    // points at the right element. Values are not converted: "90" is no number, 1 is no boolean
    // and 2025.5 is no integer year. A null credit is reported as Null, not as Missing.
    const struct {
        const char* what;
        std::function<void()> read;
        ReadErrorKind kind;
        const char* path;
    } cases[] = {
        {"schedule item without paid_amount",
         [] { (void)readOptional<PurchasePaymentScheduleDto>(R"({"overdue":[{"id":1,"amount_ttc":10,"paid_amount":0,"remaining":10},
                 {"id":2,"amount_ttc":10,"remaining":10}]})"); },
         ReadErrorKind::Missing, "overdue[1].paidAmount"},
        {"last invoice without amount_ttc",
         [] { (void)readRecord<PurchaseInvoiceListDto>(R"({"invoices":[{"id":1,"amount_ht":1,"amount_tva":0,"amount_ttc":1,"confidence":90},
                 {"id":2,"amount_ht":1,"amount_tva":0,"confidence":90}]})"); },
         ReadErrorKind::Missing, "invoices[1].amountTtc"},
        {"confidence as text",
         [] { (void)readRecord<PurchaseInvoiceListDto>(R"({"invoices":[{"id":1,"amount_ht":1,"amount_tva":0,"amount_ttc":1,"confidence":"90"}]})"); },
         ReadErrorKind::WrongType, "invoices[0].confidence"},
        {"fixed-asset flag as 1",
         [] { (void)readRecord<PurchaseInvoiceListDto>(R"({"invoices":[{"id":1,"amount_ht":1,"amount_tva":0,"amount_ttc":1,"confidence":90,
                 "is_likely_fixed_asset":1}]})"); },
         ReadErrorKind::WrongType, "invoices[0].isLikelyFixedAsset"},
        {"supplier sheet invoice without amount",
         [] { (void)readRecord<PurchaseSupplierDetailDto>(R"({"id":24,"total_spent":0,"invoice_count":1,"invoices":[{"id":62}]})"); },
         ReadErrorKind::Missing, "invoices[0].amountTtc"},
        {"supplier without unpaid amount",
         [] { (void)readRecord<PurchaseSuppliersListDto>(R"({"suppliers":[{"id":21,"invoice_count":2,"total_spent":996}]})"); },
         ReadErrorKind::Missing, "suppliers[0].unpaidAmount"},
        {"dashboard month with a fractional year",
         [] { (void)readOptional<PurchaseDashboardDto>(R"({"monthly_evolution":[{"year":2025.5,"month":1,"amount":1}]})"); },
         ReadErrorKind::WrongType, "monthlyEvolution[0].year"},
        {"proposed line with a null credit",
         [] { (void)readRecord<PurchaseAnalyzeResultDto>(R"({"invoice_id":64,"amount_ht":1,"amount_tva":0,"amount_ttc":1,"confidence":93,
                 "accounting_proposal":{"lines":[{"debit":1,"credit":null}]}})"); },
         ReadErrorKind::Null, "accountingProposal.lines[0].credit"},
    };
    for (const auto& c : cases) {
        // The paths alone do not say which case was running, so its description is added to the
        // failure message.
        SCOPED_TRACE(c.what);
        expectReadError(c.read, c.kind, c.path);
    }
}

} // namespace
