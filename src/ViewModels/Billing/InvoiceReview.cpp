/*
 * Turns invoice records into six editable texts and back into a request body, and builds the
 * ordering and texts that the review shows. Both record types go through reviewedFieldsOf, the
 * user edits through fieldText, and readReviewedFields parses the result, stopping at the first
 * amount it cannot read. Nothing here keeps state between calls; the functions work on their
 * arguments alone.
 */
#include "ViewModels/Billing/InvoiceReview.hpp"

#include "Models/NumberText.hpp"
#include "ViewModels/Billing/BillingLines.hpp"
#include "ViewModels/ViewModelSupport.hpp"

#include <algorithm>

namespace vermix {

namespace {

QString twoDecimals(double value)
{
    return qstr(numtext::twoDecimals(value));
}

std::optional<std::string> unlessEmpty(const QString& text)
{
    // Only a text of length zero counts as absent; spaces are text and are kept.
    if (text.isEmpty())
        return std::nullopt;
    return stdstr(text);
}

// Compared by Unicode scalar values, not by UTF-16 units (which order
// characters above U+FFFF before some below).
std::u32string scalars(const std::optional<std::string>& name)
{
    // NFC makes an "é" stored as one character and an "é" stored as "e" plus a combining accent
    // give the same key. An absent name gives an empty key, which sorts before all others.
    const QList<uint> units = qstr(name.value_or(std::string())).normalized(QString::NormalizationForm_C).toUcs4();
    return std::u32string(units.begin(), units.end());
}

} // namespace

QString& fieldText(ReviewedInvoiceFields& fields, ReviewedField which)
{
    switch (which) {
    case ReviewedField::customerName:
        return fields.customerName;
    case ReviewedField::invoiceNumber:
        return fields.invoiceNumber;
    case ReviewedField::issueDate:
        return fields.issueDate;
    case ReviewedField::amountHt:
        return fields.amountHt;
    case ReviewedField::amountTva:
        return fields.amountTva;
    case ReviewedField::amountTtc:
        // Leaves the switch for the return below, so the function ends in a return on every path.
        break;
    }
    return fields.amountTtc;
}

const QString& fieldText(const ReviewedInvoiceFields& fields, ReviewedField which)
{
    // Shares the switch of the other overload. The cast holds because that overload only picks a
    // member and writes nothing, and the result goes out as const again.
    return fieldText(const_cast<ReviewedInvoiceFields&>(fields), which);
}

ReviewedInvoiceFields reviewedFieldsOf(const SalesInvoiceAnalyzeResultDto& result)
{
    // Filled by position: the order must follow the declaration of ReviewedInvoiceFields. All six
    // members are QString, so two swapped values would still compile.
    return {qstr(result.customerName), qstr(result.invoiceNumber), qstr(result.issueDate), twoDecimals(result.amountHt),
            twoDecimals(result.amountTva), twoDecimals(result.amountTtc)};
}

ReviewedInvoiceFields reviewedFieldsOf(const SalesInvoiceDto& invoice)
{
    return {qstr(invoice.customerName), qstr(invoice.invoiceNumber), qstr(invoice.issueDate), twoDecimals(invoice.amountHt),
            twoDecimals(invoice.amountTva), twoDecimals(invoice.amountTtc)};
}

ReviewedInvoiceBody readReviewedFields(const ReviewedInvoiceFields& fields)
{
    ReviewedInvoiceBody out;
    ImportInvoiceBody body;
    body.customerName = stdstr(fields.customerName);
    body.invoiceNumber = unlessEmpty(fields.invoiceNumber);
    body.issueDate = unlessEmpty(fields.issueDate);
    // One row ties an amount's label, its field, the text to read and the place for the value. The
    // pointers aim at fields and at the local body, so body may be moved out only after the loop.
    struct Amount {
        const char* label;
        ReviewedField field;
        const QString* text;
        std::optional<double>* value;
    };
    const Amount amounts[] {
        {"Total HT", ReviewedField::amountHt, &fields.amountHt, &body.amountHt},
        {"TVA", ReviewedField::amountTva, &fields.amountTva, &body.amountTva},
        {"Total TTC", ReviewedField::amountTtc, &fields.amountTtc, &body.amountTtc},
    };
    for (const Amount& amount : amounts) {
        const NumberReading reading = readFormNumber(*amount.text);
        // The first refusal ends the reading and leaves out.body empty. With "100" as HT and
        // "douze" as TVA, the refusal starts with "TVA — ", field is amountTva, and the TTC text
        // is not read.
        if (reading.refusal) {
            out.refusal = QString::fromUtf8(amount.label) + QStringLiteral(" — ") + *reading.refusal;
            out.field = amount.field;
            return out;
        }
        *amount.value = reading.value;
    }
    out.body = std::move(body);
    return out;
}

std::vector<BillingCustomerDto> customerMenuOrder(const std::vector<BillingCustomerDto>& customers)
{
    // Each name is normalised once, not at every comparison, and the pointers spare copying
    // customers while sorting. They stay valid because the input vector is not changed here.
    std::vector<std::pair<std::u32string, const BillingCustomerDto*>> keyed;
    keyed.reserve(customers.size());
    for (const auto& customer : customers)
        keyed.emplace_back(scalars(customer.name), &customer);
    // Compares the names only. Comparing whole pairs would order equal names by address and lose
    // the input order that the stable sort keeps.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<BillingCustomerDto> out;
    out.reserve(keyed.size());
    for (const auto& [key, customer] : keyed)
        out.push_back(*customer);
    return out;
}

QString customerMenuTitle(const BillingCustomerDto& customer)
{
    return customer.name ? qstr(*customer.name) : QStringLiteral("—");
}

QString importedToast(const SalesInvoiceAnalyzeResultDto& result)
{
    // An absent match flag counts as not matched.
    const QString customer = result.isCustomerMatched.value_or(false)
        ? QStringLiteral("client \"") + qstr(result.customerName) + QStringLiteral("\" reconnu")
        : QStringLiteral("client à préciser");
    return QStringLiteral("Facture importée (") + twoDecimals(result.amountTtc) + QStringLiteral(" €) — ") + customer
        + QLatin1Char('.');
}

QString proposalCell(double amount)
{
    // Tests the amount before rounding: 0 and -5 give an empty cell, while 0.004 gives "0.00".
    return amount > 0 ? twoDecimals(amount) : QString();
}

QString proposalTitle(const PurchaseAccountingProposalDto& proposal)
{
    return QStringLiteral("Aperçu de l'écriture — journal ") + qstr(proposal.journalCode.value_or("VTE"));
}

const std::vector<PurchaseProposalLineDto>* proposalLines(const SalesInvoiceAnalyzeResultDto& result)
{
    if (!result.accountingProposal || !result.accountingProposal->lines || result.accountingProposal->lines->empty())
        return nullptr;
    // Points into the caller's result, so that result must outlive the pointer and its proposal
    // must not be replaced meanwhile.
    return &*result.accountingProposal->lines;
}

} // namespace vermix
