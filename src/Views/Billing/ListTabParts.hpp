#pragma once

// What the billing list tabs share: the "Nouveau …" button of their header and
// the set-up of their list of painted rows.

#include <QString>

namespace vermix {

class GlassPrimaryButton;
class GlassRowList;

namespace billingui {

// The header's primary button: `label` after a white `symbol`, named after its label.
GlassPrimaryButton* newItemButton(const QString& label, const QString& symbol);

// A list of rows of one height that scrolls itself: per-pixel scrolling,
// slim bars, no horizontal bar; its row menus are the list's own.
void setUpRowList(GlassRowList& list, const QString& accessibleName);

} // namespace billingui
} // namespace vermix
