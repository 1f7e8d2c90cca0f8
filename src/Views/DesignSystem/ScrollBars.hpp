#pragma once

// The slim scroll bars of the glass look, for every scrolling area (the
// screens' scrolling areas, lists, text boxes): a thin rounded handle without
// arrow buttons, kept `endMargin` points away from the area's ends so that it
// stays inside a panel's rounded corners, and shown only while the content
// overflows.

class QAbstractScrollArea;

namespace vermix {

void styleSlimScrollBars(QAbstractScrollArea* area, int endMargin = 12);

} // namespace vermix
