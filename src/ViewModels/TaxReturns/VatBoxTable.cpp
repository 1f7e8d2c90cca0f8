#include "ViewModels/TaxReturns/VatBoxTable.hpp"

#include <vector>

namespace vermix {

std::span<const VatBoxRow> vatBoxTable()
{
    static const VatBoxRow rows[] = {
        {1, VatBoxGroup::taxed, "A1", "A1 · Ventes, prestations de services", VatRowKind::amount, &TvaBoxesDto::a1Ventes, nullptr, std::nullopt, false, VatFigureLook::plain},
        {2, VatBoxGroup::taxed, "A2", "A2 · Autres opérations imposables", VatRowKind::amount, &TvaBoxesDto::a2AutresOperationsImposables, nullptr, std::nullopt, false, VatFigureLook::plain},
        {3, VatBoxGroup::taxed, "B2", "B2 · Acquisitions intracommunautaires", VatRowKind::amount, &TvaBoxesDto::b2AcquisitionsIntracom, nullptr, std::nullopt, false, VatFigureLook::plain},
        {4, VatBoxGroup::taxedExtra, "A3", "A3 · Achats de PS intracommunautaires", VatRowKind::amount, &TvaBoxesDto::a3AchatsPsIntracom, nullptr, std::nullopt, false, VatFigureLook::plain},
        {5, VatBoxGroup::taxedExtra, "A4", "A4 · Importations", VatRowKind::amount, &TvaBoxesDto::a4Importations, nullptr, std::nullopt, false, VatFigureLook::plain},
        {6, VatBoxGroup::taxedExtra, "A5", "A5 · Sorties de régime fiscal suspensif", VatRowKind::amount, &TvaBoxesDto::a5SortiesRegimeSuspensif, nullptr, std::nullopt, false, VatFigureLook::plain},
        {7, VatBoxGroup::taxedExtra, "B1", "B1 · Mises à la consommation de produits pétroliers", VatRowKind::amount, &TvaBoxesDto::b1ProduitsPetroliers, nullptr, std::nullopt, false, VatFigureLook::plain},
        {8, VatBoxGroup::taxedExtra, "B3", "B3 · Livraisons d'électricité/gaz/chaleur/froid imposables", VatRowKind::amount, &TvaBoxesDto::b3LivraisonsEnergieImposables, nullptr, std::nullopt, false, VatFigureLook::plain},
        {9, VatBoxGroup::taxedExtra, "B4", "B4 · Achats auprès d'un assujetti non établi en France", VatRowKind::amount, &TvaBoxesDto::b4AchatsAssujettiNonEtabli, nullptr, std::nullopt, false, VatFigureLook::plain},
        {10, VatBoxGroup::taxedExtra, "B5", "B5 · Régularisations", VatRowKind::amount, &TvaBoxesDto::b5Regularisations, nullptr, std::nullopt, false, VatFigureLook::plain},
        {11, VatBoxGroup::nonTaxed, "E1", "E1 · Exportations hors UE", VatRowKind::amount, &TvaBoxesDto::e1ExportationsHorsUe, nullptr, std::nullopt, false, VatFigureLook::plain},
        {12, VatBoxGroup::nonTaxed, "E2", "E2 · Autres opérations non imposables", VatRowKind::amount, &TvaBoxesDto::e2AutresNonImposables, nullptr, std::nullopt, false, VatFigureLook::plain},
        {13, VatBoxGroup::nonTaxed, "F2", "F2 · Livraisons intracommunautaires (personne assujettie)", VatRowKind::amount, &TvaBoxesDto::f2LivraisonsIntracom, nullptr, std::nullopt, false, VatFigureLook::plain},
        {14, VatBoxGroup::nonTaxedExtra, "E3", "E3 · Ventes à distance taxables dans un autre État membre", VatRowKind::amount, &TvaBoxesDto::e3VentesADistance, nullptr, std::nullopt, false, VatFigureLook::plain},
        {15, VatBoxGroup::nonTaxedExtra, "E4", "E4 · Importations", VatRowKind::amount, &TvaBoxesDto::e4Importations, nullptr, std::nullopt, false, VatFigureLook::plain},
        {16, VatBoxGroup::nonTaxedExtra, "E5", "E5 · Sorties de régime fiscal suspensif", VatRowKind::amount, &TvaBoxesDto::e5SortiesRegimeSuspensif, nullptr, std::nullopt, false, VatFigureLook::plain},
        {17, VatBoxGroup::nonTaxedExtra, "E6", "E6 · Importations sous régime fiscal suspensif", VatRowKind::amount, &TvaBoxesDto::e6ImportationsRegimeSuspensif, nullptr, std::nullopt, false, VatFigureLook::plain},
        {18, VatBoxGroup::nonTaxedExtra, "F1", "F1 · Acquisitions intracommunautaires", VatRowKind::amount, &TvaBoxesDto::f1AcquisitionsIntracom, nullptr, std::nullopt, false, VatFigureLook::plain},
        {19, VatBoxGroup::nonTaxedExtra, "F3", "F3 · Livraisons d'électricité/gaz/chaleur/froid non imposables", VatRowKind::amount, &TvaBoxesDto::f3LivraisonsEnergieNonImposables, nullptr, std::nullopt, false, VatFigureLook::plain},
        {20, VatBoxGroup::nonTaxedExtra, "F4", "F4 · Mises à la consommation de produits pétroliers", VatRowKind::amount, &TvaBoxesDto::f4ProduitsPetroliers, nullptr, std::nullopt, false, VatFigureLook::plain},
        {21, VatBoxGroup::nonTaxedExtra, "F5", "F5 · Importations pétrolières sous régime suspensif", VatRowKind::amount, &TvaBoxesDto::f5ImportationsProduitsPetroliersRegimeSuspensif, nullptr, std::nullopt, false, VatFigureLook::plain},
        {22, VatBoxGroup::nonTaxedExtra, "F6", "F6 · Achats en franchise", VatRowKind::amount, &TvaBoxesDto::f6AchatsEnFranchise, nullptr, std::nullopt, false, VatFigureLook::plain},
        {23, VatBoxGroup::nonTaxedExtra, "F7", "F7 · Ventes par un assujetti non établi en France", VatRowKind::amount, &TvaBoxesDto::f7VentesAssujettiNonEtabli, nullptr, std::nullopt, false, VatFigureLook::plain},
        {24, VatBoxGroup::nonTaxedExtra, "F8", "F8 · Régularisations", VatRowKind::amount, &TvaBoxesDto::f8Regularisations, nullptr, std::nullopt, false, VatFigureLook::plain},
        {25, VatBoxGroup::rates, "08", "08 · Taux normal 20%", VatRowKind::rate, &TvaBoxesDto::rate08Base, &TvaBoxesDto::rate08Tax, vat::RateTenThousandths(2000), true, VatFigureLook::plain},
        {26, VatBoxGroup::rates, "09", "09 · Taux réduit 5,5%", VatRowKind::rate, &TvaBoxesDto::rate09Base, &TvaBoxesDto::rate09Tax, vat::RateTenThousandths(550), true, VatFigureLook::plain},
        {27, VatBoxGroup::rates, "9B", "9B · Taux réduit 10%", VatRowKind::rate, &TvaBoxesDto::rate9bBase, &TvaBoxesDto::rate9bTax, vat::RateTenThousandths(1000), true, VatFigureLook::plain},
        {28, VatBoxGroup::rates, "10", "10 · Taux normal 8,5% (DOM)", VatRowKind::rate, &TvaBoxesDto::rate10Base, &TvaBoxesDto::rate10Tax, vat::RateTenThousandths(850), true, VatFigureLook::plain},
        {29, VatBoxGroup::rates, "11", "11 · Taux réduit 2,1% (DOM)", VatRowKind::rate, &TvaBoxesDto::rate11Base, &TvaBoxesDto::rate11Tax, vat::RateTenThousandths(210), true, VatFigureLook::plain},
        {30, VatBoxGroup::rates, "13", "13 · Anciens taux", VatRowKind::rate, &TvaBoxesDto::rate13Base, &TvaBoxesDto::rate13Tax, std::nullopt, true, VatFigureLook::plain},
        {31, VatBoxGroup::rates, "14", "14 · Taux particulier (annexe 3310 A)", VatRowKind::rate, &TvaBoxesDto::rate14Base, &TvaBoxesDto::rate14Tax, std::nullopt, true, VatFigureLook::plain},
        {32, VatBoxGroup::petroleumImports, "P1", "P1 · Pétrole, taux normal 20%", VatRowKind::rate, &TvaBoxesDto::rateP1Base, &TvaBoxesDto::rateP1Tax, vat::RateTenThousandths(2000), true, VatFigureLook::plain},
        {33, VatBoxGroup::petroleumImports, "P2", "P2 · Pétrole, taux réduit 13%", VatRowKind::rate, &TvaBoxesDto::rateP2Base, &TvaBoxesDto::rateP2Tax, vat::RateTenThousandths(1300), true, VatFigureLook::plain},
        {34, VatBoxGroup::petroleumImports, "I1", "I1 · Import, taux normal 20%", VatRowKind::rate, &TvaBoxesDto::rateI1Base, &TvaBoxesDto::rateI1Tax, vat::RateTenThousandths(2000), true, VatFigureLook::plain},
        {35, VatBoxGroup::petroleumImports, "I2", "I2 · Import, taux réduit 10%", VatRowKind::rate, &TvaBoxesDto::rateI2Base, &TvaBoxesDto::rateI2Tax, vat::RateTenThousandths(1000), true, VatFigureLook::plain},
        {36, VatBoxGroup::petroleumImports, "I3", "I3 · Import, taux réduit 8,5%", VatRowKind::rate, &TvaBoxesDto::rateI3Base, &TvaBoxesDto::rateI3Tax, vat::RateTenThousandths(850), true, VatFigureLook::plain},
        {37, VatBoxGroup::petroleumImports, "I4", "I4 · Import, taux réduit 5,5%", VatRowKind::rate, &TvaBoxesDto::rateI4Base, &TvaBoxesDto::rateI4Tax, vat::RateTenThousandths(550), true, VatFigureLook::plain},
        {38, VatBoxGroup::petroleumImports, "I5", "I5 · Import, taux réduit 2,1%", VatRowKind::rate, &TvaBoxesDto::rateI5Base, &TvaBoxesDto::rateI5Tax, vat::RateTenThousandths(210), true, VatFigureLook::plain},
        {39, VatBoxGroup::petroleumImports, "I6", "I6 · Import, taux réduit 1,05%", VatRowKind::rate, &TvaBoxesDto::rateI6Base, &TvaBoxesDto::rateI6Tax, vat::RateTenThousandths(105), true, VatFigureLook::plain},
        {40, VatBoxGroup::specialOperations, "15", "15 · TVA antérieurement déduite à reverser", VatRowKind::amount, &TvaBoxesDto::line15TvaAReverser, nullptr, std::nullopt, true, VatFigureLook::plain},
        {41, VatBoxGroup::specialOperations, "5B", "5B · Sommes à ajouter (dont acompte congés)", VatRowKind::amount, &TvaBoxesDto::line5bSommesAAjouter, nullptr, std::nullopt, true, VatFigureLook::plain},
        {42, VatBoxGroup::specialOperations, "17", "17 · Dont TVA sur acquisitions intracommunautaires", VatRowKind::amount, &TvaBoxesDto::line17DontAcquisitionsIntracom, nullptr, std::nullopt, false, VatFigureLook::plain},
        {43, VatBoxGroup::specialOperations, "18", "18 · Dont TVA sur opérations à destination de Monaco", VatRowKind::amount, &TvaBoxesDto::line18DontMonaco, nullptr, std::nullopt, false, VatFigureLook::plain},
        {44, VatBoxGroup::grossTotal, "16", "16 · Total de la TVA brute due", VatRowKind::figure, &TvaBoxesDto::line16TotalTvaBrute, nullptr, std::nullopt, false, VatFigureLook::boldBlack},
        {45, VatBoxGroup::deductible, "19", "19 · Biens constituant des immobilisations", VatRowKind::amount, &TvaBoxesDto::line19Immobilisations, nullptr, std::nullopt, true, VatFigureLook::plain},
        {46, VatBoxGroup::deductible, "20", "20 · Autres biens et services", VatRowKind::amount, &TvaBoxesDto::line20AutresBiensServices, nullptr, std::nullopt, true, VatFigureLook::plain},
        {47, VatBoxGroup::deductible, "21", "21 · Autre TVA à déduire", VatRowKind::amount, &TvaBoxesDto::line21AutreTvaADeduire, nullptr, std::nullopt, true, VatFigureLook::plain},
        {48, VatBoxGroup::deductible, "22", "22 · Report du crédit (ligne 27 précédente)", VatRowKind::amount, &TvaBoxesDto::line22CreditAnterieur, nullptr, std::nullopt, true, VatFigureLook::plain},
        {49, VatBoxGroup::deductible, "2C", "2C · Sommes à imputer (dont acompte congés)", VatRowKind::amount, &TvaBoxesDto::line2cSommesAImputer, nullptr, std::nullopt, true, VatFigureLook::plain},
        {50, VatBoxGroup::deductible, "24", "24 · Dont TVA déductible sur importations hors pétroliers", VatRowKind::amount, &TvaBoxesDto::line24DontImportationsHorsPetroliers, nullptr, std::nullopt, false, VatFigureLook::plain},
        {51, VatBoxGroup::deductible, "2E", "2E · Dont TVA déductible sur les produits pétroliers", VatRowKind::amount, &TvaBoxesDto::line2eDontProduitsPetroliers, nullptr, std::nullopt, false, VatFigureLook::plain},
        {52, VatBoxGroup::deductibleTotal, "23", "23 · Total TVA déductible", VatRowKind::figure, &TvaBoxesDto::line23TotalDeductible, nullptr, std::nullopt, false, VatFigureLook::boldBlack},
        {53, VatBoxGroup::totalsLeft, "25", "25 · Crédit de TVA (23 − 16)", VatRowKind::figure, &TvaBoxesDto::line25CreditTva, nullptr, std::nullopt, false, VatFigureLook::plain},
        {54, VatBoxGroup::totalsLeft, "26", "26 · Remboursement de crédit demandé", VatRowKind::amount, &TvaBoxesDto::line26RemboursementDemande, nullptr, std::nullopt, true, VatFigureLook::plain},
        {55, VatBoxGroup::totalsLeft, "AA", "AA · Crédit transféré à la société tête de groupe", VatRowKind::amount, &TvaBoxesDto::lineAaCreditTransfereGroupe, nullptr, std::nullopt, true, VatFigureLook::plain},
        {56, VatBoxGroup::totalsLeft, "27", "27 · Crédit à reporter (période suivante)", VatRowKind::figure, &TvaBoxesDto::line27CreditAReporter, nullptr, std::nullopt, false, VatFigureLook::greenWhenCredit},
        {57, VatBoxGroup::totalsRight, "28", "28 · TVA nette due (16 − 23)", VatRowKind::figure, &TvaBoxesDto::line28TvaNetteDue, nullptr, std::nullopt, false, VatFigureLook::plain},
        {58, VatBoxGroup::totalsRight, "29", "29 · Taxes assimilées (annexe 3310 A)", VatRowKind::amount, &TvaBoxesDto::line29TaxesAssimilees, nullptr, std::nullopt, true, VatFigureLook::plain},
        {59, VatBoxGroup::totalsRight, "AB", "AB · Payé par la société tête de groupe", VatRowKind::amount, &TvaBoxesDto::lineAbTotalPayeGroupe, nullptr, std::nullopt, true, VatFigureLook::plain},
        {60, VatBoxGroup::totalsRight, "32", "32 · Total à payer", VatRowKind::figure, &TvaBoxesDto::line32TotalAPayer, nullptr, std::nullopt, false, VatFigureLook::redWhenPayable},
    };
    return rows;
}

std::vector<const VatBoxRow*> vatBoxRows(VatBoxGroup group)
{
    std::vector<const VatBoxRow*> out;
    for (const VatBoxRow& row : vatBoxTable())
        if (row.group == group)
            out.push_back(&row);
    return out;
}

const VatBoxRow* vatBoxRow(const QString& code)
{
    for (const VatBoxRow& row : vatBoxTable())
        if (code == QLatin1String(row.code))
            return &row;
    return nullptr;
}

QString vatBoxKey(const VatBoxRow& row, bool tax)
{
    return QString::fromLatin1(row.code) + (tax ? QStringLiteral(":tax") : QString());
}

} // namespace vermix
