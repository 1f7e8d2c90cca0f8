#pragma once

// The frame of the modal sheets: a window-modal dialog on a white background,
// centred over its window when it opens (with or without a window manager),
// left where the user puts it afterwards, giving the keyboard back to its
// opener when it closes, Return and its first field as every sheet's
// (SheetKeys). A sheet never passes its screen's available area:
// its body (a SheetBody) scrolls instead, also when it grows later, and the
// sheet moves up only as far as the screen's edge needs. For the form sheets,
// their column: the bold title, the body, the message and action row below.

#include <QPoint>
#include <QRect>
#include <QString>

class QDialog;
class QVBoxLayout;

namespace vermix::sheetframe {

// Window title, window-modal, white background on the light palette, placed by keepPlaced().
void dress(QDialog& sheet, const QString& title);

// Centres the sheet over its parent's window each time it opens, inside the
// available area of that window's screen, and fits its body to that area; a
// change of size leaves it where it is unless it would pass the area's edge.
// It opens with its first field focused and answers Return as SheetKeys says.
// When it closes, the keyboard goes back to what had it as the sheet opened
// (the row or control that opened it). Minimising and restoring the window
// neither moves the sheet nor takes its keyboard. Closed by a click on it,
// it leaves what it uncovers under that click alone until the pointer has
// moved (DoubleClicks.hpp). Every sheet is placed so.
void keepPlaced(QDialog& sheet);
// Where keepPlaced() puts the frame of a sheet, `frame` in size, over a window
// whose area is `window`, on a screen whose available area is `available`:
// centred over the window, then moved as little as brings it inside the area
// (its top left corner kept inside when it is larger). The main window is
// placed by the same rule.
QPoint placeFor(const QSize& frame, const QRect& window, const QRect& available);

// The parts of a form sheet's column that its rows go in.
struct Column {
    QVBoxLayout* body = nullptr;   // the fields, scrolling when the screen is short
    QVBoxLayout* footer = nullptr; // the message and the action row, always in view
};

// dress() and the sheet's column: `margin` around, `spacing` between blocks,
// the dialog sized to its content, the title in bold Title 3 first.
Column titledColumn(QDialog& sheet, const QString& title, int margin = 28, int spacing = 16);

} // namespace vermix::sheetframe
