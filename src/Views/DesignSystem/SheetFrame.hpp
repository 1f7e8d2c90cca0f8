#pragma once

// The frame of the modal sheets: a window-modal dialog on a white background,
// centred over its window when it opens (with or without a window manager),
// left where the user puts it afterwards, giving the keyboard back to its
// opener when it closes; and, for the form sheets, their column with the bold
// title on top.

#include <QPoint>
#include <QRect>
#include <QString>

class QDialog;
class QVBoxLayout;

namespace vermix::sheetframe {

// Window title, window-modal, white background on the light palette, placed by keepPlaced().
void dress(QDialog& sheet, const QString& title);

// Centres the sheet over its parent's window each time it is shown, kept
// inside the window's top edge; a change of size leaves it where it is. When
// it closes, the keyboard goes back to what had it as the sheet opened (the
// row or control that opened it). Every sheet is placed so.
void keepPlaced(QDialog& sheet);
// Where keepPlaced() puts a sheet of `size` over a window whose area is `window`.
QPoint placeFor(const QSize& size, const QRect& window);

// dress() and the sheet's column: 28 px margins, 16 px between blocks, the
// dialog sized to its content, the title in bold Title 3 first.
QVBoxLayout* titledColumn(QDialog& sheet, const QString& title);

} // namespace vermix::sheetframe
