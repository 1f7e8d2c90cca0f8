#pragma once

// The signed-in session: sign-in with an optional second factor, restore at
// start-up from the keychain, token renewal for the API client, sign-out.
//
// The service holds no token itself. The access token in use is the API
// client's bearer token; the tokens that survive a restart live in the
// keychain, and only when the user asked to be remembered. The signed-in user
// is published as currentUser(); changed() tells when it changes.
//
// Every operation is a coroutine run on the main thread that never throws;
// the sign-in steps answer a LoginResult whose error text is French and
// ready to show. Nothing here is logged.
//
// Lifetime: the API client and the keychain service must outlive this
// service (AppState owns all three). A call still running when the service is
// destroyed ends quietly at its next suspension point without touching it.

#include "Models/CoreModels.hpp"
#include "Services/APIService.hpp"
#include "Services/StoredSessionHint.hpp"

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

class QSettings;

namespace vermix {

class CryptoService;
class KeychainService;

class AuthService : public QObject {
    Q_OBJECT

public:
    // Keychain keys of the token store.
    static QString tokenKey();        // "auth.token"
    static QString refreshTokenKey(); // "auth.refreshToken"

    // Prefix of the failure text of a sign-in step that did not reach a usable answer.
    static constexpr const char* kUnreachablePrefix = "Impossible de joindre le serveur : ";
    static constexpr const char* kInvalidLoginResponse = "Réponse de connexion invalide.";
    static constexpr const char* kInvalidCode = "Code invalide.";

    // With preferences, the service notes there whether a token is stored
    // (StoredSessionHint) and skips the keychain at the restore when none is.
    AuthService(ApiService& api, KeychainService& keychain, CryptoService& crypto, QSettings* preferences = nullptr,
                QObject* parent = nullptr);
    ~AuthService() override;

    // The signed-in user; none until a sign-in, a restore or a renewal succeeds
    // and again after logout().
    const std::optional<UserInfo>& currentUser() const { return m_currentUser; }

    // First sign-in step. The e-mail and the password are sent as given (the
    // caller trims the e-mail). With rememberMe the tokens and the saved
    // account are stored in the keychain; without it any tokens an earlier
    // session left there are deleted once the sign-in succeeds. The session
    // before, if any, ends before the new tokens are written.
    QCoro::Task<LoginResult> login(QString email, QString password, bool rememberMe);

    // Second step, with the challenge of the first one and the typed code.
    QCoro::Task<LoginResult> verifyTwoFactor(QString challengeToken, QString code, bool rememberMe);

    // Everything before its first wait: ends the API client's session (its
    // requests and exchanges stop), asks the keychain to delete the stored
    // tokens, clears the encrypted channel's keys and forgets the user. Then
    // tells the server with the session's token, on a connection of its own
    // (renewed once with the session's refresh token when refused), whatever
    // it answers; the task ends with that answer. Those two requests go sealed
    // when the session's bodies did, under the session's own seal, let go once
    // they are done. With the channel on and no seal ready at the click, the
    // sign-out first agrees a seal of its own; failing that, its request goes
    // plain and is not renewed (no secret leaves in clear). A sign-in that
    // follows stores its tokens after these deletions, and nothing of it is
    // touched. Saved accounts stay.
    QCoro::Task<> logout();

    // Whether a sign-out is still under way (its deletions, its request).
    bool isSigningOut() const { return m_signOuts > 0; }

    // The signed-in user's password was changed: a saved account of that user
    // now holds the new one, or is forgotten when it cannot be updated, so
    // that choosing it never sends the old one. No account is saved anew.
    QCoro::Task<> passwordChanged(QString newPassword);

    // Restores the session from the stored access token (renewing it when the
    // server refuses it). True when the user is signed in. A server that cannot
    // be reached answers false and keeps the stored tokens. When the preferences
    // note that no token is stored, answers false without reading the keychain.
    // A sign-out at any moment of it, the keychain's read included, ends it:
    // nothing of the stored session goes out, and it answers false.
    QCoro::Task<bool> tryRestoreSession();

    // Starts reading the stored access token now, for the next
    // tryRestoreSession(), which then awaits this read instead of starting its
    // own: at start-up the keychain's answer (round trips to the Secret
    // Service) comes while the window is being built and first painted.
    void readStoredTokenAhead();

    // Whether the keychain may hold a session token (the preferences' note).
    bool mayHoldStoredSession() const { return m_hint.mayHoldSession(); }

    // Renews the access token with the stored refresh token and reloads the
    // user. Runs as part of the API client's renewal: its own requests never
    // start or wait for another renewal. On failure the bearer token is
    // cleared first, then both stored tokens are deleted; the user is left as
    // it was. Once the API client's session has changed (a sign-out, a
    // sign-in), it answers false and changes nothing.
    QCoro::Task<bool> tryRefresh();

    // tryRefresh() in the shape of the API client's refresh handler; answers
    // false once this service is gone.
    ApiService::RefreshHandler refreshHandler();

signals:
    // currentUser() changed.
    void changed();
    // No sign-out is under way any more.
    void signOutsEnded();

private:
    void setCurrentUser(std::optional<UserInfo> user);
    // Stores the session's tokens (remembered sign-in), or deletes any stored
    // tokens (sign-in not remembered) so that a renewal can never continue
    // someone else's session.
    QCoro::Task<> storeTokens(bool rememberMe, std::string token, std::optional<std::string> refreshToken);

    ApiService& m_api;
    KeychainService& m_keychain;
    CryptoService& m_crypto;
    StoredSessionHint m_hint;
    std::optional<UserInfo> m_currentUser;
    std::optional<QCoro::Task<std::optional<QString>>> m_tokenAhead;
    // The API client's session when the read ahead began.
    quint64 m_tokenAheadSession = 0;
    int m_signOuts = 0;
};

} // namespace vermix
