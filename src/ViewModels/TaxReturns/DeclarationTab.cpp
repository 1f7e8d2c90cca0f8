#include "ViewModels/TaxReturns/DeclarationTab.hpp"

namespace vermix {

QString declarationTabTitle(DeclarationTab tab)
{
    return tab == DeclarationTab::tva ? QStringLiteral("TVA") : QStringLiteral("IS");
}

std::optional<DeclarationTab> declarationTabFromTitle(const QString& title)
{
    for (const DeclarationTab tab : allDeclarationTabs())
        if (declarationTabTitle(tab) == title)
            return tab;
    return std::nullopt;
}

const std::vector<DeclarationTab>& allDeclarationTabs()
{
    static const std::vector<DeclarationTab> tabs {DeclarationTab::tva, DeclarationTab::is_};
    return tabs;
}

} // namespace vermix
