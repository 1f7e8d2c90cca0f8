// The home screens' entry views inside a real application state (fake server
// on loopback, in-memory keychain, temporary folders): the view model is made
// on first show from the state's services and the signed-in user, and is kept
// when the view is shown again.

#include "Services/AuthService.hpp"
#include "Services/SecretStore.hpp"
#include "Services/ToastService.hpp"
#include "ViewModels/AppState.hpp"
#include "ViewModels/DashboardViewModel.hpp"
#include "ViewModels/LaunchCenterViewModel.hpp"
#include "Views/ChangelogView.hpp"
#include "Views/DashboardView.hpp"
#include "Views/LaunchCenterView.hpp"
#include "Views/SavePanel.hpp"
#include "support/FakeServer.hpp"
#include "support/FakeServerAuth.hpp"
#include "support/RunTask.hpp"
#include "support/WidgetShots.hpp"
#include "HomeScreenFrame.hpp"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace vermix;
namespace shots = vermix::testing;
using vermix::testing::FakeServer;
using vermix::testing::runTask;

namespace {

QString q(const char* text)
{
    return QString::fromUtf8(text);
}

const std::string kSummary = "/api/v1/dashboard/summary";
const std::string kCenter = "/api/v1/commercialization/launch-center";

// Builds a whole application state on temporary storage, with nobody signed in. The server comes
// first because its address goes into the settings, and TearDown goes the other way round.
class HomeEntryTest : public ::testing::Test {
protected:
    std::unique_ptr<FakeServer> server = std::make_unique<FakeServer>();
    std::shared_ptr<shots::FakeAuth> fakeAuth = shots::installAuthRoutes(*server);
    QTemporaryDir dir;
    // An INI file in the temporary folder keeps the tests out of the user's own preferences.
    QSettings settings {dir.filePath(q("settings.ini")), QSettings::IniFormat};
    std::unique_ptr<AppState> state;

    void SetUp() override
    {
        shots::useAppAppearance();
        // Written at run time because the server's address is known only once it exists. The feed
        // address is what the changelog test reads back.
        const std::string json = R"({"Api": {"baseUrl": ")" + server->baseUrl()
            + R"(", "timeoutSeconds": 30}, "Updates": {"feedUrl": "https://maj.vermix.fr/desktop-mac/appcast.xml"}})";
        QFile file(dir.filePath(q("appsettings.json")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(json));
        // Closing flushes the text to disk before the state reads the file.
        file.close();

        AppState::Options options;
        options.settingsResource = file.fileName();
        options.dataFolder = dir.filePath(q("data"));
        options.secretStore = std::make_shared<MemorySecretStore>();
        // Passed as a pointer, so the settings must outlive the state; TearDown resets the state
        // first.
        options.settings = &settings;
        options.e2eEnabled = false;
        state = std::make_unique<AppState>(options);
    }

    // Left out of SetUp so that a test can run without a user. A failed assertion here ends only
    // this helper, not the test that called it.
    void signIn()
    {
        const LoginResult result = runTask(state->auth().login(q("julien.petit@atelier-vert.fr"), q(shots::kDemoPassword), false));
        ASSERT_TRUE(result.success) << result.error.value_or("");
    }

    void TearDown() override
    {
        // The chooser is shared by the whole process, and the one set below captures a test's
        // local variables by reference, so it must not survive that test.
        SavePanel::setChooserForTesting({});
        // The state goes while the server it talks to is still there.
        state.reset();
        server.reset();
    }
};

TEST_F(HomeEntryTest, DashboardIsMadeOnFirstShowWithTheUsersFirstNameAndKeptAfterwards)
{
    signIn();
    DashboardView view(*state);
    EXPECT_EQ(view.viewModel(), nullptr); // a progress indicator until shown
    // Building the view must not send a request; the first show does.
    EXPECT_EQ(server->count("GET", kSummary), 0u);

    shots::renderWidget(view, QSize(1000, 800));
    DashboardViewModel* vm = view.viewModel();
    ASSERT_NE(vm, nullptr);
    // Only the first name is used, and it is there before the load ends.
    EXPECT_EQ(vm->welcomeMessage(), q("Bonjour, Julien !"));
    // Not being busy could also hold before a load has begun, so the cards are required as well.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !vm->isBusy() && !vm->kpiCards().empty(); }, 10000));
    EXPECT_EQ(server->count("GET", kSummary), 1u);
    // The load went through the state's client, with the signed-in user's token.
    const auto summary = server->requests("GET", kSummary).front();
    EXPECT_TRUE(summary.header("Authorization").value_or("").starts_with("Bearer "));

    view.hide();
    view.show();
    // Gives a load started by the second show a chance to run, so that it would appear in the
    // count below.
    QCoreApplication::processEvents();
    EXPECT_EQ(view.viewModel(), vm);
    EXPECT_EQ(server->count("GET", kSummary), 1u);
}

TEST_F(HomeEntryTest, DashboardWithoutAUserGreetsPlainly)
{
    DashboardView view(*state);
    // The first show makes the view model even when nobody is signed in.
    shots::renderWidget(view, QSize(1000, 800));
    ASSERT_NE(view.viewModel(), nullptr);
    EXPECT_EQ(view.viewModel()->welcomeMessage(), q("Bonjour !"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.viewModel()->isBusy(); }, 10000));
}

TEST_F(HomeEntryTest, LaunchCentreLoadsOnceAndSavesTheDossierThroughTheSavePanel)
{
    signIn();
    const QString target = dir.filePath(q("Dossier Atelier Vert.pdf"));
    QStringList proposed;
    // Set before the click that opens the panel. It records the proposed name and answers with a
    // fixed path, so no dialog opens.
    SavePanel::setChooserForTesting([&](const QString& name) -> std::optional<QString> {
        proposed << name;
        return target;
    });

    auto* view = new LaunchCenterView(*state); // the frame owns it
    shots::ShellFrame frame(view);
    shots::renderWidget(*frame.root, QSize(1100, 900));
    LaunchCenterViewModel* vm = view->viewModel();
    ASSERT_NE(vm, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return vm->center().has_value(); }, 10000));
    view->hide();
    view->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(server->count("GET", kCenter), 1u);

    QPushButton* exportButton = view->screen()->exportButton();
    ASSERT_TRUE(QTest::qWaitFor([&] { return exportButton->isEnabled(); }, 5000));
    QTest::mouseClick(exportButton, Qt::LeftButton);
    // Waits for the file too, since the export flag is also false before an export starts.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !vm->isExporting() && QFile::exists(target); }, 10000));

    // Comparing with a list of one name also proves that the panel was asked just once.
    EXPECT_EQ(proposed, QStringList {q("vermix-dossier-pro.pdf")});
    // The macro is a string literal, so the compiler joins it to the path that follows.
    QFile saved(target), sample(q(VERMIX_FIXTURES_DIR "/home/readiness.pdf"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), sample.readAll());
    ASSERT_FALSE(state->toast().toasts().empty());
    EXPECT_EQ(state->toast().toasts().front().message, q("Dossier PDF exporté."));
}

TEST_F(HomeEntryTest, ChangelogNamesTheHostOfTheConfiguredFeed)
{
    ChangelogView view(*state);
    // Only the host of the feed address from SetUp appears, without its scheme or path, and no
    // sign-in is needed.
    EXPECT_EQ(view.noteLabel()->text(), q("Les nouvelles versions sont signalées automatiquement depuis maj.vermix.fr."));
}

} // namespace
