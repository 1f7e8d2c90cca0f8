#pragma once

// Return and the opening keyboard of every sheet, window sheets and in-window
// sheets alike. Return (or the keypad's Entrée) in a field presses the main
// button of the form around it when that button is shown and enabled, and
// does nothing else: it never presses "Annuler", a toggle or a button that
// deletes or rejects, and never closes a sheet that sent nothing. A multi-line
// text keeps Return for its new line; a focused push button takes it as a
// press. A sheet opens with its first field focused; without one, its list,
// else its main button, never another button.

class QAbstractButton;
class QWidget;

namespace vermix::sheetkeys {

// Takes Return in `sheet` away from whatever else would answer it (a
// dialog's default button). The sheet frame and the in-window sheet host do
// it for every sheet.
void install(QWidget& sheet);

// `button` is the main action of `form`, a sheet or a part of one with fields
// of its own (an add-line form): Return in the fields inside `form` presses it.
void setMainButton(QWidget& form, QAbstractButton& button);

// Where the keyboard goes as `sheet` opens: its first field, else the first
// list it shows, else its main button; null when it has none of them.
QWidget* openingControl(QWidget& sheet);

// Gives the keyboard to the opening control of `sheet`, or to the sheet
// itself, where keys press nothing, when it has none.
void focusOpeningControl(QWidget& sheet);

} // namespace vermix::sheetkeys
