#pragma once

// The slim scroll bars of the glass look, for every scrolling area (the
// screens' scrolling areas, lists, text boxes): a thin rounded handle without
// arrow buttons, kept `endMargin` points away from the area's ends so that it
// stays inside a panel's rounded corners, and shown only while the content
// overflows.

class QAbstractScrollArea;

namespace vermix {

void styleSlimScrollBars(QAbstractScrollArea* area, int endMargin = 12);

// For a page with a header: the vertical bar's room is kept whether or not the
// content overflows, its handle drawn only while there is something to
// scroll, so that nothing on the page moves sideways when the bar comes.
// Call after styleSlimScrollBars().
void keepVerticalScrollBarRoom(QAbstractScrollArea* area);

} // namespace vermix
