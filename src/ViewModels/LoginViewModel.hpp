#pragma once

// State and actions of the sign-in screen: the e-mail and password form, the
// remember-me switch, the password visibility, the busy flag, the error line,
// the saved accounts and the second-factor step. The form, the second-factor
// step and the saved-accounts row read its getters, redraw on changed() and
// call its actions; each setter emits changed() only when the value changes.
//
// The keychain answers asynchronously: the saved accounts are read when the
// model is created, or when its owner asks (savedAccounts() is empty until
// they arrive: the application asks once the screen is painted), and choosing
// or forgetting an account completes a moment later. Two quick choices never
// mix: only the latest fills the password.
//
// Secrets: the password, the code and the challenge are cleared when the
// second step is left and when a sign-in completes (the screen then closes).
//
// The actions are coroutines; views start them and drop the task. Each one
// re-checks that the model still exists after every suspension, so the
// screen may be destroyed while a sign-in runs.

#include "ViewModels/ViewModelSupport.hpp"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace vermix {

class AuthService;
class KeychainService;

class LoginViewModel : public QObject {
    Q_OBJECT

public:
    static constexpr const char* kDefaultLoginError = "Identifiants incorrects.";
    static constexpr const char* kDefaultCodeError = "Code invalide.";

    // When the saved accounts are first read: at creation, or at the owner's
    // first reloadSavedAccounts().
    enum class SavedAccountsRead { atCreation, whenAsked };

    // Both services must outlive the model.
    LoginViewModel(AuthService& auth, KeychainService& keychain, QObject* parent = nullptr);
    LoginViewModel(AuthService& auth, KeychainService& keychain, SavedAccountsRead read, QObject* parent = nullptr);
    ~LoginViewModel() override;

    const QString& email() const { return m_email; }
    void setEmail(const QString& email);
    const QString& password() const { return m_password; }
    void setPassword(const QString& password);
    bool rememberMe() const { return m_rememberMe; }
    void setRememberMe(bool rememberMe);
    bool isPasswordVisible() const { return m_passwordVisible; }
    void setPasswordVisible(bool visible);
    bool isBusy() const { return m_busy; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    // The normalised e-mails of the saved accounts, in the keychain's order.
    const QStringList& savedAccounts() const { return m_savedAccounts; }
    // True until the first reading of the saved accounts has answered.
    bool isLoadingSavedAccounts() const { return m_loadingSavedAccounts; }
    // The keychain's last failure (French), while the saved accounts could not be read.
    const std::optional<QString>& keychainNotice() const { return m_keychainNotice; }
    bool requiresTwoFactor() const { return m_requiresTwoFactor; }
    const QString& twoFactorCode() const { return m_twoFactorCode; }
    void setTwoFactorCode(const QString& code);
    const std::optional<QString>& pendingChallengeToken() const { return m_pendingChallengeToken; }

    // The trimmed e-mail is not empty, the password (not trimmed) is not empty, and no step runs.
    bool canLogin() const;
    // The trimmed code has at least 6 characters and no step runs.
    bool canVerifyTwoFactor() const;

    // Run on the main thread once a sign-in or a second step succeeded. The
    // sign-in screen sets it. It may delete the screen and this model.
    void setOnSuccess(std::function<void()> onSuccess) { m_onSuccess = std::move(onSuccess); }

    // Fills the e-mail at once and the password from the keychain (empty when it has none).
    QCoro::Task<> selectSavedAccount(QString email);
    // Forgets the account in the keychain and reloads the list; the fields keep their contents.
    // A second forget of an account while the first runs is ignored.
    QCoro::Task<> forgetSavedAccount(QString email);
    // Reads the saved accounts again (the model does it once when created).
    QCoro::Task<> reloadSavedAccounts();

    // First step; does nothing unless canLogin().
    QCoro::Task<> login();
    // Second step; does nothing unless canVerifyTwoFactor() and a challenge is pending.
    QCoro::Task<> verifyTwoFactorCode();
    // Back to the filled form: the code, the challenge and the error are cleared.
    void cancelTwoFactor();

    // Puts the session-expired message (the application's one) on the error line.
    void showSessionExpired();

signals:
    void changed();

private:
    void setBusy(bool busy);
    void setError(std::optional<QString> message);
    void clearSecrets();
    // Reads the saved accounts again when the sign-in was remembered, then
    // clears the secrets and runs the success action.
    QCoro::Task<> succeed();

    AuthService& m_auth;
    KeychainService& m_keychain;

    QString m_email;
    QString m_password;
    bool m_rememberMe = true;
    bool m_passwordVisible = false;
    bool m_busy = false;
    std::optional<QString> m_errorMessage;
    QStringList m_savedAccounts;
    bool m_loadingSavedAccounts = true;
    std::optional<QString> m_keychainNotice;
    bool m_keychainFailed = false; // a keychain failure was reported during the current reading
    bool m_requiresTwoFactor = false;
    QString m_twoFactorCode;
    std::optional<QString> m_pendingChallengeToken;
    std::function<void()> m_onSuccess;

    enum LoadKind { SavedAccountsLoad, AccountSelection };
    LoadGuard m_loads;
    QSet<QString> m_forgetting; // accounts whose forget is under way
};

} // namespace vermix
