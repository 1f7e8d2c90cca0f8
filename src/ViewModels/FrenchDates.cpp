/*
 * Reads and writes dates in the two text forms by position. The parsers check separators and
 * lengths first, then pass the pieces through digits() to dateOf(), which decides whether they
 * make a real date. toDisplay() and toIso() chain one parser with the other form's writer and hand
 * back their input when parsing fails. No state is kept between calls.
 */
#include "ViewModels/FrenchDates.hpp"

namespace vermix::FrenchDateFormat {

namespace {

// The value of `count` ASCII digits of `text` from `from`, or -1.
int digits(const QString& text, qsizetype from, qsizetype count)
{
    // No bounds check here: callers must have checked the length first. The -1 for a non-digit
    // needs no test of its own, since dateOf() refuses any part below 1.
    int value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + int(c - u'0');
    }
    return value;
}

std::optional<QDate> dateOf(int year, int month, int day)
{
    if (year < 1 || month < 1 || day < 1)
        return std::nullopt;
    // QDate refuses 31/02 and 29/02 outside leap years rather than rolling over.
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

QString padded(int value, int width)
{
    // Pads on the left and never cuts: 7 at width 2 gives "07", 33 at width 4 gives "0033".
    return QString::number(value).rightJustified(width, QLatin1Char('0'));
}

} // namespace

std::optional<QDate> parseIso(const QString& text)
{
    if (text.size() != 10 || text.at(4) != QLatin1Char('-') || text.at(7) != QLatin1Char('-'))
        return std::nullopt;
    return dateOf(digits(text, 0, 4), digits(text, 5, 2), digits(text, 8, 2));
}

std::optional<QDate> parseFrench(const QString& text)
{
    const qsizetype first = text.indexOf(QLatin1Char('/'));
    const qsizetype second = first < 0 ? -1 : text.indexOf(QLatin1Char('/'), first + 1);
    // Day and month take one or two characters each. "7/3/2024" has slashes at 1 and 3, leaving
    // four characters for the year; a third slash among those four fails in digits().
    if (first < 1 || first > 2 || second < 0 || second - first - 1 < 1 || second - first - 1 > 2)
        return std::nullopt;
    if (text.size() - second - 1 != 4)
        return std::nullopt;
    return dateOf(digits(text, second + 1, 4), digits(text, first + 1, second - first - 1), digits(text, 0, first));
}

QString isoText(const QDate& date)
{
    // Years beyond 9999 would need five digits, which the parsers could not read back.
    if (!date.isValid() || date.year() < 1 || date.year() > 9999)
        return {};
    return padded(date.year(), 4) + QLatin1Char('-') + padded(date.month(), 2) + QLatin1Char('-')
        + padded(date.day(), 2);
}

QString frenchText(const QDate& date)
{
    if (!date.isValid() || date.year() < 1 || date.year() > 9999)
        return {};
    return padded(date.day(), 2) + QLatin1Char('/') + padded(date.month(), 2) + QLatin1Char('/')
        + padded(date.year(), 4);
}

QString toDisplay(const QString& isoSource)
{
    if (isoSource.isEmpty())
        return isoSource;
    const auto date = parseIso(isoSource);
    return date ? frenchText(*date) : isoSource;
}

QString toIso(const QString& frenchSource)
{
    if (frenchSource.isEmpty())
        return frenchSource;
    const auto date = parseFrench(frenchSource);
    return date ? isoText(*date) : frenchSource;
}

QDate pickerDate(const QString& isoSource, const QDate& today)
{
    const auto date = parseIso(isoSource);
    return date ? *date : today;
}

} // namespace vermix::FrenchDateFormat
