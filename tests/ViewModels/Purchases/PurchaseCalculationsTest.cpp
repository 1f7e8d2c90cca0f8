// The purchases screens' pure calculations on hand-computed cases: the two
// seeds of the invoice editor, the reading of its texts, the expense-account
// menu and the texts and tiers of the rows and cards.

#include "ViewModels/Purchases/InvoiceEditableFields.hpp"
#include "ViewModels/Purchases/PurchaseTexts.hpp"

#include "ViewModels/TypedAmount.hpp"
#include "support/TypedNumberCases.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vermix {
namespace {

using namespace purchasetext;

// The label is derived from the id, so account 9 reads "Compte 9". Number and class are optional
// because the menu has to cope with accounts lacking either.
AccountingAccountItemDto account(std::int64_t id, std::optional<std::string> number, std::optional<std::int64_t> cls)
{
    AccountingAccountItemDto a;
    a.id = id;
    a.accountNumber = std::move(number);
    a.label = "Compte " + std::to_string(id);
    a.classCode = cls;
    return a;
}

TEST(InvoiceEditableFieldsSeeds, FromAnAnalysisAndFromAnInvoice)
{
    PurchaseAnalyzeResultDto result;
    // Amounts become text with two decimals, a point and no grouping: 1234.5 gives "1234.50", and
    // 19.999 rounds up to "20.00".
    result.amountHt = 1234.5;
    result.amountTva = 0;
    result.amountTtc = 19.999;
    result.invoiceDate = "2025-06-18";
    // An empty suggestion counts as none and gives the default account; a real one, set further
    // down, replaces it.
    result.suggestedExpenseAccount = "";
    auto fields = InvoiceEditableFields::from(result);
    EXPECT_EQ(fields.amountHt, QStringLiteral("1234.50"));
    EXPECT_EQ(fields.amountTva, QStringLiteral("0.00"));
    EXPECT_EQ(fields.amountTtc, QStringLiteral("20.00"));
    EXPECT_EQ(fields.invoiceDate, QStringLiteral("2025-06-18"));
    EXPECT_EQ(fields.expenseAccount, QStringLiteral("607000"));
    result.suggestedExpenseAccount = "606300";
    EXPECT_EQ(InvoiceEditableFields::from(result).expenseAccount, QStringLiteral("606300"));

    // Apart from the total, the invoice keeps its initial values, so this shows what missing
    // fields give: empty texts and the default expense account.
    PurchaseInvoiceDto invoice;
    invoice.amountTtc = -12.5;
    fields = InvoiceEditableFields::from(invoice);
    EXPECT_TRUE(fields.supplierName.isEmpty()); // not the row's placeholder
    EXPECT_TRUE(fields.supplierVat.isEmpty());
    EXPECT_TRUE(fields.invoiceDate.isEmpty());
    EXPECT_EQ(fields.amountTtc, QStringLiteral("-12.50"));
    EXPECT_EQ(fields.expenseAccount, QStringLiteral("607000"));
}

TEST(InvoiceCorrectionReading, AmountsAcceptACommaAndEmptyReadsAsZero)
{
    InvoiceEditableFields fields;
    fields.amountHt = QStringLiteral("12,50");
    fields.amountTva = QString();
    fields.amountTtc = QStringLiteral("15.0");
    fields.invoiceDate = QStringLiteral("2025-06-18");
    const auto reading = readCorrection(fields);
    // The correction is read through right after, so the test must stop here when there is none;
    // the error text then tells why.
    ASSERT_TRUE(reading.correction) << reading.error.toStdString();
    EXPECT_EQ(reading.correction->amountHt, 12.5);
    EXPECT_EQ(reading.correction->amountTva, 0.0);
    EXPECT_EQ(reading.correction->amountTtc, 15.0);

    for (const auto& c : testing::typedAmountCases()) {
        // Only this field changes while the others stay valid, so a refusal can come from nothing
        // else.
        fields.amountTva = c.text;
        const auto read = readCorrection(fields);
        // A case holds a value, is marked empty, or is neither. The first two must be read, the
        // empty one as 0 through value_or; the third must be refused.
        if (c.value || c.empty) {
            ASSERT_TRUE(read.correction) << c.text.toStdString();
            EXPECT_EQ(read.correction->amountTva, c.value.value_or(0)) << c.text.toStdString();
        } else {
            EXPECT_FALSE(read.correction) << c.text.toStdString();
            // The expected message is built from the same typed-amount reading, so it names the
            // field and gives the reason that belongs to this text.
            EXPECT_EQ(read.error, invalidFieldMessage(QStringLiteral("TVA"), readTypedAmount(c.text)));
        }
    }
}

TEST(ExpenseAccountMenu, ClassSixInTextOrderElseEveryAccount)
{
    // Class alone decides: account 8 has a number starting with 6 but no class, so it is left out,
    // while account 6 has the class without a number and stays.
    const std::vector<AccountingAccountItemDto> mixed {account(1, "607000", 6), account(2, "215400", 2),
                                                       account(3, "6061", 6), account(4, "706000", 7),
                                                       account(5, "60", 6), account(6, std::nullopt, 6),
                                                       account(7, "6061", 6), account(8, "606300", std::nullopt)};
    std::vector<std::int64_t> ids;
    for (const auto& a : expenseAccountsFrom(mixed))
        ids.push_back(a.id);
    // A missing number sorts first, then "60", the two "6061" and "607000". The equal pair keeps
    // its input order, 3 before 7.
    EXPECT_EQ(ids, (std::vector<std::int64_t> {6, 5, 3, 7, 1}));

    const std::vector<AccountingAccountItemDto> noCharges {account(1, "706000", 7), account(2, "215400", 2)};
    ids.clear();
    for (const auto& a : expenseAccountsFrom(noCharges))
        ids.push_back(a.id);
    // With no account of class 6 the whole list is offered instead of an empty menu, still sorted:
    // 215400 comes before 706000.
    EXPECT_EQ(ids, (std::vector<std::int64_t> {2, 1}));
    EXPECT_TRUE(expenseAccountsFrom({}).empty());
    // A missing number leaves the separator with nothing in front of it.
    EXPECT_EQ(expenseAccountTitle(account(9, std::nullopt, 6)), QStringLiteral(" — Compte 9"));
}

TEST(PurchaseTexts, ConfidenceTiersAndTexts)
{
    struct Case {
        double confidence;
        Tone tone;
        const char* badge;
    };
    // The tier is taken from the raw value and the badge from the rounded one. So 79.6 reads 80%
    // but is orange, and 49.6 reads 50% but is red; 80 and 50 themselves belong to the higher
    // tier.
    const Case cases[] {{87.4, Tone::green, "Confiance 87%"}, {80, Tone::green, "Confiance 80%"},
                        {79.6, Tone::orange, "Confiance 80%"}, {50, Tone::orange, "Confiance 50%"},
                        {49.6, Tone::red, "Confiance 50%"}, {0, Tone::red, "Confiance 0%"}};
    for (const auto& c : cases) {
        EXPECT_EQ(confidenceTier(c.confidence), c.tone) << c.confidence;
        EXPECT_EQ(confidenceBadgeText(c.confidence), QString::fromUtf8(c.badge));
    }
    // Every ordered comparison with NaN is false, so it must end in the lowest tier and not pass
    // for a good score.
    EXPECT_EQ(confidenceTier(std::numeric_limits<double>::quiet_NaN()), Tone::red);
    EXPECT_EQ(confidenceCapsuleText(92.5), QStringLiteral("92 %")); // ties to even, as printf
}

TEST(PurchaseTexts, PaymentLookComparesExactText)
{
    EXPECT_EQ(paymentLook(std::string("paid")).label, QStringLiteral("Payée"));
    EXPECT_EQ(paymentLook(std::string("partial")).symbol, QStringLiteral("circle.lefthalf.filled"));
    // An absent status, one in capitals and an unlisted word all get the unpaid look, so an
    // unexpected value is never shown as paid.
    for (const auto& other : {std::optional<std::string>(), std::optional<std::string>("PAID"),
                              std::optional<std::string>("unpaid")}) {
        const auto look = paymentLook(other);
        EXPECT_EQ(look.label, QStringLiteral("Impayée"));
        EXPECT_EQ(look.symbol, QStringLiteral("exclamationmark.circle"));
        EXPECT_EQ(look.tone, Tone::red);
    }
}

TEST(PurchaseTexts, RowCaptionsAndToasts)
{
    PurchaseInvoiceDto invoice;
    EXPECT_EQ(invoiceCaption(invoice), QStringLiteral("(sans numéro) · —"));
    // Present but empty differs from absent: the dash stands for a missing date only, and an empty
    // one leaves nothing after the separator.
    invoice.invoiceDate = "";
    EXPECT_EQ(invoiceCaption(invoice), QStringLiteral("(sans numéro) · "));
    invoice.invoiceNumber = "F-1";
    invoice.invoiceDate = "2025-05-12";
    EXPECT_EQ(invoiceCaption(invoice), QStringLiteral("F-1 · 12/05/2025"));

    PurchaseAnalyzeResultDto result;
    result.amountTtc = 1250;
    result.confidence = 86.6;
    // An absent supplier gets the generic word, while an empty name, checked next, is shown as it
    // is. The confidence is rounded, 86.6 to 87.
    EXPECT_EQ(analysisToast(result), QStringLiteral("Fournisseur · TTC 1250.00 · confiance 87%"));
    result.supplierName = "";
    EXPECT_EQ(analysisToast(result), QStringLiteral(" · TTC 1250.00 · confiance 87%"));

    // Zero and negative amounts leave the cell blank; only a positive one is printed.
    EXPECT_EQ(proposalCell(0), QString());
    EXPECT_EQ(proposalCell(-3), QString());
    EXPECT_EQ(proposalCell(150), QStringLiteral("150.00"));
    EXPECT_EQ(proposalTitle({}), QStringLiteral("Proposition d'écriture initiale — journal ACH"));
    // The amount is rounded, not cut: 1499.6 gives 1500.
    EXPECT_EQ(wholeEuros(1499.6), QStringLiteral("1500 €"));
}

TEST(PurchaseTexts, SupplierAndScheduleLines)
{
    EXPECT_EQ(supplierInitial(std::nullopt), QStringLiteral("?"));
    // Again absent and empty differ: the question mark is for a missing name only.
    EXPECT_EQ(supplierInitial(std::string()), QString());
    EXPECT_EQ(supplierInitial(std::string("éditions")), QStringLiteral("é"));
    // The initial is a whole visible character: the letter and its accent are two code points
    // here, and taking just the first would lose the accent.
    EXPECT_EQ(supplierInitial(std::string("e\xCC\x81tain")), QStringLiteral("e\u0301")); // e + combining accent

    PurchaseSupplierDto supplier;
    supplier.invoiceCount = 2;
    EXPECT_EQ(supplierCaption(supplier), QStringLiteral("2 facture(s) · dernière le —"));
    // A date that cannot be read is shown as written instead of being replaced by the dash.
    supplier.lastInvoiceDate = "juin";
    EXPECT_EQ(supplierCaption(supplier), QStringLiteral("2 facture(s) · dernière le juin"));
    // One cent still counts as settled; the line appears only above it, as 0.02 shows.
    supplier.unpaidAmount = 0.01;
    EXPECT_FALSE(supplierUnpaid(supplier));
    supplier.unpaidAmount = 0.02;
    EXPECT_EQ(supplierUnpaid(supplier), QStringLiteral("0.02 € impayés"));

    PurchasePaymentScheduleItemDto item;
    EXPECT_EQ(scheduleCaption(item), QStringLiteral(" · échéance —"));
    // Both counts are set to show which wins: a positive delay hides the days left.
    item.daysOverdue = 5;
    item.daysUntilDue = 3;
    EXPECT_EQ(scheduleDelay(item)->text, QStringLiteral("5 j de retard"));
    // Zero days overdue is not late, so the days left are used, and 0 is still a value worth
    // showing; only without it does the text disappear.
    item.daysOverdue = 0;
    item.daysUntilDue = 0;
    EXPECT_EQ(scheduleDelay(item)->text, QStringLiteral("dans 0 j"));
    item.daysUntilDue.reset();
    EXPECT_FALSE(scheduleDelay(item));
    // The month is written without a leading zero and the day is dropped.
    EXPECT_EQ(monthCategory({2025, 3, 1}), QStringLiteral("3/2025"));
}

} // namespace
} // namespace vermix
