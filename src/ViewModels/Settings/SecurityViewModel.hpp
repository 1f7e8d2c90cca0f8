#pragma once

// The signed-in user's account security, for the settings screen: whether the
// second factor is on, turning it on (a new secret and its provisioning URI,
// confirmation with a code, the backup codes shown once) and off (with the
// password), and the password change, after which the sign-in service puts
// the new password in the user's saved account. Secrets, codes and passwords
// live only in memory here and are cleared as soon as their sheet closes;
// `clearSecrets` wipes them all (sign-out).

#include "Models/AdminModels.hpp"
#include "ViewModels/ModuleViewModel.hpp"

#include <QString>
#include <QStringList>

#include <optional>

namespace vermix {

class AuthService;

class SecurityViewModel : public ModuleViewModel {
    Q_OBJECT

public:
    // `auth`, when given, outlives the view model (the application state owns both).
    SecurityViewModel(ApiService& api, ToastService& toast, AuthService* auth = nullptr, QObject* parent = nullptr);
    ~SecurityViewModel() override;

    bool isLoadingStatus() const { return m_isLoadingStatus; }
    bool twoFactorEnabled() const { return m_twoFactorEnabled; }
    bool isSettingUp() const { return m_isSettingUp; }
    const std::optional<QString>& setupSecret() const { return m_setupSecret; }
    const std::optional<QString>& setupProvisioningUri() const { return m_setupProvisioningUri; }
    const QString& confirmCode() const { return m_confirmCode; }
    bool isConfirming() const;
    const std::optional<QStringList>& backupCodes() const { return m_backupCodes; }
    bool showDisablePrompt() const { return m_showDisablePrompt; }
    const QString& disablePassword() const { return m_disablePassword; }
    bool isDisabling() const;
    const QString& currentPassword() const { return m_currentPassword; }
    const QString& newPassword() const { return m_newPassword; }
    const QString& confirmNewPassword() const { return m_confirmNewPassword; }
    bool isChangingPassword() const;
    // Each form says its own refusal: the setup sheet's code, the disable
    // sheet's password, the password form's change. A message is cleared when
    // its form sends again.
    const std::optional<QString>& setupError() const { return m_setupError; }
    const std::optional<QString>& disableError() const { return m_disableError; }
    const std::optional<QString>& passwordError() const { return m_passwordError; }

    // Form fields, written by the screens as the user types (no redraw).
    void setConfirmCode(const QString& text) { m_confirmCode = text; }
    void setDisablePassword(const QString& text) { m_disablePassword = text; }
    void setCurrentPassword(const QString& text);
    void setNewPassword(const QString& text);
    void setConfirmNewPassword(const QString& text);
    // Opens or closes the disable sheet; closing it by any route forgets the typed password.
    void setShowDisablePrompt(bool show);

    // The password button's state: all three fields filled, the two new ones
    // equal, no change running.
    bool canChangePassword() const;

    // Reads the status; a failure or a null answer changes nothing.
    QCoro::Task<> load();
    // Each write below ignores a second start while it runs: the server is
    // asked once, and only its one answer is shown.
    QCoro::Task<> beginSetup();
    // Sends the code trimmed of spaces and tabs when it is six characters long.
    QCoro::Task<> confirmSetup();
    void finishSetup();
    void cancelSetup();
    QCoro::Task<> disableTwoFactor();
    QCoro::Task<> changePassword();

    // Forgets every secret, code and typed password (sign-out, screen closed).
    void clearSecrets();

private:
    void endSetup();

    AuthService* m_auth = nullptr;
    bool m_isLoadingStatus = false;
    bool m_twoFactorEnabled = false;
    bool m_isSettingUp = false;
    std::optional<QString> m_setupSecret;
    std::optional<QString> m_setupProvisioningUri;
    QString m_confirmCode;
    std::optional<QStringList> m_backupCodes;
    bool m_showDisablePrompt = false;
    QString m_disablePassword;
    QString m_currentPassword;
    QString m_newPassword;
    QString m_confirmNewPassword;
    std::optional<QString> m_setupError;
    std::optional<QString> m_disableError;
    std::optional<QString> m_passwordError;
};

} // namespace vermix
