#pragma once

// Return and the opening keyboard of every sheet, window sheets and in-window
// sheets alike. Return (or the keypad's Entrée) in a sheet presses nothing and
// closes nothing: no field sends the form, the dialog's default button never
// answers it, and a button that has the keyboard is pressed by Space, not by
// Return. A field keeps what Return does inside it (a number read again), a
// note its new line and a list its row's action. A sheet opens with its first
// field focused; without one, its list, else its first option; without any,
// the sheet itself holds the keyboard, where keys press nothing.

class QWidget;

namespace vermix::sheetkeys {

// Takes Return in `sheet` away from whatever else would answer it (a
// dialog's default button, a focused button, a list around the form). The
// sheet frame and the in-window sheet host do it for every sheet; a form laid
// inside a list (a row's editor) needs it too, so that its Return stops there.
void install(QWidget& sheet);

// Where the keyboard goes as `sheet` opens: its first field, else the first
// list it shows, else its first option; null when it has none of them.
QWidget* openingControl(QWidget& sheet);

// Gives the keyboard to the opening control of `sheet`, or to the sheet
// itself, where keys press nothing, when it has none.
void focusOpeningControl(QWidget& sheet);

} // namespace vermix::sheetkeys
