#include "Services/AuthService.hpp"

#include "Models/SessionModels.hpp"
#include "Services/CryptoService.hpp"
#include "Services/KeychainService.hpp"

#include <QPointer>
#include <QScopeGuard>

#include <exception>
#include <string>
#include <utility>

namespace vermix {

namespace {

const QString kLoginPath = QStringLiteral("/api/v1/auth/login");
const QString kVerifyPath = QStringLiteral("/api/v1/auth/2fa/verify");
const QString kRefreshPath = QStringLiteral("/api/v1/auth/refresh");
const QString kLogoutPath = QStringLiteral("/api/v1/auth/logout");
const QString kMePath = QStringLiteral("/api/v1/auth/me");

// Told to a caller whose service went away in the middle of a step; nobody
// shows it in practice (the screen that asked is gone too).
constexpr const char* kInterrupted = "Requête interrompue.";

LoginResult failure(std::string text)
{
    LoginResult result;
    result.error = std::move(text);
    return result;
}

LoginResult signedIn(UserInfo user)
{
    LoginResult result;
    result.success = true;
    result.user = std::move(user);
    return result;
}

LoginResult secondFactorAsked(std::optional<std::string> challengeToken)
{
    LoginResult result;
    result.requiresTwoFactor = true;
    result.challengeToken = std::move(challengeToken);
    return result;
}

std::string unreachable(const char* description)
{
    return std::string(AuthService::kUnreachablePrefix) + description;
}

QCoro::Task<bool> refreshThrough(QPointer<AuthService> service)
{
    if (!service)
        co_return false;
    co_return co_await service->tryRefresh();
}

using StoredToken = QCoro::Task<std::optional<QString>>;

// The renewal of the sign-out's own request: with the refresh token of the
// session that ended, read as the sign-out began, and for that request alone
// (nothing is stored, nothing of the current session changes). Sealed as the
// session's own renewal would have been.
QCoro::Task<std::optional<std::string>> renewEndedSession(QPointer<ApiService> api, ApiService::EndedSession leaving,
                                                          std::shared_ptr<StoredToken> refreshToken)
{
    const std::optional<QString> refresh = co_await std::move(*refreshToken);
    if (!api || !refresh)
        co_return std::nullopt;
    RefreshBody body;
    body.refreshToken = refresh->toStdString();
    try {
        // `leaving` is named: GCC 12 destroys the temporaries of a co_await expression twice.
        const RefreshResponse renewed
            = co_await api->postForEndedSession<RefreshResponse>(kRefreshPath, std::move(body), std::move(leaving));
        co_return renewed.token;
    } catch (...) {
        co_return std::nullopt;
    }
}

// Tells the server that the session ended; what it answers changes nothing.
// The session's seal goes with the task: it is let go once both requests are done.
QCoro::Task<> tellSignedOut(QPointer<ApiService> api, ApiService::EndedSession leaving,
                            std::shared_ptr<StoredToken> refreshToken)
{
    // With the channel on and no seal at hand (the session's key exchange
    // under way, or failed), the sign-out agrees one of its own first.
    if (leaving.channelOn && !leaving.seal) {
        // Named: GCC 12 destroys the temporaries of a co_await expression twice.
        auto agreeing = api->sealForEndedSession(leaving.token);
        leaving.seal = co_await std::move(agreeing);
        if (!api)
            co_return;
    }
    ApiService::EndedSession ended = leaving;
    // Without a seal the refresh token would go in clear: the sign-out is
    // then not renewed, and the refused tokens expire at the server.
    if (!leaving.channelOn || leaving.seal)
        ended.renew = [api, leaving, refreshToken] { return renewEndedSession(api, leaving, refreshToken); };
    try {
        co_await api->postForEndedSession<std::optional<EmptyResponse>>(kLogoutPath, EmptyResponse {}, std::move(ended));
    } catch (...) {
        // The session ended at the click, whatever the server answers.
    }
}

} // namespace

QString AuthService::tokenKey()
{
    return QStringLiteral("auth.token");
}

QString AuthService::refreshTokenKey()
{
    return QStringLiteral("auth.refreshToken");
}

AuthService::AuthService(ApiService& api, KeychainService& keychain, CryptoService& crypto, QSettings* preferences,
                         QObject* parent)
    : QObject(parent)
    , m_api(api)
    , m_keychain(keychain)
    , m_crypto(crypto)
    , m_hint(preferences)
{
}

AuthService::~AuthService() = default;

ApiService::RefreshHandler AuthService::refreshHandler()
{
    return [self = QPointer<AuthService>(this)] { return refreshThrough(self); };
}

void AuthService::setCurrentUser(std::optional<UserInfo> user)
{
    if (m_currentUser == user)
        return;
    m_currentUser = std::move(user);
    emit changed();
}

QCoro::Task<> AuthService::storeTokens(bool rememberMe, std::string token, std::optional<std::string> refreshToken)
{
    QPointer<AuthService> self(this);
    // The note comes first: a write cut short leaves "yes", which reads the keychain.
    m_hint.record(rememberMe);
    if (rememberMe) {
        co_await m_keychain.save(tokenKey(), QString::fromStdString(token));
        if (!self)
            co_return;
        if (refreshToken) {
            co_await m_keychain.save(refreshTokenKey(), QString::fromStdString(*refreshToken));
        } else {
            // A refresh token left by an earlier session must not renew this one.
            co_await m_keychain.remove(refreshTokenKey());
        }
    } else {
        co_await m_keychain.remove(tokenKey());
        if (!self)
            co_return;
        co_await m_keychain.remove(refreshTokenKey());
    }
}

QCoro::Task<LoginResult> AuthService::login(QString email, QString password, bool rememberMe)
{
    QPointer<AuthService> self(this);
    LoginBody body;
    body.email = email.toStdString();
    body.password = password.toStdString();

    LoginResponse response;
    std::optional<LoginResult> failed;
    try {
        response = co_await m_api.post<LoginResponse>(kLoginPath, std::move(body), RequestOptions::signInStep());
    } catch (const ApiException& e) {
        // A refusal of the credentials is shown as the server words it.
        failed = (e.statusCode == 401 || e.statusCode == 403) ? failure(e.message) : failure(unreachable(e.what()));
    } catch (const std::exception& e) {
        failed = failure(unreachable(e.what()));
    }
    if (!self)
        co_return failure(kInterrupted);
    if (failed)
        co_return *failed;

    if (response.requiresTwoFactor.value_or(false)) {
        // The password was accepted: the account is remembered before the second step.
        if (rememberMe)
            co_await m_keychain.saveAccount(email, password);
        co_return secondFactorAsked(std::move(response.challengeToken));
    }
    if (!response.token || !response.user)
        co_return failure(kInvalidLoginResponse);

    // The session before (an expired one) is over before this one's tokens
    // are written: none of its refusals can renew with them.
    m_api.endSession();
    co_await storeTokens(rememberMe, *response.token, response.refreshToken);
    if (!self)
        co_return failure(kInterrupted);
    if (rememberMe) {
        co_await m_keychain.saveAccount(email, password);
        if (!self)
            co_return failure(kInterrupted);
    }
    // The bearer token is in place before anyone sees the new user.
    m_api.beginSession(*response.token);
    setCurrentUser(*response.user);
    co_return signedIn(*response.user);
}

QCoro::Task<LoginResult> AuthService::verifyTwoFactor(QString challengeToken, QString code, bool rememberMe)
{
    QPointer<AuthService> self(this);
    VerifyBody body;
    body.challengeToken = challengeToken.toStdString();
    body.code = code.toStdString();

    twofactor::LoginResponse response;
    std::optional<LoginResult> failed;
    try {
        response = co_await m_api.post<twofactor::LoginResponse>(kVerifyPath, std::move(body),
                                                                 RequestOptions::signInStep());
    } catch (const ApiException& e) {
        failed = failure(e.message);
    } catch (const std::exception& e) {
        failed = failure(unreachable(e.what()));
    }
    if (!self)
        co_return failure(kInterrupted);
    if (failed)
        co_return *failed;
    if (!response.token || !response.user)
        co_return failure(kInvalidCode);

    m_api.endSession();
    co_await storeTokens(rememberMe, *response.token, response.refreshToken);
    if (!self)
        co_return failure(kInterrupted);
    m_api.beginSession(*response.token);
    setCurrentUser(*response.user);
    co_return signedIn(*response.user);
}

QCoro::Task<> AuthService::passwordChanged(QString newPassword)
{
    if (!m_currentUser)
        co_return;
    QPointer<AuthService> self(this);
    const QString email = KeychainService::normalizedEmail(QString::fromStdString(m_currentUser->email));
    const QStringList saved = co_await m_keychain.savedAccountEmails();
    if (!self || !saved.contains(email))
        co_return;
    const bool updated = co_await m_keychain.saveAccount(email, newPassword);
    if (self && !updated)
        co_await m_keychain.forgetAccount(email);
}

QCoro::Task<> AuthService::logout()
{
    // Counted until its last step, for a program that closes meanwhile.
    QPointer<AuthService> self(this);
    ++m_signOuts;
    const auto counted = qScopeGuard([self] {
        if (self && --self->m_signOuts == 0)
            emit self->signOutsEnded();
    });
    // All of it at once, before any wait: the session ends here, whatever the
    // server and the keychain take to answer.
    std::optional<ApiService::EndedSession> leaving = m_api.leavingSession();
    m_api.endSession();
    // Before the deletions: a keychain that never deletes cannot bring this session back.
    m_hint.record(false);
    // Asked of the keychain now and in this order, so a sign-in that follows
    // stores its tokens after them. The refresh token is kept for the
    // sign-out's own renewal.
    std::optional<QCoro::Task<>> told;
    if (leaving) {
        auto refreshToken = std::make_shared<StoredToken>(m_keychain.load(refreshTokenKey()));
        told.emplace(tellSignedOut(QPointer<ApiService>(&m_api), std::move(*leaving), std::move(refreshToken)));
    }
    QCoro::Task<> tokenGone = m_keychain.remove(tokenKey());
    QCoro::Task<> refreshTokenGone = m_keychain.remove(refreshTokenKey());
    // The next session's keys: the sign-out's requests keep the seal they took.
    try {
        m_crypto.clearSession();
    } catch (const std::exception&) {
        // No new key pair could be made: the old keys are gone all the same,
        // and the next handshake fails rather than reuse them.
    }
    setCurrentUser(std::nullopt);

    co_await std::move(tokenGone);
    co_await std::move(refreshTokenGone);
    if (told)
        co_await std::move(*told);
}

void AuthService::readStoredTokenAhead()
{
    if (!m_tokenAhead && m_hint.mayHoldSession()) {
        m_tokenAhead.emplace(m_keychain.load(tokenKey()));
        m_tokenAheadSession = m_api.session();
    }
}

QCoro::Task<bool> AuthService::tryRestoreSession()
{
    QPointer<AuthService> self(this);
    // A sign-out made while the keychain is read (a locked keyring asking
    // for its password) holds: the token it then gives restores nothing.
    quint64 before = m_api.session();
    std::optional<QString> token;
    if (m_tokenAhead) {
        QCoro::Task<std::optional<QString>> ahead = std::move(*m_tokenAhead);
        m_tokenAhead.reset();
        before = m_tokenAheadSession;
        token = co_await std::move(ahead);
    } else if (m_hint.mayHoldSession()) {
        token = co_await m_keychain.load(tokenKey());
    }
    if (!self || !token || m_api.session() != before)
        co_return false;
    m_api.beginSession(token->toStdString());
    const quint64 session = m_api.session();

    std::optional<MeResponse> me;
    bool refused = false;
    try {
        me = co_await m_api.get<MeResponse>(kMePath);
    } catch (const ApiException& e) {
        refused = e.statusCode == 401;
    } catch (...) {
        refused = false;
    }
    if (!self)
        co_return false;
    // A refused renewal of the API client already ended it.
    if (m_api.session() != session)
        co_return false;
    if (me) {
        setCurrentUser(me->user);
        co_return true;
    }
    bool renewed = false;
    if (refused) {
        renewed = co_await tryRefresh();
        if (!self)
            co_return false;
    }
    // Unreachable or unreadable: try again at the next start with the same tokens.
    if (!renewed && m_api.session() == session)
        m_api.endSession();
    co_return renewed;
}

QCoro::Task<bool> AuthService::tryRefresh()
{
    QPointer<AuthService> self(this);
    // The renewal belongs to the session it started in: once that one has
    // ended, it touches neither the token, the keychain nor the user, and the
    // keychain may hold the next session's refresh token.
    const quint64 session = m_api.session();
    const auto ended = [&] { return !self || m_api.session() != session; };
    const std::optional<QString> refreshToken = co_await m_keychain.load(refreshTokenKey());
    if (ended())
        co_return false;
    if (!refreshToken) {
        // Nothing to renew with: the refused token must not go out again.
        m_api.setBearerToken(std::nullopt);
        co_return false;
    }

    // Both requests belong to the renewal: neither may start or wait for one.
    const RequestOptions renewal = RequestOptions::renewal();
    std::optional<UserInfo> user;
    try {
        RefreshBody body;
        body.refreshToken = refreshToken->toStdString();
        const RefreshResponse renewed = co_await m_api.post<RefreshResponse>(kRefreshPath, std::move(body), renewal);
        if (ended())
            co_return false;
        m_hint.record(true);
        co_await m_keychain.save(tokenKey(), QString::fromStdString(renewed.token));
        if (ended())
            co_return false;
        m_api.setBearerToken(renewed.token);
        co_await m_api.ensureCryptoSession(false, renewal);
        if (ended())
            co_return false;
        const MeResponse me = co_await m_api.get<MeResponse>(kMePath, renewal);
        user = me.user;
    } catch (...) {
        user.reset();
    }
    if (ended())
        co_return false;
    if (user) {
        setCurrentUser(std::move(user));
        co_return true;
    }

    // First, before any wait: a request started while the stored tokens are
    // being deleted must not carry the refused token.
    m_api.setBearerToken(std::nullopt);
    m_hint.record(false);
    co_await m_keychain.remove(tokenKey());
    // Once another session began, the keychain holds its tokens.
    if (!ended())
        co_await m_keychain.remove(refreshTokenKey());
    co_return false;
}

} // namespace vermix
