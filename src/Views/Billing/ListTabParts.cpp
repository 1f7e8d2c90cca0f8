/*
 * Builds the header button and applies the list settings that the billing tabs have in common.
 */
#include "Views/Billing/ListTabParts.hpp"

#include "Views/DesignSystem/Buttons.hpp"
#include "Views/DesignSystem/Icons.hpp"
#include "Views/DesignSystem/ScrollBars.hpp"

#include "Views/DesignSystem/GlassRowList.hpp"

namespace vermix::billingui {

GlassPrimaryButton* newItemButton(const QString& label, const QString& symbol)
{
    auto* button = new GlassPrimaryButton(label);
    button->setIcon(icon(symbol, Qt::white, 14));
    button->setIconSize(QSize(14, 14));
    button->setAccessibleName(label);
    // Inside a dialog, an auto-default button could be pressed by Enter typed in another field.
    button->setAutoDefault(false);
    return button;
}

void setUpRowList(GlassRowList& list, const QString& accessibleName)
{
    list.setScrollsItself(true);
    styleSlimScrollBars(&list, 6);
    list.setAccessibleName(accessibleName);
}

} // namespace vermix::billingui
