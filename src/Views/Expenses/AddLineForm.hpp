#pragma once

// The block of a draft's detail sheet that adds an expense line: category,
// date and description; for a mileage line the vehicle and distance with the
// server's estimate, for any other category the amount including VAT and the
// recoverable VAT. Every field edits the view model's line form; a change of
// distance, date or vehicle asks for a new estimate; "Ajouter" adds the line,
// after which the keyboard is in the first field, or in the field at fault.

#include "Views/Support/FieldFocusFollower.hpp"

#include <QWidget>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;

namespace vermix {

class ActivityIndicator;
class ExpenseReportsViewModel;
class GlassPrimaryButton;

class AddLineForm : public QWidget {
    Q_OBJECT

public:
    explicit AddLineForm(ExpenseReportsViewModel& vm, QWidget* parent = nullptr);

    void refresh();
    QComboBox* categoryPicker() const { return m_category; }
    QDateEdit* datePicker() const { return m_date; }
    QLineEdit* descriptionField() const { return m_description; }
    QComboBox* vehiclePicker() const { return m_vehicle; }
    QLineEdit* distanceField() const { return m_distance; }
    QLineEdit* amountField() const { return m_amount; }
    QLineEdit* vatField() const { return m_vat; }
    QLabel* estimateLabel() const { return m_estimate; }
    QLabel* noVehicleWarning() const { return m_noVehicle; }
    GlassPrimaryButton* addButton() const { return m_add; }
    bool showsMileageFields() const;
    bool showsAmountFields() const;
    bool showsEstimateProgress() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    ExpenseReportsViewModel& m_vm;
    QComboBox* m_category = nullptr;
    QDateEdit* m_date = nullptr;
    QLineEdit* m_description = nullptr;
    QWidget* m_mileage = nullptr;
    QComboBox* m_vehicle = nullptr;
    QLineEdit* m_distance = nullptr;
    ActivityIndicator* m_previewing = nullptr;
    QLabel* m_estimate = nullptr;
    QLabel* m_noVehicle = nullptr;
    QWidget* m_other = nullptr;
    QLineEdit* m_amount = nullptr;
    QLineEdit* m_vat = nullptr;
    GlassPrimaryButton* m_add = nullptr;
    FieldFocusFollower m_focus;
};

} // namespace vermix
