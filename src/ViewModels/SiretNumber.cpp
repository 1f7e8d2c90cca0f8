/*
 * Filters typed text down to ASCII digits and asks the API about the resulting number, turning the
 * answer or the failure into a text to show.
 */
#include "ViewModels/SiretNumber.hpp"

#include "Services/APIService.hpp"
#include "ViewModels/ViewModelSupport.hpp"

#include <QChar>

namespace vermix {

SiretDigits siretDigits(const QString& typed)
{
    SiretDigits out;
    // Whole code points: some digits (mathematical ones) lie outside the BMP.
    for (const char32_t point : typed.toUcs4()) {
        if (point >= U'0' && point <= U'9') {
            out.digits += QChar(char16_t(point));
            continue;
        }
        // Only numerals raise the flag; spaces, punctuation and letters are dropped silently. "12
        // 3²" gives the digits "123" with the flag set.
        switch (QChar::category(point)) {
        case QChar::Number_DecimalDigit:
        case QChar::Number_Letter:
        case QChar::Number_Other:
            out.hasForeignNumerals = true;
            break;
        default:
            break;
        }
    }
    return out;
}

QString siretForeignNumeralsMessage()
{
    return QStringLiteral("Le SIRET ne peut contenir que les chiffres 0 à 9.");
}

// Neither length nor foreign numerals are checked here, so the caller must test hasForeignNumerals
// first. Taking digits by value keeps them alive in the coroutine while it is suspended.
QCoro::Task<SiretLookup> lookUpSiret(ApiService& api, QString digits)
{
    const QString path = QStringLiteral("/api/v1/company/verify-siret?siret=") + ApiService::queryValue(digits);
    Outcome<SiretVerificationDto> answer = co_await attempt(api.get<SiretVerificationDto>(path));
    SiretLookup lookup;
    if (answer.ok()) {
        lookup.result = std::move(answer.value);
        // An unknown number is a successful answer, so result and error are both set.
        if (!lookup.result->found)
            lookup.error = QStringLiteral("Aucune entreprise trouvée avec ce numéro dans la base officielle.");
    } else {
        lookup.error = QStringLiteral("Vérification impossible : ") + answer.error;
    }
    co_return lookup;
}

} // namespace vermix
