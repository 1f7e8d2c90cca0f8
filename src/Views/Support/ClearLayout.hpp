#pragma once

// Empties a layout whose rows are rebuilt from new records.

class QLayout;

namespace vermix {

// Deletes every widget of `layout` and, one level after another, its inner
// layouts with their widgets; the layout itself stays, empty.
void clearLayout(QLayout* layout);

} // namespace vermix
