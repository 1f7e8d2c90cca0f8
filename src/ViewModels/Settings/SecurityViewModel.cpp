/*
 * Manages the user's second factor and password change, keeping typed secrets and server-issued
 * codes in members until they are wiped. Turning the factor on takes three steps: beginSetup()
 * stores a secret and opens the sheet, confirmSetup() sends the code and stores the backup codes,
 * and finishSetup() or cancelSetup() closes the sheet and wipes it all. Each request goes through
 * runWrite() under its own key, which the isConfirming(), isDisabling() and isChangingPassword()
 * queries read back. Refusals of a code or password land in the error member of their form rather
 * than in a toast.
 */
#include "ViewModels/Settings/SecurityViewModel.hpp"

#include "Services/APIService.hpp"
#include "Services/AuthService.hpp"
#include "Services/TextTrim.hpp"

namespace vermix {

namespace {

const QString kStatusPath = QStringLiteral("/api/v1/auth/2fa/status");
const QString kSetupPath = QStringLiteral("/api/v1/auth/2fa/setup");
const QString kConfirmPath = QStringLiteral("/api/v1/auth/2fa/confirm");
const QString kDisablePath = QStringLiteral("/api/v1/auth/2fa/disable");
const QString kChangePasswordPath = QStringLiteral("/api/v1/auth/change-password");

// The isWriting() queries below use the same keys as the runWrite() calls, so each pair must share
// its constant.
const QString kSetupWrite = QStringLiteral("setup");
const QString kConfirmWrite = QStringLiteral("confirm");
const QString kDisableWrite = QStringLiteral("disable");
const QString kPasswordWrite = QStringLiteral("password");

// Overwrites a secret's characters before letting it go.
void wipe(QString& text)
{
    text.fill(QLatin1Char(' '));
    text.clear();
}

void wipe(std::optional<QString>& text)
{
    if (text)
        wipe(*text);
    // The optional ends up empty rather than holding an empty string, so the getters report that
    // there is no secret at all.
    text.reset();
}

void wipe(std::string& text)
{
    std::fill(text.begin(), text.end(), '\0');
    text.clear();
}

void wipe(std::optional<QStringList>& codes)
{
    if (codes)
        for (QString& code : *codes)
            wipe(code);
    codes.reset();
}

} // namespace

SecurityViewModel::SecurityViewModel(ApiService& api, ToastService& toast, AuthService* auth, QObject* parent)
    : ModuleViewModel(api, toast, parent)
    , m_auth(auth)
{
}

SecurityViewModel::~SecurityViewModel()
{
    // Covers a view model destroyed without a sign-out.
    clearSecrets();
}

void SecurityViewModel::setCurrentPassword(const QString& text)
{
    m_currentPassword = text;
    // The three password fields notify because canChangePassword() depends on them, and the button
    // has to follow the typing.
    notify();
}

void SecurityViewModel::setNewPassword(const QString& text)
{
    m_newPassword = text;
    notify();
}

void SecurityViewModel::setConfirmNewPassword(const QString& text)
{
    m_confirmNewPassword = text;
    notify();
}

void SecurityViewModel::setShowDisablePrompt(bool show)
{
    // Comes before the equality test, so closing an already closed prompt still forgets the typed
    // password.
    if (!show)
        wipe(m_disablePassword);
    if (m_showDisablePrompt == show)
        return;
    m_showDisablePrompt = show;
    notify();
}

bool SecurityViewModel::isConfirming() const
{
    return isWriting(kConfirmWrite);
}

bool SecurityViewModel::isDisabling() const
{
    return isWriting(kDisableWrite);
}

bool SecurityViewModel::isChangingPassword() const
{
    return isWriting(kPasswordWrite);
}

bool SecurityViewModel::canChangePassword() const
{
    // The confirmation needs no emptiness test of its own: being equal to a non-empty new
    // password, it can't be empty.
    return !m_currentPassword.isEmpty() && !m_newPassword.isEmpty() && m_newPassword == m_confirmNewPassword
        && !isChangingPassword();
}

QCoro::Task<> SecurityViewModel::load()
{
    QPointer<SecurityViewModel> self(this);
    const LoadGuard::Token token = loads().begin();
    m_isLoadingStatus = true;
    notify();
    // Two things can be missing here: the read itself may fail, or it may succeed with a null
    // answer, which is why the value is an optional inside the outcome.
    auto status = co_await attempt(api().get<std::optional<TwoFactorStatusDto>>(kStatusPath));
    if (!self || !loads().isCurrent(token))
        co_return;
    // A failed read says nothing about the account: the row keeps its state.
    if (status.ok() && *status.value)
        m_twoFactorEnabled = (*status.value)->enabled;
    // Lowered after a failed read too, so the row doesn't stay in its loading state. A superseded
    // load has already returned and leaves the flag to the newer one.
    m_isLoadingStatus = false;
    notify();
}

QCoro::Task<> SecurityViewModel::beginSetup()
{
    WriteSteps<TwoFactorSetupDto> steps;
    steps.failurePrefix = QStringLiteral("Impossible de démarrer la configuration : ");
    // Old values are wiped before the new ones are assigned, since plain assignment would drop
    // them without overwriting. The sheet opens only here, so a refused start leaves it closed,
    // and a code or backup codes from an earlier attempt don't reappear in it.
    steps.onSuccess = [this](const TwoFactorSetupDto& setup) {
        wipe(m_setupSecret);
        wipe(m_setupProvisioningUri);
        m_setupSecret = qstr(setup.secret);
        m_setupProvisioningUri = qstr(setup.provisioningUri);
        wipe(m_confirmCode);
        wipe(m_backupCodes);
        m_isSettingUp = true;
    };
    const WriteRequest<TwoFactorSetupDto> request = [this] {
        // Cleared inside the request rather than before runWrite(), so an ignored second start
        // doesn't erase a message.
        m_setupError.reset();
        return api().post<TwoFactorSetupDto>(kSetupPath, EmptyResponse {});
    };
    Outcome<TwoFactorSetupDto> setup = co_await runWrite<TwoFactorSetupDto>(kSetupWrite, request, std::move(steps));
    // onSuccess copied the secret into the member, so the returned outcome still holds its own and
    // is wiped separately. Only a local is touched, which is why no check that the view model is
    // alive is needed.
    if (setup.value)
        wipe(setup.value->secret);
}

QCoro::Task<> SecurityViewModel::confirmSetup()
{
    // A code of the wrong length is dropped without a message: " 12345" trims to five characters
    // and nothing is sent. Only the length is checked, not that the characters are digits.
    const QString code = trimSpacesAndTabs(m_confirmCode);
    if (code.size() != 6)
        co_return;
    WriteSteps<TwoFactorConfirmDto> steps;
    steps.toastOnFailure = false;
    steps.onFailure = [this](const QString& error) { m_setupError = QStringLiteral("Code invalide : ") + error; };
    // m_isSettingUp stays true, so the sheet remains open to show the backup codes until
    // finishSetup() or cancelSetup().
    steps.onSuccess = [this](const TwoFactorConfirmDto& confirmed) {
        QStringList codes;
        for (const std::string& backup : confirmed.backupCodes)
            codes << qstr(backup);
        m_backupCodes = std::move(codes);
        m_twoFactorEnabled = true;
    };
    steps.successMessage = [](const TwoFactorConfirmDto&) { return QStringLiteral("Double authentification activée."); };
    const WriteRequest<TwoFactorConfirmDto> request = [this, body = TwoFactorConfirmBody {stdstr(code)}] {
        m_setupError.reset();
        return api().post<TwoFactorConfirmDto>(kConfirmPath, body);
    };
    Outcome<TwoFactorConfirmDto> confirmed =
        co_await runWrite<TwoFactorConfirmDto>(kConfirmWrite, request, std::move(steps));
    // These are the server's strings, separate from the copies now in m_backupCodes, which must
    // survive for display.
    if (confirmed.value)
        for (std::string& backup : confirmed.value->backupCodes)
            wipe(backup);
}

void SecurityViewModel::endSetup()
{
    // Leaves m_twoFactorEnabled alone: closing the sheet after a confirmed code doesn't turn the
    // factor off.
    m_isSettingUp = false;
    wipe(m_setupSecret);
    wipe(m_setupProvisioningUri);
    wipe(m_confirmCode);
    wipe(m_backupCodes);
    notify();
}

void SecurityViewModel::finishSetup()
{
    // Nothing is sent, because confirmSetup() has already enabled the factor on the server.
    endSetup();
}

void SecurityViewModel::cancelSetup()
{
    // The backup codes go too: once the sheet is closed they are never shown again.
    endSetup();
}

QCoro::Task<> SecurityViewModel::disableTwoFactor()
{
    if (m_disablePassword.isEmpty())
        co_return;
    QPointer<SecurityViewModel> self(this);
    WriteSteps<EmptyResponse> steps;
    steps.toastOnFailure = false;
    // The prompt closes only on success; after a refusal it stays open with the typed password,
    // next to the error.
    steps.onSuccess = [this](const EmptyResponse&) {
        m_twoFactorEnabled = false;
        m_showDisablePrompt = false;
        wipe(m_disablePassword);
    };
    steps.successMessage = [](const EmptyResponse&) { return QStringLiteral("Double authentification désactivée."); };
    // The password is copied into the body now, so editing the field during the request doesn't
    // change what is sent.
    const WriteRequest<EmptyResponse> request = [this, body = TwoFactorDisableBody {stdstr(m_disablePassword)}] {
        m_disableError.reset();
        return api().post<EmptyResponse>(kDisablePath, body);
    };
    const Outcome<EmptyResponse> disabled = co_await runWrite<EmptyResponse>(kDisableWrite, request, std::move(steps));
    // An ignored second start is neither a success nor a refusal, so it must not write an error
    // over the running request's state.
    if (!self || disabled.ok() || disabled.ignored)
        co_return;
    // Handled here rather than in onFailure, which receives only the error text, because the
    // wording depends on the status. A 401 reads as a wrong password, while a 500 shows the server
    // error.
    if (disabled.status == 400 || disabled.status == 401 || disabled.status == 403 || disabled.status == 422)
        m_disableError = QStringLiteral("Mot de passe incorrect.");
    else
        // An unreachable server is not a wrong password.
        m_disableError = QStringLiteral("Désactivation impossible : ") + disabled.error;
    notify();
}

QCoro::Task<> SecurityViewModel::changePassword()
{
    if (!canChangePassword())
        co_return;
    QPointer<SecurityViewModel> self(this);
    // Kept past the form's wiping, for the saved account.
    QString newPassword = m_newPassword;
    WriteSteps<EmptyResponse> steps;
    steps.toastOnFailure = false;
    // A failure keeps the three fields, so the user can correct one and send again.
    steps.onFailure = [this](const QString& error) {
        m_passwordError = QStringLiteral("Impossible de changer le mot de passe : ") + error;
    };
    steps.onSuccess = [this](const EmptyResponse&) {
        wipe(m_currentPassword);
        wipe(m_newPassword);
        wipe(m_confirmNewPassword);
    };
    steps.successMessage = [](const EmptyResponse&) {
        return QStringLiteral("Mot de passe modifié. Vous resterez connecté sur cet appareil.");
    };
    // The body takes its own copies of both passwords, so it doesn't depend on the fields that
    // onSuccess wipes.
    const WriteRequest<EmptyResponse> request =
        [this, body = ChangePasswordBody {stdstr(m_currentPassword), stdstr(m_newPassword)}] {
            m_passwordError.reset();
            return api().post<EmptyResponse>(kChangePasswordPath, body);
        };
    const Outcome<EmptyResponse> changed = co_await runWrite<EmptyResponse>(kPasswordWrite, request, std::move(steps));
    // A saved account left with the old password would sign in with it and be refused.
    if (self && changed.ok() && m_auth)
        co_await m_auth->passwordChanged(newPassword);
    // Reached whether the change succeeded or failed, and even if the view model is gone, since
    // this copy belongs to the coroutine.
    wipe(newPassword);
}

void SecurityViewModel::clearSecrets()
{
    // Wider than endSetup(): it also closes the disable prompt and empties the password form. The
    // single notify() comes last, so listeners never see a half-cleared state.
    m_isSettingUp = false;
    m_showDisablePrompt = false;
    wipe(m_setupSecret);
    wipe(m_setupProvisioningUri);
    wipe(m_confirmCode);
    wipe(m_backupCodes);
    wipe(m_disablePassword);
    wipe(m_currentPassword);
    wipe(m_newPassword);
    wipe(m_confirmNewPassword);
    notify();
}

} // namespace vermix
