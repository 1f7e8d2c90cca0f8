/*
 * Ties the sidebar's ids to the functions that tour each module's screens. The steps are declared
 * here by hand and defined in their own source files, so a new one needs both its declaration and
 * its line in the table. The driver looks up an id there and calls the step found.
 */
#include "tour/ModuleTour.hpp"

namespace vermix::tour {

bool visitBilling(TourStage& stage);
bool visitTreasury(TourStage& stage);
bool visitSimulator(TourStage& stage);
bool visitPurchases(TourStage& stage);
bool visitTaxReturns(TourStage& stage);
bool visitFixedAssets(TourStage& stage);
bool visitReporting(TourStage& stage);
bool visitSecurity(TourStage& stage);
bool visitSettings(TourStage& stage);
bool visitCompany(TourStage& stage);
bool visitUsers(TourStage& stage);
bool visitHr(TourStage& stage);
bool visitExpenses(TourStage& stage);
void prepareTaxReturnsTour(const QDate& sampleDay);

// One line per module: its sidebar id and its step.
const std::vector<std::pair<QString, ModuleTourStep>>& moduleTours()
{
    // Built on the first call and kept until exit, so the returned reference stays valid. The key
    // is the sidebar's id, which may differ from the step's name: "edi" leads to visitTaxReturns.
    static const std::vector<std::pair<QString, ModuleTourStep>> steps {
        {QStringLiteral("treasury"), &visitTreasury},
        {QStringLiteral("billing"), &visitBilling},
        {QStringLiteral("purchases"), &visitPurchases},
        {QStringLiteral("edi"), &visitTaxReturns},
        {QStringLiteral("reporting"), &visitReporting},
        {QStringLiteral("simulator"), &visitSimulator},
        {QStringLiteral("fixed-assets"), &visitFixedAssets},
        {QStringLiteral("security"), &visitSecurity},
        {QStringLiteral("settings"), &visitSettings},
        {QStringLiteral("company"), &visitCompany},
        {QStringLiteral("users"), &visitUsers},
        {QStringLiteral("hr"), &visitHr},
        {QStringLiteral("expenses"), &visitExpenses},
    };
    return steps;
}

} // namespace vermix::tour

namespace vermix::tour {

void prepareModuleTours(const QDate& sampleDay)
{
    prepareTaxReturnsTour(sampleDay);
}

} // namespace vermix::tour
