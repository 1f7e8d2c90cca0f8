#pragma once

// "Nouveau scénario": the form of one what-if scenario. The amount texts are
// shared by every kind (switching the kind keeps what was typed under the new
// labels); "Ajouter" hands the form to the view model, which adds the
// scenario or answers the message naming the field to correct.

#include "ViewModels/Simulator/CashProjection.hpp"
#include "Views/Support/FieldFocusFollower.hpp"

#include <QDialog>
#include <QPointer>

#include <vector>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QToolButton;

namespace vermix {

class GlassPrimaryButton;
class SimulatorViewModel;

class AddScenarioSheet : public QDialog {
    Q_OBJECT

public:
    explicit AddScenarioSheet(SimulatorViewModel& vm, QWidget* parent = nullptr);

    ScenarioType type() const { return m_type; }
    void setType(ScenarioType type);
    ScenarioForm form() const;

    QToolButton* typeButton(ScenarioType type) const;
    QLineEdit* nameField() const { return m_name; }
    // The visible amount fields of the kind, in order, with their labels.
    std::vector<QLineEdit*> visibleFields() const;
    std::vector<QString> visibleLabels() const;
    QLineEdit* amount1Field() const { return m_amount1; }
    QLineEdit* amount2Field() const { return m_amount2; }
    QLineEdit* durationField() const { return m_duration; }
    QSpinBox* startStepper() const { return m_start; }
    QLabel* startLabel() const { return m_startLabel; }
    QLabel* errorLabel() const { return m_error; }
    QPushButton* cancelButton() const { return m_cancel; }
    GlassPrimaryButton* addButton() const { return m_add; }

    // "Ajouter": adds and closes, or shows the message and stays.
    void addScenario();

private:
    void syncFields();

    QPointer<SimulatorViewModel> m_vm;
    FieldFocusFollower m_focus;
    ScenarioType m_type = ScenarioType::hiring;
    QButtonGroup* m_types = nullptr;
    QLineEdit* m_name = nullptr;
    QLabel* m_label1 = nullptr;
    QLabel* m_label2 = nullptr;
    QLabel* m_label3 = nullptr;
    QWidget* m_field1 = nullptr;
    QWidget* m_field2 = nullptr;
    QWidget* m_field3 = nullptr;
    QLineEdit* m_amount1 = nullptr;
    QLineEdit* m_amount2 = nullptr;
    QLineEdit* m_duration = nullptr;
    QSpinBox* m_start = nullptr;
    QLabel* m_startLabel = nullptr;
    QLabel* m_error = nullptr;
    QPushButton* m_cancel = nullptr;
    GlassPrimaryButton* m_add = nullptr;
};

} // namespace vermix
