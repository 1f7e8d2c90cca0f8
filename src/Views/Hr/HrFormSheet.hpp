#pragma once

// The five HR form sheets (new employee, new contract, leave request, time
// entry, payslip) on one frame: the bold title, the labelled fields and
// pickers bound to the view model's form texts in a scrolling column of a
// fixed 520 × 620 sheet, and the action button that runs the form's save. The
// sheet checks nothing itself; the save closes it on success, and a refusal
// gives the keyboard to the field at fault. While the save runs the button
// waits, so a double click sends once.

#include "ViewModels/Hr/HrViewModel.hpp"
#include "Views/Support/FieldFocusFollower.hpp"

#include <QDialog>

#include <functional>
#include <vector>

namespace vermix {

class GlassPrimaryButton;

class HrFormSheet : public QDialog {
    Q_OBJECT
public:
    // `kind` is one of the five form kinds.
    HrFormSheet(HrViewModel& vm, HrSheetKind::Kind kind, QWidget* parent = nullptr);

    HrSheetKind::Kind kind() const { return m_kind; }
    GlassPrimaryButton* actionButton() const { return m_action; }
    // Shows the view model's texts and the button's state.
    void refresh();

    static QString titleFor(HrSheetKind::Kind kind);
    static QString actionTitleFor(HrSheetKind::Kind kind);

private:
    void save();

    HrViewModel& m_vm;
    HrSheetKind::Kind m_kind;
    FieldFocusFollower m_focus;
    GlassPrimaryButton* m_action = nullptr;
    std::vector<std::function<void()>> m_refreshers;
};

} // namespace vermix
