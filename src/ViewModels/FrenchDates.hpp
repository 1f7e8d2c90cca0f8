#pragma once

// Conversion between the wire form of a date ("yyyy-MM-dd") and the French
// form shown and typed on screen ("dd/MM/yyyy"). Pure functions, no state.
// Text that does not convert comes back unchanged: callers that must refuse a
// malformed date check it themselves.

#include <QDate>
#include <QString>

#include <optional>

namespace vermix::FrenchDateFormat {

// "2024-03-07" → "07/03/2024"; empty or not an ISO date → unchanged.
QString toDisplay(const QString& isoText);

// "07/03/2024" → "2024-03-07"; empty or not a French date → unchanged.
QString toIso(const QString& frenchText);

// A text field bound to an ISO text: what it shows, and what a typed text stores.
inline QString fieldText(const QString& isoSource) { return toDisplay(isoSource); }
inline QString storedText(const QString& typed) { return toIso(typed); }

// A date picker bound to an ISO text: the date it shows (`today` when the text
// is empty or not a date; the source is then left as it is) ...
QDate pickerDate(const QString& isoSource, const QDate& today);
// ... and the text stored when the user picks a date.
QString pickedText(const QDate& date);

// Strict readings: the whole text, two-digit day and month, four-digit year,
// ASCII digits, a real calendar day. Nothing when the text is anything else.
std::optional<QDate> parseIso(const QString& text);
std::optional<QDate> parseFrench(const QString& text);

} // namespace vermix::FrenchDateFormat
