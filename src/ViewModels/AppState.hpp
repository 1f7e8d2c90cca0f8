#pragma once

// The root object of the application: the phase shown (splash, sign-in,
// shell) and the one instance of every service, owned for the life of the
// process. Module entry views receive it and build their view models from
// its services.

#include "Models/CoreModels.hpp"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

class QSettings;

namespace vermix {

class ApiService;
class AuthService;
class CryptoService;
class KeychainService;
class LocalCacheService;
class SecretStore;
class ToastService;
class UpdateService;

class AppState : public QObject {
    Q_OBJECT
public:
    enum class Phase { splash, login, shell };

    // Seams for tests and the try-out; the defaults are the real ones.
    struct Options {
        QString settingsResource = QStringLiteral(":/appsettings.json");
        QString dataFolder;                      // empty: the user's application data folder
        std::shared_ptr<SecretStore> secretStore; // null: the system keychain
        QSettings* settings = nullptr;           // null: the application's settings
        std::optional<bool> e2eEnabled;          // unset: from VERMIX_E2E
    };

    // The text shown on the sign-in screen's error line after a session ended
    // because its token could not be renewed.
    static QString sessionExpiredMessage();

    explicit AppState(QObject* parent = nullptr);
    AppState(Options options, QObject* parent = nullptr);
    ~AppState() override;

    Phase phase() const { return m_phase; }
    void setPhase(Phase phase);

    const AppConfig& config() const { return m_config; }
    CryptoService& crypto() const { return *m_crypto; }
    ApiService& api() const { return *m_api; }
    KeychainService& keychain() const { return *m_keychain; }
    AuthService& auth() const { return *m_auth; }
    LocalCacheService& cache() const { return *m_cache; }
    ToastService& toast() const { return *m_toast; }
    UpdateService& updater() const { return *m_updater; }

    // Starts the keychain's part of the start-up (reading the stored token) at
    // once, before the window is built: bootstrap() then awaits that read.
    void readSessionAhead();
    // The start-up sequence: installs the refresh and session-expired handlers,
    // restores the session and picks the phase. Never throws. The background
    // update check follows a moment later, once the chosen screen is painted.
    QCoro::Task<> bootstrap();
    static constexpr int kBackgroundUpdateCheckDelayMs = 1000;
    // Signs out at once: the session ends and the sign-in screen comes; the
    // server is told in the background.
    void logout();
    // Before the program exits: a sign-out still under way is given up to
    // `bound` to finish (its request answered, renewed and sent again when
    // refused, its tokens deleted), the event loop turning meanwhile. Returns
    // at once when none is.
    void finishSignOut(std::chrono::milliseconds bound = kSignOutBeforeExit);
    // Up to four new connections to the server (a key exchange of its own
    // when the channel had none ready, the request, its renewal, its resend),
    // each with its TLS handshake, on a line slow enough that each takes a
    // second to open; short enough that a program closing never seems stuck.
    static constexpr std::chrono::milliseconds kSignOutBeforeExit {5000};

    // A message the next sign-in screen shows on its error line (the session
    // expired), handed over once: taking it clears it.
    const QString& pendingLoginNotice() const { return m_loginNotice; }
    QString takeLoginNotice();

    // The settings of the resource, or the built-in defaults as a whole. A base
    // URL that is not https (http is allowed on loopback hosts only) counts as
    // unusable, like a resource that is missing or does not decode.
    static AppConfig readSettings(const QString& resourcePath);
    static AppConfig defaultSettings();
    // Why a settings file named on the command line cannot be used (missing,
    // unreadable, not decoding, lacking a section, or a refused base URL), in
    // French and naming the file; none when it can. Such a file is never
    // replaced by the built-in settings: they name the production server.
    static std::optional<QString> settingsFileFault(const QString& path);
    // The salt of the encrypted channel: section "E2E", key "hkdfSalt" of the
    // same resource, read apart from the settings record. None when absent.
    static std::optional<std::string> readHkdfSalt(const QString& resourcePath);

signals:
    void changed();
    // The company record was saved: screens that show its name read it again.
    void companyChanged();

private:
    void handleSessionExpired();
    void userChanged();
    static QCoro::Task<> notifySessionExpired(QPointer<AppState> state);

    // Declared first so that it outlives the services that use it.
    std::unique_ptr<QSettings> m_ownSettings;
    QSettings* m_settings = nullptr;

    Phase m_phase = Phase::splash;
    AppConfig m_config;
    std::shared_ptr<CryptoService> m_crypto;
    std::unique_ptr<ApiService> m_api;
    std::unique_ptr<KeychainService> m_keychain;
    std::unique_ptr<AuthService> m_auth;
    std::unique_ptr<LocalCacheService> m_cache;
    std::unique_ptr<ToastService> m_toast;
    std::unique_ptr<UpdateService> m_updater;

    QString m_loginNotice;
};

} // namespace vermix
