#pragma once

// The "Nouvelle note de frais" sheet: for an owner or administrator, the
// member concerned (by their sign-in account); the period and optional notes.
// "Créer" creates the report (the view model then opens its detail in place of
// this sheet), "Annuler" closes it and leaves the texts in the form.

#include "Views/Support/FieldFocusFollower.hpp"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace vermix {

class ExpenseReportsViewModel;
class GlassPrimaryButton;

class NewReportSheet : public QDialog {
    Q_OBJECT

public:
    explicit NewReportSheet(ExpenseReportsViewModel& vm, QWidget* parent = nullptr);

    void refresh();
    bool showsPersonPicker() const;
    QComboBox* personPicker() const { return m_person; }
    QLineEdit* periodField() const { return m_period; }
    QLineEdit* notesField() const { return m_notes; }
    QPushButton* cancelButton() const { return m_cancel; }
    GlassPrimaryButton* createButton() const { return m_create; }

private:
    ExpenseReportsViewModel& m_vm;
    FieldFocusFollower m_focus;
    QWidget* m_personBlock = nullptr;
    QComboBox* m_person = nullptr;
    QLineEdit* m_period = nullptr;
    QLineEdit* m_notes = nullptr;
    QPushButton* m_cancel = nullptr;
    GlassPrimaryButton* m_create = nullptr;
};

} // namespace vermix
