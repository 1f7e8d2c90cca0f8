#pragma once

// The new-member form: first and last name, e-mail, the masked initial
// password, job title and department (optional), the role among the five a
// member can be given (never owner), "Annuler" and "Ajouter" (a small
// progress indicator and no response while the member is being created).

#include "Views/Support/FieldFocusFollower.hpp"

#include <QWidget>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace vermix {

class GlassPrimaryButton;
class UsersViewModel;

class AddMemberPanel : public QWidget {
    Q_OBJECT

public:
    explicit AddMemberPanel(UsersViewModel& vm, QWidget* parent = nullptr);

    void refresh();
    QLineEdit* firstNameField() const { return m_firstName; }
    QLineEdit* lastNameField() const { return m_lastName; }
    QLineEdit* emailField() const { return m_email; }
    QLineEdit* passwordField() const { return m_password; }
    QLineEdit* jobTitleField() const { return m_jobTitle; }
    QLineEdit* departmentField() const { return m_department; }
    QComboBox* rolePicker() const { return m_role; }
    QPushButton* cancelButton() const { return m_cancel; }
    GlassPrimaryButton* addButton() const { return m_add; }

private:
    UsersViewModel& m_vm;
    FieldFocusFollower m_focus;
    QLineEdit* m_firstName = nullptr;
    QLineEdit* m_lastName = nullptr;
    QLineEdit* m_email = nullptr;
    QLineEdit* m_password = nullptr;
    QLineEdit* m_jobTitle = nullptr;
    QLineEdit* m_department = nullptr;
    QComboBox* m_role = nullptr;
    QPushButton* m_cancel = nullptr;
    GlassPrimaryButton* m_add = nullptr;
};

} // namespace vermix
