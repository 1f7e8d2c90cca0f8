#include "ViewModels/TypedAmount.hpp"

#include "Models/NumberText.hpp"

namespace vermix {

TypedNumber readTypedAmount(const QString& text)
{
    TypedNumber result;
    QString compact;
    compact.reserve(text.size());
    for (const QChar c : text)
        if (!c.isSpace())
            compact += c;
    if (compact.isEmpty()) {
        result.empty = true;
        return result;
    }
    const QChar euro(0x20AC);
    if (compact.endsWith(euro))
        compact.chop(1);
    else if (compact.startsWith(euro))
        compact.remove(0, 1);
    compact.replace(QLatin1Char(','), QLatin1Char('.'));
    // Plain ASCII only: a digit of another script or a stray sign is no amount.
    bool ascii = !compact.isEmpty();
    for (const QChar c : compact)
        ascii = ascii && c.unicode() < 0x80;
    if (ascii)
        result.value = numtext::parseNumber(compact.toStdString());
    result.invalid = !result.value.has_value();
    return result;
}

QString invalidFieldMessage(const QString& fieldLabel, const QString& typed)
{
    return fieldLabel + QStringLiteral(" — ") + invalidNumberMessage(typed);
}

} // namespace vermix
