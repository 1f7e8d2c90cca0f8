#pragma once

// Where the keyboard goes while a form's write runs and after it. Qt hands the
// focus of a control that is disabled or hidden (a busy "Ajouter", a field of a
// panel that closes) to the next widget of the chain, often a button beside it
// that deletes, rejects or submits, which the next key then presses. The keeper
// gives it back instead to the field the user last worked in within the same
// window or sheet, or, when that field is gone, parks it on the control's
// nearest shown container, where keys press nothing. A window behind a
// modal sheet never keeps the keyboard: when the window system activates it,
// the sheet takes it back.

class QApplication;
class QWidget;

namespace vermix::focus {

// Once for the application (theme::installAppearance does it).
void installKeeper(QApplication& app);

// For a button that stays enabled while its write runs: gives its keyboard
// back as the keeper does for one that disables itself (nothing when it does
// not hold it).
void leaveButton(QWidget& button);

// Marks `scope` as a place of its own inside its window (an in-window sheet):
// focus is given back only to a field inside it.
void markScope(QWidget& scope);

// The first control of `root` that Tab reaches (shown, enabled, taking Tab
// focus), in the chain's order, scrolling areas passed over; with
// `fieldsOnly`, push and tool buttons too. Null when there is none.
QWidget* firstControl(QWidget& root, bool fieldsOnly = false);
// The first such control, of any kind, that `accepts` takes.
QWidget* firstControl(QWidget& root, bool (*accepts)(const QWidget*));

// Gives the keyboard to the first field of `form` (the next entry starts
// there); answers whether one took it.
bool toFirstField(QWidget& form);

// Gives the keyboard to `field` when it is shown and enabled, and brings it
// into view once the layouts have placed it (a refused field may sit below a
// long form's fold); answers whether it took it.
bool toField(QWidget& field);

// Names `button` as the one that saves the fields inside `form` (wherever it
// stands, a screen's header say): a field brought into view comes with it when
// both fit. The nearest form around a field counts.
void setSavedBy(QWidget& form, QWidget& button);

// Scrolls every scrolling area around `control`, the innermost first, by the
// least that shows it wholly with a little room around it, and its saving
// button too (setSavedBy) when both fit in the area: nothing when they are
// already shown, never further than that. Layouts still pending run first.
void bringIntoView(QWidget& control);

// Hides `part` (a panel or an inline form that closes). When it holds the
// keyboard, `heir` (the control that opened it) takes it first, when it can:
// Qt would hand it to whatever follows the part.
void hideGivingFocusTo(QWidget& part, QWidget* heir);

} // namespace vermix::focus
