#pragma once

// The one reader of the numbers users type (amounts, rates, durations,
// counts), the French way: an optional sign, digits in well-formed thousands
// groups (1 to 3 digits, then groups of 3 after a space, a no-break space or
// a narrow no-break space), a decimal comma or point. "1 000", "1 250,50 €"
// and "-12,5" read; "10 0", "1 2,5", "1,000.50" and "abc" do not. Values
// beyond what a small company can mean are refused too. A refusal says its
// one fault: not a number, out of the field's range, or not a whole number.

#include "ViewModels/ViewModelSupport.hpp"

#include <QString>

namespace vermix {

// Largest magnitude a typed amount or count may have.
inline constexpr double kTypedNumberLimit = 1e12;

// An amount: an optional "€" before or after the number; an exponent reads
// on ungrouped digits ("1e3"). Empty text (blanks only) is `empty`; text that
// does not read, or an amount beyond 10^12, is `invalid`.
TypedNumber readTypedAmount(const QString& text);

// A whole number of months, days or units: "12" and "1 000" read, "12.5",
// "12 €" and "1e3" do not. With a unit ("mois"), the refusal names it:
// "Saisie invalide : « 12.5 » doit être un nombre entier de mois."
TypedNumber readTypedWhole(const QString& text);
TypedNumber readTypedWhole(const QString& text, const QString& unit);

// A percentage from 0 to 100, an optional "%" after it: "20", "5,5 %".
TypedNumber readTypedRate(const QString& text);

// The refusal of a reading under its field's label: "Montant brut — Saisie
// invalide : « 12abc » n'est pas un nombre."; an empty label gives it alone.
QString invalidFieldMessage(const QString& fieldLabel, const TypedNumber& reading);

} // namespace vermix
