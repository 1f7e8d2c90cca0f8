#pragma once

// The content of the sign-in form panel: the e-mail and password step (with the
// saved accounts row) or, while the model waits for a code, the second-factor
// step; and the red error line under the fields. The e-mail field has the
// keyboard when the form first shows (the password once an address is there,
// or once a saved account is chosen). A password filled from a saved account
// is selected whenever the keyboard lands on it, so that typing replaces it.

#include "Views/Login/LoginErrorLine.hpp"
#include "Views/Login/SavedAccountsRow.hpp"
#include "Views/Login/TwoFactorLoginStep.hpp"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QAbstractButton;
class QCheckBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace vermix {

class GlassField;
class GlassPanel;
class GlassPrimaryButton;
class LoginViewModel;

// The content of the form panel: the e-mail and password step, or the second-factor step.
class LoginForm : public QWidget {
    Q_OBJECT

public:
    enum class Field { email, password };

    static constexpr int kMaximumWidth = 380;

    explicit LoginForm(LoginViewModel& vm, QWidget* parent = nullptr);

    // Which of the two text fields has the keyboard focus.
    std::optional<Field> focusedField() const;
    void setFocusedField(std::optional<Field> field);

    QWidget* passwordStep() const { return m_passwordStep; }
    // The second-factor step while it is shown, else null.
    TwoFactorLoginStep* twoFactorStep() const { return m_twoFactor; }
    SavedAccountsRow* savedAccountsRow() const { return m_savedAccounts; }
    QLineEdit* emailEdit() const { return m_email; }
    QLineEdit* passwordEdit() const { return m_password; }
    GlassField* emailField() const { return m_emailField; }
    GlassField* passwordField() const { return m_passwordField; }
    QAbstractButton* eyeButton() const { return m_eye; }
    QCheckBox* rememberMeBox() const { return m_rememberMe; }
    LoginErrorLine* errorLine() const { return m_error; }
    GlassPrimaryButton* loginButton() const { return m_login; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The keyboard's order: each saved account's chip and its cross, e-mail,
    // password, "Rester connecté", the button, and round again.
    std::vector<QWidget*> tabStops() const;

private:
    QWidget* buildPasswordStep();
    void sync();
    void syncFieldSymbols();
    void startLogin();
    // Selects a filled password as the keyboard lands on it; true when `event` is taken.
    bool selectFilledPassword(QObject* watched, QEvent* event);

    LoginViewModel& m_vm;
    QVBoxLayout* m_layout = nullptr;
    QWidget* m_passwordStep = nullptr;
    QPointer<TwoFactorLoginStep> m_twoFactor;
    SavedAccountsRow* m_savedAccounts = nullptr;
    GlassField* m_emailField = nullptr;
    GlassField* m_passwordField = nullptr;
    QLabel* m_envelope = nullptr;
    QLabel* m_lock = nullptr;
    QLineEdit* m_email = nullptr;
    QLineEdit* m_password = nullptr;
    QAbstractButton* m_eye = nullptr;
    QCheckBox* m_rememberMe = nullptr;
    LoginErrorLine* m_error = nullptr;
    GlassPrimaryButton* m_login = nullptr;
    bool m_placedFocus = false;
    // The password shown came from a saved account, not from typing here.
    bool m_passwordFilled = false;
    // The password field took the keyboard from the press under way.
    bool m_passwordFocusByPress = false;
};

} // namespace vermix
