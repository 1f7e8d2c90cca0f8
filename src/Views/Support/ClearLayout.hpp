#pragma once

// Empties a layout whose rows are rebuilt from new records, and shows the new
// rows at once where the rebuild measures them.

class QLayout;

namespace vermix {

// Deletes every widget of `layout` and, one level after another, its inner
// layouts with their widgets; the layout itself stays, empty.
void clearLayout(QLayout* layout);

// A widget added to a layout already on screen is shown only a moment later,
// and until then the layout leaves it out of its size: a rebuild that reads
// its size at once (to fix a height) calls this first. Shows the widgets of
// `layout` and of its inner layouts that nobody hid on purpose.
void showAddedWidgets(QLayout* layout);

} // namespace vermix
