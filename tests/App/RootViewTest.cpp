// The application entry under the offscreen platform, against the fake server:
// the screen of each phase, start-up, signing in through the real sign-in
// screen, an expired session, sign-out, the menus, the splash screen, and
// where toasts are drawn: over the window in front, a sheet included.

#include "App/RootView.hpp"
#include "App/SplashView.hpp"
#include "App/VermixApp.hpp"

#include "Services/AuthService.hpp"
#include "Services/KeychainService.hpp"
#include "Services/SecretStore.hpp"
#include "Services/UpdateService.hpp"
#include "ViewModels/AppState.hpp"
#include "ViewModels/LoginViewModel.hpp"
#include "ViewModels/ShellViewModel.hpp"
#include "Views/Login/LoginForm.hpp"
#include "Views/Login/LoginView.hpp"
#include "ViewModels/Settings/SecurityViewModel.hpp"
#include "Views/Settings/SecuritySettingsSection.hpp"
#include "Views/Settings/SettingsView.hpp"
#include "Views/Settings/TwoFactorSetupSheet.hpp"
#include "Views/Login/SavedAccountsRow.hpp"
#include "Views/Shell/ShellView.hpp"
#include "Views/Shell/ToastOverlay.hpp"
#include "support/FakeServer.hpp"
#include "support/LaptopScreen.hpp"
#include "support/FakeServerAuth.hpp"
#include "support/FakeServerSecurity.hpp"
#include "support/FakeServerUpdates.hpp"
#include "support/RunTask.hpp"
#include "support/Totp.hpp"
#include "support/WidgetShots.hpp"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using vermix::AppState;
using vermix::HerLoadingOrb;
using vermix::LoginView;
using vermix::RootView;
using vermix::ShellView;
using vermix::VermixApp;
using vermix::testing::FakeReply;
using vermix::testing::FakeServer;
using vermix::testing::runTask;

// Upper limit, in milliseconds, for most waits below. QTest::qWaitFor turns the event loop and
// returns as soon as its condition holds, so a passing test seldom spends the whole time.
constexpr int kWaitMs = 8000;

// Holds what two runs of the application share: the fake server, the settings file, the data
// folder and the secret store. A test that calls makeApp(), clears `apps` and calls makeApp()
// again therefore sees a second start over what the first one left.
class RootViewTest : public ::testing::Test {
protected:
    std::unique_ptr<FakeServer> server = std::make_unique<FakeServer>();
    std::shared_ptr<vermix::testing::FakeAuth> fakeAuth = vermix::testing::installAuthRoutes(*server);
    QTemporaryDir dir;
    QSettings settings {dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat};
    // Handed to each application by makeApp(), so accounts saved in one run are still there for
    // the next. It lives in memory, which keeps the tests away from the machine's own keychain.
    std::shared_ptr<vermix::MemorySecretStore> store = std::make_shared<vermix::MemorySecretStore>();
    // Owns the applications. Each sits behind its own pointer, so the reference makeApp() returned
    // stays valid when the vector grows; clearing the vector ends them and leaves those references
    // dangling.
    std::vector<std::unique_ptr<VermixApp>> apps;

    // The applications go first, while the server they talk to still stands. The settings and the
    // temporary folder, which they also use, are members and outlive this call.
    void TearDown() override
    {
        apps.clear();
        server.reset();
    }

    // Starts an application without showing its window, so a test can act on the window or install
    // a watcher before the first paint. The server writes the appsettings.json that the options
    // name; the rest comes from the fixture's members.
    VermixApp& makeApp()
    {
        const QString path = dir.filePath(QStringLiteral("appsettings.json"));
        EXPECT_TRUE(server->writeAppSettings(path.toStdString()));
        AppState::Options options;
        options.settingsResource = path;
        options.dataFolder = dir.filePath(QStringLiteral("data"));
        options.secretStore = store;
        options.settings = &settings;
        options.e2eEnabled = false;
        apps.push_back(std::make_unique<VermixApp>(options));
        return *apps.back();
    }

    // Waits for both the state's phase and the one the root view shows. With the state alone, a
    // screen read just afterwards could still be that of the phase before.
    static bool waitForPhase(VermixApp& app, AppState::Phase phase)
    {
        return QTest::qWaitFor([&] { return app.state().phase() == phase && app.rootView().shownPhase() == phase; }, kWaitMs);
    }

    // Null while another kind of screen is current. Tests that use the result without checking it
    // rely on a successful waitForPhase() just before.
    static LoginView* loginScreen(VermixApp& app) { return qobject_cast<LoginView*>(app.rootView().currentScreen()); }
    static ShellView* shellScreen(VermixApp& app) { return qobject_cast<ShellView*>(app.rootView().currentScreen()); }
};

TEST_F(RootViewTest, BeforeStartUpEndsTheSplashScreenIsShownAndTheWindowHasItsMinimumSize)
{
    // The restore waits on a slow server: the splash stays until it answers.
    VermixApp& app = makeApp();
    // QLocale() without an argument is the default locale of the process, so this reads what
    // starting the application has set, not a locale chosen by the test.
    EXPECT_EQ(QLocale().language(), QLocale::French);
    EXPECT_EQ(app.rootView().shownPhase(), AppState::Phase::splash);
    EXPECT_NE(qobject_cast<vermix::SplashView*>(app.rootView().currentScreen()), nullptr);
    EXPECT_EQ(app.rootView().minimumSize(), QSize(RootView::kMinimumWidth, RootView::kMinimumHeight));
    // Asked for before the window is shown: the minimum has to win over it. The width is read on
    // the window but the height on the root view, because the window's height also counts the menu
    // bar.
    app.window().resize(600, 400);
    app.show();
    EXPECT_GE(app.window().width(), RootView::kMinimumWidth);
    EXPECT_GE(app.rootView().height(), RootView::kMinimumHeight);
    EXPECT_TRUE(waitForPhase(app, AppState::Phase::login));
}

TEST_F(RootViewTest, OnALaptopScreenTheWindowFrameIncludedStaysWithinTheAvailableAreaAlsoWhenRestored)
{
    VermixApp& app = makeApp();
    QScreen* laptop = vermix::testing::laptopScreen();
    ASSERT_NE(laptop, nullptr);
    QMainWindow& window = app.window();
    // Set before show(), so that the very first placement is already worked out for the laptop
    // screen.
    window.setScreen(laptop);
    app.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QRect area = laptop->availableGeometry();
    // Uses the frame's rectangle rather than geometry(), which leaves out the title bar and
    // borders: a window whose content fits can still have its title bar off the screen.
    const auto within = [&] { return window.screen() == laptop && area.contains(window.frameGeometry()); };
    const auto where = [&] {
        const QRect f = window.frameGeometry();
        return std::to_string(f.width()) + "×" + std::to_string(f.height()) + " at " + std::to_string(f.x()) + ","
               + std::to_string(f.y());
    };
    EXPECT_TRUE(QTest::qWaitFor(within, 5000)) << "at first start: " << where();

    // The sign-in screen maximises the window; restored, it is whole on the screen.
    ASSERT_TRUE(waitForPhase(app, AppState::Phase::login));
    window.showNormal();
    // Polled, because leaving the maximised state and settling in place may take several turns of
    // the event loop. Both conditions must hold at the same moment.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window.isMaximized() && within(); }, 5000)) << "restored: " << where();

    // Moved by the user past the bottom edge, then maximised and restored: back inside.
    window.move(window.x(), area.bottom() - 200);
    // The move put the window's top 200 pixels above the area's last row: with a last row of 767
    // it starts at 567 and has 201 rows on the screen. A taller window hangs out below, and
    // maximising it now makes that position the one to restore.
    window.showMaximized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.isMaximized(); }, 5000));
    window.showNormal();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window.isMaximized() && within(); }, 5000)) << "restored: " << where();

    // Its least size, menu bar and frame included, leaves it room; the sign-in screen lays out within the window.
    const QMargins frame(window.geometry().left() - window.frameGeometry().left(),
                         window.geometry().top() - window.frameGeometry().top(),
                         window.frameGeometry().right() - window.geometry().right(),
                         window.frameGeometry().bottom() - window.geometry().bottom());
    // The size hint covers the content alone, so the frame is added before comparing. With a title
    // bar of 28 pixels, a bottom border of 1 and a hint 700 high, 729 pixels must fit in the area.
    EXPECT_LE(window.minimumSizeHint().grownBy(frame).height(), area.height());
    EXPECT_LE(loginScreen(app)->minimumSize().height(), app.rootView().height());
    EXPECT_GE(app.rootView().width(), RootView::kMinimumWidth);
}

TEST_F(RootViewTest, OnALaptopScreenPreferencesOpenCentredWithinTheAvailableAreaAndScrollToTheirLastRow)
{
    VermixApp& app = makeApp();
    QScreen* laptop = vermix::testing::laptopScreen();
    ASSERT_NE(laptop, nullptr);
    // Just the main window is put on the laptop screen. The settings window has to come to the
    // same screen by itself, which is checked below.
    app.window().setScreen(laptop);
    app.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&app.window()));
    ASSERT_TRUE(waitForPhase(app, AppState::Phase::login));
    // Signed in, the settings are at their tallest: the sign-out and the account's security show.
    const auto result = runTask(app.state().auth().login(QStringLiteral("julien.petit@atelier-vert.fr"),
                                                         QString::fromUtf8(vermix::testing::kDemoPassword), false));
    ASSERT_TRUE(result.success);
    // Signing in through the service bypasses the sign-in screen and its view model, so the test
    // changes the phase itself.
    app.state().setPhase(AppState::Phase::shell);
    ASSERT_TRUE(waitForPhase(app, AppState::Phase::shell));

    app.preferencesAction()->trigger();
    vermix::SettingsWindow* settings = app.settingsWindow();
    ASSERT_NE(settings, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(settings));
    const QRect area = laptop->availableGeometry();
    const auto where = [&] {
        const QRect f = settings->frameGeometry();
        return std::to_string(f.width()) + "×" + std::to_string(f.height()) + " at " + std::to_string(f.x()) + ","
               + std::to_string(f.y());
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return settings->screen() == laptop && area.contains(settings->frameGeometry()); }, 5000))
        << where();
    // Centred, with room for a title bar above it until a window manager says how tall its frame is.
    const QPoint off = settings->frameGeometry().center() - area.center();
    // One pixel is allowed because QRect::center() rounds to whole pixels, for the window as for
    // the area.
    EXPECT_LE(std::abs(off.x()), 1) << where();
    // Room kept for a title bar that the frame does not yet count puts the centre lower by half
    // that bar. With a bar of 30 pixels the offset may reach 30 / 2 + 1 = 16, the last pixel being
    // for rounding.
    EXPECT_LE(std::abs(off.y()), settings->style()->pixelMetric(QStyle::PM_TitleBarHeight) / 2 + 1) << where();

    // Taller than the window, the content scrolls: its last row comes into view.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        // The view model is tested for null on each try, and the status must be in as well: it
        // decides what the security part shows, and so how tall the content is.
        const vermix::SecurityViewModel* security = settings->view()->securityViewModel();
        return security && !security->isLoadingStatus();
    }, kWaitMs));
    // Delivers the layout requests posted when the status came in. Without this the scroll range
    // read below could be that of the shorter content.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QPushButton* last = settings->view()->checkButton();
    auto* scroll = settings->view()->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    // Shows that the content really is taller than the window. With a range of 0 the button would
    // be in view from the start and the scrolling below would prove nothing.
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
    scroll->ensureWidgetVisible(last);
    QCoreApplication::processEvents();
    const QRect shown(last->mapToGlobal(QPoint(0, 0)), last->size());
    // The button and the viewport are both brought to global coordinates, since the button sits
    // deep inside the scrolled content. contains() asks for the whole button, so one cut by the
    // edge fails.
    EXPECT_TRUE(QRect(scroll->viewport()->mapToGlobal(QPoint(0, 0)), scroll->viewport()->size()).contains(shown));
    EXPECT_TRUE(area.contains(shown));

    // Closed and opened again, it is where it was.
    const QRect placed = settings->frameGeometry();
    // The same pointer is used after close(): closing must hide the window without deleting it.
    settings->close();
    app.preferencesAction()->trigger();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(settings));
    EXPECT_EQ(settings->frameGeometry(), placed);
}

// Counts the keychain calls made by the time the sign-in screen is first painted.
class FirstLoginPaint : public QObject {
public:
    // Keeps references to both, so the application and the store must outlive the watcher. It sees
    // nothing until the test installs it as an event filter.
    FirstLoginPaint(VermixApp& app, const vermix::MemorySecretStore& store)
        : m_app(app)
        , m_store(store)
    {
    }
    // Empty until a sign-in screen is painted, then set once; later paints leave it alone.
    std::optional<int> callsAtPaint;

protected:
    // Installed on the application object, it receives the events of the GUI thread's objects
    // before they are delivered. The count is thus taken just before the painting itself runs.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        QWidget* screen = m_app.rootView().currentScreen();
        auto* widget = qobject_cast<QWidget*>(watched);
        // A paint counts for the sign-in screen itself or for a widget inside it, as either may be
        // painted first. While another screen is current, the cast gives null and the event is
        // passed over.
        if (!callsAtPaint && event->type() == QEvent::Paint && widget && qobject_cast<LoginView*>(screen)
            && (widget == screen || screen->isAncestorOf(widget)))
            callsAtPaint = m_store.calls();
        // Lets the event go on to its widget: the watcher observes and must not swallow the paint.
        return false;
    }

private:
    VermixApp& m_app;
    const vermix::MemorySecretStore& m_store;
};

TEST_F(RootViewTest, AfterASignOutTheSignInScreenIsPaintedFirstAndTheSavedAccountsFollow)
{
    {
        // The previous run: a remembered sign-in, then a sign-out.
        VermixApp& previous = makeApp();
        // The last argument, true, asks to be remembered. It is what puts the address in the
        // store, to be found by the second run.
        const auto result = runTask(previous.state().auth().login(QStringLiteral("julien.petit@atelier-vert.fr"),
                                                                  QString::fromUtf8(vermix::testing::kDemoPassword), true));
        ASSERT_TRUE(result.success);
        runTask(previous.state().auth().logout());
        // Ends the first run before the second is built. The server, the settings and the store
        // stay, as they would between two starts of the program.
        apps.clear();
    }

    VermixApp& app = makeApp();
    // Nothing to restore: the window is built with the sign-in screen, no splash is made.
    EXPECT_NE(loginScreen(app), nullptr);
    FirstLoginPaint watcher(app, *store);
    QCoreApplication::instance()->installEventFilter(&watcher);
    // Read after the application is built and before it is shown, so calls made during
    // construction are left out and the comparison covers the time from show() to the first paint.
    const int callsBefore = store->calls();
    app.show();
    // No splash frame: the sign-in screen is in place before the event loop turns.
    EXPECT_EQ(app.rootView().shownPhase(), AppState::Phase::login);
    ASSERT_NE(app.rootView().loginViewModel(), nullptr);
    // Checked without turning the event loop since show(): the screen is in place while the saved
    // accounts are still being read.
    EXPECT_TRUE(app.rootView().loginViewModel()->isLoadingSavedAccounts());

    EXPECT_TRUE(QTest::qWaitFor([&] { return watcher.callsAtPaint.has_value(); }, kWaitMs));
    // An equal count means that no call reached the store before the first paint, so a slow
    // keychain cannot delay it.
    EXPECT_EQ(watcher.callsAtPaint, std::optional<int>(callsBefore));
    vermix::LoginViewModel* model = app.rootView().loginViewModel();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !model->isLoadingSavedAccounts(); }, kWaitMs));
    EXPECT_EQ(model->savedAccounts(), QStringList {QStringLiteral("julien.petit@atelier-vert.fr")});
    QCoreApplication::instance()->removeEventFilter(&watcher);
}

TEST_F(RootViewTest, AfterANewStartAndAfterASignOutEachSavedAccountHasItsChip)
{
    // The order matters: the loop below compares the chip at each index with the address at the
    // same index here.
    const QStringList saved {QStringLiteral("claire.martin@atelier-vert.fr"), QStringLiteral("julien.petit@atelier-vert.fr")};
    {
        // The previous run saved both accounts.
        VermixApp& previous = makeApp();
        // Saves straight into the keychain, with no sign-in. There is no session to restore, and
        // the next start ends at the sign-in screen.
        for (const QString& email : saved)
            runTask(previous.state().keychain().saveAccount(email, QString::fromUtf8(vermix::testing::kDemoPassword)));
        apps.clear();
    }

    VermixApp& app = makeApp();
    app.show();
    ASSERT_TRUE(waitForPhase(app, AppState::Phase::login));
    // The row as the user sees it: one chip per account, on screen, and a click on one chooses it.
    const auto chooseFromChips = [&](const QString& email) {
        // Model, screen and row are looked up at each call, because the sign-out further down
        // replaces them. A failed ASSERT leaves this lambda alone; the test carries on after the
        // call.
        vermix::LoginViewModel* model = app.rootView().loginViewModel();
        ASSERT_NE(model, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !model->isLoadingSavedAccounts(); }, kWaitMs));
        LoginView* login = loginScreen(app);
        vermix::SavedAccountsRow* row = login->form()->savedAccountsRow();
        // Waits for the chips separately from the model: the accounts being loaded does not yet
        // mean that the row has built its widgets.
        ASSERT_TRUE(QTest::qWaitFor([&] { return row->chips().size() == std::size_t(saved.size()); }, kWaitMs));
        QCoreApplication::processEvents();
        vermix::SavedAccountChip* chosen = nullptr;
        for (std::size_t i = 0; i < row->chips().size(); ++i) {
            vermix::SavedAccountChip* chip = row->chips()[i];
            EXPECT_EQ(chip->email(), saved[qsizetype(i)]);
            EXPECT_TRUE(chip->isVisible()) << chip->email().toStdString();
            // isVisible() stays true for a chip that its parents clip away entirely. The visible
            // region tells whether some part of it can really be seen.
            EXPECT_FALSE(chip->visibleRegion().isEmpty()) << chip->email().toStdString() << " is not on screen";
            if (chip->email() == email)
                chosen = chip;
        }
        ASSERT_NE(chosen, nullptr);
        QTest::mouseClick(chosen, Qt::LeftButton, {}, QPoint(chosen->width() / 3, chosen->height() / 2));
        // The password arrives some time after the click, so it is waited for; the address is
        // compared once it is in.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !login->form()->passwordEdit()->text().isEmpty(); }, kWaitMs));
        EXPECT_EQ(login->form()->emailEdit()->text(), email);
    };

    chooseFromChips(saved[1]);
    // Nothing was typed: Return signs in with the address and the password the chip filled in.
    QTest::keyClick(loginScreen(app)->form()->passwordEdit(), Qt::Key_Return);
    ASSERT_TRUE(waitForPhase(app, AppState::Phase::shell));

    app.state().logout();
    ASSERT_TRUE(waitForPhase(app, AppState::Phase::login));
    // Run again on the new sign-in screen: both chips must be back, in the same order, and
    // choosing one must still fill in the password.
    chooseFromChips(saved[1]);
}

TEST_F(RootViewTest, SigningInThroughTheSignInScreenOpensTheShellWithTheUserAndTheCompany)
{
    VermixApp& app = makeApp();
    app.show();
    ASSERT_TRUE(waitForPhase(app, AppState::Phase::login));
    LoginView* login = loginScreen(app);
    ASSERT_NE(login, nullptr);

    // Typed key by key into the fields, so the path from the widgets to the view model is covered
    // too, unlike the tests that sign in through the service.
    QTest::keyClicks(login->form()->emailEdit(), QStringLiteral("julien.petit@atelier-vert.fr"));
    QTest::keyClicks(login->form()->passwordEdit(), QString::fromUtf8(vermix::testing::kDemoPassword));
    QTest::keyClick(login->form()->passwordEdit(), Qt::Key_Return);

    ASSERT_TRUE(waitForPhase(app, AppState::Phase::shell));
    ShellView* shell = shellScreen(app);
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(shell->footerName(), QStringLiteral("Julien Petit"));
    EXPECT_EQ(shell->footerEmail(), QStringLiteral("julien.petit@atelier-vert.fr"));
    // The user's name and address are there as soon as the shell is, but the company's name may
    // come later, so this one is waited for.
    EXPECT_TRUE(QTest::qWaitFor([&] { return shell->headerText() == QStringLiteral("Atelier Vert SARL"); }, kWaitMs));
    EXPECT_EQ(shell->viewModel().selection()->id, "dashboard");
}

TEST_F(RootViewTest, AnExpiredSessionReturnsToAFreshSignInScreenThatSaysSo)
{
    VermixApp& app = makeApp();
    app.show();
    ASSERT_TRUE(waitForPhase(app, AppState::Phase::login));
    const auto result = runTask(app.state().auth().login(QStringLiteral("julien.petit@atelier-vert.fr"),
                                                         QString::fromUtf8(vermix::testing::kDemoPassword), false));
    ASSERT_TRUE(result.success);
    app.state().setPhase(AppState::Phase::shell);
    ASSERT_TRUE(waitForPhase(app, AppState::Phase::shell));

    // From here the server refuses the token the application still holds. The application learns
    // of it at its next request, made just below.
    fakeAuth->expireAccessTokens();
    // The caller gets the exception, and the same failure must also end the session: the phase
    // changes next without any further call from the test.
    EXPECT_THROW(runTask(app.state().api().get<vermix::EmptyResponse>(QStringLiteral("/api/v1/auth/me"))),
                 vermix::ApiException);
    ASSERT_TRUE(waitForPhase(app, AppState::Phase::login));
    LoginView* login = loginScreen(app);
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(login->form()->errorLine()->text(), AppState::sessionExpiredMessage());
    EXPECT_TRUE(login->form()->emailEdit()->text().isEmpty());
    // Said once: on the error line, not again in a toast over the same screen.
    QCoreApplication::processEvents();
    // Checked at both ends: the service's list of toasts, then the cards drawn in the window.
    for (const auto& toast : app.state().toast().toasts())
        EXPECT_NE(toast.message, AppState::sessionExpiredMessage());
    for (const vermix::ToastRow* row : app.window().findChildren<vermix::ToastRow*>())
        EXPECT_NE(row->message(), AppState::sessionExpiredMessage());
    EXPECT_FALSE(vermix::testing::shoot(app.window(), QSize(1280, 800), QStringLiteral("signin-session-expired")).isEmpty());
}

TEST_F(RootViewTest, SigningOutDropsTheShellAndShowsANewSignInScreen)
{
    VermixApp& app = makeApp();
    app.show();
    ASSERT_TRUE(waitForPhase(app, AppState::Phase::login));
    // A QPointer becomes null when its object is deleted, which lets the test see that the view
    // model, and the shell further down, are really destroyed and not merely hidden.
    QPointer<vermix::LoginViewModel> firstModel = app.rootView().loginViewModel();
    firstModel->setEmail(QStringLiteral("julien.petit@atelier-vert.fr"));
    firstModel->setPassword(QString::fromUtf8(vermix::testing::kDemoPassword));
    runTask(firstModel->login());
    ASSERT_TRUE(waitForPhase(app, AppState::Phase::shell));
    QPointer<ShellView> shell = shellScreen(app);

    app.state().logout();
    ASSERT_TRUE(waitForPhase(app, AppState::Phase::login));
    // The screens of the ended session go at the next turns of the event loop.
    EXPECT_TRUE(QTest::qWaitFor([&] { return shell.isNull() && firstModel.isNull(); }, 5000));
    // A second model must have taken the place of the first, with none of the address typed before
    // and no error: signing out by choice is not an expired session.
    ASSERT_NE(app.rootView().loginViewModel(), nullptr);
    EXPECT_TRUE(app.rootView().loginViewModel()->email().isEmpty());
    EXPECT_TRUE(loginScreen(app)->form()->errorLine()->text().isEmpty());
}

TEST_F(RootViewTest, TheUpdateMenuCommandIsDisabledWhileACheckRuns)
{
    // The answer is held back for 600 ms so that the check is still running when the command's
    // state is read. The feed has no entries.
    server->reply("GET", "/desktop-mac/appcast.xml",
                  FakeReply {200, "<rss version=\"2.0\"><channel></channel></rss>", "application/rss+xml", {},
                             std::chrono::milliseconds(600)});
    VermixApp& app = makeApp();
    EXPECT_EQ(app.aboutAction()->text(), QStringLiteral("À propos de Vermix"));
    QAction* check = app.checkForUpdatesAction();
    EXPECT_EQ(check->text(), QStringLiteral("Rechercher des mises à jour…"));
    EXPECT_TRUE(check->isEnabled());

    check->trigger();
    // Read right after trigger(), with no turn of the event loop between: the command must be
    // disabled at once, or a second click could start another check.
    EXPECT_FALSE(check->isEnabled());
    EXPECT_TRUE(QTest::qWaitFor([&] { return check->isEnabled(); }, kWaitMs));
}

// ---------------------------------------------------------------- toasts

using vermix::ToastRow;

QString q(const char* text)
{
    return QString::fromUtf8(text);
}

// The card showing `message` drawn on `window`: visible there, inside it and
// not covered by anything of the window.
ToastRow* cardOn(QWidget& window, const QString& message)
{
    // Searches the window's descendants at any depth. A card that fails a test is passed over and
    // the search goes on, since another card may carry the same message.
    for (ToastRow* row : window.findChildren<ToastRow*>()) {
        if (!row->isVisible() || row->message() != message)
            continue;
        // The card's rectangle in the window's own coordinates, so that it can be compared with
        // window.rect() whatever widgets lie between. A card partly outside the window does not
        // count.
        const QRect card(row->mapTo(&window, QPoint(0, 0)), row->size());
        if (!window.rect().contains(card))
            continue;
        // childAt() gives the topmost child at the card's centre. That may be the card or
        // something inside it, such as its text; anything else means the card is covered.
        QWidget* top = window.childAt(card.center());
        if (top && (top == row || row->isAncestorOf(top)))
            return row;
    }
    return nullptr;
}

// Starts each test at the sign-in screen, with an update feed installed and no toast from an
// automatic check to be mistaken for the one under test.
class ToastPlacementTest : public RootViewTest {
protected:
    // Borrowed from `apps`, which owns it; not to be used once TearDown() has cleared them.
    VermixApp* app = nullptr;

    void SetUp() override
    {
        vermix::testing::installReleaseFeed(*server);
        // Only the checks the tests start: none at start-up.
        settings.setValue(QStringLiteral("updates/automaticChecks"), false);
        // Built after the feed and the setting above are in place, so that its start-up already
        // finds both.
        app = &makeApp();
        app->show();
        // A fatal failure here makes googletest skip the test's body, so the tests can use `app`
        // without checking it.
        ASSERT_TRUE(waitForPhase(*app, AppState::Phase::login));
    }

    vermix::ToastService& toasts() const { return app->state().toast(); }
    QWidget& mainWindow() const { return app->window(); }

    void signIn()
    {
        const auto result = runTask(app->state().auth().login(QStringLiteral("julien.petit@atelier-vert.fr"),
                                                              QString::fromUtf8(vermix::testing::kDemoPassword), false));
        ASSERT_TRUE(result.success);
        app->state().setPhase(AppState::Phase::shell);
        ASSERT_TRUE(waitForPhase(*app, AppState::Phase::shell));
    }

    // The settings window, opened from its menu command and in front.
    vermix::SettingsWindow& openSettings()
    {
        app->preferencesAction()->trigger();
        vermix::SettingsWindow* window = app->settingsWindow();
        EXPECT_TRUE(window);
        // Being shown is not enough: the tests that follow depend on which window is in front, so
        // this waits until the window is the active one.
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == window; }, kWaitMs));
        return *window;
    }

    // The newest toast's text, once there is one.
    QString awaitToast() const
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !toasts().toasts().empty(); }, kWaitMs));
        // Gives an empty text when no toast came in time; the wait above has then already failed
        // the test.
        return toasts().toasts().empty() ? QString() : toasts().toasts().front().message;
    }
};

TEST_F(ToastPlacementTest, TheUpdateCheckStartedFromTheSignInScreenIsAnsweredThere)
{
    app->checkForUpdatesAction()->trigger();
    const QString answer = awaitToast();
    // Compares the beginning alone, as a version follows it; the full text is then used to find
    // the card.
    EXPECT_TRUE(answer.startsWith(q("Nouvelle version disponible : "))) << answer.toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return cardOn(mainWindow(), answer); }, kWaitMs));
}

TEST_F(ToastPlacementTest, ToastsOfTheShellAreDrawnOverItAndOverWhatItShowsLater)
{
    signIn();
    toasts().show(q("Dossier PDF exporté."), vermix::ToastType::success, 60000);
    EXPECT_TRUE(QTest::qWaitFor([&] { return cardOn(mainWindow(), q("Dossier PDF exporté.")); }, kWaitMs));

    // A session that ends shows a new screen: the toasts stay above it.
    app->state().logout();
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->rootView().shownPhase() == AppState::Phase::login; }, kWaitMs));
    // Raised after the new screen has taken its place. If that screen lay over the cards, cardOn()
    // would find it on top at the card's centre and answer null.
    toasts().show(q("Encore là."), vermix::ToastType::info, 60000);
    EXPECT_TRUE(QTest::qWaitFor([&] { return cardOn(mainWindow(), q("Encore là.")); }, kWaitMs));
}

TEST_F(ToastPlacementTest, TheSettingsWindowInFrontShowsItsOwnToasts)
{
    vermix::SettingsWindow& settingsWindow = openSettings();
    settingsWindow.view()->checkButton()->click();
    const QString answer = awaitToast();
    EXPECT_TRUE(QTest::qWaitFor([&] { return cardOn(settingsWindow, answer); }, kWaitMs));
    // The toast belongs to one window at a time: the main window must not draw a second copy.
    EXPECT_FALSE(cardOn(mainWindow(), answer));

    // The main window brought to the front takes them back.
    mainWindow().activateWindow();
    // The same toast moves across without being raised again, and leaves the settings window.
    EXPECT_TRUE(QTest::qWaitFor([&] { return cardOn(mainWindow(), answer); }, kWaitMs));
    EXPECT_FALSE(cardOn(settingsWindow, answer));
}

TEST_F(ToastPlacementTest, ASheetInFrontShowsTheToastsRaisedUnderItUntilItCloses)
{
    vermix::testing::SecurityFakeOptions options;
    // Gives the security routes the sign-in's own fake accounts, so that the session opened by
    // signIn() is known to them as well.
    options.auth = fakeAuth;
    const auto security = vermix::testing::installSecurity(*server, options);
    signIn();
    vermix::SettingsWindow& settingsWindow = openSettings();
    vermix::SettingsView& view = *settingsWindow.view();
    // The section may not exist yet and its button appears after the status is in, so all three
    // are tested in this order on each try; the null check must come first.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return view.securitySection() && !view.securityViewModel()->isLoadingStatus()
            && view.securitySection()->enableButton()->isVisible();
    }, kWaitMs));
    view.securitySection()->enableButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return view.securitySection()->setupSheet() && view.securitySection()->setupSheet()->isVisible();
    }, kWaitMs));
    vermix::TwoFactorSetupSheet& sheet = *view.securitySection()->setupSheet();

    const auto secret = security->pendingSecret(2);
    ASSERT_TRUE(secret);
    // The code is worked out from the secret the server is waiting to have confirmed, just before
    // typing it, since such a code is good for a short time.
    QTest::keyClicks(sheet.codeField(),
                     QString::fromStdString(vermix::testing::totpCode(*secret, vermix::testing::unixNow())));
    sheet.confirmButton()->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return cardOn(sheet, q("Double authentification activée.")); }, kWaitMs));
    // The sheet covers the settings window, which covers the main one. Neither of the two behind
    // may show the toast.
    EXPECT_FALSE(cardOn(settingsWindow, q("Double authentification activée.")));
    EXPECT_FALSE(cardOn(mainWindow(), q("Double authentification activée.")));

    // Closed, the sheet hands its toasts to the window it covered.
    toasts().show(q("Codes de secours enregistrés ?"), vermix::ToastType::info, 60000);
    // Checked without waiting: a toast raised while the sheet is in front is on it as soon as
    // show() returns.
    ASSERT_TRUE(cardOn(sheet, q("Codes de secours enregistrés ?")));
    sheet.finishButton()->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return cardOn(settingsWindow, q("Codes de secours enregistrés ?")); }, kWaitMs));
}

TEST(HerLoadingOrb, EachFrameIsAFunctionOfTheClockAlone)
{
    // The rings at t = 0 (pulse 0.5).
    const double rings[3][3] = {{101, 0.55, 0}, {125, 0.41, 60}, {149, 0.27, 120}};
    for (int i = 0; i < 3; ++i) {
        // The columns are side, opacity and start angle. From one ring to the next the side grows
        // by 24, the opacity falls by 0.14 and the angle advances by 60 degrees.
        const HerLoadingOrb::Ring ring = HerLoadingOrb::ring(i, 0.0);
        EXPECT_NEAR(ring.side, rings[i][0], 1e-9);
        EXPECT_NEAR(ring.opacity, rings[i][1], 1e-9);
        EXPECT_NEAR(ring.startAngle, rings[i][2], 1e-9);
    }
    // The third ring turns 22 degrees a second from its start at 120: after 10 seconds it stands
    // at 340.
    EXPECT_NEAR(HerLoadingOrb::ring(2, 10.0).startAngle, 120 + 22 * 10.0, 1e-9);
    // The values fit a sine of 1.4 radians a second that swings about 0.5: after π / 2 / 1.4,
    // about 1.12 seconds, it is at its peak of 1.
    EXPECT_NEAR(HerLoadingOrb::pulse(M_PI / 2 / 1.4), 1.0, 1e-12);
    // The first and the last entries are equal, so the gradient closes on itself without a seam.
    EXPECT_EQ(HerLoadingOrb::warmGradient().front(), HerLoadingOrb::warmGradient().back());

    const QImage a = HerLoadingOrb::renderFrame(1234.5);
    // Two frames for the same clock are identical to the pixel, so drawing keeps no state between
    // calls; 1.5 seconds later the picture has changed.
    EXPECT_EQ(a, HerLoadingOrb::renderFrame(1234.5));
    EXPECT_NE(a, HerLoadingOrb::renderFrame(1236.0));
    // The centre is the white dot; the corners stay clear.
    EXPECT_GT(QColor(a.pixel(90, 90)).lightness(), 230);
    EXPECT_EQ(qAlpha(a.pixel(2, 2)), 0);
}

TEST(SplashView, ShowsTheOrbAndTheNameOverTheBackdrop)
{
    vermix::SplashView splash;
    // A clock that stands still makes the picture the same at each run.
    splash.orb()->setClock([] { return 4321.0; });
    const QString shot = vermix::testing::shoot(splash, QSize(1024, 700), QStringLiteral("splash"));
    EXPECT_FALSE(shot.isEmpty());
    EXPECT_TRUE(splash.orb()->isAnimating());
    splash.hide();
    // Hiding the screen must stop the animation, so that an orb nobody sees does not go on asking
    // for frames.
    EXPECT_FALSE(splash.orb()->isAnimating());
}

} // namespace
