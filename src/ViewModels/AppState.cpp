#include "ViewModels/AppState.hpp"

#include "Models/WireReader.hpp"
#include "Services/APIService.hpp"
#include "Services/AuthService.hpp"
#include "Services/ByteView.hpp"
#include "Services/CryptoService.hpp"
#include "Services/KeychainService.hpp"
#include "Services/LocalCacheService.hpp"
#include "Services/SecretStore.hpp"
#include "Services/ToastService.hpp"
#include "ViewModels/ViewModelSupport.hpp"
#include "Services/UpdateService.hpp"

#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <QSettings>

#include <exception>
#include <string_view>
#include <variant>

namespace vermix {

namespace {

// The optional section of the settings resource that carries the salt of the
// encrypted channel; read apart from AppConfig, whose record stays as it is.
struct E2ESettingsSection {
    std::optional<std::string> hkdfSalt;
};
BOOST_DESCRIBE_STRUCT(E2ESettingsSection, (), (hkdfSalt))

struct E2ESettingsFile {
    std::optional<E2ESettingsSection> E2E;
};
BOOST_DESCRIBE_STRUCT(E2ESettingsFile, (), (E2E))

// The largest answer the client holds, in megabytes: key "maxResponseMegabytes"
// of the "Api" section, read apart from AppConfig like the salt.
struct ApiLimitsSection {
    std::optional<std::int64_t> maxResponseMegabytes;
};
BOOST_DESCRIBE_STRUCT(ApiLimitsSection, (), (maxResponseMegabytes))

struct ApiLimitsFile {
    std::optional<ApiLimitsSection> Api;
};
BOOST_DESCRIBE_STRUCT(ApiLimitsFile, (), (Api))

// The id of the last user who signed in on this machine, to tell a change of
// user (the local cache then belongs to someone else).
const QString kLastUserIdKey = QStringLiteral("session/lastUserId");

std::optional<QByteArray> readWholeFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

// The settings the bytes hold, or why they hold none that can be used.
std::variant<AppConfig, QString> readConfig(const QByteArray& bytes)
{
    AppConfig config;
    try {
        config = wire::readRecord<AppConfig>(byteView(bytes), wire::KeyMode::Plain);
    } catch (const wire::WireReadError& e) {
        const QString what = e.kind() == wire::ReadErrorKind::Damaged ? QStringLiteral("JSON illisible")
            : e.kind() == wire::ReadErrorKind::Missing                 ? QStringLiteral("réglage manquant")
                                                                       : QStringLiteral("réglage d'un type inattendu");
        return e.path().empty() ? what : QStringLiteral("%1 : %2").arg(what, QString::fromStdString(e.path()));
    } catch (const std::exception&) {
        return QStringLiteral("JSON illisible");
    }
    // Tokens and passwords must never travel in clear: only https, or
    // http to this machine for the local fake server.
    if (!ApiService::isAllowedBaseUrl(qstr(config.api.baseUrl)))
        return QStringLiteral("adresse du serveur refusée (https exigé, http seulement vers cette machine)");
    return config;
}

AppConfig settingsFrom(const std::optional<QByteArray>& bytes)
{
    if (!bytes)
        return AppState::defaultSettings();
    std::variant<AppConfig, QString> read = readConfig(*bytes);
    if (AppConfig* config = std::get_if<AppConfig>(&read))
        return std::move(*config);
    return AppState::defaultSettings();
}

std::optional<std::string> hkdfSaltFrom(const std::optional<QByteArray>& bytes)
{
    if (!bytes)
        return std::nullopt;
    try {
        const auto file = wire::readRecord<E2ESettingsFile>(byteView(*bytes), wire::KeyMode::Plain);
        if (file.E2E)
            return file.E2E->hkdfSalt;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

qint64 maxResponseBytesFrom(const std::optional<QByteArray>& bytes)
{
    if (bytes) {
        try {
            const auto file = wire::readRecord<ApiLimitsFile>(byteView(*bytes), wire::KeyMode::Plain);
            // Up to 4 GB: beyond, an answer could not be held anyway.
            if (file.Api && file.Api->maxResponseMegabytes && *file.Api->maxResponseMegabytes > 0
                && *file.Api->maxResponseMegabytes <= 4096)
                return qint64(*file.Api->maxResponseMegabytes) * 1024 * 1024;
        } catch (const std::exception&) {
        }
    }
    return ApiService::kDefaultMaxResponseBytes;
}

} // namespace

QString AppState::sessionExpiredMessage()
{
    return QStringLiteral("Votre session a expiré, merci de vous reconnecter.");
}

AppConfig AppState::defaultSettings()
{
    AppConfig config;
    config.api.baseUrl = "https://api.vermix.fr";
    config.api.timeoutSeconds = 30;
    config.updates.feedUrl = "https://updates.vermix.fr/desktop-mac/appcast.xml";
    return config;
}

AppConfig AppState::readSettings(const QString& resourcePath)
{
    return settingsFrom(readWholeFile(resourcePath));
}

std::optional<QString> AppState::settingsFileFault(const QString& path)
{
    QFile file(path);
    if (!file.exists())
        return QStringLiteral("« %1 » : fichier introuvable").arg(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("« %1 » : lecture impossible (%2)").arg(path, file.errorString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return QStringLiteral("« %1 » : lecture impossible (%2)").arg(path, file.errorString());
    const std::variant<AppConfig, QString> read = readConfig(bytes);
    if (const QString* fault = std::get_if<QString>(&read))
        return QStringLiteral("« %1 » : %2").arg(path, *fault);
    return std::nullopt;
}

std::optional<std::string> AppState::readHkdfSalt(const QString& resourcePath)
{
    return hkdfSaltFrom(readWholeFile(resourcePath));
}

AppState::AppState(QObject* parent)
    : AppState(Options {}, parent)
{
}

AppState::AppState(Options options, QObject* parent)
    : QObject(parent)
    , m_ownSettings(options.settings ? nullptr : std::make_unique<QSettings>())
    , m_settings(options.settings ? options.settings : m_ownSettings.get())
{
    // The services in their order of creation; they live until the process ends.
    // The resource is read once for both the settings and the salt.
    const std::optional<QByteArray> settingsBytes = readWholeFile(options.settingsResource);
    m_config = settingsFrom(settingsBytes);
    m_crypto = std::make_shared<CryptoService>(hkdfSaltFrom(settingsBytes));

    ApiService::Options apiOptions;
    apiOptions.e2eEnabled = options.e2eEnabled;
    apiOptions.maxResponseBytes = maxResponseBytesFrom(settingsBytes);
    m_api = std::make_unique<ApiService>(m_config, m_crypto, apiOptions);

    if (options.secretStore)
        m_keychain = std::make_unique<KeychainService>(options.secretStore, KeychainService::applicationIdentifier());
    else
        m_keychain = std::make_unique<KeychainService>();

    m_auth = std::make_unique<AuthService>(*m_api, *m_keychain, *m_crypto, m_settings);
    m_cache = std::make_unique<LocalCacheService>(options.dataFolder.isEmpty() ? LocalCacheService::defaultProductFolder()
                                                                               : options.dataFolder);
    m_toast = std::make_unique<ToastService>();
    m_updater = std::make_unique<UpdateService>(m_toast.get(), qstr(m_config.updates.feedUrl), m_settings);

    connect(m_auth.get(), &AuthService::changed, this, &AppState::userChanged);
}

AppState::~AppState()
{
    // Handlers left in the client must not reach a state being destroyed.
    m_api->setRefreshHandler({});
    m_api->setSessionExpiredHandler({});
}

void AppState::setPhase(Phase phase)
{
    if (phase == m_phase)
        return;
    m_phase = phase;
    if (phase == Phase::shell) {
        m_loginNotice.clear();
        // A session begins: toasts raised before it (the failures of the
        // previous session's last requests) belong to nobody here.
        m_toast->clear();
    }
    emit changed();
}

QString AppState::takeLoginNotice()
{
    QString notice = m_loginNotice;
    m_loginNotice.clear();
    return notice;
}

QCoro::Task<> AppState::notifySessionExpired(QPointer<AppState> state)
{
    if (state)
        state->handleSessionExpired();
    co_return;
}

void AppState::readSessionAhead()
{
    m_auth->readStoredTokenAhead();
}

QCoro::Task<> AppState::bootstrap()
{
    QPointer<AppState> self(this);
    m_api->setRefreshHandler(m_auth->refreshHandler());
    m_api->setSessionExpiredHandler([self] { return notifySessionExpired(self); });

    bool restored = false;
    try {
        restored = co_await m_auth->tryRestoreSession();
    } catch (const std::exception&) {
        restored = false;
    }
    if (!self)
        co_return;
    // A sign-out meanwhile has already chosen the sign-in screen.
    if (m_phase == Phase::splash)
        setPhase(restored ? Phase::shell : Phase::login);

    // Whatever the phase; the outcome is not awaited. Network work waits until
    // the new screen's first frame is on the screen.
    UpdateService* updater = m_updater.get();
    QTimer::singleShot(kBackgroundUpdateCheckDelayMs, updater, [updater] { (void)updater->checkForUpdatesInBackground(); });
}

void AppState::handleSessionExpired()
{
    // The API client has ended the session already: its requests stop and
    // its token is gone.
    if (m_phase == Phase::login)
        return;
    m_toast->clear();
    // Said once, on the sign-in screen's error line, where it stays until the
    // user acts: a toast would repeat it over the same screen.
    m_loginNotice = sessionExpiredMessage();
    setPhase(Phase::login);
}

void AppState::logout()
{
    // The session ends at the click: the sign-in screen comes at once, and
    // the server is told in the background.
    (void)m_auth->logout();
    // The figures cached for the dashboard belong to the account that left,
    // and so do the toasts still shown.
    m_cache->clear();
    m_toast->clear();
    m_loginNotice.clear();
    setPhase(Phase::login);
}

void AppState::finishSignOut(std::chrono::milliseconds bound)
{
    if (!m_auth->isSigningOut())
        return;
    QEventLoop waiting;
    connect(m_auth.get(), &AuthService::signOutsEnded, &waiting, &QEventLoop::quit);
    QTimer::singleShot(bound, Qt::PreciseTimer, &waiting, &QEventLoop::quit);
    waiting.exec();
}

void AppState::userChanged()
{
    const std::optional<UserInfo>& user = m_auth->currentUser();
    if (!user)
        return;
    const QVariant last = m_settings->value(kLastUserIdKey);
    bool ok = false;
    const qlonglong lastId = last.toLongLong(&ok);
    if (last.isValid() && ok && lastId == qlonglong(user->id))
        return;
    m_cache->clear();
    m_settings->setValue(kLastUserIdKey, qlonglong(user->id));
}

} // namespace vermix
