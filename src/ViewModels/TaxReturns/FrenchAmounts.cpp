#include "ViewModels/TaxReturns/FrenchAmounts.hpp"

#include "Models/NumberText.hpp"

namespace vermix {

namespace {

constexpr QChar kNarrowNoBreakSpace(0x202F);

bool isSpace(QChar c)
{
    return c == QLatin1Char(' ') || c == QChar(0x00A0) || c == kNarrowNoBreakSpace || c == QChar(0x2009);
}

} // namespace

QString frenchAmount(double value)
{
    const QString plain = QString::fromStdString(numtext::twoDecimals(value));
    const bool negative = plain.startsWith(QLatin1Char('-'));
    const QString digits = negative ? plain.mid(1) : plain;
    const qsizetype point = digits.indexOf(QLatin1Char('.'));
    const QString whole = point < 0 ? digits : digits.left(point);
    const QString fraction = point < 0 ? QString() : digits.mid(point + 1);
    QString grouped;
    for (qsizetype i = 0; i < whole.size(); ++i) {
        if (i > 0 && (whole.size() - i) % 3 == 0)
            grouped += kNarrowNoBreakSpace;
        grouped += whole.at(i);
    }
    QString out = negative ? QStringLiteral("-") + grouped : grouped;
    if (!fraction.isEmpty())
        out += QLatin1Char(',') + fraction;
    return out;
}

FrenchAmountReading readFrenchAmount(const QString& text)
{
    FrenchAmountReading reading;
    QString t = text.trimmed();
    if (t.startsWith(QChar(0x20AC)))
        t.remove(0, 1);
    else if (t.endsWith(QChar(0x20AC)))
        t.chop(1);
    QString compact;
    compact.reserve(t.size());
    for (const QChar c : t) {
        if (isSpace(c))
            continue;
        compact += c;
    }
    if (compact.isEmpty()) {
        reading.empty = text.trimmed().isEmpty();
        return reading;
    }
    // Only digits, one sign in front and one decimal separator: no exponent, no words.
    int separators = 0;
    for (qsizetype i = 0; i < compact.size(); ++i) {
        const QChar c = compact.at(i);
        if (c.isDigit() && c.unicode() < 128)
            continue;
        if ((c == QLatin1Char('-') || c == QLatin1Char('+')) && i == 0)
            continue;
        if (c == QLatin1Char(',') || c == QLatin1Char('.')) {
            ++separators;
            continue;
        }
        return reading;
    }
    if (separators > 1)
        return reading;
    compact.replace(QLatin1Char(','), QLatin1Char('.'));
    reading.value = numtext::parseNumber(compact.toStdString());
    return reading;
}

} // namespace vermix
