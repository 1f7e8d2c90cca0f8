#include "ViewModels/SiretNumber.hpp"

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

} // namespace vermix
