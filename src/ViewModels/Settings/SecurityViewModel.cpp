#include "ViewModels/Settings/SecurityViewModel.hpp"

#include "Services/APIService.hpp"
#include "Services/TextTrim.hpp"

namespace vermix {

namespace {

const QString kStatusPath = QStringLiteral("/api/v1/auth/2fa/status");
const QString kSetupPath = QStringLiteral("/api/v1/auth/2fa/setup");
const QString kConfirmPath = QStringLiteral("/api/v1/auth/2fa/confirm");
const QString kDisablePath = QStringLiteral("/api/v1/auth/2fa/disable");
const QString kChangePasswordPath = QStringLiteral("/api/v1/auth/change-password");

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
    text.reset();
}

void wipe(std::optional<QStringList>& codes)
{
    if (codes)
        for (QString& code : *codes)
            wipe(code);
    codes.reset();
}

} // namespace

SecurityViewModel::SecurityViewModel(ApiService& api, ToastService& toast, QObject* parent)
    : ModuleViewModel(api, toast, parent)
{
}

SecurityViewModel::~SecurityViewModel()
{
    clearSecrets();
}

void SecurityViewModel::setCurrentPassword(const QString& text)
{
    m_currentPassword = text;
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
    if (!show)
        wipe(m_disablePassword);
    if (m_showDisablePrompt == show)
        return;
    m_showDisablePrompt = show;
    notify();
}

bool SecurityViewModel::canChangePassword() const
{
    return !m_currentPassword.isEmpty() && !m_newPassword.isEmpty() && m_newPassword == m_confirmNewPassword
        && !m_isChangingPassword;
}

QCoro::Task<> SecurityViewModel::load()
{
    QPointer<SecurityViewModel> self(this);
    const LoadGuard::Token token = loads().begin();
    m_isLoadingStatus = true;
    notify();
    auto status = co_await attempt(api().get<std::optional<TwoFactorStatusDto>>(kStatusPath));
    if (!self || !loads().isCurrent(token))
        co_return;
    // A failed read says nothing about the account: the row keeps its state.
    if (status.ok() && *status.value)
        m_twoFactorEnabled = (*status.value)->enabled;
    m_isLoadingStatus = false;
    notify();
}

QCoro::Task<> SecurityViewModel::beginSetup()
{
    QPointer<SecurityViewModel> self(this);
    m_errorMessage.reset();
    notify();
    auto setup = co_await attempt(api().post<TwoFactorSetupDto>(kSetupPath, EmptyResponse {}));
    if (!self)
        co_return;
    if (!setup.ok()) {
        showToast(QStringLiteral("Impossible de démarrer la configuration : ") + setup.error, ToastType::error);
        notify();
        co_return;
    }
    wipe(m_setupSecret);
    wipe(m_setupProvisioningUri);
    m_setupSecret = qstr(setup.value->secret);
    m_setupProvisioningUri = qstr(setup.value->provisioningUri);
    std::fill(setup.value->secret.begin(), setup.value->secret.end(), '\0');
    wipe(m_confirmCode);
    wipe(m_backupCodes);
    m_isSettingUp = true;
    notify();
}

QCoro::Task<> SecurityViewModel::confirmSetup()
{
    const QString code = trimSpacesAndTabs(m_confirmCode);
    if (code.size() != 6)
        co_return;
    QPointer<SecurityViewModel> self(this);
    m_isConfirming = true;
    m_errorMessage.reset();
    notify();
    const TwoFactorConfirmBody body {stdstr(code)};
    auto confirmed = co_await attempt(api().post<TwoFactorConfirmDto>(kConfirmPath, body));
    if (!self)
        co_return;
    if (confirmed.ok()) {
        QStringList codes;
        for (std::string& backup : confirmed.value->backupCodes) {
            codes << qstr(backup);
            std::fill(backup.begin(), backup.end(), '\0');
        }
        m_backupCodes = std::move(codes);
        m_twoFactorEnabled = true;
        showToast(QStringLiteral("Double authentification activée."), ToastType::success);
    } else {
        m_errorMessage = QStringLiteral("Code invalide : ") + confirmed.error;
    }
    m_isConfirming = false;
    notify();
}

void SecurityViewModel::endSetup()
{
    m_isSettingUp = false;
    wipe(m_setupSecret);
    wipe(m_setupProvisioningUri);
    wipe(m_confirmCode);
    wipe(m_backupCodes);
    notify();
}

void SecurityViewModel::finishSetup()
{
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
    m_isDisabling = true;
    m_errorMessage.reset();
    notify();
    const TwoFactorDisableBody body {stdstr(m_disablePassword)};
    auto disabled = co_await attempt(api().post<EmptyResponse>(kDisablePath, body));
    if (!self)
        co_return;
    if (disabled.ok()) {
        m_twoFactorEnabled = false;
        m_showDisablePrompt = false;
        wipe(m_disablePassword);
        showToast(QStringLiteral("Double authentification désactivée."), ToastType::success);
    } else if (disabled.status == 400 || disabled.status == 401 || disabled.status == 403 || disabled.status == 422) {
        m_errorMessage = QStringLiteral("Mot de passe incorrect.");
    } else {
        // An unreachable server is not a wrong password.
        m_errorMessage = QStringLiteral("Désactivation impossible : ") + disabled.error;
    }
    m_isDisabling = false;
    notify();
}

QCoro::Task<> SecurityViewModel::changePassword()
{
    if (!canChangePassword())
        co_return;
    QPointer<SecurityViewModel> self(this);
    m_isChangingPassword = true;
    m_errorMessage.reset();
    notify();
    const ChangePasswordBody body {stdstr(m_currentPassword), stdstr(m_newPassword)};
    auto changed = co_await attempt(api().post<EmptyResponse>(kChangePasswordPath, body));
    if (!self)
        co_return;
    if (changed.ok()) {
        wipe(m_currentPassword);
        wipe(m_newPassword);
        wipe(m_confirmNewPassword);
        showToast(QStringLiteral("Mot de passe modifié. Vous resterez connecté sur cet appareil."), ToastType::success);
    } else {
        m_errorMessage = QStringLiteral("Impossible de changer le mot de passe : ") + changed.error;
    }
    m_isChangingPassword = false;
    notify();
}

void SecurityViewModel::clearSecrets()
{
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
