#include "ViewModels/TaxReturns/VatArithmetic.hpp"

#include "Models/NumberText.hpp"

#include <QStringList>

#include <cmath>
#include <cstdlib>

namespace vermix::vat {

PeriodBounds periodBounds(const QDate& reference, const QString& regime)
{
    const QDate monthStart(reference.year(), reference.month(), 1);
    if (!monthStart.isValid())
        return {reference, reference};
    const bool quarterly = regime == QLatin1String("quarterly");
    QDate start = monthStart;
    if (quarterly) {
        const QDate quarterStart(reference.year(), (reference.month() - 1) / 3 * 3 + 1, 1);
        if (quarterStart.isValid())
            start = quarterStart;
    }
    QDate end = start.addMonths(quarterly ? 3 : 1);
    end = end.isValid() ? end.addDays(-1) : start;
    return {start, end.isValid() ? end : start};
}

std::int64_t toCents(double euros)
{
    return std::llround(euros * 100.0);
}

double fromCents(std::int64_t cents)
{
    return double(cents) / 100.0;
}

double taxFromBase(double base, RateTenThousandths rate)
{
    const std::int64_t product = toCents(base) * rate; // cents × 1/10 000
    const std::int64_t magnitude = std::llabs(product);
    std::int64_t cents = magnitude / 10000;
    if (magnitude % 10000 >= 5000)
        ++cents;
    return fromCents(product < 0 ? -cents : cents);
}

void recomputeLocalTotals(TvaBoxesDto& b)
{
    const auto c = toCents;
    const std::int64_t gross = c(b.rate08Tax) + c(b.rate09Tax) + c(b.rate9bTax) + c(b.rate10Tax) + c(b.rate11Tax)
        + c(b.rate13Tax) + c(b.rate14Tax) + c(b.rateP1Tax) + c(b.rateP2Tax) + c(b.rateI1Tax) + c(b.rateI2Tax)
        + c(b.rateI3Tax) + c(b.rateI4Tax) + c(b.rateI5Tax) + c(b.rateI6Tax) + c(b.line15TvaAReverser)
        + c(b.line5bSommesAAjouter);
    const std::int64_t deductible = c(b.line19Immobilisations) + c(b.line20AutresBiensServices)
        + c(b.line21AutreTvaADeduire) + c(b.line22CreditAnterieur) + c(b.line2cSommesAImputer);
    const std::int64_t difference = gross - deductible;
    const std::int64_t netDue = difference > 0 ? difference : 0;
    const std::int64_t credit = difference < 0 ? -difference : 0;
    const std::int64_t carried = credit - c(b.line26RemboursementDemande) - c(b.lineAaCreditTransfereGroupe);
    std::int64_t payable = netDue + c(b.line29TaxesAssimilees) - c(b.lineAbTotalPayeGroupe);
    if (payable < 0)
        payable = 0;
    const std::int64_t afterInstalments = payable - c(b.acomptesTvaVerses);

    b.line16TotalTvaBrute = fromCents(gross);
    b.line23TotalDeductible = fromCents(deductible);
    b.line28TvaNetteDue = fromCents(netDue);
    b.line25CreditTva = fromCents(credit);
    b.line27CreditAReporter = fromCents(carried >= 0 ? carried : 0);
    b.line32TotalAPayer = fromCents(afterInstalments >= 0 ? afterInstalments : 0);
}

std::int64_t deadlineDayCount(const QDate& today, const QDate& deadline)
{
    return today.daysTo(deadline);
}

QString summaryToCopy(const TvaBoxesDto& b)
{
    const struct {
        const char* text;
        double value;
    } lines[] = {
        {"Case 08 (TVA 20%) : ", b.rate08Tax},
        {"Case 09 (TVA 5,5%) : ", b.rate09Tax},
        {"Case 9B (TVA 10%) : ", b.rate9bTax},
        {"Case 16 (Total TVA brute) : ", b.line16TotalTvaBrute},
        {"Case 19 (TVA déd. immobilisations) : ", b.line19Immobilisations},
        {"Case 20 (TVA déd. autres biens/services) : ", b.line20AutresBiensServices},
        {"Case 22 (Crédit antérieur) : ", b.line22CreditAnterieur},
        {"Case 23 (Total TVA déductible) : ", b.line23TotalDeductible},
        {"Case 25 (Crédit de TVA) : ", b.line25CreditTva},
        {"Case 27 (Crédit à reporter) : ", b.line27CreditAReporter},
        {"Case 28 (TVA nette due) : ", b.line28TvaNetteDue},
        {"Case 32 (Total à payer) : ", b.line32TotalAPayer},
    };
    QStringList out;
    for (const auto& line : lines)
        out << QString::fromUtf8(line.text) + QString::fromStdString(numtext::twoDecimals(line.value))
                + QStringLiteral(" €");
    return out.join(QLatin1Char('\n'));
}

} // namespace vermix::vat
