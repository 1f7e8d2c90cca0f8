#pragma once

// The sheet that names a saved view: what will be kept, the name field, and
// "Annuler" / "Enregistrer". It stays open on a blank name or a refusal; the
// view model closes it after a successful save.

#include "ViewModels/Reporting/ReportingViewModel.hpp"

#include <QDialog>
#include <QPointer>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vermix {

class GlassPrimaryButton;

class SaveViewPrompt : public QDialog {
    Q_OBJECT

public:
    explicit SaveViewPrompt(ReportingViewModel& vm, QWidget* parent = nullptr);

    void refresh();

    QLabel* descriptionLabel() const { return m_description; }
    QLineEdit* nameField() const { return m_name; }
    QPushButton* cancelButton() const { return m_cancel; }
    GlassPrimaryButton* saveButton() const { return m_save; }

private:
    QPointer<ReportingViewModel> m_vm;
    QLabel* m_description = nullptr;
    QLineEdit* m_name = nullptr;
    QPushButton* m_cancel = nullptr;
    GlassPrimaryButton* m_save = nullptr;
};

} // namespace vermix
