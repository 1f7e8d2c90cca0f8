#pragma once

// Amounts typed the French way: "1 500,50 €" reads as 1500.5. Blanks of any
// kind (thousands groups), one euro sign before or after the number and a
// decimal comma are accepted; anything else that does not read as a finite
// number is invalid, and the form names the field in its message.

#include "ViewModels/ViewModelSupport.hpp"

#include <QString>

namespace vermix {

// Empty text (blanks only) is `empty`; text that still does not read is `invalid`.
TypedNumber readTypedAmount(const QString& text);

// "Montant brut — Saisie invalide : « 12abc » n'est pas un nombre."
QString invalidFieldMessage(const QString& fieldLabel, const QString& typed);

} // namespace vermix
