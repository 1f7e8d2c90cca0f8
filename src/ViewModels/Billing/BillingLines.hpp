#pragma once

// The lines of the quote and invoice forms as typed, and the pure readings
// that turn the forms' texts into request values. A decimal comma reads as a
// point and blanks around a number are ignored; an empty text takes the
// form's default; any other text that does not read refuses the send with a
// French message: nothing is ever sent with a number the user did not type.

#include "Models/BillingModels.hpp"
#include "ViewModels/TypedAmount.hpp"

#include <QDate>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <optional>
#include <vector>

namespace vermix {

// One editable line; every field stays text until the form is sent.
struct BillingLineForm {
    QUuid id;
    QString description;
    QString quantity = QStringLiteral("1");
    QString unitPriceHt;
    QString vatRate = QStringLiteral("20");

    // A new line with a fresh identity.
    static BillingLineForm make();
    bool operator==(const BillingLineForm&) const = default;
};

// A number field read by the shared typed-number reader (an amount unless
// told): its value (none when empty without default), or why it is refused.
struct NumberReading {
    std::optional<double> value;
    std::optional<QString> refusal;
};
using TypedReader = TypedNumber (*)(const QString&);
NumberReading readFormNumber(const QString& text, std::optional<double> whenEmpty = std::nullopt,
                             TypedReader reader = readTypedAmount);

// A whole number of days read the same way (no decimal part).
struct IntegerReading {
    std::optional<std::int64_t> value;
    std::optional<QString> refusal;
};
IntegerReading readFormInteger(const QString& text, std::optional<std::int64_t> whenEmpty = std::nullopt);

// The key of a line's field in the form's requests for the keyboard; `column`
// is the member of BillingLineForm ("unitPriceHt").
QString lineFieldKey(const QUuid& lineId, const QString& column);

// The request lines of a form, or why it is refused and the key of the field
// at fault. Checked in this order: the customer name (empty refuses; blanks
// are a name), each described line's numbers (the message names the line and
// the column), then at least one line with a description and a non-zero unit
// price (the field at fault: the first described line's price, or the first
// line's description). Lines without a description are neither counted nor
// sent; a described line's empty quantity is 1, empty VAT rate 20 and empty
// unit price 0.
struct LinesReading {
    std::vector<BillingLineBody> lines;
    std::optional<QString> refusal;
    QString field;
};
LinesReading readFormLines(const QString& customerName, const std::vector<BillingLineForm>& lines);

// The quote's validity date: `today` plus `days`, as a wire date; nothing when
// the result leaves the years 1 to 9999.
std::optional<QString> validityDate(const QDate& today, std::int64_t days);

// Toast texts of the line check.
QString customerNameRequiredMessage();
QString noValidLineMessage();

} // namespace vermix
