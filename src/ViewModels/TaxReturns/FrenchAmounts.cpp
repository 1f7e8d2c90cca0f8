/*
 * Rewrites the plain two-decimal text of a number in French form, regrouping its characters so
 * that the value is not rounded again.
 */
#include "ViewModels/TaxReturns/FrenchAmounts.hpp"

#include "Models/NumberText.hpp"

namespace vermix {

namespace {

constexpr QChar kNarrowNoBreakSpace(0x202F);

} // namespace

QString frenchAmount(double value)
{
    const QString plain = QString::fromStdString(numtext::twoDecimals(value));
    const bool negative = plain.startsWith(QLatin1Char('-'));
    // The sign is set aside so it is not counted as a digit; otherwise "-123" would get a
    // separator after the minus.
    const QString digits = negative ? plain.mid(1) : plain;
    const qsizetype point = digits.indexOf(QLatin1Char('.'));
    const QString whole = point < 0 ? digits : digits.left(point);
    const QString fraction = point < 0 ? QString() : digits.mid(point + 1);
    QString grouped;
    for (qsizetype i = 0; i < whole.size(); ++i) {
        // Counts from the right: in "1234567" separators go before indexes 1 and 4.
        if (i > 0 && (whole.size() - i) % 3 == 0)
            grouped += kNarrowNoBreakSpace;
        grouped += whole.at(i);
    }
    QString out = negative ? QStringLiteral("-") + grouped : grouped;
    if (!fraction.isEmpty())
        out += QLatin1Char(',') + fraction;
    return out;
}

} // namespace vermix
