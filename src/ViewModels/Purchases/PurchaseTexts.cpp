/*
 * Builds the French labels, captions and tones of the purchases screens from single values or
 * records, keeping no state. Captions join their parts from the shared amount, integer and date
 * helpers, so a format changed there changes in each text built on it. Where a field is absent,
 * each function picks its own substitute: a dash, a default word, an empty text or no result.
 */
#include "ViewModels/Purchases/PurchaseTexts.hpp"

#include "Models/NumberText.hpp"
#include "ViewModels/FrenchDates.hpp"
#include "ViewModels/RecognitionConfidence.hpp"
#include "ViewModels/ViewModelSupport.hpp"


#include <cmath>

namespace vermix::purchasetext {

namespace {

QString dateOrDash(const std::optional<std::string>& date)
{
    // Only an absent date gives the dash; a present but empty one still goes to toDisplay().
    return date ? FrenchDateFormat::toDisplay(qstr(*date)) : QStringLiteral("—");
}

QString integerText(std::int64_t value)
{
    return qstr(numtext::integer(value));
}

} // namespace

QString amount(double value)
{
    return qstr(numtext::twoDecimals(value));
}

QString euros(double value)
{
    return amount(value) + QStringLiteral(" €");
}

QString wholeEuros(double value)
{
    return qstr(numtext::noDecimals(value)) + QStringLiteral(" €");
}

Tone confidenceTier(double confidence)
{
    // The namespace is spelled out because the plain name would find this function, which hides
    // the outer one of the same name.
    switch (vermix::confidenceTier(confidence)) {
    case ConfidenceTier::high:
        return Tone::green;
    case ConfidenceTier::medium:
        return Tone::orange;
    // Leaves the switch for the red return below, which thus serves the low tier and ends the
    // function on every path.
    case ConfidenceTier::low:
        break;
    }
    return Tone::red;
}

QString confidenceBadgeText(double confidence)
{
    // Qualified for the same reason: unqualified, this would call itself without end.
    return vermix::confidenceBadgeText(confidence);
}

QString confidenceCapsuleText(double confidence)
{
    return qstr(numtext::noDecimals(confidence)) + QStringLiteral(" %");
}

PaymentLook paymentLook(const std::optional<std::string>& paymentStatus)
{
    // An absent status equals neither text, so it ends as "Impayée", as does any unknown word or
    // another casing such as "Paid".
    if (paymentStatus == "paid")
        return {QStringLiteral("Payée"), QStringLiteral("checkmark.circle.fill"), Tone::green};
    if (paymentStatus == "partial")
        return {QStringLiteral("Partiellement payée"), QStringLiteral("circle.lefthalf.filled"), Tone::orange};
    return {QStringLiteral("Impayée"), QStringLiteral("exclamationmark.circle"), Tone::red};
}

QString invoiceCaption(const PurchaseInvoiceDto& invoice)
{
    return qstr(invoice.invoiceNumberDisplay()) + QStringLiteral(" · ") + dateOrDash(invoice.invoiceDate);
}

QString invoiceSubAmounts(const PurchaseInvoiceDto& invoice)
{
    return QStringLiteral("HT ") + amount(invoice.amountHt) + QStringLiteral(" · TVA ") + amount(invoice.amountTva);
}

QString postingDescription(const PurchaseInvoiceDto& invoice)
{
    return QStringLiteral("Facture achat ") + qstr(invoice.invoiceNumberDisplay()) + QStringLiteral(" - ")
        + qstr(invoice.supplierDisplay());
}

QString analysisToast(const PurchaseAnalyzeResultDto& result)
{
    // The default word replaces an absent name only; an empty one is kept as it is.
    const QString supplier = result.supplierName ? qstr(*result.supplierName) : QStringLiteral("Fournisseur");
    return supplier + QStringLiteral(" · TTC ") + amount(result.amountTtc) + QStringLiteral(" · confiance ")
        + qstr(numtext::noDecimals(result.confidence)) + QStringLiteral("%");
}

QString proposalCell(double value)
{
    // Zero, negative values and NaN all fail the test and leave the cell blank.
    return value > 0 ? amount(value) : QString();
}

QString proposalTitle(const PurchaseAccountingProposalDto& proposal)
{
    return QStringLiteral("Proposition d'écriture initiale — journal ")
        + (proposal.journalCode ? qstr(*proposal.journalCode) : QStringLiteral("ACH"));
}

QString supplierInitial(const std::optional<std::string>& name)
{
    if (!name)
        return QStringLiteral("?");
    // Takes a whole grapheme rather than one QChar, so a letter with a combining accent or a
    // character stored as a surrogate pair is not cut.
    return firstGrapheme(visibleText(qstr(*name)));
}

QString supplierCaption(const PurchaseSupplierDto& supplier)
{
    return integerText(supplier.invoiceCount) + QStringLiteral(" facture(s) · dernière le ")
        + dateOrDash(supplier.lastInvoiceDate);
}

std::optional<QString> supplierUnpaid(const PurchaseSupplierDto& supplier)
{
    // Written as a negated "greater than" so that NaN also gives no line; exactly 0.01 gives none
    // either.
    if (!(supplier.unpaidAmount > 0.01))
        return std::nullopt;
    return amount(supplier.unpaidAmount) + QStringLiteral(" € impayés");
}

QString scheduleCaption(const PurchasePaymentScheduleItemDto& item)
{
    // Without a number the caption simply starts at the separator, with no placeholder.
    return (item.invoiceNumber ? qstr(*item.invoiceNumber) : QString()) + QStringLiteral(" · échéance ")
        + dateOrDash(item.dueDate);
}

std::optional<ScheduleDelay> scheduleDelay(const PurchasePaymentScheduleItemDto& item)
{
    // Lateness is tested first and wins when both counts are present. With 0 days overdue and 12
    // until due, the test fails and the text is "dans 12 j".
    if (item.daysOverdue && *item.daysOverdue >= 1)
        return ScheduleDelay {integerText(*item.daysOverdue) + QStringLiteral(" j de retard"), true};
    if (item.daysUntilDue)
        return ScheduleDelay {QStringLiteral("dans ") + integerText(*item.daysUntilDue) + QStringLiteral(" j"), false};
    return std::nullopt;
}

QString monthCategory(const PurchaseMonthlyAmountDto& month)
{
    // The month is not padded, so these labels do not sort by date as text: "10/2025" would come
    // before "3/2025".
    return integerText(month.month) + QStringLiteral("/") + integerText(month.year);
}

} // namespace vermix::purchasetext
