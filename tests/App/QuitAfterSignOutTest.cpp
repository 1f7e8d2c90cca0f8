// The program told to quit right after a sign-out, by its menu, by the
// system (the desktop session ending) or by Ctrl+C in its terminal: the
// server is told, and its answer is in, before the program leaves its run; a
// server that never answers holds the exit no longer than the bound. The
// window is gone meanwhile.

#include "App/QuitSignals.hpp"
#include "App/VermixApp.hpp"
#include "Services/APIService.hpp"
#include "Services/AuthService.hpp"
#include "Services/SecretStore.hpp"
#include "support/FakeServerAuth.hpp"
#include "support/RevokingServerApp.hpp"
#include "support/RevokingSlowServer.hpp"
#include "support/RunTask.hpp"
#include "support/SessionRig.hpp"

#include <QAction>
#include <QMainWindow>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <memory>

namespace vermix::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class QuitAfterSignOut : public ::testing::Test {
public:
    // The menu, the system (SIGTERM), Ctrl+C in the terminal (SIGINT).
    enum class Quit { menu, system, interrupt };

protected:
    std::shared_ptr<FakeAuth> auth = std::make_shared<FakeAuth>(AuthScenario {});
    RevokingSlowServer server {auth};
    QTemporaryDir dir;
    QSettings settings {dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat};
    std::unique_ptr<VermixApp> app;

    void SetUp() override
    {
        app = std::make_unique<VermixApp>(
            revokingServerApp(server, dir, settings, std::make_shared<MemorySecretStore>()));
        app->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return app->state().phase() == AppState::Phase::login; }, 10000));
    }

    void TearDown() override { app.reset(); }

    // Signs in (remembered), signs out, and a moment later chooses "Quitter
    // Vermix" as a user closing at once, or the system asks the program to
    // end; answers how long after the sign-out the run ended.
    std::chrono::milliseconds signOutThenQuit(Quit how = Quit::menu)
    {
        const LoginResult signedIn
            = runTask(app->state().auth().login(qs(kJulien), qs(kDemoPassword), true));
        EXPECT_TRUE(signedIn.success);
        app->state().setPhase(AppState::Phase::shell);

        QAction* quit = nullptr;
        for (QAction* action : app->window().findChildren<QAction*>())
            if (action->text() == QStringLiteral("Quitter Vermix"))
                quit = action;
        EXPECT_NE(quit, nullptr);
        const Clock::time_point click = Clock::now();
        app->state().logout();
        if (how == Quit::menu) {
            QTimer::singleShot(100ms, quit, &QAction::trigger);
        } else {
            quitOnSystemRequest();
            const int signal = how == Quit::system ? SIGTERM : SIGINT;
            QTimer::singleShot(100ms, [signal] { std::raise(signal); });
        }
        EXPECT_EQ(app->run(), 0);
        EXPECT_FALSE(app->window().isVisible());
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - click);
    }
};

class QuitAfterSignOutBy : public QuitAfterSignOut, public ::testing::WithParamInterface<QuitAfterSignOut::Quit> {};

TEST_P(QuitAfterSignOutBy, TheServerIsToldAndAnswersBeforeTheProgramExits)
{
    constexpr auto kLate = 1500ms;
    server.setSignOutDelay(kLate);

    const auto took = signOutThenQuit(GetParam());

    // The sign-out ended once its answer came, at least that late; the
    // server's own note of it follows from its thread.
    EXPECT_FALSE(app->state().auth().isSigningOut());
    const auto answered = [this] {
        const auto signOuts = server.seen("/api/v1/auth/logout");
        return signOuts.size() == 1 && signOuts[0].answered;
    };
    EXPECT_TRUE(QTest::qWaitFor(answered, 5000));
    EXPECT_EQ(auth->liveAccessTokens(), 0u);
    EXPECT_GE(took, kLate);
    EXPECT_LT(took, AppState::kSignOutBeforeExit);
}

INSTANTIATE_TEST_SUITE_P(Quit, QuitAfterSignOutBy,
                         ::testing::Values(QuitAfterSignOut::Quit::menu, QuitAfterSignOut::Quit::system,
                                           QuitAfterSignOut::Quit::interrupt),
                         [](const ::testing::TestParamInfo<QuitAfterSignOut::Quit>& info) {
                             switch (info.param) {
                             case QuitAfterSignOut::Quit::menu: return std::string("Menu");
                             case QuitAfterSignOut::Quit::system: return std::string("System");
                             case QuitAfterSignOut::Quit::interrupt: return std::string("Interrupt");
                             }
                             return std::string();
                         });

TEST_F(QuitAfterSignOut, AServerThatNeverAnswersHoldsTheExitNoLongerThanTheBound)
{
    server.setSignOutDelay(45s);

    const auto took = signOutThenQuit();

    EXPECT_EQ(server.seen("/api/v1/auth/logout").size(), 1u);
    EXPECT_TRUE(app->state().auth().isSigningOut());
    EXPECT_GE(took, AppState::kSignOutBeforeExit);
    EXPECT_LT(took, AppState::kSignOutBeforeExit + 2s);
}

} // namespace
} // namespace vermix::testing
