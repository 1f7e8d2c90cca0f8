/*
 * Carries invoice texts from the records into the form and back into a typed correction, and
 * prepares the expense-account choices. Both from() overloads turn absent texts into empty ones
 * and amounts into two-decimal texts. readCorrection() checks the date, then the three amounts,
 * and stops at the first that does not read, so one error is reported at a time.
 */
#include "ViewModels/Purchases/InvoiceEditableFields.hpp"

#include "Models/NumberText.hpp"
#include "ViewModels/FrenchDates.hpp"
#include "ViewModels/TypedAmount.hpp"

#include <algorithm>

namespace vermix {

namespace {

QString text(const std::optional<std::string>& value)
{
    return value ? qstr(*value) : QString();
}

QString amountText(double value)
{
    return qstr(numtext::twoDecimals(value));
}

// An amount typed in a field: empty reads as 0, anything else must read whole.
std::optional<double> readAmount(const QString& typed, const QString& label, const char* field,
                                 InvoiceCorrectionReading& reading)
{
    const TypedNumber number = readTypedAmount(typed);
    if (number.empty)
        return 0.0;
    // The message and the field name go into the caller's reading, while the empty return tells
    // readCorrection() to stop. An empty text has already returned 0.0 above, so it never lands
    // here.
    if (number.invalid || !number.value) {
        reading.error = invalidFieldMessage(label, number);
        reading.field = QString::fromLatin1(field);
        return std::nullopt;
    }
    return *number.value;
}

} // namespace

InvoiceEditableFields InvoiceEditableFields::from(const PurchaseAnalyzeResultDto& result)
{
    InvoiceEditableFields fields;
    fields.supplierName = text(result.supplierName);
    fields.supplierVat = text(result.supplierVat);
    fields.invoiceNumber = text(result.invoiceNumber);
    fields.invoiceDate = text(result.invoiceDate);
    fields.amountHt = amountText(result.amountHt);
    fields.amountTva = amountText(result.amountTva);
    fields.amountTtc = amountText(result.amountTtc);
    // An absent or empty suggestion leaves the default 607000 set by the struct.
    if (result.suggestedExpenseAccount && !result.suggestedExpenseAccount->empty())
        fields.expenseAccount = qstr(*result.suggestedExpenseAccount);
    return fields;
}

InvoiceEditableFields InvoiceEditableFields::from(const PurchaseInvoiceDto& invoice)
{
    // supplierVat is not filled from an invoice and stays empty, unlike with an analysis result.
    InvoiceEditableFields fields;
    fields.supplierName = text(invoice.supplierName);
    fields.invoiceNumber = text(invoice.invoiceNumber);
    fields.invoiceDate = text(invoice.invoiceDate);
    fields.amountHt = amountText(invoice.amountHt);
    fields.amountTva = amountText(invoice.amountTva);
    fields.amountTtc = amountText(invoice.amountTtc);
    // Replaces the 607000 default without a test, whatever the invoice answers.
    fields.expenseAccount = qstr(invoice.expenseAccount());
    return fields;
}

InvoiceCorrectionReading readCorrection(const InvoiceEditableFields& fields)
{
    // Starts with no correction and no error; each early return below hands back an error with the
    // correction still unset. An empty date passes, so an invoice may be corrected without one.
    InvoiceCorrectionReading reading;
    // The date field keeps what was typed until it reads as a French date; a
    // text that is not a real date would be stored or misread by the server.
    if (!fields.invoiceDate.isEmpty() && !FrenchDateFormat::parseIso(fields.invoiceDate)) {
        reading.error = QStringLiteral("Date de facture invalide : « %1 ». Saisissez une date JJ/MM/AAAA.")
                            .arg(fields.invoiceDate.trimmed());
        reading.field = QStringLiteral("invoiceDate");
        return reading;
    }
    // The literal is the key the form gets back. With a bad HT and a bad TVA, only "amountHt" is
    // reported; the TVA is read once the HT is right.
    const auto ht = readAmount(fields.amountHt, QStringLiteral("Montant HT"), "amountHt", reading);
    if (!ht)
        return reading;
    const auto tva = readAmount(fields.amountTva, QStringLiteral("TVA"), "amountTva", reading);
    if (!tva)
        return reading;
    const auto ttc = readAmount(fields.amountTtc, QStringLiteral("Montant TTC"), "amountTtc", reading);
    if (!ttc)
        return reading;
    InvoiceCorrection correction;
    correction.supplierName = fields.supplierName;
    correction.supplierVat = fields.supplierVat;
    correction.invoiceNumber = fields.invoiceNumber;
    correction.invoiceDate = fields.invoiceDate;
    correction.amountHt = *ht;
    correction.amountTva = *tva;
    correction.amountTtc = *ttc;
    correction.expenseAccount = fields.expenseAccount;
    // Set only here, after every check, so callers can take its presence as proof that the date
    // and all three amounts were accepted.
    reading.correction = std::move(correction);
    return reading;
}

std::vector<AccountingAccountItemDto> expenseAccountsFrom(const std::vector<AccountingAccountItemDto>& accounts)
{
    std::vector<AccountingAccountItemDto> offered;
    // An account without a class code is left out here, and comes back only through the fallback
    // to the full list.
    for (const auto& account : accounts)
        if (account.classCode && *account.classCode == 6)
            offered.push_back(account);
    if (offered.empty())
        offered = accounts;
    // Compares text, not numbers: "606300" comes before "61" because '0' sorts before '1'. An
    // account without a number counts as empty text and comes first; equal numbers keep their
    // incoming order.
    std::stable_sort(offered.begin(), offered.end(), [](const auto& a, const auto& b) {
        return a.accountNumber.value_or(std::string()) < b.accountNumber.value_or(std::string());
    });
    return offered;
}

QString expenseAccountTitle(const AccountingAccountItemDto& account)
{
    return text(account.accountNumber) + QStringLiteral(" — ") + text(account.label);
}

} // namespace vermix
