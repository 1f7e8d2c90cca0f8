#include "ViewModels/FrenchDates.hpp"

#include <optional>

namespace vermix::FrenchDateFormat {

namespace {

QString twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

QString isoText(const QDate& date)
{
    return QStringLiteral("%1-%2-%3").arg(date.year(), 4, 10, QLatin1Char('0')).arg(twoDigits(date.month()), twoDigits(date.day()));
}

QString frenchText(const QDate& date)
{
    return QStringLiteral("%1/%2/%3").arg(twoDigits(date.day()), twoDigits(date.month())).arg(date.year(), 4, 10, QLatin1Char('0'));
}

// Reads `count` ASCII digits at `at`; nothing when any is not one.
std::optional<int> digits(const QString& text, int at, int count)
{
    int value = 0;
    for (int i = at; i < at + count; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + int(c - u'0');
    }
    return value;
}

std::optional<QDate> makeDate(std::optional<int> year, std::optional<int> month, std::optional<int> day)
{
    if (!year || !month || !day || *year < 1)
        return std::nullopt;
    const QDate date(*year, *month, *day);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

} // namespace

std::optional<QDate> parseIso(const QString& text)
{
    if (text.size() != 10 || text.at(4) != QLatin1Char('-') || text.at(7) != QLatin1Char('-'))
        return std::nullopt;
    return makeDate(digits(text, 0, 4), digits(text, 5, 2), digits(text, 8, 2));
}

std::optional<QDate> parseFrench(const QString& text)
{
    if (text.size() != 10 || text.at(2) != QLatin1Char('/') || text.at(5) != QLatin1Char('/'))
        return std::nullopt;
    return makeDate(digits(text, 6, 4), digits(text, 3, 2), digits(text, 0, 2));
}

QString toDisplay(const QString& isoSource)
{
    const auto date = parseIso(isoSource);
    return date ? frenchText(*date) : isoSource;
}

QString toIso(const QString& frenchSource)
{
    const auto date = parseFrench(frenchSource);
    return date ? isoText(*date) : frenchSource;
}

QDate pickerDate(const QString& isoSource, const QDate& today)
{
    const auto date = parseIso(isoSource);
    return date ? *date : today;
}

QString pickedText(const QDate& date)
{
    return date.isValid() ? isoText(date) : QString();
}

} // namespace vermix::FrenchDateFormat
