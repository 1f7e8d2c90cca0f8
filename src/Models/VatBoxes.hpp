/*
 * Holds the amounts as plain numbers and computes nothing, so no total is checked against the
 * lines around it. The description macros hand the JSON codec each member's name and pointer, from
 * which keyTable builds the keys and FieldAccessors the accessors, both in the same order. A
 * member's place in that order is the index that links an incoming key to the field it fills. The
 * bases share one flat JSON object, so names must stay distinct across them. No amount is
 * optional: readObjectFast refuses a body that lacks one instead of keeping the zero default.
 */
#pragma once

// The 76 amounts of a French VAT return (form CA3). Boost.Describe takes at
// most 52 members per description, so the record is made of three described
// bases; the codec walks bases first, which keeps the declaration order.

#include "Models/RecordSupport.hpp"

namespace vermix {

// Frame A: operations of the period before tax.
struct TvaBoxesFrameA {
    // These members take indexes 0 to 23 of the key table. The prefix keeps apart names that
    // otherwise coincide, such as a4Importations and e4Importations.
    double a1Ventes = 0;
    double a2AutresOperationsImposables = 0;
    double a3AchatsPsIntracom = 0;
    double a4Importations = 0;
    double a5SortiesRegimeSuspensif = 0;
    double b1ProduitsPetroliers = 0;
    double b2AcquisitionsIntracom = 0;
    double b3LivraisonsEnergieImposables = 0;
    double b4AchatsAssujettiNonEtabli = 0;
    double b5Regularisations = 0;
    double e1ExportationsHorsUe = 0;
    double e2AutresNonImposables = 0;
    double e3VentesADistance = 0;
    double e4Importations = 0;
    double e5SortiesRegimeSuspensif = 0;
    double e6ImportationsRegimeSuspensif = 0;
    double f1AcquisitionsIntracom = 0;
    double f2LivraisonsIntracom = 0;
    double f3LivraisonsEnergieNonImposables = 0;
    double f4ProduitsPetroliers = 0;
    double f5ImportationsProduitsPetroliersRegimeSuspensif = 0;
    double f6AchatsEnFranchise = 0;
    double f7VentesAssujettiNonEtabli = 0;
    double f8Regularisations = 0;
};
// A member missing from this list still compiles but gets no key, so the codec passes it over. The
// order written here, not the struct's, sets the order of the keys.
BOOST_DESCRIBE_STRUCT(TvaBoxesFrameA, (),
    (a1Ventes, a2AutresOperationsImposables, a3AchatsPsIntracom, a4Importations, a5SortiesRegimeSuspensif, b1ProduitsPetroliers, b2AcquisitionsIntracom, b3LivraisonsEnergieImposables, b4AchatsAssujettiNonEtabli, b5Regularisations, e1ExportationsHorsUe, e2AutresNonImposables, e3VentesADistance, e4Importations, e5SortiesRegimeSuspensif, e6ImportationsRegimeSuspensif, f1AcquisitionsIntracom, f2LivraisonsIntracom, f3LivraisonsEnergieNonImposables, f4ProduitsPetroliers, f5ImportationsProduitsPetroliersRegimeSuspensif, f6AchatsEnFranchise, f7VentesAssujettiNonEtabli, f8Regularisations))

// Frame B: base and tax of each rate.
struct TvaBoxesRates {
    // Fifteen pairs take indexes 24 to 53, each base at an even index with its tax right after:
    // rate10Base is 30 and rate10Tax is 31.
    double rate08Base = 0;
    double rate08Tax = 0;
    double rate09Base = 0;
    double rate09Tax = 0;
    double rate9bBase = 0;
    double rate9bTax = 0;
    double rate10Base = 0;
    double rate10Tax = 0;
    double rate11Base = 0;
    double rate11Tax = 0;
    double rate13Base = 0;
    double rate13Tax = 0;
    double rate14Base = 0;
    double rate14Tax = 0;
    double rateP1Base = 0;
    double rateP1Tax = 0;
    double rateP2Base = 0;
    double rateP2Tax = 0;
    double rateI1Base = 0;
    double rateI1Tax = 0;
    double rateI2Base = 0;
    double rateI2Tax = 0;
    double rateI3Base = 0;
    double rateI3Tax = 0;
    double rateI4Base = 0;
    double rateI4Tax = 0;
    double rateI5Base = 0;
    double rateI5Tax = 0;
    double rateI6Base = 0;
    double rateI6Tax = 0;
};
// The list uses 30 of the 52 places a description allows, so it has room for 11 more pairs.
BOOST_DESCRIBE_STRUCT(TvaBoxesRates, (),
    (rate08Base, rate08Tax, rate09Base, rate09Tax, rate9bBase, rate9bTax, rate10Base, rate10Tax, rate11Base, rate11Tax, rate13Base, rate13Tax, rate14Base, rate14Tax, rateP1Base, rateP1Tax, rateP2Base, rateP2Tax, rateI1Base, rateI1Tax, rateI2Base, rateI2Tax, rateI3Base, rateI3Tax, rateI4Base, rateI4Tax, rateI5Base, rateI5Tax, rateI6Base, rateI6Tax))

// Frame B lines added and deducted, and the credit or payable totals.
struct TvaBoxesTotals {
    // The totals start at index 54, after the 24 members of frame A and the 30 of the rates.
    double line15TvaAReverser = 0;
    double line5bSommesAAjouter = 0;
    double line16TotalTvaBrute = 0;
    double line17DontAcquisitionsIntracom = 0;
    double line18DontMonaco = 0;
    double line19Immobilisations = 0;
    double line20AutresBiensServices = 0;
    double line21AutreTvaADeduire = 0;
    double line22CreditAnterieur = 0;
    double line2cSommesAImputer = 0;
    double line23TotalDeductible = 0;
    double line24DontImportationsHorsPetroliers = 0;
    double line2eDontProduitsPetroliers = 0;
    double line25CreditTva = 0;
    double line26RemboursementDemande = 0;
    double lineAaCreditTransfereGroupe = 0;
    double line27CreditAReporter = 0;
    double line28TvaNetteDue = 0;
    double line29TaxesAssimilees = 0;
    double lineAbTotalPayeGroupe = 0;
    double line32TotalAPayer = 0;
    double acomptesTvaVerses = 0;
};
BOOST_DESCRIBE_STRUCT(TvaBoxesTotals, (),
    (line15TvaAReverser, line5bSommesAAjouter, line16TotalTvaBrute, line17DontAcquisitionsIntracom, line18DontMonaco, line19Immobilisations, line20AutresBiensServices, line21AutreTvaADeduire, line22CreditAnterieur, line2cSommesAImputer, line23TotalDeductible, line24DontImportationsHorsPetroliers, line2eDontProduitsPetroliers, line25CreditTva, line26RemboursementDemande, lineAaCreditTransfereGroupe, line27CreditAReporter, line28TvaNetteDue, line29TaxesAssimilees, lineAbTotalPayeGroupe, line32TotalAPayer, acomptesTvaVerses))

struct TvaBoxesDto : TvaBoxesFrameA, TvaBoxesRates, TvaBoxesTotals {};
// The order of the bases here fixes the index ranges above. A base left out would lose its keys
// although the struct still inherits its members. The last list is empty because the record adds
// no member of its own.
BOOST_DESCRIBE_STRUCT(TvaBoxesDto, (TvaBoxesFrameA, TvaBoxesRates, TvaBoxesTotals), ())

} // namespace vermix
