#pragma once

// Conversion between the wire form of a date ("yyyy-MM-dd") and the French
// form shown and typed on the screens ("dd/MM/yyyy"). Pure functions over
// QDate: no locale, calendar or time zone takes part, so a converted date
// never moves by a day and its digits are always ASCII.
//
// The rule they keep: a text converts only when it is a real calendar date
// written exactly in the expected form (four-digit year, no blank, no
// rollover of 31/02 into March); any other text comes back unchanged, never
// as some other date.

#include <QDate>
#include <QString>

#include <optional>

namespace vermix::FrenchDateFormat {

// "2024-03-07" → 07/03/2024; an empty text or one that is not an ISO date comes back unchanged.
QString toDisplay(const QString& isoText);
// "07/03/2024" (or "7/3/2024") → 2024-03-07; an empty text or one that is not a French date comes back unchanged.
QString toIso(const QString& frenchText);

// The date of an exact "yyyy-MM-dd" text, when it is a real date.
std::optional<QDate> parseIso(const QString& text);
// The date of a "d/M/yyyy" text (one or two digits for day and month, four for the year).
std::optional<QDate> parseFrench(const QString& text);

// The two forms of a valid date; empty for an invalid one.
QString isoText(const QDate& date);
QString frenchText(const QDate& date);

// A text field bound to an ISO text: what it shows, and what a typed text stores.
inline QString bindingRead(const QString& isoSource) { return toDisplay(isoSource); }
inline QString bindingWrite(const QString& typed) { return toIso(typed); }

// A date picker bound to an ISO text: the date it shows (`today` when the
// text is empty or not a date), and the text a picked date stores.
QDate pickerDate(const QString& isoSource, const QDate& today);
inline QString pickerWrite(const QDate& picked) { return isoText(picked); }

} // namespace vermix::FrenchDateFormat
