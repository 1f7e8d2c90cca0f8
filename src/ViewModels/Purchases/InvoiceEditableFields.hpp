#pragma once

// The eight editable texts of a supplier invoice, shared by the analysis
// result card and the correction sheet, with their two seeds, the menu of
// charge accounts, and the reading of the texts into a correction request.
//
// The rule it keeps: a non-empty amount that does not read as a number, or a
// date that is not a real date, is refused with a French message naming the
// field; it is never sent as 0 or as a text the server would misread.

#include "Models/AccountingModels.hpp"
#include "Models/PurchaseModels.hpp"

#include <QString>

#include <optional>
#include <vector>

namespace vermix {

struct InvoiceEditableFields {
    QString supplierName;
    QString supplierVat;
    QString invoiceNumber;
    QString invoiceDate; // ISO "yyyy-MM-dd" once the typed text reads as a French date
    QString amountHt;
    QString amountTva;
    QString amountTtc;
    QString expenseAccount = QStringLiteral("607000");

    static InvoiceEditableFields from(const PurchaseAnalyzeResultDto& result);
    static InvoiceEditableFields from(const PurchaseInvoiceDto& invoice);

    bool operator==(const InvoiceEditableFields&) const = default;
};

// The corrections as they are sent: texts unchanged, amounts read.
struct InvoiceCorrection {
    QString supplierName;
    QString supplierVat;
    QString invoiceNumber;
    QString invoiceDate;
    double amountHt = 0;
    double amountTva = 0;
    double amountTtc = 0;
    QString expenseAccount;
};

// The corrections of `fields`, or the French message of the first field that
// does not read and that field's name ("amountTva"). Amounts accept a decimal
// comma; an empty amount is 0.
struct InvoiceCorrectionReading {
    std::optional<InvoiceCorrection> correction;
    QString error;
    QString field;
};
InvoiceCorrectionReading readCorrection(const InvoiceEditableFields& fields);

// The accounts offered by the expense-account menu: the class-6 accounts, or
// every account when there is none, in text order of their number (stable).
std::vector<AccountingAccountItemDto> expenseAccountsFrom(const std::vector<AccountingAccountItemDto>& accounts);
// "606300 — Fournitures administratives"
QString expenseAccountTitle(const AccountingAccountItemDto& account);

} // namespace vermix
