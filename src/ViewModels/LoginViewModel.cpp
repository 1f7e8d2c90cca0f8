/*
 * Holds the state of the sign-in form and drives password login, the optional second-factor step
 * and the list of remembered accounts. login() either finishes through succeed() or stores a
 * challenge token that verifyTwoFactorCode() needs. Each coroutine guards itself with a QPointer,
 * since the model may be destroyed while it waits, and changed() tells observers to read the state
 * again.
 */
#include "ViewModels/LoginViewModel.hpp"

#include "Services/AuthService.hpp"
#include "Services/KeychainService.hpp"
#include "ViewModels/AppState.hpp"
#include "ViewModels/ViewModelSupport.hpp"

#include <QPointer>

#include <utility>

namespace vermix {

LoginViewModel::LoginViewModel(AuthService& auth, KeychainService& keychain, QObject* parent)
    : LoginViewModel(auth, keychain, SavedAccountsRead::atCreation, parent)
{
}

LoginViewModel::LoginViewModel(AuthService& auth, KeychainService& keychain, SavedAccountsRead read, QObject* parent)
    : QObject(parent)
    , m_auth(auth)
    , m_keychain(keychain)
{
    // Connected before the first read below, so a failure during that read is heard. The flag is
    // set even when the message repeats, otherwise reloadSavedAccounts() would clear a notice that
    // still applies.
    connect(&m_keychain, &KeychainService::failed, this, [this](const QString& message) {
        m_keychainFailed = true;
        if (m_keychainNotice == message)
            return;
        m_keychainNotice = message;
        emit changed();
    });
    // The returned task is not awaited: it runs on by itself and reports through changed().
    if (read == SavedAccountsRead::atCreation)
        reloadSavedAccounts();
}

LoginViewModel::~LoginViewModel() = default;

void LoginViewModel::setEmail(const QString& email)
{
    // Unchanged values return early here and in the setters below, so a view that writes back what
    // it was just given does not trigger another changed().
    if (m_email == email)
        return;
    m_email = email;
    emit changed();
}

void LoginViewModel::setPassword(const QString& password)
{
    if (m_password == password)
        return;
    m_password = password;
    emit changed();
}

void LoginViewModel::setRememberMe(bool rememberMe)
{
    if (m_rememberMe == rememberMe)
        return;
    m_rememberMe = rememberMe;
    emit changed();
}

void LoginViewModel::setPasswordVisible(bool visible)
{
    if (m_passwordVisible == visible)
        return;
    m_passwordVisible = visible;
    emit changed();
}

void LoginViewModel::setTwoFactorCode(const QString& code)
{
    if (m_twoFactorCode == code)
        return;
    m_twoFactorCode = code;
    emit changed();
}

void LoginViewModel::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit changed();
}

void LoginViewModel::setError(std::optional<QString> message)
{
    if (m_errorMessage == message)
        return;
    m_errorMessage = std::move(message);
    emit changed();
}

bool LoginViewModel::canLogin() const
{
    return !trimSpacesAndTabs(m_email).isEmpty() && !m_password.isEmpty() && !m_busy;
}

bool LoginViewModel::canVerifyTwoFactor() const
{
    // Counts characters after trimming: " 123456 " gives 6 and passes, " 12345" gives 5 and does
    // not. Digits are not checked.
    return trimSpacesAndTabs(m_twoFactorCode).size() >= 6 && !m_busy;
}

QCoro::Task<> LoginViewModel::reloadSavedAccounts()
{
    QPointer<LoginViewModel> self(this);
    const LoadGuard::Token token = m_loads.begin(SavedAccountsLoad);
    // Reset before the read so that, afterwards, the flag tells whether a failure was signalled
    // since this reload began.
    m_keychainFailed = false;
    QStringList emails = co_await m_keychain.savedAccountEmails();
    if (!self || !m_loads.isCurrent(token, SavedAccountsLoad))
        co_return;
    m_savedAccounts = std::move(emails);
    m_loadingSavedAccounts = false;
    if (!m_keychain.isAnswering())
        m_keychainNotice = KeychainService::notAnsweringMessage(); // said before this screen existed
    else if (!m_keychainFailed)
        m_keychainNotice.reset();
    emit changed();
}

QCoro::Task<> LoginViewModel::selectSavedAccount(QString email)
{
    QPointer<LoginViewModel> self(this);
    // Selections have their own load kind, so reloading the account list does not cancel one in
    // progress.
    const LoadGuard::Token token = m_loads.begin(AccountSelection);
    setEmail(email);
    const std::optional<QString> saved = co_await m_keychain.savedPassword(email);
    // A later choice wins: its password must not land next to this e-mail.
    if (!self || !m_loads.isCurrent(token, AccountSelection))
        co_return;
    // An account without a saved password empties the field, so the password of the previous
    // choice does not remain.
    setPassword(saved.value_or(QString()));
}

QCoro::Task<> LoginViewModel::forgetSavedAccount(QString email)
{
    // An e-mail already being forgotten is ignored; its entry is removed once the keychain call
    // returns, before the list is read again.
    if (m_forgetting.contains(email))
        co_return;
    QPointer<LoginViewModel> self(this);
    m_forgetting.insert(email);
    co_await m_keychain.forgetAccount(email);
    if (!self)
        co_return;
    m_forgetting.remove(email);
    co_await reloadSavedAccounts();
}

void LoginViewModel::clearSecrets()
{
    m_password.clear();
    m_twoFactorCode.clear();
    m_pendingChallengeToken.reset();
    emit changed();
}

QCoro::Task<> LoginViewModel::succeed()
{
    // With the remember option on, the account list is read again before the screen is told to
    // close.
    if (m_rememberMe) {
        QPointer<LoginViewModel> self(this);
        co_await reloadSavedAccounts();
        if (!self)
            co_return;
    }
    // The screen closes now: nothing secret stays behind in the model.
    clearSecrets();
    // The callback is copied to a local because it may destroy this model, and with it the member
    // being called. Nothing after the call touches the model, and callers check their own
    // QPointer.
    const std::function<void()> onSuccess = m_onSuccess;
    if (onSuccess)
        onSuccess();
}

QCoro::Task<> LoginViewModel::login()
{
    // canLogin() is false while busy, so a second call during a pending login sends nothing.
    if (!canLogin())
        co_return;
    QPointer<LoginViewModel> self(this);
    setError(std::nullopt);
    setBusy(true);

    // The e-mail is trimmed but the password goes out exactly as typed, since spaces may belong to
    // it.
    const LoginResult result = co_await m_auth.login(trimSpacesAndTabs(m_email), m_password, m_rememberMe);
    if (!self)
        co_return;

    // Tested before success, as this answer is neither a completed login nor an error. The fields
    // are set directly so that one changed() announces the whole switch to the code step.
    if (result.requiresTwoFactor) {
        m_pendingChallengeToken = result.challengeToken ? std::optional(qstr(*result.challengeToken))
                                                        : std::nullopt;
        m_requiresTwoFactor = true;
        m_twoFactorCode.clear();
        m_busy = false;
        emit changed();
        co_return;
    }
    if (result.success) {
        co_await succeed();
        if (!self)
            co_return;
    } else {
        setError(result.error ? qstr(*result.error) : QString::fromUtf8(kDefaultLoginError));
    }
    setBusy(false);
}

QCoro::Task<> LoginViewModel::verifyTwoFactorCode()
{
    if (!canVerifyTwoFactor() || !m_pendingChallengeToken)
        co_return;
    QPointer<LoginViewModel> self(this);
    setError(std::nullopt);
    setBusy(true);

    const LoginResult result =
        co_await m_auth.verifyTwoFactor(*m_pendingChallengeToken, trimSpacesAndTabs(m_twoFactorCode), m_rememberMe);
    if (!self)
        co_return;

    if (result.success) {
        co_await succeed();
        if (!self)
            co_return;
    } else {
        // The challenge token is kept after a refused code, so another code can be tried without
        // logging in again.
        setError(result.error ? qstr(*result.error) : QString::fromUtf8(kDefaultCodeError));
    }
    setBusy(false);
}

// Returns to the password step with the e-mail and password still filled in; dropping the token
// makes verifyTwoFactorCode() return at once until a new challenge arrives.
void LoginViewModel::cancelTwoFactor()
{
    m_requiresTwoFactor = false;
    m_twoFactorCode.clear();
    m_pendingChallengeToken.reset();
    m_errorMessage.reset();
    emit changed();
}

void LoginViewModel::showSessionExpired()
{
    setError(AppState::sessionExpiredMessage());
}

} // namespace vermix
