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
// Clicks at one spot carry out one act. Some controls change what stands at
// their own spot when they act: a saved account's cross or a list's bin takes
// its row out and the next row's slides in; a payslip's « Valider » gives way
// to « Marquer payé ». A click on such a control makes its spot an aim: the
// points where that click came down and was let go (a drift while the button
// is held stays in the aim), and where later clicks of the same hand did.
// Until the pointer, with no button held, has left that spot, a click there
// reaches only the aim's own act (the same control of the same record: a try
// again after a refusal, or a press the act under way ignores); whatever else
// stands there gets neither its press nor its release, however many clicks
// and however slow. Once the pointer has left the spot, the wheel has
// scrolled what stands under it or a key was typed, a click acts at once.
// Only a click that acted makes an aim: a control acts when pressed and let go
// on it, so a press dragged off it and let go elsewhere leaves no spot.
// A window over others that closes under a click (every dialog: a sheet, a
// question, a file panel; every popup: a popover, a menu, a list's
// drop-down) makes its spot an aim the same way; a popup's also when the
// click's press came down on the button that opened it and the pointer slid
// onto the item it chose. A window closed by a key or by a click outside it
// makes no aim.

#include <QString>

class QApplication;
class QPoint;
class QWidget;

namespace vermix::doubleclicks {

// Once for the application (theme::installAppearance does it).
void install(QApplication& app);
// The same for the running application, when there is one.
void install();

// Whether a double click on `widget` selects a word: text, which keeps it.
bool selectsText(const QWidget& widget);

// Whether a double click on `widget` keeps its meaning: text, or a part of a
// file panel, a calendar or a scroll bar (or any slider).
bool keepsDoubleClick(const QWidget& widget);

// Marks `control` as changing what stands at its spot when it acts. `act`
// says what it does and to which record ("oublier claire@…", a line's id):
// two controls share it only when a click on either does the same thing.
// Mark it again when the control comes to do another act. Installs the rule
// if need be.
void changesItsSpot(QWidget& control, const QString& act);

// For `closed`, a sheet drawn inside a window, as it closes: when the last
// click, under a pointer that has not left it since, was on it, what it
// uncovers there takes no click until the pointer has moved. Dialogs and
// popups need no call: the rule watches them all.
void closedByClick(const QWidget& closed);

// A widget that paints controls of its own (a list's row buttons) names the
// act of the one at a point, as changesItsSpot does for a widget.
class PaintedControls {
public:
    // The act of the painted control under `global` (screen coordinates)
    // when it changes what stands at its spot; empty otherwise.
    virtual QString spotChangingActAt(const QPoint& global) const = 0;

protected:
    PaintedControls(); // installs the rule if need be
    ~PaintedControls() = default;
    PaintedControls(const PaintedControls&) = default;
    PaintedControls& operator=(const PaintedControls&) = default;
};

} // namespace vermix::doubleclicks
