// The end of a session whose renewal the server refused: the refused access
// token leaves memory before anything else, so no request started afterwards
// carries it, and the toasts raised while returning to the sign-in screen do
// not show over the next session.

#include "ViewModels/AppState.hpp"

#include "Models/ApiException.hpp"
#include "Services/APIService.hpp"
#include "Services/AuthService.hpp"
#include "Services/SecretStore.hpp"
#include "Services/ToastService.hpp"
#include "support/FakeServer.hpp"
#include "support/FakeServerAuth.hpp"
#include "support/RunTask.hpp"
#include "support/SessionRig.hpp"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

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

    auto first = std::make_shared<bool>(false);
    settle(rig.api->get<EmptyResponse>(qs("/api/v1/auth/me")), first);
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

TEST_F(SessionEndState, WithoutARefreshTokenTheRefusedTokenIsDroppedBeforeTheNextRequest)
{
    signIn(false); // nothing stored: the renewal is refused at once
    fakeAuth->expireAccessTokens();

    runTask(readAndReport(state->api(), state->toast()));
    ASSERT_EQ(state->phase(), AppState::Phase::login);
    EXPECT_FALSE(state->api().bearerToken());

    // Whatever a closing screen still sends goes out without the refused token.
    server->clearRequests();
    auto done = std::make_shared<bool>(false);
    runTask(settle(state->api().get<EmptyResponse>(qs("/api/v1/company")), done));
    EXPECT_EQ(authorizationOf(*server, "GET", "/api/v1/company"), std::nullopt);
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

} // namespace
} // namespace vermix::testing
