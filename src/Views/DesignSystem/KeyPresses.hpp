#pragma once

// One rule for the whole program: a key acts once, as its press means.
// - A key held down, which the system sends again and again (auto-repeat),
//   acts only as its first press: its repeats choose no menu item, press no
//   button, answer no question, run no row's key or shortcut again. Where a
//   repeat has a meaning it keeps it: the arrow keys, Page Up/Down, Home and
//   End move on, and a text field takes its typing and editing (a held letter
//   or Backspace), though never its Entrée, which would send a form again.
// - A menu runs nothing on Entrée (or Space) until the user has chosen one of
//   its items, with the arrow keys or the mouse: Qt's menu would take that
//   key for its first item, so that Entrée pressed twice on a row ran it.

class QApplication;
class QKeyEvent;
class QObject;

namespace vermix::keypresses {

// Once for the application (theme::installAppearance does it).
void install(QApplication& app);

// Whether a repeat of `event` keeps its meaning at `receiver`.
bool keepsRepeat(const QObject& receiver, const QKeyEvent& event);

} // namespace vermix::keypresses
