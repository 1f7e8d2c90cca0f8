#pragma once

// The "Nouveau véhicule" sheet: label, fiscal power (1 to 20 CV), vehicle
// type and fuel from the configuration. Every field edits the view model's
// vehicle form; "Créer" saves (the view model closes the sheet on success),
// "Annuler" closes it and leaves the texts in the form.

#include "Views/Support/FieldFocusFollower.hpp"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace vermix {

class ExpenseReportsViewModel;
class GlassPrimaryButton;

class VehicleFormSheet : public QDialog {
    Q_OBJECT

public:
    explicit VehicleFormSheet(ExpenseReportsViewModel& vm, QWidget* parent = nullptr);

    void refresh();
    QLineEdit* labelField() const { return m_label; }
    QSpinBox* powerStepper() const { return m_power; }
    QComboBox* typePicker() const { return m_type; }
    QComboBox* fuelPicker() const { return m_fuel; }
    QPushButton* cancelButton() const { return m_cancel; }
    GlassPrimaryButton* createButton() const { return m_create; }

private:
    ExpenseReportsViewModel& m_vm;
    FieldFocusFollower m_focus;
    QLineEdit* m_label = nullptr;
    QSpinBox* m_power = nullptr;
    QComboBox* m_type = nullptr;
    QComboBox* m_fuel = nullptr;
    QPushButton* m_cancel = nullptr;
    GlassPrimaryButton* m_create = nullptr;
    bool m_shownConfig = false;
};

} // namespace vermix
