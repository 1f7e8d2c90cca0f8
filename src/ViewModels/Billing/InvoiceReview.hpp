#pragma once

// The six reviewed fields of an invoice (customer, number, issue date and the
// three amounts), shared by the review of an imported invoice and by the
// correction of an unposted one: how they are filled from a record, how they
// become the request body, the customer menu's order and the review's texts.
// Pure functions: no widgets, no I/O.

#include "Models/BillingModels.hpp"

#include <QString>

#include <optional>
#include <vector>

namespace vermix {

struct ReviewedInvoiceFields {
    QString customerName;
    QString invoiceNumber;
    QString issueDate;
    QString amountHt;
    QString amountTva;
    QString amountTtc;

    bool operator==(const ReviewedInvoiceFields&) const = default;
};

enum class ReviewedField { customerName, invoiceNumber, issueDate, amountHt, amountTva, amountTtc };
QString& fieldText(ReviewedInvoiceFields& fields, ReviewedField which);
const QString& fieldText(const ReviewedInvoiceFields& fields, ReviewedField which);

// The fields as received; amounts with two decimals and a point (1234.5 → "1234.50").
ReviewedInvoiceFields reviewedFieldsOf(const SalesInvoiceAnalyzeResultDto& result);
ReviewedInvoiceFields reviewedFieldsOf(const SalesInvoiceDto& invoice);

// The body of the fields: the customer name as typed; an empty number or date
// left out; each amount read with a decimal comma as a point, left out when
// empty. An amount that is typed but does not read refuses the whole body
// ("Total HT — Saisie invalide : « douze » n'est pas un nombre."): nothing is
// sent with a figure the user did not give.
struct ReviewedInvoiceBody {
    std::optional<ImportInvoiceBody> body;
    std::optional<QString> refusal;
    ReviewedField field = ReviewedField::amountHt; // the one refused
};
ReviewedInvoiceBody readReviewedFields(const ReviewedInvoiceFields& fields);

// The customers offered by the menus, sorted by name (an absent name as empty
// text) by Unicode scalar values of the NFC form: capitals before lower case,
// accented letters after the plain alphabet. Equal names keep their order.
std::vector<BillingCustomerDto> customerMenuOrder(const std::vector<BillingCustomerDto>& customers);
// A menu entry's title: the name, or "—".
QString customerMenuTitle(const BillingCustomerDto& customer);

// "Facture importée (1440.00 €) — client "Hôtel des Alpes" reconnu." or "… — client à préciser."
QString importedToast(const SalesInvoiceAnalyzeResultDto& result);

// An entry-preview cell: "%.2f" above zero, else empty.
QString proposalCell(double amount);
// "Aperçu de l'écriture — journal VE" ("VTE" when the proposal names no journal).
QString proposalTitle(const PurchaseAccountingProposalDto& proposal);
// The proposal's lines when it has some; none hides the preview.
const std::vector<PurchaseProposalLineDto>* proposalLines(const SalesInvoiceAnalyzeResultDto& result);

} // namespace vermix
