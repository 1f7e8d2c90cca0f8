#pragma once

// One rule for the whole program: the second click of a double click does
// nothing, wherever it lands. Nothing in the program gives a double click a
// meaning, yet Qt turns the second press into a double-click event that a
// button takes as one more press, a list as a press on whatever row slid
// under the pointer meanwhile, and that moves the keyboard there. The rule
// takes the event (and the release that ends it) at the window, before any
// widget sees it or gets the keyboard from it. Text keeps it: a field, a
// spin box's or an editable list's field, a note, a label whose text can be
// selected select a word.

class QApplication;
class QWidget;

namespace vermix::doubleclicks {

// Once for the application (theme::installAppearance does it).
void install(QApplication& app);

// Whether a double click on `widget` selects a word: text, which keeps it.
bool selectsText(const QWidget& widget);

} // namespace vermix::doubleclicks
