#pragma once

// The tax-returns screen's two tabs and their titles, which are also how a
// tab is named when the screen is opened on one of them.

#include <QString>

#include <optional>
#include <vector>

namespace vermix {

enum class DeclarationTab { tva, is_ };

QString declarationTabTitle(DeclarationTab tab);
std::optional<DeclarationTab> declarationTabFromTitle(const QString& title);
const std::vector<DeclarationTab>& allDeclarationTabs();

} // namespace vermix
