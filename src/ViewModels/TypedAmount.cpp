#include "ViewModels/TypedAmount.hpp"

#include "Models/NumberText.hpp"

#include <cmath>
#include <string>

namespace vermix {

namespace {

constexpr char16_t kEuro = 0x20AC;

bool isGroupSpace(QChar c)
{
    return c == QLatin1Char(' ') || c == QChar(0x00A0) || c == QChar(0x202F);
}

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
            if (run == 0 || (grouped ? run != 3 : run > 3))
                return std::nullopt;
            grouped = true;
            run = 0;
            continue;
        }
        break;
    }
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
    if (digits + fractionDigits == 0)
        return std::nullopt;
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
    if (i != n)
        return std::nullopt;
    return out;
}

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

TypedNumber readTyped(const QString& text, Kind kind)
{
    TypedNumber result;
    QStringView rest = trimmedView(text);
    if (rest.isEmpty()) {
        result.empty = true;
        return result;
    }
    // One unit sign, before or after, with blanks between it and the number.
    const QChar unit = kind == Kind::amount ? QChar(kEuro) : QLatin1Char('%');
    if (kind != Kind::whole) {
        if (rest.endsWith(unit))
            rest = trimmedView(rest.chopped(1));
        else if (kind == Kind::amount && rest.startsWith(unit))
            rest = trimmedView(rest.mid(1));
    }
    const auto plain = plainNumber(rest, kind);
    if (plain)
        result.value = numtext::parseNumber(*plain);
    if (result.value) {
        const double v = *result.value;
        const bool inRange = kind == Kind::rate ? (v >= 0 && v <= 100) : std::fabs(v) <= kTypedNumberLimit;
        if (!inRange || (kind == Kind::whole && v != std::trunc(v)))
            result.value.reset();
    }
    result.invalid = !result.value.has_value();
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

TypedNumber readTypedRate(const QString& text)
{
    return readTyped(text, Kind::rate);
}

QString invalidFieldMessage(const QString& fieldLabel, const QString& typed)
{
    if (fieldLabel.isEmpty())
        return invalidNumberMessage(typed);
    return fieldLabel + QStringLiteral(" — ") + invalidNumberMessage(typed);
}

} // namespace vermix
