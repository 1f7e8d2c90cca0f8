// One account signs out while its requests are under way on a slow line, and
// another signs in on the same program, remembered or not. The server ends
// every session of an account when it signs out. The first account's requests
// are stopped at its sign-out, are never sent with the second's token, never
// renew the second's session and never end it; the second account's own
// refusal still renews and is sent once more.

#include "ApiTestSupport.hpp"
#include "Models/ApiException.hpp"
#include "Models/SessionModels.hpp"
#include "support/FakeServerAuth.hpp"
#include "support/HoldingSecretStore.hpp"
#include "support/LargeBodies.hpp"
#include "support/RawHttpServer.hpp"
#include "support/RunTask.hpp"
#include "support/RevokingSlowServer.hpp"
#include "support/SessionRig.hpp"

#include <QSettings>
#include <QTemporaryDir>

#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace vermix::testing {
namespace {

using namespace std::chrono_literals;

constexpr const char* kKarim = "karim.haddad@atelier-vert.fr";
using apitest::expectInterrupted;

struct Note {
    std::string text;
};
BOOST_DESCRIBE_STRUCT(Note, (), (text))

using Outcome = RevokingSlowServer::Outcome;

Note noteOf(const char* text)
{
    Note note;
    note.text = text;
    return note;
}

TEST(SessionSwitch, TheRequestsOfAnAccountThatSignsOutStopAndNeverServeTheNextAccount)
{
    constexpr qsizetype kInvoiceBytes = 8 * 1024 * 1024;
    for (const bool remembered : {true, false}) {
        SCOPED_TRACE(remembered ? "next account remembered" : "next account not remembered");
        const auto auth = std::make_shared<FakeAuth>(AuthScenario {});
        RevokingSlowServer server(auth);
        SessionRig::Options options;
        options.baseUrl = server.baseUrl();
        SessionRig rig(options);

        // A, remembered: its refresh token is in the keychain until it signs out.
        ASSERT_TRUE(rig.signIn(kKarim, true).success);
        const std::string tokenA = *rig.api->bearerToken();
        auto upload = rig.api->postMultipart<Saved>(qs("/api/v1/purchases/analyze"), qs("file"),
                                                    qs("facture-scannée.pdf"), scannedDocument(kInvoiceBytes));
        auto write = rig.api->post<Saved>(qs("/api/v1/notes"), noteOf("note de Karim"));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const auto uploads = server.seen("/api/v1/purchases/analyze");
                const auto writes = server.seen("/api/v1/notes");
                return !uploads.empty() && uploads[0].read >= 128 * 1024 && !writes.empty()
                    && writes[0].read == writes[0].declared;
            },
            10000));

        runTask(rig.auth->logout());
        const qint64 readAtSignOut = server.seen("/api/v1/purchases/analyze").at(0).read;
        const LoginResult b = rig.signIn(kJulien, remembered);
        ASSERT_TRUE(b.success);
        const std::string tokenB = *rig.api->bearerToken();

        expectInterrupted(std::move(upload));
        expectInterrupted(std::move(write));
        // The upload stopped going out: its connection closed before the body was whole.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const auto seen = server.seen();
                return std::none_of(seen.begin(), seen.end(),
                                    [](const auto& request) { return request.outcome == Outcome::underWay; });
            },
            30000));
        const auto uploads = server.seen("/api/v1/purchases/analyze");
        ASSERT_EQ(uploads.size(), 1u);
        EXPECT_EQ(uploads[0].outcome, Outcome::cut);
        EXPECT_LT(uploads[0].read, kInvoiceBytes);
        // Reset, not closed gracefully: what the system had queued of it did not go on
        // reaching the server (megabytes on this line) once the account signed out.
        EXPECT_LT(uploads[0].read - readAtSignOut, 1024 * 1024);
        EXPECT_EQ(uploads[0].authorization, "Bearer " + tokenA);
        const auto writes = server.seen("/api/v1/notes");
        ASSERT_EQ(writes.size(), 1u);
        EXPECT_EQ(writes[0].outcome, Outcome::gone);
        EXPECT_EQ(writes[0].authorization, "Bearer " + tokenA);
        EXPECT_TRUE(server.seen("/api/v1/auth/refresh").empty());
        EXPECT_EQ(*rig.sessionExpiredCalls, 0);
        EXPECT_EQ(rig.api->bearerToken(), tokenB);
        ASSERT_TRUE(rig.auth->currentUser());
        EXPECT_EQ(rig.auth->currentUser()->email, kJulien);

        // B's own refusal: renewed with B's refresh token and sent once more,
        // or, with nothing to renew with, the end of B's session.
        server.setWorkTime(0ms);
        const std::optional<std::string> refreshB = rig.refreshToken();
        EXPECT_EQ(refreshB.has_value(), remembered);
        auth->expireAccessTokens();
        auto own = rig.api->post<Saved>(qs("/api/v1/notes"), noteOf("note de Julien"));
        if (remembered) {
            EXPECT_NO_THROW(runTask(std::move(own), 10s));
            const auto refreshes = server.seen("/api/v1/auth/refresh");
            ASSERT_EQ(refreshes.size(), 1u);
            EXPECT_NE(refreshes[0].body.find(*refreshB), std::string::npos);
            EXPECT_EQ(*rig.sessionExpiredCalls, 0);
        } else {
            try {
                runTask(std::move(own), 10s);
                ADD_FAILURE() << "the call succeeded";
            } catch (const ApiException& e) {
                EXPECT_EQ(e.statusCode, 401);
            }
            EXPECT_TRUE(server.seen("/api/v1/auth/refresh").empty());
            EXPECT_EQ(*rig.sessionExpiredCalls, 1);
        }
        const auto after = server.seen("/api/v1/notes");
        ASSERT_EQ(after.size(), remembered ? 3u : 2u);
        EXPECT_EQ(after[1].authorization, "Bearer " + tokenB);
        EXPECT_EQ(after[1].outcome, Outcome::refused);
        if (remembered) {
            EXPECT_EQ(after[2].authorization, "Bearer " + *rig.api->bearerToken());
            EXPECT_EQ(after[2].outcome, Outcome::applied);
            EXPECT_EQ(after[2].body, after[1].body);
        }
        // Nothing of A's was ever applied nor sent again.
        for (const auto& request : server.seen()) {
            if (request.authorization == "Bearer " + tokenA && !request.path.starts_with("/api/v1/auth/")) {
                EXPECT_NE(request.outcome, Outcome::applied) << request.path;
            }
        }
        EXPECT_EQ(server.seen("/api/v1/purchases/analyze").size(), 1u);
    }
}

// The services as the application wires them, against the fake server's
// sign-in endpoints, on a keychain whose calls can be held (up to 20 s).
struct HeldKeychainSession {
    static FakeServer::Options withoutSamples()
    {
        FakeServer::Options options;
        options.loadSamples = false;
        return options;
    }
    static AppConfig configFor(const FakeServer& server)
    {
        AppConfig config;
        config.api.baseUrl = server.baseUrl();
        config.api.timeoutSeconds = 30;
        return config;
    }

    FakeServer server {withoutSamples()};
    std::shared_ptr<FakeAuth> fakeAuth = installAuthRoutes(server);
    QTemporaryDir folder;
    QSettings preferences {folder.filePath(QStringLiteral("preferences.ini")), QSettings::IniFormat};
    std::shared_ptr<HoldingSecretStore> store = std::make_shared<HoldingSecretStore>();
    KeychainService keychain {store, SessionRig::kIdentifier, 20s};
    std::shared_ptr<CryptoService> crypto = std::make_shared<CryptoService>(std::string(FakeServer::kTestSalt));
    ApiService api {configFor(server), crypto, ApiService::Options {false}};
    AuthService auth {api, keychain, *crypto, &preferences};
    int expired = 0;

    HeldKeychainSession()
    {
        api.setRefreshHandler(auth.refreshHandler());
        api.setSessionExpiredHandler([this]() -> QCoro::Task<void> {
            ++expired;
            co_return;
        });
    }
};

// A's refusal starts a renewal whose read of the refresh token is answered
// only once A has signed out and B's sign-in has been answered. The keychain
// takes token calls in turn: the sign-out's deletions and B's writes wait
// behind that read. The renewal renews nothing, clears nothing, its request
// is not sent again, and B's tokens are stored after A's are gone.
TEST(SessionSwitch, ARenewalOfTheAccountThatSignedOutNeverUsesOrClearsTheNextAccountsTokens)
{
    for (const bool remembered : {true, false}) {
        SCOPED_TRACE(remembered ? "next account remembered" : "next account not remembered");
        HeldKeychainSession rig;
        FakeServer& server = rig.server;
        HoldingSecretStore& store = *rig.store;
        ApiService& api = rig.api;
        AuthService& auth = rig.auth;
        server.reply("GET", "/api/v1/company", FakeReply::error(401, "Jeton refusé."));

        ASSERT_TRUE(runTask(auth.login(qs(kKarim), qs(kDemoPassword), true)).success);
        store.hold(HoldingSecretStore::Call::read, AuthService::refreshTokenKey());
        auto stale = api.get<EmptyResponse>(qs("/api/v1/company"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return store.held() == 1; }, 5000));
        auto signOut = auth.logout();
        const quint64 signedOut = api.session();
        auto signIn = auth.login(qs(kJulien), qs(kDemoPassword), remembered);
        // B's answer is in: its sign-in waits on the keychain to store its tokens.
        ASSERT_TRUE(QTest::qWaitFor([&] { return api.session() != signedOut; }, 5000));
        store.release();
        runTask(std::move(signOut));
        ASSERT_TRUE(runTask(std::move(signIn)).success);
        const std::string tokenB = *api.bearerToken();
        expectInterrupted(std::move(stale));

        EXPECT_EQ(server.count("POST", "/api/v1/auth/refresh"), 0u);
        EXPECT_EQ(server.count("GET", "/api/v1/company"), 1u);
        EXPECT_EQ(rig.expired, 0);
        EXPECT_EQ(api.bearerToken(), tokenB);
        ASSERT_TRUE(auth.currentUser());
        EXPECT_EQ(auth.currentUser()->email, kJulien);
        const auto& items = store.inner->items();
        const auto stored = items.find({SessionRig::kIdentifier, AuthService::tokenKey()});
        EXPECT_EQ(stored != items.end(), remembered);
        if (stored != items.end()) {
            EXPECT_EQ(stored->second.toStdString(), tokenB);
        }
        EXPECT_EQ(items.count({SessionRig::kIdentifier, AuthService::refreshTokenKey()}), remembered ? 1u : 0u);
    }
}

// The keychain takes its time over one call of A's sign-out while B signs in
// at once: B's tokens are stored after A's are gone, never deleted by them,
// and A's sign-out neither reads nor sends any of B's.
TEST(SessionSwitch, ASignOutSlowInTheKeychainNeverUndoesTheNextSignIn)
{
    using Call = HoldingSecretStore::Call;
    const struct {
        const char* name;
        Call call;
        QString key;
    } slowCalls[] = {
        {"reading the refresh token", Call::read, AuthService::refreshTokenKey()},
        {"deleting the access token", Call::remove, AuthService::tokenKey()},
        {"deleting the refresh token", Call::remove, AuthService::refreshTokenKey()},
    };
    for (const auto& slow : slowCalls) {
        for (const bool remembered : {true, false}) {
            SCOPED_TRACE(std::string(slow.name) + (remembered ? ", next account remembered" : ", next account not remembered"));
            HeldKeychainSession rig;
            FakeServer& server = rig.server;
            HoldingSecretStore& store = *rig.store;
            ApiService& api = rig.api;
            AuthService& auth = rig.auth;

            ASSERT_TRUE(runTask(auth.login(qs(kKarim), qs(kDemoPassword), true)).success);
            const std::string tokenA = *api.bearerToken();
            store.hold(slow.call, slow.key);
            auto signOut = auth.logout();
            const quint64 signedOut = api.session();
            auto signIn = auth.login(qs(kJulien), qs(kDemoPassword), remembered);
            // B's answer is in; A's slow call is still under way.
            ASSERT_TRUE(QTest::qWaitFor([&] { return api.session() != signedOut && store.held() > 0; }, 5000));
            store.release();
            runTask(std::move(signOut));
            ASSERT_TRUE(runTask(std::move(signIn)).success);
            const std::string tokenB = *api.bearerToken();

            const auto& items = store.inner->items();
            const auto storedToken = items.find({SessionRig::kIdentifier, AuthService::tokenKey()});
            ASSERT_EQ(storedToken != items.end(), remembered);
            if (remembered) {
                EXPECT_EQ(storedToken->second.toStdString(), tokenB);
            }
            EXPECT_EQ(items.count({SessionRig::kIdentifier, AuthService::refreshTokenKey()}), remembered ? 1u : 0u);
            EXPECT_EQ(api.bearerToken(), tokenB);
            EXPECT_TRUE(api.hasSession());
            const auto signOuts = server.requests("POST", "/api/v1/auth/logout");
            ASSERT_EQ(signOuts.size(), 1u);
            EXPECT_EQ(signOuts[0].header("Authorization"), "Bearer " + tokenA);
            EXPECT_EQ(server.count("POST", "/api/v1/auth/refresh"), 0u);
        }
    }
}

} // namespace
} // namespace vermix::testing
