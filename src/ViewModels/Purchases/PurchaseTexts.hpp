#pragma once

// Texts and small choices of the purchases screens, computed from the records
// alone: amount formats, the confidence tiers, the payment-status look, the
// captions of rows and the analysis toast. Free functions, no widgets, no I/O.
// Amounts use the locale-free number texts ("%.2f": a point, no grouping).

#include "Models/PurchaseModels.hpp"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>

namespace vermix::purchasetext {

// "%.2f"
QString amount(double value);
// "%.2f €"
QString euros(double value);
// "%.0f €" (the dashboard's figure cards)
QString wholeEuros(double value);

enum class Tone { green, orange, red };

// The colour tier of a recognition confidence: green from 80, orange from 50, red below (and for NaN).
Tone confidenceTier(double confidence);
// "Confiance 87%"
QString confidenceBadgeText(double confidence);
// The row's neutral capsule: "87 %"
QString confidenceCapsuleText(double confidence);

// The look of a payment status, compared as exact text.
struct PaymentLook {
    QString label;
    QString symbol;
    Tone tone = Tone::red;
};
PaymentLook paymentLook(const std::optional<std::string>& paymentStatus);

// "F-2025-0312 · 12/05/2025", "(sans numéro) · —"
QString invoiceCaption(const PurchaseInvoiceDto& invoice);
// "HT 450.00 · TVA 90.00"
QString invoiceSubAmounts(const PurchaseInvoiceDto& invoice);
// "Facture achat F-2025-0312 - Imprimerie Durand"
QString postingDescription(const PurchaseInvoiceDto& invoice);
// The success toast of an analysis: "Imprimerie Durand · TTC 255.00 · confiance 93%".
QString analysisToast(const PurchaseAnalyzeResultDto& result);
// A proposal cell: the amount when above 0, else empty.
QString proposalCell(double value);
// "Proposition d'écriture initiale — journal ACH"
QString proposalTitle(const PurchaseAccountingProposalDto& proposal);

// The avatar letter of a supplier: its first user-perceived character, "?" without a name.
QString supplierInitial(const std::optional<std::string>& name);
// "2 facture(s) · dernière le 12/05/2025"
QString supplierCaption(const PurchaseSupplierDto& supplier);
// The unpaid line, only above one cent: "540.00 € impayés".
std::optional<QString> supplierUnpaid(const PurchaseSupplierDto& supplier);
// "F-2025-0312 · échéance 11/06/2025"
QString scheduleCaption(const PurchasePaymentScheduleItemDto& item);
// "9 j de retard" (overdue), "dans 12 j", or nothing.
struct ScheduleDelay {
    QString text;
    bool overdue = false;
};
std::optional<ScheduleDelay> scheduleDelay(const PurchasePaymentScheduleItemDto& item);
// "3/2025"
QString monthCategory(const PurchaseMonthlyAmountDto& month);

} // namespace vermix::purchasetext
