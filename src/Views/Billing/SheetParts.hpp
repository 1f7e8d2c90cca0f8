#pragma once

// What the billing sheets share: the bold title, a text field bound to
// a view-model text, a labelled numeric row, the "Annuler" button and the
// closing row of actions.

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <functional>

class QVBoxLayout;

namespace vermix {
class GlassPrimaryButton;
}

namespace vermix::sheetparts {

QLabel* title(const QString& text);

// A field whose edits go to `write`; its accessible name is the hint text or `name`.
QLineEdit* field(const QString& hint, std::function<void(const QString&)> write, QWidget* context,
                 const QString& name = {});

// "Label :" [field] ["%"], centred vertically.
QWidget* labelledRow(const QString& label, QLineEdit* field, int width, bool percent);

QPushButton* cancelButton();

// The last row of a sheet, added to `column`: "Annuler" on the left, the
// primary action `confirmLabel` on the right.
struct ActionRow {
    QPushButton* cancel = nullptr;
    GlassPrimaryButton* confirm = nullptr;
};
ActionRow actionRow(QVBoxLayout* column, const QString& confirmLabel);

// One checkable segment of a segmented choice ("Type : Standard" and the like).
QPushButton* segment(const QString& label, const QString& accessibleName);

// Replaces the text unless it is already the same (keeps the cursor while typing).
void setIfDifferent(QLineEdit* edit, const QString& text);

} // namespace vermix::sheetparts
