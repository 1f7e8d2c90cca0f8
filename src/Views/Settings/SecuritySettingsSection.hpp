/*
 * Declares a settings group that is a view over a SecurityViewModel it does not own. Widgets
 * belong to the section through Qt's parent tree, while the sheets belong to the window and are
 * only tracked here.
 */
#pragma once

// The "Sécurité" group of the settings: the second-factor row (status text,
// "Activer" or "Désactiver") with its two sheets, and the password-change form.

#include "Views/Settings/SettingsSection.hpp"

#include <QPointer>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vermix {

// Declared only, so members that need the complete types are defined in the .cpp file.
class ActivityIndicator;
class CoalescedRefresh;
class GlassPrimaryButton;
class SecurityViewModel;
class TwoFactorDisableSheet;
class TwoFactorSetupSheet;

class SecuritySettingsSection : public SettingsSection {
    Q_OBJECT

public:
    explicit SecuritySettingsSection(SecurityViewModel& vm, QWidget* parent = nullptr);
    // Out of line because destroying the unique_ptr needs the complete CoalescedRefresh.
    ~SecuritySettingsSection() override;

    void refresh();

    QLabel* statusText() const { return m_status; }
    QPushButton* enableButton() const;
    QPushButton* disableButton() const { return m_disable; }
    QLineEdit* currentPasswordField() const { return m_current; }
    QLineEdit* newPasswordField() const { return m_new; }
    QLineEdit* confirmPasswordField() const { return m_confirm; }
    QPushButton* passwordButton() const;
    QLabel* errorLine() const { return m_error; }
    TwoFactorSetupSheet* setupSheet() const;
    TwoFactorDisableSheet* disableSheet() const;

private:
    SecurityViewModel& m_vm;
    QLabel* m_status = nullptr;
    ActivityIndicator* m_statusProgress = nullptr;
    GlassPrimaryButton* m_enable = nullptr;
    QPushButton* m_disable = nullptr;
    QLineEdit* m_current = nullptr;
    QLineEdit* m_new = nullptr;
    QLineEdit* m_confirm = nullptr;
    QLabel* m_error = nullptr;
    GlassPrimaryButton* m_passwordButton = nullptr;
    // If the window deletes a sheet first, the QPointer turns null instead of dangling.
    QPointer<TwoFactorSetupSheet> m_setupSheet;
    QPointer<TwoFactorDisableSheet> m_disableSheet;
    // Declared last, so destroyed first: its callback runs refresh(), which uses the members
    // above.
    std::unique_ptr<CoalescedRefresh> m_coalesced;
};

} // namespace vermix
