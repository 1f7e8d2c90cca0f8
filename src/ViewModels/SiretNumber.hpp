#pragma once

// The digits of a SIRET or SIREN as typed, for the register look-up. Only the
// ASCII digits 0 to 9 ever go into the request: spaces, dots, dashes and
// letters are dropped, and a numeral of another script (Arabic-Indic,
// full-width, superscript, fraction...) refuses the look-up instead of being
// sent or silently converted.

#include "Models/AdminModels.hpp"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace vermix {

class ApiService;

struct SiretDigits {
    // The ASCII digits, in the order typed.
    QString digits;
    // A numeral other than 0 to 9 was typed: nothing may be sent.
    bool hasForeignNumerals = false;
};

SiretDigits siretDigits(const QString& typed);

// The refusal shown for a numeral other than 0 to 9.
QString siretForeignNumeralsMessage();

// The register's answer for `digits` (ASCII digits), and the French text shown
// when it found nothing ("Aucune entreprise trouvée avec ce numéro dans la base
// officielle.", beside the answer) or could not be asked ("Vérification
// impossible : " and the reason, without answer).
struct SiretLookup {
    std::optional<SiretVerificationDto> result;
    std::optional<QString> error;
};
QCoro::Task<SiretLookup> lookUpSiret(ApiService& api, QString digits);

} // namespace vermix
