/*
 * Declares the form widget, whose controls are all created in the constructor and kept for its
 * whole life. From then on refresh only changes their content, visibility and enabled state, so a
 * pointer taken from an accessor stays good while the sheet exists. The accessors lend the
 * widgets; the sheet's widget tree keeps ownership.
 */
#pragma once

// The asset form, drawn in the window: a new asset, a new component of an
// asset, or an edited asset. Every control reads and writes the view model's
// form; the sheet computes only the years hint under the duration. Rows that
// do not apply are hidden without losing what they hold.

#include "Views/Support/FieldFocusFollower.hpp"

#include <QWidget>

// Forward declarations suffice because these types appear here only as pointers or references.
// FieldFocusFollower is held by value and therefore needs its full header.
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vermix {

class FixedAssetsViewModel;
class GlassPrimaryButton;
class IsoDateField;
class SegmentedPicker;
class SheetBody;

class AssetFormSheet : public QWidget {
    Q_OBJECT

public:
    explicit AssetFormSheet(FixedAssetsViewModel& vm, QWidget* parent = nullptr);

    // Copies the view model's form into the controls; call it after the form or the saving state
    // has changed.
    void refresh();

    QLabel* titleLabel() const { return m_title; }
    QLabel* subtitleLabel() const { return m_subtitle; }
    QLineEdit* nameEdit() const { return m_name; }
    QComboBox* categoryPicker() const { return m_category; }
    QCheckBox* inProgressSwitch() const { return m_inProgress; }
    QCheckBox* depreciableSwitch() const { return m_depreciable; }
    QLineEdit* supplierEdit() const { return m_supplier; }
    IsoDateField* acquisitionDateField() const { return m_acquisitionDate; }
    IsoDateField* serviceDateField() const { return m_serviceDate; }
    QLineEdit* valueEdit() const { return m_value; }
    QLineEdit* residualEdit() const { return m_residual; }
    QLineEdit* durationEdit() const { return m_duration; }
    QLabel* yearsHint() const { return m_yearsHint; }
    SegmentedPicker* methodPicker() const { return m_method; }
    QLineEdit* notesEdit() const { return m_notes; }
    QCheckBox* openingSwitch() const { return m_hasOpening; }
    QWidget* takeoverBox() const { return m_takeover; }
    QLineEdit* openingAmountEdit() const { return m_openingAmount; }
    QPushButton* cancelButton() const { return m_cancel; }
    GlassPrimaryButton* saveButton() const { return m_save; }

private:
    // Held by reference and used by the handlers, so the view model must outlive the sheet.
    FixedAssetsViewModel& m_vm;
    FieldFocusFollower m_focus;
    // True while refresh is writing, which tells the switch handlers that a toggle did not come
    // from the user.
    bool m_refreshing = false;
    QLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
    SheetBody* m_scroll = nullptr;
    QLineEdit* m_name = nullptr;
    QComboBox* m_category = nullptr;
    QCheckBox* m_inProgress = nullptr;
    QLabel* m_inProgressHelp = nullptr;
    QCheckBox* m_depreciable = nullptr;
    QLabel* m_depreciableHelp = nullptr;
    QLineEdit* m_supplier = nullptr;
    IsoDateField* m_acquisitionDate = nullptr;
    IsoDateField* m_serviceDate = nullptr;
    QLineEdit* m_value = nullptr;
    QLineEdit* m_residual = nullptr;
    // Wraps label, field and years hint, so they show and hide as one.
    QWidget* m_durationRow = nullptr;
    QLineEdit* m_duration = nullptr;
    QLabel* m_yearsHint = nullptr;
    QWidget* m_methodRow = nullptr;
    SegmentedPicker* m_method = nullptr;
    QLineEdit* m_notes = nullptr;
    QWidget* m_openingRow = nullptr;
    QCheckBox* m_hasOpening = nullptr;
    QWidget* m_takeover = nullptr;
    IsoDateField* m_openingDate = nullptr;
    QLineEdit* m_openingAmount = nullptr;
    QPushButton* m_cancel = nullptr;
    GlassPrimaryButton* m_save = nullptr;
};

} // namespace vermix
