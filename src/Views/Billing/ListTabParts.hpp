#pragma once

// What the billing list tabs share: the "Nouveau …" button of their header and
// the set-up of their list of painted rows.

#include <QString>

class QListView;

namespace vermix {

class GlassPrimaryButton;

namespace billingui {

// The header's primary button: `label` after a white `symbol`, named after its label.
GlassPrimaryButton* newItemButton(const QString& label, const QString& symbol);

// A frameless, transparent list of rows of one height: per-pixel scrolling,
// slim bars, no horizontal bar, row menus on request.
void setUpRowList(QListView& list, const QString& accessibleName);

} // namespace billingui
} // namespace vermix
