#pragma once

// One rule for the whole program: the second click of a double click on the
// program's own buttons and rows does nothing, wherever it lands. Nothing in
// the program gives a double click a meaning, yet Qt turns the second press
// into a double-click event that a button takes as one more press, a list as
// a press on whatever row slid under the pointer meanwhile, and that moves the
// keyboard there. The rule takes the event (and the release that ends it) at
// the window, before any widget sees it or gets the keyboard from it.
// What gives a double click its meaning keeps it: text (a field, a spin box's
// or an editable list's field, a note, a label whose text can be selected)
// selects a word; Qt's own panels and controls (a file panel enters a folder
// and chooses a file, a calendar's arrows and a scroll bar step twice). When
// a double click closes its panel (a file chosen), the release that ends it
// does not reach the row or button the panel uncovered: Qt gives a release
// to the widget its press came down on, or to none once that one is gone.
//
// A control that removes its row with no question first (a saved account's
// cross, a list's bin, a form line's minus) needs more: the row closes up
// at once and the next row's same control slides under a pointer that has
// not moved, so a second click there, single or double, would remove a row
// nobody aimed at. Presses on such controls at one spot (within the
// double-click distance) are one aim, however many and however slow: only
// the first acts, whatever stands there by then. Once the pointer has left
// that spot, a click acts at once again.

class QApplication;
class QMouseEvent;
class QWidget;

namespace vermix::doubleclicks {

// Once for the application (theme::installAppearance does it).
void install(QApplication& app);

// Whether a double click on `widget` selects a word: text, which keeps it.
bool selectsText(const QWidget& widget);

// Whether a double click on `widget` keeps its meaning: text, or a part of a
// file panel, a calendar or a scroll bar (or any slider).
bool keepsDoubleClick(const QWidget& widget);

// Marks the control `widget` as removing its row: a press on it that repeats
// the one aim, and the release that ends that press, never reach it. Judged
// on the presses the window system gives the window (installs the rule if
// need be).
void removesItsRow(QWidget& widget);

// For a control a list draws itself (a row's painted bin): whether the press
// or release `event` of the left button on it aims anew. False when it
// repeats the one aim: it must then do nothing.
bool aimsAnew(const QMouseEvent& event);

} // namespace vermix::doubleclicks
