/*
 * Turns text typed in a field into a TypedNumber: a value, the empty mark, or a refusal sentence
 * in French. The public readers differ by the Kind they hand to readTyped, which trims the text,
 * passes it to readNonEmpty and words the fault that comes back. In between, plainNumber checks
 * the grammar and rewrites the number as ASCII, numtext::parseNumber converts it, and readNonEmpty
 * tests range and wholeness. Nothing is kept between calls.
 */
#include "ViewModels/TypedAmount.hpp"

#include "Models/NumberText.hpp"

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

namespace vermix {

namespace {

constexpr char16_t kEuro = 0x20AC;

bool isGroupSpace(QChar c)
{
    return c == QLatin1Char(' ') || c == QChar(0x00A0) || c == QChar(0x202F);
}

// QChar::isDigit would also accept digits of other scripts, which plainNumber's casts to char
// would corrupt.
bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

enum class Kind { amount, whole, rate };

// The number alone, its surroundings removed, rewritten as plain ASCII
// ("-1250.5", "1e3") for the exact reader; nothing when it is malformed.
std::optional<std::string> plainNumber(QStringView text, Kind kind)
{
    std::string out;
    qsizetype i = 0;
    const qsizetype n = text.size();
    if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        if (text[i] == QLatin1Char('-'))
            out += '-';
        ++i;
    }
    // Whole part: plain digits, or a first group of 1 to 3 digits then groups of 3.
    int run = 0;
    int digits = 0;
    bool grouped = false;
    for (; i < n; ++i) {
        const QChar c = text[i];
        if (isAsciiDigit(c)) {
            out += char(c.unicode());
            ++run;
            ++digits;
            continue;
        }
        if (isGroupSpace(c)) {
            // The first group holds 1 to 3 digits and later ones exactly 3: "1 000 000" reaches
            // its spaces with run 1, then 3, while "10 00 000" fails at the second with run 2. A
            // run of 0 is a leading or doubled space.
            if (run == 0 || (grouped ? run != 3 : run > 3))
                return std::nullopt;
            grouped = true;
            run = 0;
            continue;
        }
        break;
    }
    // No space follows the last group to trigger the check above, so "10 0" is refused here with
    // run 1.
    if (grouped && run != 3)
        return std::nullopt;
    int fractionDigits = 0;
    if (i < n && (text[i] == QLatin1Char(',') || text[i] == QLatin1Char('.'))) {
        out += '.';
        for (++i; i < n && isAsciiDigit(text[i]); ++i) {
            out += char(text[i].unicode());
            ++fractionDigits;
        }
    }
    // ",5" and "5," pass with one digit on either side; a lone "-" or "," does not.
    if (digits + fractionDigits == 0)
        return std::nullopt;
    // After grouped digits, or for a whole number, the "e" stays unread and the final i != n test
    // refuses the text.
    if (i < n && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E')) && kind != Kind::whole && !grouped) {
        out += 'e';
        ++i;
        if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
            out += char(text[i++].unicode());
        int exponentDigits = 0;
        for (; i < n && isAsciiDigit(text[i]); ++i) {
            out += char(text[i].unicode());
            ++exponentDigits;
        }
        if (exponentDigits == 0)
            return std::nullopt;
    }
    // Leftover characters refuse the whole text: "1,000.50" stops at the point, "12abc" at the
    // "a".
    if (i != n)
        return std::nullopt;
    return out;
}

// The result points into the caller's characters, so it must not outlive them.
QStringView trimmedView(QStringView text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text[start].isSpace())
        ++start;
    while (end > start && text[end - 1].isSpace())
        --end;
    return text.mid(start, end - start);
}

// A bound of a range as a French user reads it: "100", "1 000 000 000 000".
QString boundText(double bound)
{
    const std::string digits = numtext::integer(std::int64_t(std::fabs(bound)));
    QString out = bound < 0 ? QStringLiteral("-") : QString();
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A separator goes in where the digits left are a multiple of 3: "1000" gets it at i = 1,
        // with three left. Without i > 0, "100" would start with one.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += QChar(0x202F);
        out += QLatin1Char(digits[i]);
    }
    return out;
}

enum class Fault { none, notNumber, outOfRange, notWhole };

// Both bounds are inclusive, and readTyped prints these same values in the refusal, so test and
// message agree.
double lowest(Kind kind)
{
    return kind == Kind::rate ? 0 : -kTypedNumberLimit;
}

double highest(Kind kind)
{
    return kind == Kind::rate ? 100 : kTypedNumberLimit;
}

// Reads text already trimmed and not empty; a fault leaves the value out.
std::pair<std::optional<double>, Fault> readNonEmpty(QStringView rest, Kind kind)
{
    // One unit sign, before or after, with blanks between it and the number.
    const QChar sign = kind == Kind::amount ? QChar(kEuro) : QLatin1Char('%');
    if (kind != Kind::whole) {
        // At most one sign comes off: "€ 12 €" leaves "€ 12", which plainNumber refuses.
        if (rest.endsWith(sign))
            rest = trimmedView(rest.chopped(1));
        else if (kind == Kind::amount && rest.startsWith(sign))
            rest = trimmedView(rest.mid(1));
    }
    const auto plain = plainNumber(rest, kind);
    const std::optional<double> value = plain ? numtext::parseNumber(*plain) : std::nullopt;
    if (!value) {
        // "12 €" or "1e3" where a count is asked: a number, not one the field takes.
        if (kind == Kind::whole) {
            // The second reading runs as an amount, so it cannot recurse again. Its own fault is
            // passed on when it fails too: "abc" stays notNumber.
            const auto [amount, fault] = readNonEmpty(rest, Kind::amount);
            return {std::nullopt, amount ? Fault::notWhole : fault};
        }
        return {std::nullopt, Fault::notNumber};
    }
    // Negating the inside test also refuses NaN, whose comparisons are false. Range comes before
    // wholeness, so a count both too large and fractional is reported as out of range.
    if (!(*value >= lowest(kind) && *value <= highest(kind)))
        return {std::nullopt, Fault::outOfRange};
    if (kind == Kind::whole && *value != std::trunc(*value))
        return {std::nullopt, Fault::notWhole};
    return {value, Fault::none};
}

TypedNumber readTyped(const QString& text, Kind kind, const QString& unit = {})
{
    TypedNumber result;
    const QStringView rest = trimmedView(text);
    // Blank text is not a fault: it sets the empty mark and no refusal.
    if (rest.isEmpty()) {
        result.empty = true;
        return result;
    }
    const auto [value, fault] = readNonEmpty(rest, kind);
    result.value = value;
    result.invalid = fault != Fault::none;
    switch (fault) {
    case Fault::none: break;
    case Fault::notNumber: result.refusal = invalidNumberMessage(text); break;
    case Fault::outOfRange:
        result.refusal = typedRefusal(text, QStringLiteral("doit être compris entre ") + boundText(lowest(kind))
                                                + QStringLiteral(" et ") + boundText(highest(kind)) + QLatin1Char('.'));
        break;
    case Fault::notWhole:
        // Only Kind::whole can bring this fault, so amounts and rates do without a unit.
        result.refusal = typedRefusal(text, QStringLiteral("doit être un nombre entier")
                                                + (unit.isEmpty() ? QString() : QStringLiteral(" de ") + unit)
                                                + QLatin1Char('.'));
        break;
    }
    return result;
}

} // namespace

TypedNumber readTypedAmount(const QString& text)
{
    return readTyped(text, Kind::amount);
}

TypedNumber readTypedWhole(const QString& text)
{
    return readTyped(text, Kind::whole);
}

TypedNumber readTypedWhole(const QString& text, const QString& unit)
{
    return readTyped(text, Kind::whole, unit);
}

TypedNumber readTypedRate(const QString& text)
{
    return readTyped(text, Kind::rate);
}

// Meant for invalid readings: readTyped sets no refusal otherwise, and the label and dash would
// stand alone.
QString invalidFieldMessage(const QString& fieldLabel, const TypedNumber& reading)
{
    if (fieldLabel.isEmpty())
        return reading.refusal;
    return fieldLabel + QStringLiteral(" — ") + reading.refusal;
}

} // namespace vermix
