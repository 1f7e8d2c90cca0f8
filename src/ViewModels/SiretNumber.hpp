#pragma once

// The digits of a SIRET or SIREN as typed, for the register look-up. Only the
// ASCII digits 0 to 9 ever go into the request: spaces, dots, dashes and
// letters are dropped, and a numeral of another script (Arabic-Indic,
// full-width, superscript, fraction...) refuses the look-up instead of being
// sent or silently converted.

#include <QString>

namespace vermix {

struct SiretDigits {
    // The ASCII digits, in the order typed.
    QString digits;
    // A numeral other than 0 to 9 was typed: nothing may be sent.
    bool hasForeignNumerals = false;
};

SiretDigits siretDigits(const QString& typed);

// The refusal shown for a numeral other than 0 to 9.
QString siretForeignNumeralsMessage();

} // namespace vermix
