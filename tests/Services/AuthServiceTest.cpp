// The authentication service against the fake server's sign-in endpoints
// over loopback, with an in-memory keychain.

#include "Models/SessionModels.hpp"
#include "Models/WireReader.hpp"
#include "Models/WireWriter.hpp"
#include "support/RawHttpServer.hpp"
#include "support/SecretsInClear.hpp"
#include "support/SessionRig.hpp"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <functional>
#include <string>

namespace vermix::testing {
namespace {

using namespace std::chrono_literals;

const char* const kUnreachable = "Impossible de joindre le serveur : ";

// Builds the object by plain concatenation with no escaping, so an argument holding a quote or a
// backslash would break the JSON. The id goes in as a bare number: id 2 gives
// {"id":2,"first_name":...}.
std::string userJson(std::int64_t id, const char* first, const char* last, const char* email)
{
    return "{\"id\":" + std::to_string(id) + ",\"first_name\":\"" + first + "\",\"last_name\":\"" + last
        + "\",\"email\":\"" + email + "\"}";
}

// The same person as julien() below, in the form the server sends. The two must agree field by
// field, because the sign-in table feeds this text in and compares the parsed user with julien().
const std::string kJulienJson = userJson(2, "Julien", "Petit", kJulien);

// Also the user the fake server is expected to return for the kJulien account, so a change here
// must follow both kJulienJson and that account.
UserInfo julien()
{
    return {2, "Julien", "Petit", kJulien};
}

// The expected user of the account whose sign-in stops at a second factor: login() gives it a
// challenge, and this value appears only after verifyTwoFactor() succeeds.
UserInfo claire()
{
    return {1, "Claire", "Martin", kClaire};
}

// ---- Sign-in ---------------------------------------------------------------------------

TEST(AuthServiceTest, SignInAnswersFollowTheServersReply)
{
    // One answer of the login endpoint and what login() must make of it. When errorPrefix is set
    // it replaces the check on error; otherwise error is compared as a whole, so an empty optional
    // there demands that the result carry no error text at all.
    struct Case {
        const char* name;
        FakeReply reply;
        bool success;
        bool twoFactor;
        std::optional<std::string> challenge;
        std::optional<std::string> error; // exact text
        const char* errorPrefix = nullptr; // or its beginning
    };
    // A refusal whose body is plain text: the reply is built by the JSON helper and only its
    // content type is changed. The text itself is expected as the error, without the prefix about
    // an unreachable server.
    FakeReply plain403 = FakeReply::json(403, "Compte suspendu.");
    plain403.contentType = "text/plain";
    // Three bytes that are not valid UTF-8, so there is no text to show and the error falls back
    // to "Erreur HTTP 403". The length is given explicitly along with the bytes.
    FakeReply binary403 = FakeReply::json(403, std::string("\xff\xfe\xfd", 3));
    binary403.contentType = "application/octet-stream";
    // The rows fix an order of precedence. The two-factor flag wins even when a token and a user
    // come with it; without the flag, a session needs both the token and the user. The 401 and 403
    // rows show the refusal alone, while a 500 or a body that does not read gets the prefix
    // "Impossible de joindre le serveur : ".
    const Case cases[] = {
        {"session", FakeReply::json(200, R"({"token":"t1","refresh_token":"r1","requires_two_factor":false,"user":)" + kJulienJson + "}"),
         true, false, std::nullopt, std::nullopt},
        {"session without the flag", FakeReply::json(200, R"({"token":"t1","user":)" + kJulienJson + "}"), true, false,
         std::nullopt, std::nullopt},
        {"challenge", FakeReply::json(200, R"({"requires_two_factor":true,"challenge_token":"c1"})"), false, true,
         std::string("c1"), std::nullopt},
        {"challenge without its token", FakeReply::json(200, R"({"requires_two_factor":true})"), false, true,
         std::nullopt, std::nullopt},
        {"challenge next to a session", FakeReply::json(200, R"({"requires_two_factor":true,"challenge_token":"c2","token":"t1","user":)" + kJulienJson + "}"),
         false, true, std::string("c2"), std::nullopt},
        {"no user", FakeReply::json(200, R"({"token":"t1"})"), false, false, std::nullopt,
         std::string("Réponse de connexion invalide.")},
        {"no token", FakeReply::json(200, R"({"user":)" + kJulienJson + "}"), false, false, std::nullopt,
         std::string("Réponse de connexion invalide.")},
        {"refused", FakeReply::error(401, "Identifiants invalides."), false, false, std::nullopt,
         std::string("Identifiants invalides.")},
        {"forbidden, text body", plain403, false, false, std::nullopt, std::string("Compte suspendu.")},
        {"forbidden, unreadable body", binary403, false, false, std::nullopt, std::string("Erreur HTTP 403")},
        {"server error", FakeReply::error(500, "Panne du serveur."), false, false, std::nullopt,
         std::string("Impossible de joindre le serveur : Panne du serveur.")},
        {"server error without a body", FakeReply::json(500, ""), false, false, std::nullopt,
         std::string("Impossible de joindre le serveur : Erreur HTTP 500")},
        {"damaged body", FakeReply::json(200, R"({"token": "t1", "user": )"), false, false, std::nullopt, std::nullopt,
         "Impossible de joindre le serveur : Réponse du serveur illisible"},
        {"user lacking a field", FakeReply::json(200, R"({"token":"t1","user":{"id":2,"first_name":"Julien"}})"), false,
         false, std::nullopt, std::nullopt, "Impossible de joindre le serveur : Réponse du serveur illisible"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new rig for each row, so no token, user or request count from one answer can satisfy
        // the checks of the next.
        SessionRig rig;
        rig.server->reply("POST", "/api/v1/auth/login", c.reply);
        // The leading blanks and the capitals are deliberate: the body check below expects them on
        // the wire exactly as typed here.
        const LoginResult result = runTask(rig.auth->login(qs("  Julien.Petit@atelier-vert.fr"), qs("mot de passe"), true));

        EXPECT_EQ(result.success, c.success);
        EXPECT_EQ(result.requiresTwoFactor, c.twoFactor);
        EXPECT_EQ(result.challengeToken, c.challenge);
        if (c.errorPrefix) {
            ASSERT_TRUE(result.error);
            // rfind with position 0 can match only at the very start, so this is a "begins with"
            // test: it gives 0 on a match and npos otherwise. What follows the prefix is left
            // free, since it may carry details of the read error.
            EXPECT_EQ(result.error->rfind(c.errorPrefix, 0), 0u) << *result.error;
        } else {
            EXPECT_EQ(result.error, c.error);
        }
        if (c.success) {
            EXPECT_EQ(result.user, julien());
            EXPECT_EQ(rig.auth->currentUser(), julien());
            // "t1" is the token written in the successful rows, so this shows that the answer's
            // own token became the bearer.
            EXPECT_EQ(rig.api->bearerToken(), std::optional<std::string>("t1"));
        } else {
            EXPECT_FALSE(result.user);
            EXPECT_FALSE(rig.auth->currentUser());
            // Matters most for the row with a challenge next to a session: its answer does hold
            // "t1", and that token must be neither used nor stored before the second step is done.
            EXPECT_FALSE(rig.api->bearerToken());
            EXPECT_FALSE(rig.accessToken());
        }
        // What the caller typed goes out unchanged; a refused sign-in never starts a renewal.
        const auto sent = rig.server->requests("POST", "/api/v1/auth/login");
        // An assertion rather than an expectation, because the next line indexes the first
        // request.
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].plainBody(), R"({"email":"  Julien.Petit@atelier-vert.fr","password":"mot de passe"})");
        EXPECT_EQ(rig.server->count("POST", "/api/v1/auth/refresh"), 0u);
        EXPECT_EQ(*rig.sessionExpiredCalls, 0);
    }
}

// The two steps word the same failure differently. An answer that is not HTTP is prefixed by
// login() but given bare by verifyTwoFactor(); a refused connection is prefixed by both. The table
// therefore keeps one text for each step.
TEST(AuthServiceTest, StepsThatReachNoUsableServerSayWhy)
{
    RawHttpServer raw({QByteArray("SSH-2.0-OpenSSH_9.2\r\n")});
    const struct {
        std::string baseUrl;
        const char* signIn;
        const char* secondFactor;
    } cases[] = {
        {raw.baseUrl().toStdString(), "Impossible de joindre le serveur : Réponse invalide du serveur.",
         "Réponse invalide du serveur."},
        {"http://127.0.0.1:" + std::to_string(closedLoopbackPort()),
         "Impossible de joindre le serveur : Le serveur a refusé la connexion.",
         "Impossible de joindre le serveur : Le serveur a refusé la connexion."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.baseUrl);
        SessionRig::Options options;
        options.baseUrl = c.baseUrl;
        SessionRig rig(options);
        const LoginResult first = runTask(rig.auth->login(qs(kJulien), qs(kDemoPassword), true));
        EXPECT_FALSE(first.success);
        EXPECT_EQ(first.error, std::optional<std::string>(c.signIn));
        // The second step is called directly with a made-up challenge. It does not depend on the
        // login above having succeeded, so its own error text can be checked alone.
        const LoginResult second = runTask(rig.auth->verifyTwoFactor(qs("c1"), qs("123456"), true));
        EXPECT_FALSE(second.success);
        EXPECT_EQ(second.error, std::optional<std::string>(c.secondFactor));
        EXPECT_FALSE(rig.auth->currentUser());
        // Both calls asked to be remembered, so an empty store shows that neither a password nor a
        // token is saved when a step gets no usable answer.
        EXPECT_TRUE(rig.store->items().empty());
    }
}

TEST(AuthServiceTest, SecondFactorAccountSignsInAfterTheRightCode)
{
    SessionRig rig;
    // Attached before the first step, so the counts below cover the whole sign-in: 0 after the
    // challenge, and 1 in total once the right code is accepted, the wrong code adding nothing.
    QSignalSpy changed(rig.auth.get(), &AuthService::changed);

    const LoginResult first = runTask(rig.auth->login(qs(kClaire), qs(kDemoPassword), true));
    ASSERT_TRUE(first.requiresTwoFactor);
    ASSERT_TRUE(first.challengeToken);
    // Remembered at once, before the second step; no token yet.
    EXPECT_EQ(rig.savedPassword(qs(kClaire)), std::optional<std::string>(kDemoPassword));
    EXPECT_FALSE(rig.accessToken());
    EXPECT_FALSE(rig.api->bearerToken());
    EXPECT_EQ(changed.count(), 0);

    const QString challenge = QString::fromStdString(*first.challengeToken);
    // A wrong code does not use up the challenge: the same challenge token is sent again below
    // with the right code and is accepted.
    const LoginResult wrong = runTask(rig.auth->verifyTwoFactor(challenge, qs("654321"), true));
    EXPECT_FALSE(wrong.success);
    EXPECT_EQ(wrong.error, std::optional<std::string>("Code de vérification incorrect."));
    EXPECT_FALSE(rig.auth->currentUser());

    const LoginResult right = runTask(rig.auth->verifyTwoFactor(challenge, qs(kDemoTwoFactorCode), true));
    ASSERT_TRUE(right.success) << right.error.value_or("");
    EXPECT_EQ(right.user, claire());
    EXPECT_EQ(rig.auth->currentUser(), claire());
    EXPECT_EQ(changed.count(), 1);
    ASSERT_TRUE(rig.accessToken());
    // The token in use and the token in the keychain must be the same one; otherwise a restart
    // would restore a different session from the one now running.
    EXPECT_EQ(rig.api->bearerToken(), rig.accessToken());
    EXPECT_TRUE(rig.refreshToken());
    // back() picks the second of the two verification requests, the one with the right code. The
    // expected body spells the code out, so it must be changed together with kDemoTwoFactorCode.
    EXPECT_EQ(rig.server->requests("POST", "/api/v1/auth/2fa/verify").back().plainBody(),
              R"({"challenge_token":")" + challenge.toStdString() + R"(","code":"123456"})");

    // The token works for the server.
    EXPECT_EQ(runTask(rig.api->get<MeResponse>(qs("/api/v1/auth/me"))).user, claire());
}

TEST(AuthServiceTest, SecondFactorFailuresGiveTheServersText)
{
    // A null error marks the row whose text is checked by its beginning only, since the rest
    // describes where the reading failed. Unlike login(), this step shows the server's text for a
    // 500 without any prefix.
    const struct {
        const char* name;
        FakeReply reply;
        const char* error;
    } cases[] = {
        {"refused code", FakeReply::error(400, "Code expiré."), "Code expiré."},
        {"server error", FakeReply::error(500, "Panne du serveur."), "Panne du serveur."},
        {"empty answer", FakeReply::json(200, "{}"), "Code invalide."},
        {"no user", FakeReply::json(200, R"({"token":"t1","refresh_token":"r1"})"), "Code invalide."},
        {"damaged answer", FakeReply::json(200, "[1,"), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SessionRig rig;
        rig.server->reply("POST", "/api/v1/auth/2fa/verify", c.reply);
        const LoginResult result = runTask(rig.auth->verifyTwoFactor(qs("c1"), qs("123456"), true));
        EXPECT_FALSE(result.success);
        ASSERT_TRUE(result.error);
        if (c.error) {
            EXPECT_EQ(*result.error, c.error);
        } else {
            EXPECT_EQ(result.error->rfind("Impossible de joindre le serveur : Réponse du serveur illisible", 0), 0u);
        }
        EXPECT_FALSE(rig.auth->currentUser());
        // The "no user" row does carry a token and a refresh token, and remembering was asked for:
        // half a session must still leave nothing in the keychain.
        EXPECT_FALSE(rig.accessToken());
    }
}

// The second step comes before any session: its 401 is its own refusal, and a
// refresh token that an earlier session left in the keychain renews nothing.
TEST(AuthServiceTest, SecondFactorRefusedWith401RenewsNothing)
{
    SessionRig rig;
    // Written straight to the keychain, so that a renewal would have a token to use. Without it,
    // the zero count of renewals below would prove nothing.
    rig.putToken(AuthService::refreshTokenKey(), "renouvellement-ancien");
    rig.server->reply("POST", "/api/v1/auth/2fa/verify", FakeReply::error(401, "Défi inconnu."));
    const LoginResult result = runTask(rig.auth->verifyTwoFactor(qs("c1"), qs("123456"), false));
    EXPECT_EQ(result.error, std::optional<std::string>("Défi inconnu."));
    EXPECT_EQ(rig.server->count("POST", "/api/v1/auth/refresh"), 0u);
    EXPECT_EQ(*rig.sessionExpiredCalls, 0);
    // One request in all: the refused code was not sent a second time, as a request refused within
    // a session would be after a renewal.
    EXPECT_EQ(rig.server->count("POST", "/api/v1/auth/2fa/verify"), 1u);
    EXPECT_FALSE(rig.auth->currentUser());
    EXPECT_FALSE(rig.api->bearerToken());
}

TEST(AuthServiceTest, SignInNotRememberedStoresNothingAndDropsTokensLeftByAnEarlierSession)
{
    SessionRig rig;
    rig.putToken(AuthService::tokenKey(), "jeton-ancien");
    rig.putToken(AuthService::refreshTokenKey(), "renouvellement-ancien");
    // A saved account is kept apart from the session tokens. This one is here to show that
    // dropping the old tokens does not remove it.
    runTask(rig.keychain->saveAccount(qs("ancien@atelier-vert.fr"), qs("secret")));

    const LoginResult result = rig.signIn(kJulien, false);
    ASSERT_TRUE(result.success);
    EXPECT_EQ(rig.auth->currentUser(), julien());
    // The session lives in the client's bearer token alone. The keychain checks that follow are
    // about storage and say nothing against the user being signed in.
    EXPECT_TRUE(rig.api->bearerToken());
    // The earlier session's tokens can no longer renew this one; saved accounts stay as they were.
    EXPECT_FALSE(rig.accessToken());
    EXPECT_FALSE(rig.refreshToken());
    EXPECT_EQ(runTask(rig.keychain->savedAccountEmails()), QStringList {qs("ancien@atelier-vert.fr")});

    // Without a refresh token the first refused request ends the session.
    rig.fakeAuth->expireAccessTokens();
    // The exact sequence is a 401, no refresh token to renew with, then the refusal handed to the
    // caller as an ApiException, and one call of the session-expired callback.
    EXPECT_THROW(runTask(rig.api->get<MeResponse>(qs("/api/v1/auth/me"))), ApiException);
    EXPECT_EQ(rig.server->count("POST", "/api/v1/auth/refresh"), 0u);
    EXPECT_EQ(*rig.sessionExpiredCalls, 1);
}

TEST(AuthServiceTest, RememberedSignInStoresTokensAndAccount)
{
    const struct {
        const char* name;
        bool serverSendsRefreshToken;
    } cases[] = {{"with a refresh token", true}, {"without a refresh token", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SessionRig::Options options;
        // Makes the fake server leave the refresh token out of its sign-in answer, which is the
        // row where an older stored token could wrongly survive.
        options.scenario.issueRefreshTokens = c.serverSendsRefreshToken;
        SessionRig rig(options);
        // Put there before the sign-in in both rows: the new token must replace it, or, when the
        // server sends none, the sign-in must delete it.
        rig.putToken(AuthService::refreshTokenKey(), "renouvellement-ancien");

        // Blanks, capitals and a tab around the address. The account is then looked up under plain
        // kJulien, so the saved name must be trimmed and put in lower case, although the request
        // itself carries what was typed.
        ASSERT_TRUE(rig.signIn("  Julien.Petit@Atelier-Vert.fr\t", true).success);
        EXPECT_EQ(rig.accessToken(), rig.api->bearerToken());
        EXPECT_EQ(rig.savedPassword(qs(kJulien)), std::optional<std::string>(kDemoPassword));
        if (c.serverSendsRefreshToken) {
            ASSERT_TRUE(rig.refreshToken());
            EXPECT_NE(*rig.refreshToken(), "renouvellement-ancien");
        } else {
            // An older refresh token would renew someone else's session: it is gone.
            EXPECT_FALSE(rig.refreshToken());
        }
    }
}

// ---- Restore and renewal --------------------------------------------------------------

TEST(AuthServiceTest, RestoreAtStartUp)
{
    // Each value is a state of keychain and server prepared before the restart. Only a refused
    // renewal may delete the tokens; an unreachable server or an unreadable answer says nothing
    // about the session, so the tokens stay for a later attempt.
    enum class Setup { nothingStored, validToken, expiredToken, expiredAndRevoked, serverGone, damagedAnswer };
    const struct {
        const char* name;
        Setup setup;
        bool restored;
        bool tokensKept;
        int sessionExpired;
    } cases[] = {
        {"nothing stored", Setup::nothingStored, false, false, 0},
        {"valid token", Setup::validToken, true, true, 0},
        {"expired token, renewed", Setup::expiredToken, true, true, 0},
        {"expired token, renewal refused", Setup::expiredAndRevoked, false, false, 1},
        {"server unreachable", Setup::serverGone, false, true, 0},
        {"damaged answer", Setup::damagedAnswer, false, true, 0},
    };
    // The stored token read by the restore itself, or read ahead (as at start-up, while the
    // window is built): the same outcome.
    for (const bool ahead : {false, true})
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SCOPED_TRACE(ahead ? "read ahead" : "read by the restore");
        SessionRig rig;
        // Left empty for the row with nothing stored. They hold the tokens as they were before the
        // restore, to tell a renewed token from one that was kept.
        std::optional<std::string> access;
        std::optional<std::string> refresh;
        if (c.setup != Setup::nothingStored) {
            ASSERT_TRUE(rig.signIn(kJulien, true).success);
            access = rig.accessToken();
            refresh = rig.refreshToken();
        }
        // This must come after the sign-in above, since it acts on tokens already issued. Expiry
        // alone leads to a renewal; with the refresh tokens revoked as well, that renewal is
        // refused and the session ends.
        if (c.setup == Setup::expiredToken || c.setup == Setup::expiredAndRevoked)
            rig.fakeAuth->expireAccessTokens();
        if (c.setup == Setup::expiredAndRevoked)
            rig.fakeAuth->revokeRefreshTokens();
        if (c.setup == Setup::damagedAnswer)
            rig.server->reply("GET", "/api/v1/auth/me", FakeReply::json(200, R"({"user":{"id":2}})"));
        // Stays empty except when the server is to be gone. In that row the restarted client is
        // pointed at a loopback port on which nothing listens, so the connection is refused at
        // once rather than timing out.
        std::optional<std::string> baseUrl;
        if (c.setup == Setup::serverGone)
            baseUrl = "http://127.0.0.1:" + std::to_string(closedLoopbackPort());
        // Forgets the requests of the preparing sign-in. Otherwise the check that a restore with
        // nothing stored sends no request at all would see the login.
        rig.server->clearRequests();
        rig.restart(baseUrl);
        if (ahead)
            rig.auth->readStoredTokenAhead();

        // Created after the sign-in and the restart, so it counts the restore alone: one signal
        // when a user comes back, none when the restore fails.
        QSignalSpy changed(rig.auth.get(), &AuthService::changed);
        EXPECT_EQ(runTask(rig.auth->tryRestoreSession()), c.restored);
        EXPECT_EQ(rig.auth->currentUser().has_value(), c.restored);
        EXPECT_EQ(changed.count(), c.restored ? 1 : 0);
        EXPECT_EQ(rig.api->bearerToken().has_value(), c.restored);
        if (c.restored) {
            EXPECT_EQ(rig.auth->currentUser(), julien());
            // Holds for the renewed session too: the token the client uses after a renewal is the
            // one written back to the keychain.
            EXPECT_EQ(rig.api->bearerToken(), rig.accessToken());
        }
        EXPECT_EQ(rig.refreshToken().has_value(), c.tokensKept);
        EXPECT_EQ(rig.accessToken().has_value(), c.tokensKept);
        if (c.setup == Setup::expiredToken) {
            // The fake server's renewal gives a new access token and leaves the refresh token as
            // it was, so one of the two stored values changes and the other does not.
            EXPECT_NE(rig.accessToken(), access); // renewed
            EXPECT_EQ(rig.refreshToken(), refresh); // unchanged
        } else if (c.tokensKept) {
            EXPECT_EQ(rig.accessToken(), access);
        }
        if (c.setup == Setup::nothingStored) {
            EXPECT_TRUE(rig.server->requests().empty());
        }
        EXPECT_EQ(*rig.sessionExpiredCalls, c.sessionExpired);
    }
}

TEST(AuthServiceTest, ATokenReadAheadServesOneRestoreOnly)
{
    // Read ahead while nothing was stored: that restore finds nothing. The next restore reads the
    // keychain again and finds the session stored since (a stale answer would say false).
    SessionRig rig;
    rig.auth->readStoredTokenAhead();
    rig.auth->readStoredTokenAhead(); // while one read is pending, a second call starts nothing
    // Uses up the answer read ahead. The sign-in that follows stores a token, which the next
    // restore can find only by a new read.
    EXPECT_FALSE(runTask(rig.auth->tryRestoreSession()));
    ASSERT_TRUE(rig.signIn(kJulien, true).success);
    EXPECT_TRUE(runTask(rig.auth->tryRestoreSession()));
    EXPECT_EQ(rig.auth->currentUser(), julien());
}

// At start-up the token is read ahead while the window is built and painted.
// The keychain's answer that came in while the thread was busy, past the
// keychain's time limit, still restores the session: no sign-in screen.
TEST(AuthServiceTest, ATokenThatAnsweredWhileTheThreadWasBusyRestoresTheSession)
{
    SessionRig::Options options;
    // The times must keep their order: the 50 ms limit is shorter than the 60 ms before the store
    // answers, and both are shorter than the 150 ms the thread is held. With a longer limit the
    // test would pass without meeting the late answer.
    options.keychainTimeout = std::chrono::milliseconds(50);
    SessionRig rig(options);
    ASSERT_TRUE(rig.signIn(kJulien, true).success);
    rig.restart();
    rig.store->setSilent(true);
    rig.auth->readStoredTokenAhead();
    // The keychain answers 60 ms in; the window takes the thread for 150 ms.
    QTimer::singleShot(60, [store = rig.store] { store->setSilent(false); });
    // No event loop runs during this sleep, so the 60 ms timer can fire only once runTask() below
    // starts one. By then 150 ms have gone by, three times the keychain's limit, and the stored
    // token must still be accepted.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));

    EXPECT_TRUE(runTask(rig.auth->tryRestoreSession()));
    EXPECT_EQ(rig.auth->currentUser(), julien());
    // The late answer must not leave the keychain marked as one that does not answer, which would
    // go against later reads.
    EXPECT_TRUE(rig.keychain->isAnswering());
}

TEST(AuthServiceTest, ExpiredAccessTokenIsRenewedWithoutTheCallerNoticing)
{
    SessionRig rig;
    ASSERT_TRUE(rig.signIn(kJulien, true).success);
    // Kept to show below that the stored token really changed. A request that succeeded with the
    // old one would also return the right user.
    const auto before = rig.accessToken();
    rig.fakeAuth->expireAccessTokens();

    // The caller sees a single successful read. Underneath, the request is refused, the token is
    // renewed, and the request is sent again with the new one.
    EXPECT_EQ(runTask(rig.api->get<MeResponse>(qs("/api/v1/auth/me"))).user, julien());
    EXPECT_EQ(rig.server->count("POST", "/api/v1/auth/refresh"), 1u);
    EXPECT_NE(rig.accessToken(), before);
    EXPECT_EQ(rig.api->bearerToken(), rig.accessToken());
    // The sent token is compared with the one stored after the renewal. This works because the
    // fake server does not replace the refresh token when it renews.
    EXPECT_EQ(rig.server->requests("POST", "/api/v1/auth/refresh").back().plainBody(),
              R"({"refresh_token":")" + *rig.refreshToken() + R"("})");
    EXPECT_EQ(*rig.sessionExpiredCalls, 0);
}

TEST(AuthServiceTest, FailedRenewalsDeleteBothTokensAndKeepTheUser)
{
    const struct {
        const char* name;
        const char* path;
        FakeReply reply;
        // How many times the user is read during the renewal: 0 when the renewal itself fails, and
        // 1 when the new token was obtained but the user read that follows is refused.
        std::size_t userReads;
    } cases[] = {
        {"renewal refused", "/api/v1/auth/refresh", FakeReply::error(401, "Session expirée."), 0},
        {"renewal without a token", "/api/v1/auth/refresh", FakeReply::json(200, "{}"), 0},
        {"renewal unreadable", "/api/v1/auth/refresh", FakeReply::json(200, "<html>"), 0},
        // The user read inside the renewal is not retried: its 401 is an ordinary failure.
        {"user read refused", "/api/v1/auth/me", FakeReply::error(401, "Session expirée."), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SessionRig rig;
        ASSERT_TRUE(rig.signIn(kJulien, true).success);
        // The renewal is a POST and the user read a GET, so the method under which the scripted
        // reply is registered follows from the path.
        const bool renewal = std::string(c.path) == "/api/v1/auth/refresh";
        rig.server->reply(renewal ? "POST" : "GET", c.path, c.reply);
        rig.server->clearRequests();

        EXPECT_FALSE(runTask(rig.auth->tryRefresh()));
        EXPECT_FALSE(rig.accessToken());
        EXPECT_FALSE(rig.refreshToken());
        EXPECT_FALSE(rig.api->bearerToken());
        // The user stays shown although the tokens are gone: tryRefresh() reports failure by its
        // result and leaves it to its caller to end the session. For the same reason the
        // session-expired callback is not called below.
        EXPECT_EQ(rig.auth->currentUser(), julien());
        EXPECT_EQ(rig.server->count("POST", "/api/v1/auth/refresh"), 1u);
        EXPECT_EQ(rig.server->count("GET", "/api/v1/auth/me"), c.userReads);
        EXPECT_EQ(*rig.sessionExpiredCalls, 0);
        // Nothing is left to renew with: a second renewal answers at once.
        EXPECT_FALSE(runTask(rig.auth->tryRefresh()));
        EXPECT_EQ(rig.server->count("POST", "/api/v1/auth/refresh"), 1u);
    }
}

// With the encrypted channel on, a renewal needs a channel key, and fetching that key may itself
// be refused for an expired token. If that refusal started or awaited a renewal, the renewal would
// be waiting for its own end.
TEST(AuthServiceTest, RenewalNeverWaitsOnItselfWhenTheKeyFetchIsRefused)
{
    SessionRig::Options options;
    options.e2e = true;
    SessionRig rig(options);
    ASSERT_TRUE(rig.signIn(kJulien, true).success);
    // Checks the starting point: the sign-in was sealed, so the channel had a working key before
    // it is taken away below.
    ASSERT_TRUE(rig.server->requests("POST", "/api/v1/auth/login").back().openedBody);

    // The channel must shake hands again, and the server refuses the key to an expired token.
    rig.crypto->clearSession();
    rig.fakeAuth->expireAccessTokens();
    refuseStaleTokensAtTheKeyEndpoint(*rig.server, rig.fakeAuth);

    // The 20 s limit turns a renewal that waits on itself into a failed test instead of a hang.
    EXPECT_EQ(runTask(rig.api->get<MeResponse>(qs("/api/v1/auth/me")), 20s).user, julien());
    const auto refreshes = rig.server->requests("POST", "/api/v1/auth/refresh");
    ASSERT_EQ(refreshes.size(), 1u);
    // The renewal's key came to a request without the refused token: it went sealed.
    EXPECT_EQ(refreshes[0].header("X-E2E-Encrypted"), "1");
    EXPECT_TRUE(refreshes[0].openedBody);
    // The refused key fetch must not count as a failure of the channel, or later bodies of this
    // session would go out unsealed.
    EXPECT_FALSE(rig.api->isCryptoFailed());
    EXPECT_EQ(*rig.sessionExpiredCalls, 0);
}

// ---- Sign-out -------------------------------------------------------------------------

TEST(AuthServiceTest, LogoutClearsTheSessionWhateverTheServerAnswers)
{
    for (const bool serverReachable : {true, false}) {
        SCOPED_TRACE(serverReachable ? "server reachable" : "server gone");
        SessionRig rig;
        ASSERT_TRUE(rig.signIn(kJulien, true).success);
        // Both are taken before the sign-out, which clears the bearer token and replaces the key
        // pair; the checks afterwards need the old values.
        const std::optional<std::string> bearer = rig.api->bearerToken();
        const std::string keyBefore = rig.crypto->publicKeyBase64();
        // Destroys the fake server, so rig.server is null from here on in this round. The checks
        // that read its requests are kept inside the serverReachable branch for that reason.
        if (!serverReachable)
            rig.server.reset();
        QSignalSpy changed(rig.auth.get(), &AuthService::changed);

        runTask(rig.auth->logout());

        EXPECT_FALSE(rig.auth->currentUser());
        EXPECT_EQ(changed.count(), 1);
        EXPECT_FALSE(rig.api->bearerToken());
        EXPECT_FALSE(rig.accessToken());
        EXPECT_FALSE(rig.refreshToken());
        EXPECT_NE(rig.crypto->publicKeyBase64(), keyBefore); // a new key pair for the next session
        // Signing out ends the session but does not forget the account: the saved password stays
        // available for the next sign-in.
        EXPECT_EQ(rig.savedPassword(qs(kJulien)), std::optional<std::string>(kDemoPassword));
        if (serverReachable) {
            const auto sent = rig.server->requests("POST", "/api/v1/auth/logout");
            ASSERT_EQ(sent.size(), 1u);
            // The client's bearer token is already cleared when this is checked, yet the request
            // carried the leaving session's token: the sign-out has to hold on to it for itself.
            EXPECT_EQ(sent[0].header("Authorization"), "Bearer " + *bearer);
            EXPECT_EQ(sent[0].plainBody(), "{}");
            // The server side is ended too: after the sign-out no access token it issued is still
            // accepted.
            EXPECT_EQ(rig.fakeAuth->liveAccessTokens(), 0u);
        }
    }
}

// The sign-out's request is refused (the access token expired): it is renewed
// with the leaving session's refresh token, read as the sign-out began, and
// sent once more, while the next account has signed in meanwhile and stored
// its own tokens, which the renewal neither reads nor touches.
TEST(AuthServiceTest, ARefusedSignOutIsRenewedWithTheLeavingSessionsRefreshTokenOnly)
{
    SessionRig rig;
    ASSERT_TRUE(rig.signIn("karim.haddad@atelier-vert.fr", true).success);
    // Copied out before the sign-out, since afterwards the client holds the other account's token.
    // Every header check below is made against this copy and tokenB.
    const std::string tokenA = *rig.api->bearerToken();
    const std::optional<std::string> refreshA = rig.refreshToken();
    ASSERT_TRUE(refreshA);
    // Placed before the second sign-in, so that only the first account's token is expired; the
    // next account gets a live one.
    rig.fakeAuth->expireAccessTokens();
    // Answered late, once the next account is in.
    rig.server->handle("POST", "/api/v1/auth/logout", [auth = rig.fakeAuth](const RecordedRequest& request) {
        // Calls the fake server's own sign-out, so the 401 and the revocation stay real, and only
        // delays the answer by 300 ms to leave time for the next sign-in.
        return auth->logout(request).after(300ms);
    });

    // The task starts at once and runs to its first wait here, so the sign-out is under way before
    // the next line signs the other account in. It is awaited only further down.
    auto signOut = rig.auth->logout();
    ASSERT_TRUE(rig.signIn(kJulien, true).success);
    const std::string tokenB = *rig.api->bearerToken();
    const std::optional<std::string> refreshB = rig.refreshToken();
    runTask(std::move(signOut));

    const auto refreshes = rig.server->requests("POST", "/api/v1/auth/refresh");
    ASSERT_EQ(refreshes.size(), 1u);
    EXPECT_NE(refreshes[0].plainBody().find(*refreshA), std::string::npos);
    // The renewal goes out with the leaving account's expired token. Sending the client's current
    // one would mix the second account's session into the first one's sign-out.
    EXPECT_EQ(refreshes[0].header("Authorization"), "Bearer " + tokenA);
    const auto signOuts = rig.server->requests("POST", "/api/v1/auth/logout");
    ASSERT_EQ(signOuts.size(), 2u);
    EXPECT_EQ(signOuts[0].header("Authorization"), "Bearer " + tokenA);
    // Neither account's known token: the repeated sign-out must carry the token just obtained by
    // the renewal. Sending tokenB here would sign the second account out.
    EXPECT_NE(signOuts[1].header("Authorization"), "Bearer " + tokenA);
    EXPECT_NE(signOuts[1].header("Authorization"), "Bearer " + tokenB);
    EXPECT_EQ(signOuts[0].plainBody(), signOuts[1].plainBody());

    // B's session and stored tokens are as B's sign-in left them.
    EXPECT_TRUE(rig.api->hasSession());
    EXPECT_EQ(rig.api->bearerToken(), tokenB);
    EXPECT_EQ(rig.accessToken(), tokenB);
    EXPECT_EQ(rig.refreshToken(), refreshB);
    ASSERT_TRUE(rig.auth->currentUser());
    EXPECT_EQ(rig.auth->currentUser()->email, kJulien);
    EXPECT_EQ(*rig.sessionExpiredCalls, 0);
}

// With the encrypted channel on, a sign-out's own requests go sealed as the
// session's did. Refused (its access token expired), the renewal carries the
// refresh token sealed, never in clear, and the sign-out goes again sealed:
// all under the ended session's key, kept past the click for them alone and
// let go once they are done. The next session seals under a key of its own.
TEST(AuthServiceTest, ASignOutsRequestsGoSealedUnderTheEndedSessionsKeyAlone)
{
    SessionRig::Options options;
    options.e2e = true;
    SessionRig rig(options);
    ASSERT_TRUE(rig.signIn(kJulien, true).success);
    ASSERT_TRUE(rig.crypto->isReady());
    const std::string keyA = rig.crypto->publicKeyBase64();
    // A weak pointer watches the seal without keeping it alive. A shared one would hold the old
    // key itself, and the check after the sign-out that it has been let go could not succeed.
    const std::weak_ptr<const ChannelSeal> sealA = rig.crypto->seal();
    const std::optional<std::string> refreshA = rig.refreshToken();
    ASSERT_TRUE(refreshA);
    rig.fakeAuth->expireAccessTokens();

    auto signOut = rig.auth->logout();
    EXPECT_FALSE(rig.crypto->isReady()); // the channel moved on at the click
    // The channel has already moved on, but the sign-out still has requests to seal, so something
    // other than the channel must own the old seal at this point.
    EXPECT_FALSE(sealA.expired());
    runTask(std::move(signOut));
    EXPECT_TRUE(sealA.expired());

    // Three things are checked of a request: it says it is sealed, the server could open it, and
    // the envelope names the ended session's public key. The last one tells this key from the next
    // session's, which would pass the first two as well.
    const auto sealedUnderA = [&keyA](const RecordedRequest& request) {
        EXPECT_EQ(request.header("X-E2E-Encrypted"), "1");
        EXPECT_TRUE(request.openedBody);
        EXPECT_EQ(wire::readRecord<E2EEnvelope>(request.body).clientPubkey, keyA);
    };
    const auto refreshes = rig.server->requests("POST", "/api/v1/auth/refresh");
    ASSERT_EQ(refreshes.size(), 1u);
    sealedUnderA(refreshes[0]);
    EXPECT_NE(refreshes[0].plainBody().find(*refreshA), std::string::npos);
    // body is what travelled and plainBody() what the server read after opening it: the refresh
    // token must be found in the second and be absent from the first.
    EXPECT_EQ(refreshes[0].body.find(*refreshA), std::string::npos);
    const auto signOuts = rig.server->requests("POST", "/api/v1/auth/logout");
    ASSERT_EQ(signOuts.size(), 2u);
    for (const RecordedRequest& request : signOuts)
        sealedUnderA(request);
    EXPECT_EQ(rig.fakeAuth->liveAccessTokens(), 0u); // the renewed token is revoked too

    ASSERT_TRUE(rig.signIn(kJulien, false).success);
    const auto signIns = rig.server->requests("POST", "/api/v1/auth/login");
    // Two, because the requests were not cleared: the first is the sign-in at the top of the test,
    // the second belongs to the new session.
    ASSERT_EQ(signIns.size(), 2u);
    EXPECT_EQ(signIns[1].header("X-E2E-Encrypted"), "1");
    EXPECT_NE(wire::readRecord<E2EEnvelope>(signIns[1].body).clientPubkey, keyA);
}

// A restored session's first key exchange is slow, and the user signs out
// during it. The cut exchange fails nothing. Refused (its access token has
// expired), the sign-out agrees a key of its own and goes sealed, its renewal
// too; when the server then gives no key, the sign-out goes unrenewed. Either
// way no request carries the refresh token or the password in clear, and the
// next sign-in fetches a key and goes sealed.
TEST(AuthServiceTest, ASignOutDuringTheKeyExchangeSendsNoSecretInClearAndTheNextSignInGoesSealed)
{
    for (const bool keyAfterTheClick : {true, false}) {
        SCOPED_TRACE(keyAfterTheClick ? "the sign-out gets a key" : "no key after the click");
        SessionRig::Options options;
        options.e2e = true;
        SessionRig rig(options);
        ASSERT_TRUE(rig.signIn(kJulien, true).success);
        const std::optional<std::string> refresh = rig.refreshToken();
        ASSERT_TRUE(refresh);
        rig.fakeAuth->expireAccessTokens();
        // The restore's key is held; later ones are served at once, or refused.
        auto fetches = std::make_shared<std::atomic<int>>(0);
        // Whether key requests after the first one succeed. It is switched on before the final
        // sign-in in both rounds, so that sign-in can always get a key.
        auto served = std::make_shared<std::atomic<bool>>(keyAfterTheClick);
        const std::string keyReply = R"({"public_key":")" + rig.server->publicKeyBase64() + R"("})";
        rig.server->handle("GET", "/api/v1/pubkey", [fetches, served, keyReply](const RecordedRequest&) {
            // The increment comes before the comparison, so the first request sees 1 and is held
            // for 800 ms. The next ones see 2 and more and are answered at once according to the
            // flag.
            if (++*fetches == 1)
                return FakeReply::json(200, keyReply).after(800ms);
            return *served ? FakeReply::json(200, keyReply) : FakeReply::error(500, "Clé indisponible");
        });
        // A new channel with no key, built with the fake server's salt. It has to be in place
        // before the restart, so that the restored session begins with the key exchange this test
        // cuts short.
        rig.crypto = std::make_shared<CryptoService>(std::string(FakeServer::kTestSalt));
        rig.restart();
        // From here the recorded requests are those of the restore, the sign-out and the last
        // sign-in, which is what the counts and the final search for secrets cover.
        rig.server->clearRequests();

        auto restore = rig.auth->tryRestoreSession();
        // Signing out before the key request has reached the server would test a sign-out with no
        // exchange running, so the test first waits for the count to reach 1.
        ASSERT_TRUE(QTest::qWaitFor([&] { return *fetches == 1; }, 5000));
        auto signOut = rig.auth->logout();
        // The cut restore must end by itself with "no session", not hang on the held key, and must
        // not bring the user back after the sign-out.
        EXPECT_FALSE(runTask(std::move(restore)));
        runTask(std::move(signOut), 10s);
        EXPECT_FALSE(rig.api->isCryptoFailed());

        const auto signOuts = rig.server->requests("POST", "/api/v1/auth/logout");
        const auto refreshes = rig.server->requests("POST", "/api/v1/auth/refresh");
        if (keyAfterTheClick) {
            ASSERT_EQ(signOuts.size(), 2u);
            ASSERT_EQ(refreshes.size(), 1u);
            // The test cannot know this key beforehand, since the sign-out agreed it alone. It is
            // read from the first request and the other two are held to it.
            const std::string ownKey = wire::readRecord<E2EEnvelope>(signOuts[0].body).clientPubkey;
            for (const RecordedRequest& request : {signOuts[0], refreshes[0], signOuts[1]}) {
                EXPECT_EQ(request.header("X-E2E-Encrypted"), "1");
                EXPECT_TRUE(request.openedBody);
                EXPECT_EQ(wire::readRecord<E2EEnvelope>(request.body).clientPubkey, ownKey);
            }
            EXPECT_NE(refreshes[0].plainBody().find(*refresh), std::string::npos);
            EXPECT_EQ(rig.fakeAuth->liveAccessTokens(), 0u);
        } else {
            ASSERT_EQ(signOuts.size(), 1u);
            // An unsealed sign-out is acceptable because its body is empty. The renewal would have
            // to carry the refresh token, so without a key it is not sent and the 401 is left as
            // it is.
            EXPECT_EQ(signOuts[0].body, "{}");
            EXPECT_TRUE(refreshes.empty());
        }

        *served = true;
        ASSERT_TRUE(rig.signIn(kJulien, false).success);
        const auto sent = rig.server->requests();
        // Guards the index size() - 2 below, which would wrap round to a huge number with fewer
        // than two requests.
        ASSERT_GE(sent.size(), 2u);
        const RecordedRequest& signIn = sent.back();
        EXPECT_EQ(signIn.path, "/api/v1/auth/login");
        // The key request comes directly before the login: the new session fetched a key of its
        // own instead of reusing one or falling back to plain.
        EXPECT_EQ(sent[sent.size() - 2].path, "/api/v1/pubkey");
        EXPECT_EQ(signIn.header("X-E2E-Encrypted"), "1");
        EXPECT_EQ(wire::readRecord<E2EEnvelope>(signIn.body).clientPubkey, rig.crypto->publicKeyBase64());
        // Searches all requests since the list was cleared, in both rounds, for the old refresh
        // token and for the password just typed.
        expectNoSecretInClear(sent, {*refresh, kDemoPassword});
    }
}

// The key endpoint fails in one session: that session's bodies go plain with
// no new fetch. The failure is that session's alone: after its sign-out, a
// sign-in attempt made while the endpoint still fails goes plain, and the
// next one, the endpoint answering again, fetches a key and seals its password.
TEST(AuthServiceTest, AKeyEndpointFailureBelongsToItsSessionAndTheNextSignInGoesSealed)
{
    SessionRig::Options options;
    options.e2e = true;
    SessionRig rig(options);
    ASSERT_TRUE(rig.signIn(kJulien, true).success);
    const std::optional<std::string> refresh = rig.refreshToken();
    ASSERT_TRUE(refresh);
    // Off at first, so the restored session's key fetch fails. It is turned on only for the last
    // sign-in.
    auto served = std::make_shared<std::atomic<bool>>(false);
    const std::string keyReply = R"({"public_key":")" + rig.server->publicKeyBase64() + R"("})";
    rig.server->handle("GET", "/api/v1/pubkey", [served, keyReply](const RecordedRequest&) {
        return *served ? FakeReply::json(200, keyReply) : FakeReply::error(500, "Clé indisponible");
    });
    rig.server->reply("POST", "/api/v1/items", FakeReply::json(201, "{}"));
    const auto keyFetches = [&rig] { return rig.server->count("GET", "/api/v1/pubkey"); };
    rig.crypto = std::make_shared<CryptoService>(std::string(FakeServer::kTestSalt));
    rig.restart();
    rig.server->clearRequests();

    // A failed key fetch does not stop the restore: the session comes back over plain requests and
    // the channel is marked as failed.
    ASSERT_TRUE(runTask(rig.auth->tryRestoreSession()));
    EXPECT_TRUE(rig.api->isCryptoFailed());
    for (int i = 0; i < 2; ++i)
        runTask(rig.api->post<EmptyResponse>(qs("/api/v1/items"), EmptyResponse {}));
    // One fetch in all, the restore's. The two posts must rely on the recorded failure; asking
    // again each time would make this 2 or 3.
    EXPECT_EQ(keyFetches(), 1u);
    for (const RecordedRequest& request : rig.server->requests("POST", "/api/v1/items"))
        EXPECT_FALSE(request.header("X-E2E-Encrypted"));

    runTask(rig.auth->logout(), 10s);
    const auto signOuts = rig.server->requests("POST", "/api/v1/auth/logout");
    ASSERT_EQ(signOuts.size(), 1u);
    EXPECT_EQ(signOuts[0].body, "{}");

    // Still failing: the attempt falls back to plain, as within a session.
    const std::size_t before = keyFetches();
    // The wrong password is chosen on purpose. This attempt goes out in plain, so using the real
    // one would make the final search for kDemoPassword fail.
    EXPECT_FALSE(runTask(rig.auth->login(qs(kJulien), qs("MauvaisMotDePasse"), false)).success);
    EXPECT_EQ(keyFetches(), before + 1);
    EXPECT_FALSE(rig.server->requests("POST", "/api/v1/auth/login").back().header("X-E2E-Encrypted"));

    *served = true;
    ASSERT_TRUE(rig.signIn(kJulien, false).success);
    // Two more than before the attempts: the failed attempt did not mark the channel as failed for
    // good, and the next sign-in asked again.
    EXPECT_EQ(keyFetches(), before + 2);
    const RecordedRequest signIn = rig.server->requests("POST", "/api/v1/auth/login").back();
    EXPECT_EQ(signIn.header("X-E2E-Encrypted"), "1");
    EXPECT_TRUE(signIn.openedBody);
    // The wrong password is not in this list, because it did travel in plain. The refresh token
    // and the real password must not have, in any request since the restart.
    expectNoSecretInClear(rig.server->requests(), {*refresh, kDemoPassword});
}

// ---- The note of a stored session ------------------------------------------------------

TEST(AuthServiceTest, ThePreferencesNoteWhetherATokenIsStoredAndTheRestoreTrustsOnlyANo)
{
    using Steps = std::function<void(SessionRig&)>;
    // An ASSERT inside a lambda leaves only the lambda, not the test. That is why the loop below
    // asks for a fatal failure after running the steps.
    const auto remembered = [](SessionRig& rig) { ASSERT_TRUE(rig.signIn(kJulien, true).success); };
    // The three flags are separate because the note and the keychain can disagree: with nothing
    // noted the keychain must be read, whereas a noted "no" skips it even when tokens are there.
    const struct {
        const char* name;
        Steps steps;
        bool notedStored;
        bool restored;
        bool restoreReadsKeychain;
    } cases[] = {
        {"remembered sign-in", remembered, true, true, true},
        {"remembered sign-in with a second factor",
         [](SessionRig& rig) {
             const LoginResult first = runTask(rig.auth->login(qs(kClaire), qs(kDemoPassword), true));
             ASSERT_TRUE(first.challengeToken);
             ASSERT_TRUE(runTask(rig.auth->verifyTwoFactor(QString::fromStdString(*first.challengeToken),
                                                           qs(kDemoTwoFactorCode), true))
                             .success);
         },
         true, true, true},
        {"sign-in not remembered after a remembered one",
         [&](SessionRig& rig) {
             remembered(rig);
             ASSERT_TRUE(rig.signIn(kJulien, false).success);
         },
         false, false, false},
        {"sign-out",
         [&](SessionRig& rig) {
             remembered(rig);
             runTask(rig.auth->logout());
         },
         false, false, false},
        {"renewal refused",
         [&](SessionRig& rig) {
             remembered(rig);
             // A refused renewal deletes both tokens, so the note has to turn to "no" along with
             // them.
             rig.fakeAuth->revokeRefreshTokens();
             ASSERT_FALSE(runTask(rig.auth->tryRefresh()));
         },
         false, false, false},
        {"renewal stores a new token over a stale no",
         [&](SessionRig& rig) {
             remembered(rig);
             // Forces the note to disagree with the keychain, which still holds the tokens. The
             // renewal that follows stores a new token and must set the note right.
             StoredSessionHint(&rig.preferences).record(false);
             ASSERT_TRUE(runTask(rig.auth->tryRefresh()));
         },
         true, true, true},
        // Tokens of a version that kept no note: the keychain is read as before.
        {"tokens stored, nothing noted",
         [&](SessionRig& rig) {
             remembered(rig);
             rig.preferences.clear();
         },
         true, true, true},
        // A stale no costs a new sign-in, nothing more: the tokens stay where they are.
        {"tokens stored, noted no",
         [&](SessionRig& rig) {
             remembered(rig);
             StoredSessionHint(&rig.preferences).record(false);
         },
         false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SessionRig rig;
        c.steps(rig);
        // Without this, a case whose preparation failed would go on with a half-prepared rig and
        // report misleading differences.
        if (::testing::Test::HasFatalFailure())
            return;
        EXPECT_EQ(StoredSessionHint(&rig.preferences).mayHoldSession(), c.notedStored);
        // The note is a yes or a no: no token, no account, no password.
        const std::optional<std::string> access = rig.accessToken();
        const std::optional<std::string> refresh = rig.refreshToken();
        for (const QString& key : rig.preferences.allKeys()) {
            const QString value = rig.preferences.value(key).toString();
            // Missing tokens are replaced by "\x01" and not by an empty string, because every
            // string contains the empty one and the check would then fail for a case with no
            // tokens.
            for (const QString& secret : {qs(kJulien), qs(kClaire), qs(kDemoPassword),
                                          QString::fromStdString(access.value_or("\x01")),
                                          QString::fromStdString(refresh.value_or("\x01"))})
                EXPECT_FALSE(value.contains(secret, Qt::CaseInsensitive)) << key.toStdString();
        }

        rig.restart();
        // Read after the restart and after the token reads above, which go to the keychain
        // themselves. The difference measured below then belongs to the read ahead and the restore
        // alone.
        const int callsBefore = rig.store->calls();
        // The read ahead must respect the note as well: if it went to the keychain despite a "no",
        // the call count below would rise.
        rig.auth->readStoredTokenAhead();
        EXPECT_EQ(runTask(rig.auth->tryRestoreSession()), c.restored);
        EXPECT_EQ(rig.store->calls() > callsBefore, c.restoreReadsKeychain);
        EXPECT_EQ(rig.accessToken(), access); // the restore itself deletes nothing
    }
}

// ---- A keychain that fails ------------------------------------------------------------

QStringList* g_messages = nullptr;

// Qt takes a plain function as message handler, so the list is reached through the global pointer.
// While that pointer is null messages are dropped, and none are passed on to the previous handler.
void captureMessage(QtMsgType, const QMessageLogContext&, const QString& message)
{
    if (g_messages)
        g_messages->append(message);
}

TEST(AuthServiceTest, AKeychainThatFailsOrDoesNotAnswerNeverStopsTheSession)
{
    QStringList logged;
    g_messages = &logged;
    // Installed after g_messages is set, so messages are collected from the first one on. The
    // previous handler is kept so it can be put back at the end.
    const QtMessageHandler previous = qInstallMessageHandler(captureMessage);

    for (const bool silent : {true, false}) {
        SCOPED_TRACE(silent ? "silent keychain" : "failing keychain");
        SessionRig::Options options;
        // Short, because in the silent round a wait for the store ends only when this limit is
        // reached.
        options.keychainTimeout = 200ms;
        SessionRig rig(options);
        QSignalSpy failures(rig.keychain.get(), &KeychainService::failed);
        if (silent)
            rig.store->setSilent(true);
        else
            rig.store->setFailure(qs("Le trousseau du système est verrouillé."));

        const LoginResult result = rig.signIn(kJulien, true);
        // The sign-in succeeds although remembering was asked for and nothing could be stored: a
        // keychain failure is reported by its own signal, not as a failed sign-in.
        ASSERT_TRUE(result.success);
        EXPECT_EQ(rig.auth->currentUser(), julien());
        ASSERT_FALSE(failures.isEmpty());
        // The silent store gives no text of its own, so the message for the time limit is
        // expected; the failing store's message must come through unchanged.
        EXPECT_EQ(failures.first().first().toString(), silent ? qs("Le trousseau du système ne répond pas.")
                                                               : qs("Le trousseau du système est verrouillé."));

        rig.restart();
        // With no readable token both calls must answer false within the time limit, rather than
        // throw or wait for the keychain for ever.
        EXPECT_FALSE(runTask(rig.auth->tryRestoreSession()));
        EXPECT_FALSE(runTask(rig.auth->tryRefresh()));
        if (silent)
            rig.store->setSilent(false);
    }

    // The handler is put back before the pointer is cleared and the collected lines are examined,
    // so nothing is added to the list while it is read.
    qInstallMessageHandler(previous);
    g_messages = nullptr;
    for (const QString& line : logged)
        EXPECT_FALSE(line.contains(qs(kDemoPassword))) << line.toStdString();
}

} // namespace
} // namespace vermix::testing
