// The end of a session. One whose renewal the server refused: the refused
// access token leaves memory before anything else, so no request started
// afterwards carries it, and the toasts raised while returning to the sign-in
// screen do not show over the next session. Then every way a session ends,
// against a server that revokes its tokens.

#include "ViewModels/AppState.hpp"

#include "Models/ApiException.hpp"
#include "Models/SessionModels.hpp"
#include "Services/APIService.hpp"
#include "Services/AuthService.hpp"
#include "Services/KeychainService.hpp"
#include "Services/SecretStore.hpp"
#include "Services/ToastService.hpp"
#include "Services/ApiTestSupport.hpp"
#include "support/FakeServer.hpp"
#include "support/FakeServerAuth.hpp"
#include "support/HoldingSecretStore.hpp"
#include "support/LargeBodies.hpp"
#include "support/RevokingServerApp.hpp"
#include "support/RevokingSlowServer.hpp"
#include "support/RunTask.hpp"
#include "support/SessionRig.hpp"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <boost/describe.hpp>

namespace vermix::testing {
namespace {

// Awaits a call to its end, whatever it answers.
QCoro::Task<> settle(QCoro::Task<EmptyResponse> call, std::shared_ptr<bool> done)
{
    try {
        co_await call;
    } catch (...) {
    }
    *done = true;
}

std::optional<std::string> authorizationOf(const FakeServer& server, std::string_view method, std::string_view path)
{
    const auto sent = server.requests(method, path);
    if (sent.empty())
        return std::string("(not sent)");
    return sent.back().header("Authorization");
}

TEST(SessionEnd, ARequestStartedWhileARefusedRenewalDeletesTheTokensCarriesNoToken)
{
    SessionRig rig;
    ASSERT_TRUE(rig.signIn(kJulien, true).success);
    rig.fakeAuth->expireAccessTokens();
    rig.fakeAuth->revokeRefreshTokens();

    // The moment the refusal arrives, the keychain holds the deletion of the
    // stored tokens and another screen starts a read.
    auto first = std::make_shared<bool>(false);
    settle(rig.api->get<EmptyResponse>(qs("/api/v1/auth/me")), first);
    auto second = std::make_shared<bool>(false);
    auto* network = rig.api->findChild<QNetworkAccessManager*>();
    ASSERT_NE(network, nullptr);
    QObject::connect(network, &QNetworkAccessManager::finished, network, [&rig, second](QNetworkReply* reply) {
        if (!reply->url().path().endsWith(QLatin1String("/api/v1/auth/refresh")))
            return;
        rig.store->setSilent(true);
        QMetaObject::invokeMethod(
            reply->manager(), [&rig, second] { settle(rig.api->get<EmptyResponse>(qs("/api/v1/company")), second); },
            Qt::QueuedConnection);
    });

    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.server->count("GET", "/api/v1/company") == 1; }, 10000));
    rig.store->setSilent(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return *first && *second; }, 10000));

    EXPECT_EQ(rig.server->count("POST", "/api/v1/auth/refresh"), 1u);
    EXPECT_EQ(authorizationOf(*rig.server, "GET", "/api/v1/company"), std::nullopt);
    EXPECT_FALSE(rig.api->bearerToken());
    EXPECT_FALSE(rig.accessToken());
    EXPECT_FALSE(rig.refreshToken());
}

// ---- Through the application state ------------------------------------------------------

class SessionEndState : public ::testing::Test {
protected:
    std::unique_ptr<FakeServer> server = std::make_unique<FakeServer>();
    std::shared_ptr<FakeAuth> fakeAuth = installAuthRoutes(*server);
    QTemporaryDir dir;
    QSettings settings {dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat};
    std::unique_ptr<AppState> state;

    void SetUp() override
    {
        const QString path = dir.filePath(QStringLiteral("appsettings.json"));
        ASSERT_TRUE(server->writeAppSettings(path.toStdString()));
        AppState::Options options;
        options.settingsResource = path;
        options.dataFolder = dir.filePath(QStringLiteral("data"));
        options.secretStore = std::make_shared<MemorySecretStore>();
        options.settings = &settings;
        options.e2eEnabled = false;
        state = std::make_unique<AppState>(options);
        runTask(state->bootstrap());
        ASSERT_EQ(state->phase(), AppState::Phase::login);
    }

    void TearDown() override
    {
        state.reset();
        server.reset();
    }

    // As the sign-in screen does it: the sign-in, then the shell.
    void signIn(bool remembered)
    {
        const LoginResult result = runTask(state->auth().login(qs(kJulien), qs(kDemoPassword), remembered));
        ASSERT_TRUE(result.success) << result.error.value_or("");
        state->setPhase(AppState::Phase::shell);
    }

    bool hasToast(const QString& message) const
    {
        for (const ToastItem& toast : state->toast().toasts())
            if (toast.message == message)
                return true;
        return false;
    }
};

// A screen's read that fails reports it with a toast, as the module screens do.
QCoro::Task<> readAndReport(ApiService& api, ToastService& toasts)
{
    try {
        co_await api.get<EmptyResponse>(qs("/api/v1/auth/me"));
    } catch (const std::exception& e) {
        toasts.show(qs("Chargement impossible : ") + QString::fromUtf8(e.what()), ToastType::error,
                    ToastService::kStandardDurationMs);
    }
}

TEST_F(SessionEndState, WithoutARefreshTokenTheSessionEndsAndNothingMoreGoesOut)
{
    signIn(false); // nothing stored: the renewal is refused at once
    fakeAuth->expireAccessTokens();

    runTask(readAndReport(state->api(), state->toast()));
    ASSERT_EQ(state->phase(), AppState::Phase::login);
    EXPECT_FALSE(state->api().bearerToken());

    // Whatever a closing screen still asks for goes nowhere.
    server->clearRequests();
    auto done = std::make_shared<bool>(false);
    runTask(settle(state->api().get<EmptyResponse>(qs("/api/v1/company")), done));
    EXPECT_TRUE(*done);
    EXPECT_TRUE(server->requests().empty());
}

TEST_F(SessionEndState, AToastRaisedWhileReturningToTheSignInScreenIsGoneAfterTheNextSignIn)
{
    for (const bool remembered : {true, false}) {
        SCOPED_TRACE(remembered ? "remembered session" : "session not remembered");
        signIn(remembered);
        fakeAuth->expireAccessTokens();
        fakeAuth->revokeRefreshTokens();

        runTask(readAndReport(state->api(), state->toast()));
        ASSERT_EQ(state->phase(), AppState::Phase::login);
        const QString failure = qs("Chargement impossible : Session expirée.");
        ASSERT_TRUE(hasToast(failure)) << "the screen's toast is raised after the switch";

        signIn(remembered);
        EXPECT_FALSE(hasToast(failure));
        EXPECT_FALSE(hasToast(AppState::sessionExpiredMessage()));
        EXPECT_TRUE(state->toast().toasts().empty());
    }
}

TEST_F(SessionEndState, SignOutDropsTheToastsOfTheSessionThatLeft)
{
    signIn(true);
    state->toast().show(qs("Écriture enregistrée."), ToastType::success, ToastService::kStandardDurationMs);
    state->logout();
    ASSERT_TRUE(QTest::qWaitFor([&] { return state->phase() == AppState::Phase::login; }, 5000));
    EXPECT_TRUE(state->toast().toasts().empty());
}

// ---- However it ends ---------------------------------------------------------------------
//
// An expiry (a read refused, its renewal refused) or a sign-out the server
// answers late, with the next account signing in at once, after the
// sign-out's answer, or not yet. The server ends an account's sessions when
// it signs out or expires and reads the line at a paced rate; the keychain
// takes its time to store the next account's password. The session ends at
// once: the sign-in screen comes, the upload stops going out, nothing of the
// session is sent after, renewed or shown, and the next session is left whole.

using namespace std::chrono_literals;
using Outcome = RevokingSlowServer::Outcome;
using apitest::expectInterrupted;

constexpr const char* kKarim = "karim.haddad@atelier-vert.fr";
constexpr const char* kAnalyze = "/api/v1/purchases/analyze";
constexpr const char* kMembers = "/api/v1/hr/employees";

struct NewMember {
    std::string firstName;
};
BOOST_DESCRIBE_STRUCT(NewMember, (), (firstName))

// A member's creation, then the list read again, as the members' screen does.
QCoro::Task<Saved> addMemberThenReload(ApiService& api)
{
    // Named first: GCC 12 destroys the temporaries of a co_await expression twice.
    NewMember member;
    member.firstName = "Inès";
    const Saved saved = co_await api.post<Saved>(qs(kMembers), std::move(member));
    co_await api.get<EmptyResponse>(qs(kMembers));
    co_return saved;
}


struct EndCase {
    const char* name;
    enum class End { expiry, signOut } end;
    // How long the server holds the sign-out's answer.
    std::chrono::milliseconds signOutAnswer;
    enum class Next { atOnce, afterTheSignOutsAnswer, nobody } next;
    bool nextRemembered;
};

using End = EndCase::End;
using Next = EndCase::Next;

class SessionEnding : public ::testing::TestWithParam<EndCase> {
protected:
    std::shared_ptr<FakeAuth> auth = std::make_shared<FakeAuth>(AuthScenario {});
    RevokingSlowServer server {auth};
    QTemporaryDir dir;
    QSettings settings {dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat};
    std::shared_ptr<HoldingSecretStore> store = std::make_shared<HoldingSecretStore>();
    std::unique_ptr<AppState> state;

    void SetUp() override
    {
        state = std::make_unique<AppState>(revokingServerApp(server, dir, settings, store));
        server.setWorkTime(1s);
    }

    void TearDown() override { state.reset(); }

    std::optional<std::string> stored(const QString& key) const
    {
        const auto& items = store->inner->items();
        const auto it = items.find({KeychainService::applicationIdentifier(), key});
        if (it == items.end())
            return std::nullopt;
        return it->second.toStdString();
    }

    // Signs in as the sign-in screen does, then shows the shell.
    LoginResult signIn(const char* email, bool remembered)
    {
        LoginResult result = runTask(state->auth().login(qs(email), qs(kDemoPassword), remembered));
        if (result.success)
            state->setPhase(AppState::Phase::shell);
        return result;
    }
};

TEST_P(SessionEnding, EndsAtOnceAndForGoodAndLeavesTheNextSessionWhole)
{
    const EndCase& c = GetParam();
    const auto signOutAnswered = [this] {
        const auto signOuts = server.seen("/api/v1/auth/logout");
        return !signOuts.empty() && signOuts[0].answered;
    };
    runTask(state->bootstrap());
    ASSERT_EQ(state->phase(), AppState::Phase::login);

    // A, remembered, uploads a scanned invoice and adds a member.
    ASSERT_TRUE(signIn(kKarim, true).success);
    const std::string bearerA = "Bearer " + *state->api().bearerToken();
    const std::optional<std::string> refreshA = stored(AuthService::refreshTokenKey());
    ASSERT_TRUE(refreshA);
    auto upload = state->api().postMultipart<Saved>(qs(kAnalyze), qs("file"), qs("facture-scannée.pdf"),
                                                    scannedDocument(8 * 1024 * 1024));
    auto member = addMemberThenReload(state->api());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto uploads = server.seen(kAnalyze);
            const auto members = server.seen(kMembers);
            return !uploads.empty() && uploads[0].read >= 128 * 1024 && !members.empty()
                && members[0].read == members[0].declared;
        },
        10000));

    // A's session ends.
    std::size_t endedAt = 0;
    if (c.end == End::expiry) {
        auth->expireAccessTokens();
        auth->revokeRefreshTokens();
        try {
            runTask(state->api().get<EmptyResponse>(qs("/api/v1/company")), 10s);
            ADD_FAILURE() << "the read succeeded";
        } catch (const ApiException& e) {
            EXPECT_EQ(e.statusCode, 401);
        }
        endedAt = server.seen().size();
        EXPECT_EQ(state->phase(), AppState::Phase::login);
        EXPECT_EQ(state->pendingLoginNotice(), AppState::sessionExpiredMessage());
    } else {
        server.setSignOutDelay(c.signOutAnswer);
        endedAt = server.seen().size();
        state->logout();
        // At the click, whatever the server takes to answer.
        EXPECT_EQ(state->phase(), AppState::Phase::login);
        EXPECT_TRUE(state->pendingLoginNotice().isEmpty());
        EXPECT_FALSE(state->auth().currentUser());
    }
    EXPECT_FALSE(state->api().bearerToken());
    const qint64 readAtEnd = server.seen(kAnalyze).at(0).read;

    // A screen left over reads and writes again: it ends at once, and nothing
    // of it reaches the server.
    expectInterrupted(state->api().get<EmptyResponse>(qs("/api/v1/treasury/accounts")));
    expectInterrupted(addMemberThenReload(state->api()));

    // The upload stopped going out at the end, before anyone signs in again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.seen(kAnalyze).at(0).outcome != Outcome::underWay; }, 10000));
    EXPECT_EQ(server.seen(kAnalyze).at(0).outcome, Outcome::cut);
    EXPECT_LT(server.seen(kAnalyze).at(0).read - readAtEnd, 1024 * 1024);

    std::string bearerB;
    if (c.next != Next::nobody) {
        if (c.next == Next::afterTheSignOutsAnswer) {
            ASSERT_TRUE(QTest::qWaitFor(signOutAnswered, 10000));
        }
        // B's password takes its time in the keychain, until A's requests have
        // all met the server's revocation.
        if (c.nextRemembered)
            store->hold(HoldingSecretStore::Call::write, qs(kJulien));
        auto signingIn = state->auth().login(qs(kJulien), qs(kDemoPassword), c.nextRemembered);
        if (c.nextRemembered) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return store->held() == 1; }, 5000));
            ASSERT_TRUE(QTest::qWaitFor([&] { return server.settled(); }, 10000));
            store->release();
        }
        const LoginResult b = runTask(std::move(signingIn), 10s);
        ASSERT_TRUE(b.success) << b.error.value_or("");
        state->setPhase(AppState::Phase::shell);
        bearerB = "Bearer " + *state->api().bearerToken();
    }

    // A's calls end as interrupted, and are not sent again.
    expectInterrupted(std::move(upload));
    expectInterrupted(std::move(member));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.settled(); }, 10000));
    EXPECT_EQ(server.seen(kAnalyze).size(), 1u);

    // The old sign-out's answer is in before B's own read, and touches nothing of B's.
    if (c.end == End::signOut && c.next != Next::nobody) {
        ASSERT_TRUE(QTest::qWaitFor(signOutAnswered, 10000));
        EXPECT_NO_THROW(runTask(state->api().get<EmptyResponse>(qs("/api/v1/company")), 10s));
        const auto reads = server.seen("/api/v1/company");
        ASSERT_FALSE(reads.empty());
        EXPECT_EQ(reads.back().authorization, bearerB);
        EXPECT_EQ(reads.back().outcome, Outcome::applied);
    }

    // Nothing of A's went out after its end but its sign-out, with a token or
    // without, and nothing was renewed: the server saw only the sign-out, B's
    // sign-in and B's own requests.
    const auto seen = server.seen();
    for (std::size_t i = endedAt; i < seen.size(); ++i) {
        SCOPED_TRACE(seen[i].path);
        EXPECT_NE(seen[i].path, "/api/v1/auth/refresh");
        if (seen[i].authorization == bearerA) {
            EXPECT_EQ(seen[i].path, "/api/v1/auth/logout");
        } else if (!seen[i].authorization) {
            EXPECT_EQ(seen[i].method + ' ' + seen[i].path, "POST /api/v1/auth/login");
        } else {
            EXPECT_EQ(seen[i].authorization, bearerB);
            EXPECT_NE(seen[i].path, kAnalyze);
            EXPECT_NE(seen[i].path, kMembers);
        }
    }
    if (c.end == End::signOut) {
        // Its way out may still run, the server holding its answer for long.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !server.seen("/api/v1/auth/logout").empty(); }, 10000));
        const auto signOuts = server.seen("/api/v1/auth/logout");
        ASSERT_EQ(signOuts.size(), 1u);
        EXPECT_EQ(signOuts[0].authorization, bearerA);
    }

    if (c.next == Next::nobody) {
        EXPECT_EQ(state->phase(), AppState::Phase::login);
        EXPECT_FALSE(state->api().hasSession());
        EXPECT_FALSE(state->api().bearerToken());
        EXPECT_EQ(state->pendingLoginNotice().isEmpty(), c.end == End::signOut);
        return;
    }
    // B's session is whole: signed in, its token in use, its stored tokens intact.
    EXPECT_EQ(state->phase(), AppState::Phase::shell);
    EXPECT_TRUE(state->pendingLoginNotice().isEmpty());
    EXPECT_TRUE(state->api().hasSession());
    EXPECT_EQ("Bearer " + state->api().bearerToken().value_or(""), bearerB);
    ASSERT_TRUE(state->auth().currentUser());
    EXPECT_EQ(state->auth().currentUser()->email, kJulien);
    if (c.nextRemembered) {
        EXPECT_EQ("Bearer " + stored(AuthService::tokenKey()).value_or(""), bearerB);
        const std::optional<std::string> refreshB = stored(AuthService::refreshTokenKey());
        ASSERT_TRUE(refreshB);
        EXPECT_NE(refreshB, refreshA);
    } else {
        EXPECT_FALSE(stored(AuthService::tokenKey()));
        EXPECT_FALSE(stored(AuthService::refreshTokenKey()));
    }
}

INSTANTIATE_TEST_SUITE_P(
    HoweverItEnds, SessionEnding,
    ::testing::Values(
        EndCase {"ExpiryThenRememberedSignIn", End::expiry, 0ms, Next::atOnce, true},
        EndCase {"ExpiryThenSignIn", End::expiry, 0ms, Next::atOnce, false},
        EndCase {"ExpiryThenNobody", End::expiry, 0ms, Next::nobody, false},
        EndCase {"LateSignOutThenRememberedSignInAtOnce", End::signOut, 1500ms, Next::atOnce, true},
        EndCase {"LateSignOutThenSignInAtOnce", End::signOut, 1500ms, Next::atOnce, false},
        EndCase {"LateSignOutThenSignInOnceAnswered", End::signOut, 1500ms, Next::afterTheSignOutsAnswer, true},
        EndCase {"SignOutHeldLong", End::signOut, 45s, Next::nobody, false}),
    [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace vermix::testing
