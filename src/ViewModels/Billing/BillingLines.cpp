/*
 * Reads the typed text of the quote and invoice forms into numbers, request lines and a validity
 * date, or into a French refusal with the key of the field to mend. readFormLines is the main
 * path: it passes each described line's texts through readFormNumber and stops at the first
 * refusal. The functions change nothing outside their result, so the caller decides how to show a
 * refusal.
 */
#include "ViewModels/Billing/BillingLines.hpp"

#include "ViewModels/ViewModelSupport.hpp"

#include <algorithm>

namespace vermix {

BillingLineForm BillingLineForm::make()
{
    BillingLineForm line;
    // The identity stays with the line when others are removed, which an index would not;
    // lineFieldKey builds on it.
    line.id = QUuid::createUuid();
    return line;
}

QString customerNameRequiredMessage()
{
    return QStringLiteral("Le nom du client est requis.");
}

QString noValidLineMessage()
{
    return QStringLiteral("Au moins une ligne valide est requise (description + prix).");
}

QString lineFieldKey(const QUuid& lineId, const QString& column)
{
    return QStringLiteral("lines/") + lineId.toString(QUuid::WithoutBraces) + QLatin1Char('/') + column;
}

NumberReading readFormNumber(const QString& text, std::optional<double> whenEmpty, TypedReader reader)
{
    const TypedNumber typed = reader(text);
    NumberReading reading;
    // Emptiness is settled first, so a default applies only to an empty field and does not replace
    // text that failed to read. Without a default, an empty field gives neither value nor refusal.
    if (typed.empty)
        reading.value = whenEmpty;
    else if (typed.invalid)
        reading.refusal = typed.refusal;
    else
        reading.value = typed.value;
    return reading;
}

IntegerReading readFormInteger(const QString& text, std::optional<std::int64_t> whenEmpty)
{
    IntegerReading reading;
    const TypedNumber typed = readTypedWhole(text, QStringLiteral("jours"));
    if (typed.empty)
        reading.value = whenEmpty;
    else if (typed.invalid)
        reading.refusal = typed.refusal;
    else
        reading.value = std::int64_t(*typed.value);
    return reading;
}

LinesReading readFormLines(const QString& customerName, const std::vector<BillingLineForm>& lines)
{
    LinesReading out;
    if (customerName.isEmpty()) {
        out.refusal = customerNameRequiredMessage();
        out.field = QStringLiteral("customerName");
        return out;
    }
    bool anyPriced = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const BillingLineForm& line = lines[i];
        if (line.description.isEmpty())
            continue;
        // The number is the line's place in the form, skipped lines included: with an empty first
        // line, a fault in the second reads "Ligne 2". The reason is appended after the arg calls,
        // so a percent sign in it is not taken for a placeholder.
        const auto refuse = [&](const QString& column, const QString& member, const QString& why) {
            out.refusal = QStringLiteral("Ligne %1 (%2) — ").arg(qsizetype(i + 1)).arg(column) + why;
            out.field = lineFieldKey(line.id, member);
        };
        // A default is passed for the three numbers, so once the refusal is ruled out the value is
        // present and can be dereferenced below.
        const NumberReading quantity = readFormNumber(line.quantity, 1.0);
        if (quantity.refusal) {
            refuse(QStringLiteral("Qté"), QStringLiteral("quantity"), *quantity.refusal);
            break;
        }
        const NumberReading price = readFormNumber(line.unitPriceHt, 0.0);
        if (price.refusal) {
            refuse(QStringLiteral("PU HT"), QStringLiteral("unitPriceHt"), *price.refusal);
            break;
        }
        const NumberReading vat = readFormNumber(line.vatRate, 20.0, readTypedRate);
        if (vat.refusal) {
            refuse(QStringLiteral("TVA%"), QStringLiteral("vatRate"), *vat.refusal);
            break;
        }
        // One priced line is enough. A described line at price 0 is still sent beside it, and a
        // negative price counts as priced.
        if (!line.unitPriceHt.trimmed().isEmpty() && *price.value != 0)
            anyPriced = true;
        out.lines.push_back(BillingLineBody {stdstr(line.description), *quantity.value, *price.value, *vat.value});
    }
    if (out.refusal) {
        // Lines read before the fault are dropped, so a refusal does not come with a partial list.
        out.lines.clear();
        return out;
    }
    if (!anyPriced) {
        out.lines.clear();
        out.refusal = noValidLineMessage();
        const auto described = std::find_if(lines.begin(), lines.end(),
                                            [](const BillingLineForm& line) { return !line.description.isEmpty(); });
        if (described != lines.end())
            out.field = lineFieldKey(described->id, QStringLiteral("unitPriceHt"));
        else if (!lines.empty())
            out.field = lineFieldKey(lines.front().id, QStringLiteral("description"));
    }
    return out;
}

std::optional<QString> validityDate(const QDate& today, std::int64_t days)
{
    if (!today.isValid())
        return std::nullopt;
    // Beyond a few thousand years the date leaves the four-digit years anyway.
    constexpr std::int64_t kLimit = 4'000'000;
    // Tested before addDays, so an enormous typed count does not reach the date arithmetic.
    // Negative counts within the limit are accepted and give a past date.
    if (days > kLimit || days < -kLimit)
        return std::nullopt;
    const QDate date = today.addDays(days);
    if (!date.isValid() || date.year() < 1 || date.year() > 9999)
        return std::nullopt;
    return wireDate(date);
}

} // namespace vermix
