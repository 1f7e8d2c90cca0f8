/*
 * Converts between the two tabs and their titles; the reverse look-up searches the same title
 * function, so a changed title applies in both directions.
 */
#include "ViewModels/TaxReturns/DeclarationTab.hpp"

#include "ViewModels/ViewModelSupport.hpp"

namespace vermix {

QString declarationTabTitle(DeclarationTab tab)
{
    return tab == DeclarationTab::tva ? QStringLiteral("TVA") : QStringLiteral("IS");
}

std::optional<DeclarationTab> declarationTabFromTitle(const QString& title)
{
    return findTitled(allDeclarationTabs(), declarationTabTitle, title);
}

const std::vector<DeclarationTab>& allDeclarationTabs()
{
    static const std::vector<DeclarationTab> tabs {DeclarationTab::tva, DeclarationTab::is_};
    return tabs;
}

} // namespace vermix
