#pragma once

// The question asked before an action that cannot be undone: a warning box
// over the window, "Annuler" its default and Escape button. The record it
// names comes from the server: the name is shown as plain text, without the
// characters that would hide or reorder it, and cut to one line, so that the
// box stays the size of a question whatever the name.

#include <QString>

#include <functional>

class QMessageBox;
class QPushButton;
class QWidget;

namespace vermix {

struct ConfirmationText {
    QString title;       // the window's title
    QString before;      // the question: before + name + after ("Supprimer ", name, " ?")
    QString name;        // as the record has it
    QString after;
    QString detail;      // what follows the action
    QString confirm;     // the button that goes on
};

// Opens the box window-modal over `parent`'s window; it deletes itself once
// closed, giving the keyboard back to the widget that had it. `onConfirm` runs
// when the user picks the confirm button. Answers the box, and the confirm
// button through `confirmButton` when given.
QMessageBox* openConfirmation(QWidget* parent, const ConfirmationText& text, std::function<void()> onConfirm,
                              QPushButton** confirmButton = nullptr);

} // namespace vermix
