#pragma once

// Where every popover of the program opens (a Qt::Popup frame anchored to a
// control or a row's part): below its anchor and centred on it, moved
// sideways as little as keeps it inside its window, and above the anchor
// when the window has no room below; the same again each time it grows (a
// message shown in it). Its window is the one that opened it, within its
// screen's available area.

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace vermix::popover {

// The room kept between a popover and its window's edge.
inline constexpr int kEdgeRoom = 8;

// Where a popover `size` large stands, anchored to `anchor`, `gap` away from
// it, in a window whose area is `room` (all in one coordinate system): below
// the anchor when it fits, else above it when it fits, else on the side with
// more room; sideways and up or down no further than keeps it inside the
// room, or its top left corner inside when it is larger.
QPoint placeFor(const QSize& size, const QRect& anchor, const QRect& room, int gap);

// Shows `popover` (a popup whose parent is in the window that opens it) at
// its size, placed as placeFor() says against `anchor` (global coordinates),
// and keeps it so while it lives. Closed by a click on it, it leaves what it
// uncovers under that click alone until the pointer has moved (DoubleClicks.hpp).
void showAt(QWidget& popover, const QRect& anchor, int gap);

} // namespace vermix::popover
