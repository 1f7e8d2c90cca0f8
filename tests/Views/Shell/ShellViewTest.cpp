// The shell window under the offscreen platform, with a real application state
// on the fake server: the sidebar rows, the module shown for each selection
// (each read once per opening), the header and footer texts, and signing out.

#include "Views/Shell/ShellView.hpp"

#include "Services/AuthService.hpp"
#include "Services/SecretStore.hpp"
#include "ViewModels/AppState.hpp"
#include "ViewModels/ShellViewModel.hpp"
#include "Views/DesignSystem/Icons.hpp"
#include "Views/Billing/BillingView.hpp"
#include "Views/Billing/QuotesTab.hpp"
#include "Views/DesignSystem/PillTabBar.hpp"
#include "Views/DesignSystem/SidewaysStrip.hpp"
#include "Views/Reporting/ReportingView.hpp"
#include "Views/Support/ScreenHost.hpp"
#include "Views/Shell/SidebarRow.hpp"
#include "support/FakeServer.hpp"
#include "support/FakeServerAccounting.hpp"
#include "support/FakeServerAuth.hpp"
#include "support/FakeServerDashboard.hpp"
#include "support/FakeServerBilling.hpp"
#include "support/FakeServerCompany.hpp"
#include "support/FakeServerExpenses.hpp"
#include "support/FakeServerFixedAssets.hpp"
#include "support/FakeServerHr.hpp"
#include "support/FakeServerPurchases.hpp"
#include "support/FakeServerReporting.hpp"
#include "support/FakeServerSecurity.hpp"
#include "support/FakeServerTaxReturns.hpp"
#include "support/FakeServerTreasury.hpp"
#include "support/RunTask.hpp"
#include "support/WidgetShots.hpp"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <future>
#include <map>

namespace {

using vermix::AppState;
using vermix::NavItem;
using vermix::ShellView;
using vermix::ShellViewModel;
using vermix::SidebarRow;
using vermix::testing::FakeReply;
using vermix::testing::FakeServer;
using vermix::testing::runTask;

// Each test gets its own fake server, temporary folder, settings file and AppState. SetUp
// bootstraps the state but builds no window, so a test can still add routes, choose whether to
// sign in, and only then call showShell, which starts the first reads. After that the tests drive
// the window with mouse and keys or through its view model, and look at the rows, the detail
// content and the requests the server recorded.
class ShellViewTest : public ::testing::Test {
protected:
    // Declared before fakeAuth, whose initialiser installs the login routes on this server;
    // members are initialised in declaration order.
    std::unique_ptr<FakeServer> server = std::make_unique<FakeServer>();
    std::shared_ptr<vermix::testing::FakeAuth> fakeAuth = vermix::testing::installAuthRoutes(*server);
    QTemporaryDir dir;
    // Built from a path inside dir, so dir has to stay declared above it. Destruction runs the
    // other way round, and the settings are gone before the temporary folder is removed.
    QSettings settings {dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat};
    std::unique_ptr<AppState> state;
    std::unique_ptr<ShellView> shell;

    // A failed assertion here makes GoogleTest skip the test body but still run TearDown, which
    // copes with a state that was never created.
    void SetUp() override
    {
        vermix::testing::installDashboard(*server); // the first screen
        const QString path = dir.filePath(QStringLiteral("appsettings.json"));
        // The server writes the settings file itself, and AppState then loads its configuration
        // from that path, so the file must exist before the state is built.
        ASSERT_TRUE(server->writeAppSettings(path.toStdString()));
        AppState::Options options;
        options.settingsResource = path;
        options.dataFolder = dir.filePath(QStringLiteral("data"));
        options.secretStore = std::make_shared<vermix::MemorySecretStore>();
        options.settings = &settings;
        options.e2eEnabled = false;
        state = std::make_unique<AppState>(options);
        // Run to its end here, so each test starts from a state that has finished bootstrapping.
        runTask(state->bootstrap());
    }

    // Takes things down in the reverse order of their use: the view works on the state, and the
    // state sends its requests to the server. Left to the members' own destruction, the settings
    // would still outlive the state, but this keeps the order explicit.
    void TearDown() override
    {
        shell.reset();
        state.reset();
        server.reset();
    }

    // Logs in through the fake server's route and then moves the phase to the shell by hand. It
    // must return void because ASSERT_TRUE leaves with a bare return; that return ends this
    // helper, not the calling test.
    void signIn(const char* email)
    {
        const auto result = runTask(state->auth().login(QString::fromUtf8(email),
                                                        QString::fromUtf8(vermix::testing::kDemoPassword), false));
        ASSERT_TRUE(result.success);
        state->setPhase(AppState::Phase::shell);
    }

    // Builds the window on the current state and renders it at 1280 by 800. Routes and handlers
    // that the first reads depend on must be in place before the call. The reference stays valid
    // until TearDown or the next call, which replaces the window.
    ShellView& showShell()
    {
        shell = std::make_unique<ShellView>(*state);
        vermix::testing::renderWidget(*shell, QSize(1280, 800));
        return *shell;
    }

    // Waits until the reads a screen started have stopped: twice in a row, a
    // read of our own, through the same client, goes to the server and back
    // with no other request arriving meanwhile.
    void waitUntilQuiet()
    {
        // Captures nothing: a coroutine lambda keeps its captures in the lambda object, not in its
        // own frame, whereas the parameter and the static path need no such care.
        const auto probe = [](vermix::ApiService& api) -> QCoro::Task<> {
            try {
                co_await api.getData(QString::fromLatin1(kProbePath));
            } catch (...) {
                // Unknown to the server: only the round trip matters.
            }
        };
        // With 7 requests before the probe, 8 afterwards means the probe was alone and calm goes
        // up by one. If a screen's read came in as well the count is 9, and calm falls back to 0,
        // so the two quiet rounds must follow each other.
        for (int calm = 0; calm < 2;) {
            const std::size_t before = server->requests().size();
            runTask(probe(state->api()));
            calm = server->requests().size() == before + 1 ? calm + 1 : 0;
        }
    }

    // The reads received more than once, path and query as sent, with their count.
    std::map<std::string, int> repeatedReads() const
    {
        // Counts by target, so one path read with two different queries is two separate reads. The
        // probe is left out because each wait sends it at least twice.
        std::map<std::string, int> seen;
        for (const auto& request : server->requests())
            if (request.method == "GET" && request.path != kProbePath)
                ++seen[request.target];
        // Drops the reads made once; an empty result therefore means that nothing was repeated.
        std::erase_if(seen, [](const auto& entry) { return entry.second < 2; });
        return seen;
    }

    // Shared by the probe that sends it and the filter that hides it. It must differ from the
    // paths the screens read, or their repeats would go unnoticed.
    static constexpr const char* kProbePath = "/api/v1/test-probe";

    // Gives the name with its namespace, as in "vermix::DashboardView", and an empty string for
    // null. A widget class without Q_OBJECT would report its base class instead.
    static QString className(QWidget* widget) { return widget ? QString::fromUtf8(widget->metaObject()->className()) : QString(); }

    // The class of the screen a detail content shows: a hosted screen's view
    // (made once the host has been shown), else the content's own class.
    static QString screenName(QWidget* content)
    {
        // The wait runs the event loop, which gives the host the chance to make its view. On a
        // timeout the returned text matches no class name, so the caller's comparison fails with a
        // readable reason.
        if (auto* host = qobject_cast<vermix::ScreenHost*>(content)) {
            if (!QTest::qWaitFor([host] { return host->viewWidget() != nullptr; }, 5000))
                return QStringLiteral("(screen not shown)");
            return className(host->viewWidget());
        }
        return className(content);
    }
};

TEST_F(ShellViewTest, AppearingShowsTheSignedInUserAndThenTheCompanyName)
{
    signIn("julien.petit@atelier-vert.fr");
    // The company's answer waits until the header has been checked.
    auto release = std::make_shared<std::promise<void>>();
    // The handler holds its answer until the promise is fulfilled, which makes the moment before
    // the name arrives observable. The five-second limit lets the handler finish even if the test
    // stops before releasing it. A shared future is used because the handler object may be copied,
    // which a plain future does not allow.
    server->handle("GET", "/api/v1/company", [answer = release->get_future().share()](const vermix::testing::RecordedRequest&) {
        answer.wait_for(std::chrono::seconds(5));
        return FakeReply::json(200, R"({"name": "Atelier Vert SARL"})");
    });
    ShellView& view = showShell();

    // Checked before the release: until the company answers, the header keeps its fallback text.
    EXPECT_EQ(view.headerText(), QStringLiteral("Vermix"));
    release->set_value();
    EXPECT_EQ(view.footerName(), QStringLiteral("Julien Petit"));
    EXPECT_EQ(view.footerEmail(), QStringLiteral("julien.petit@atelier-vert.fr"));
    // One letter only, even though the name has two words.
    EXPECT_EQ(view.footerInitials(), QStringLiteral("J"));
    // The answer comes back through the event loop, so the header changes only while the test
    // waits.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.headerText() == QStringLiteral("Atelier Vert SARL"); }, 5000));
    EXPECT_EQ(view.signOutButton()->toolTip(), QStringLiteral("Se déconnecter"));
    EXPECT_FALSE(vermix::testing::shoot(view, QSize(1280, 800), QStringLiteral("shell-window")).isEmpty());
}

TEST_F(ShellViewTest, ACompanyThatNeverArrivesOrAnEmptyUserShowsTheFallbackTexts)
{
    server->reply("GET", "/api/v1/company", FakeReply::error(503, "Service indisponible"));
    // The phase is set without a login, so the shell opens with no current user and the footer has
    // nothing to show but its fallbacks.
    state->setPhase(AppState::Phase::shell);
    ShellView& view = showShell();
    // The read the view started fails as this one does.
    vermix::testing::runTask(view.viewModel().loadCompanyName(state->api()));
    EXPECT_EQ(view.headerText(), QStringLiteral("Vermix"));
    EXPECT_EQ(view.footerName(), QStringLiteral("Utilisateur"));
    EXPECT_EQ(view.footerInitials(), QStringLiteral("?"));

    // A user who exists but has empty names gets the same fallbacks; the e-mail address is not
    // used in place of the name or for the initials.
    view.viewModel().configure(vermix::UserInfo {3, "", "", "sans.nom@atelier-vert.fr"});
    EXPECT_EQ(view.footerName(), QStringLiteral("Utilisateur"));
    EXPECT_EQ(view.footerInitials(), QStringLiteral("?"));
}

TEST_F(ShellViewTest, TheSidebarListsTheSeventeenEntriesWithTheDashboardSelected)
{
    signIn("julien.petit@atelier-vert.fr");
    ShellView& view = showShell();
    const auto& table = ShellViewModel::navigationTable();
    // Stops the test on a mismatch, since the loop below indexes both lists with the same number.
    ASSERT_EQ(view.rows().size(), table.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(view.rows()[i]->item(), table[i]);
        // Checks both sides: the dashboard row is selected and the other rows are not.
        EXPECT_EQ(view.rows()[i]->isSelected(), table[i].id == "dashboard") << table[i].id;
        EXPECT_TRUE(vermix::isKnownSymbol(QString::fromStdString(table[i].icon))) << table[i].icon;
    }
    EXPECT_EQ(screenName(view.detailContent()), QStringLiteral("vermix::DashboardView"));
}

TEST_F(ShellViewTest, ClickingARowShowsItsModuleAndComingBackBuildsAFreshScreen)
{
    signIn("julien.petit@atelier-vert.fr");
    ShellView& view = showShell();
    // A QPointer becomes null when its widget is destroyed, which is how the test learns that the
    // old screen is really gone and not merely hidden.
    QPointer<QWidget> dashboard = view.detailContent();

    QTest::mouseClick(view.rowFor(QStringLiteral("treasury")), Qt::LeftButton);
    ASSERT_TRUE(view.viewModel().selection().has_value());
    EXPECT_EQ(view.viewModel().selection()->id, "treasury");
    EXPECT_TRUE(view.rowFor(QStringLiteral("treasury"))->isSelected());
    EXPECT_FALSE(view.rowFor(QStringLiteral("dashboard"))->isSelected());
    // Waits with the event loop running, so a deletion that is put off until later counts as well.
    EXPECT_TRUE(QTest::qWaitFor([&] { return dashboard.isNull(); }, 5000));

    QTest::mouseClick(view.rowFor(QStringLiteral("dashboard")), Qt::LeftButton);
    EXPECT_NE(view.detailContent(), nullptr);
    EXPECT_EQ(screenName(view.detailContent()), QStringLiteral("vermix::DashboardView"));

    // Clicking the selected row again keeps the screen.
    QPointer<QWidget> again = view.detailContent();
    QTest::mouseClick(view.rowFor(QStringLiteral("dashboard")), Qt::LeftButton);
    // Had the screen been rebuilt, the QPointer would be null by the time its widget was
    // destroyed, so a new widget at the same address could not pass for the old one.
    EXPECT_EQ(view.detailContent(), again.data());
}

TEST_F(ShellViewTest, EveryReportChipCanBeReadWholeAndTheStripFollowsTheWheelAndADrag)
{
    vermix::testing::installReporting(*server);
    signIn("julien.petit@atelier-vert.fr");
    ShellView& view = showShell();
    QTest::mouseClick(view.rowFor(QStringLiteral("reporting")), Qt::LeftButton);
    auto* host = qobject_cast<vermix::ScreenHost*>(view.detailContent());
    ASSERT_NE(host, nullptr);
    // The view model exists only once the host has made its screen, hence the null check before
    // isBusy. Waiting for it to be idle keeps a running load from changing the screen during the
    // measurements.
    ASSERT_TRUE(QTest::qWaitFor([&] { return host->viewModel<vermix::ReportingViewModel>()
                                          && !host->viewModel<vermix::ReportingViewModel>()->isBusy(); },
                                5000));
    auto* reporting = host->view<vermix::ReportingView>();
    ASSERT_NE(reporting, nullptr);
    vermix::PillTabBar* chips = reporting->reportChips();
    QScrollArea* strip = reporting->reportChipStrip();
    ASSERT_NE(strip, nullptr);
    QScrollBar* sideways = strip->horizontalScrollBar();

    // Each chip, brought into the strip, is there whole; at 1440 points all of them are at once.
    for (const QSize window : {QSize(1440, 900), QSize(1280, 720)}) {
        SCOPED_TRACE(window.width());
        vermix::testing::renderWidget(view, window);
        // A scroll bar maximum of 0 means the content fits the viewport with nothing left to
        // scroll.
        if (window.width() == 1440)
            EXPECT_EQ(sideways->maximum(), 0) << "the chips need " << chips->sizeHint().width() << " points, the strip has "
                                              << strip->viewport()->width();
        for (int i = 0; i < chips->count(); ++i) {
            // Three coordinate systems meet here: tabRect is relative to the chip bar,
            // ensureVisible expects positions in the strip's content widget, and the final check
            // is made in the viewport. Each step maps from the chip bar to the one it needs.
            const QRect tab = chips->tabRect(i);
            const QPoint middle = chips->mapTo(strip->widget(), tab.center());
            // The margin is a full chip width on both sides of the middle, twice what the chip
            // needs. A chip 120 wide centred at 300 asks for 180 to 420 and itself covers 240 to
            // 360.
            strip->ensureVisible(middle.x(), middle.y(), tab.width(), 0);
            QCoreApplication::processEvents();
            const QRect shown(chips->mapTo(strip->viewport(), tab.topLeft()), tab.size());
            EXPECT_TRUE(strip->viewport()->rect().contains(shown)) << chips->title(i).toStdString();
        }
    }

    // Narrower, the strip scrolls under the wheel and under a drag, which chooses nothing.
    vermix::testing::renderWidget(view, QSize(1100, 720));
    // The scrolling checks below mean something only if the chips overflow the strip at this
    // width.
    ASSERT_GT(sideways->maximum(), 0);
    sideways->setValue(0);
    // The wheel over a chip reaches the strip (a chip does not take it).
    const QPoint on = chips->tabRect(1).center();
    // Mapped after the strip was set back to 0, because a position in the viewport depends on how
    // far the content has scrolled.
    const QPoint atStrip = chips->mapTo(strip->viewport(), on);
    // One notch of an ordinary wheel, 120 units, and purely vertical: the strip has to turn it
    // into sideways movement.
    QWheelEvent wheel(QPointF(atStrip), QPointF(strip->viewport()->mapToGlobal(atStrip)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(strip->viewport(), &wheel);
    EXPECT_GT(sideways->value(), 0);

    sideways->setValue(0);
    // Kept to show that pressing and releasing on the second chip does not select it when the
    // pointer has moved in between.
    const vermix::ReportKind shown = host->viewModel<vermix::ReportingViewModel>()->selectedReport();
    QTest::mousePress(chips, Qt::LeftButton, {}, on);
    // Four moves of 30 make 120 points to the left. At least 100 must show up as scrolling, which
    // leaves 20 for the part of the movement the strip may use up before it follows.
    for (int step = 1; step <= 4; ++step)
        QTest::mouseMove(chips, on - QPoint(30 * step, 0));
    QTest::mouseRelease(chips, Qt::LeftButton, {}, on - QPoint(120, 0));
    EXPECT_GE(sideways->value(), 100);
    EXPECT_EQ(host->viewModel<vermix::ReportingViewModel>()->selectedReport(), shown);
}

TEST_F(ShellViewTest, EachScreenSendsEachOfItsReadsOncePerOpening)
{
    // Every module answers, as in the try-out.
    const auto auth = fakeAuth;
    vermix::testing::installAccounting(*server);
    vermix::testing::installBilling(*server);
    vermix::testing::installTreasury(*server);
    vermix::testing::installPurchases(*server);
    vermix::testing::installTaxReturns(*server);
    vermix::testing::installReporting(*server);
    // Receives the same FakeAuth object as the login routes, so both work on one set of data.
    vermix::testing::installSecurity(*server, {.auth = auth});
    vermix::testing::installCompany(*server);
    vermix::testing::installFixedAssets(*server);
    vermix::testing::installHr(*server);
    vermix::testing::installExpenses(*server);
    signIn("julien.petit@atelier-vert.fr");
    // The one read made twice on purpose: the HR screen reads its summary with
    // the employees, then again as its dashboard tab.
    const std::map<std::string, std::string> readTwice {{"hr", "/api/v1/hr/summary"}};
    for (const NavItem& item : ShellViewModel::navigationTable()) {
        const QString id = QString::fromStdString(item.id);
        if (!vermix::isEntryViewBuilt(id))
            continue;
        SCOPED_TRACE(item.id);
        // Lets late reads from the sign-in or the previous screen arrive before the record is
        // cleared; otherwise they would be counted against this entry.
        waitUntilQuiet();
        server->clearRequests();

        // A bare window instead of the shell keeps the shell's own reads, such as the company
        // name, out of the count. It owns the screen and destroys it at the end of each round, so
        // screens do not pile up.
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(vermix::makeEntryView(id, *state, &window));
        vermix::testing::renderWidget(window, QSize(1280, 800));
        waitUntilQuiet();
        std::map<std::string, int> repeated = repeatedReads();
        // Forgives a count of exactly 2. A third read of the same target stays in the map and
        // fails the test, while a single read never got into it.
        if (const auto twice = readTwice.find(item.id); twice != readTwice.end())
            std::erase_if(repeated, [&](const auto& read) { return read.first == twice->second && read.second == 2; });
        EXPECT_TRUE(repeated.empty()) << ::testing::PrintToString(repeated);
    }
}

TEST_F(ShellViewTest, TheSidebarIsOneTabStopWhoseArrowsMoveAndEnterOpens)
{
    signIn("julien.petit@atelier-vert.fr");
    ShellView& view = showShell();
    // Qt reports keyboard focus only within the active window, so without this hasFocus and
    // focusWidget would not see the row.
    QApplication::setActiveWindow(&view);
    vermix::SidebarRow* dashboard = view.rowFor(QStringLiteral("dashboard"));
    dashboard->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(dashboard->hasFocus());
    // Down to the next row, then Entrée opens it (Espace did already).
    QTest::keyClick(dashboard, Qt::Key_Down);
    QWidget* next = QApplication::focusWidget();
    auto* row = qobject_cast<vermix::SidebarRow*>(next);
    ASSERT_NE(row, nullptr);
    ASSERT_NE(row, dashboard);
    QTest::keyClick(row, Qt::Key_Return);
    ASSERT_TRUE(view.viewModel().selection().has_value());
    // Compared with the row that got the focus, not with a fixed id, so the test does not depend
    // on which entry follows the dashboard.
    EXPECT_EQ(view.viewModel().selection()->id, row->item().id);
    EXPECT_TRUE(row->isSelected());
    // Only the selected row takes Tab.
    int tabStops = 0;
    // Samples four rows and counts those that accept Tab. The row just opened may be none of them,
    // so a count of 0 passes too; two or more would mean the sidebar takes several Tab stops.
    for (const QString id : {QStringLiteral("dashboard"), QStringLiteral("treasury"), QStringLiteral("billing"),
                             QStringLiteral("purchases")})
        tabStops += view.rowFor(id) && (view.rowFor(id)->focusPolicy() & Qt::TabFocus) ? 1 : 0;
    EXPECT_LE(tabStops, 1);
}

TEST_F(ShellViewTest, TabGoesFromTheSidebarThroughTheScreensControlsToItsListOnce)
{
    signIn("julien.petit@atelier-vert.fr");
    ShellView& view = showShell();
    QApplication::setActiveWindow(&view);
    QTest::mouseClick(view.rowFor(QStringLiteral("billing")), Qt::LeftButton);
    vermix::BillingView* billing = nullptr;
    // The condition also fills in billing on each try; it stays null until the host has made the
    // view. The list must be visible and have rows before the Tab walk starts, so that the order
    // is measured on a loaded screen.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        auto* host = qobject_cast<vermix::ScreenHost*>(view.detailContent());
        billing = host ? qobject_cast<vermix::BillingView*>(host->viewWidget()) : nullptr;
        return billing && billing->quotesTab()->list()->isVisible() && billing->quotesTab()->model()->rowCount() > 0;
    }, 10000));

    view.rowFor(QStringLiteral("billing"))->setFocus(Qt::TabFocusReason);
    QStringList visited;
    QWidget* list = billing->quotesTab()->list();
    // Ends at the list, or after 30 presses in case the focus circles without ever reaching it.
    for (int presses = 0; presses < 30 && QApplication::focusWidget() != list; ++presses) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* at = QApplication::focusWidget();
        ASSERT_NE(at, nullptr);
        // Controls without an accessible name are recorded by class, so two unnamed controls of
        // one class count as a repeat and fail the next check.
        const QString name = at->accessibleName().isEmpty() ? QString::fromUtf8(at->metaObject()->className()) : at->accessibleName();
        EXPECT_FALSE(visited.contains(name)) << name.toStdString();
        EXPECT_TRUE(at->isVisible()) << name.toStdString();
        visited << name;
    }
    EXPECT_EQ(QApplication::focusWidget(), list) << visited.join(QStringLiteral(" → ")).toStdString();
    // The sign-out button, the refresh, the five tabs, "Nouveau devis", the list.
    EXPECT_LE(visited.size(), 10) << visited.join(QStringLiteral(" → ")).toStdString();
    // One more Tab leaves the list: its rows are not Tab stops.
    QTest::keyClick(list, Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), list);
}

TEST_F(ShellViewTest, AnUnknownSelectionOrNoneShowsTheDashboardAndNoneHighlightsNoRow)
{
    signIn("julien.petit@atelier-vert.fr");
    ShellView& view = showShell();
    const QString dashboardClass = screenName(view.detailContent());
    EXPECT_EQ(dashboardClass, QStringLiteral("vermix::DashboardView"));

    // Leaves the dashboard first, so that the unknown entry has to bring it back and cannot pass
    // just because the screen never changed.
    QTest::mouseClick(view.rowFor(QStringLiteral("users")), Qt::LeftButton);
    view.viewModel().setSelection(NavItem {"inconnu", "Inconnu", "questionmark.circle.fill"});
    EXPECT_EQ(screenName(view.detailContent()), dashboardClass);

    // The previous step already shows the dashboard; this one checks that clearing the selection
    // keeps that screen while the highlight goes away.
    view.viewModel().setSelection(std::nullopt);
    EXPECT_EQ(screenName(view.detailContent()), dashboardClass);
    for (SidebarRow* row : view.rows())
        EXPECT_FALSE(row->isSelected()) << row->item().id;
}

TEST_F(ShellViewTest, AModuleNotInThisBuildShowsAnEmptyPanelWithItsLabel)
{
    signIn("julien.petit@atelier-vert.fr");
    ShellView& view = showShell();
    // Goes through the whole table and checks the entries without a view, so an entry drops out of
    // this test by itself once its module is built.
    for (const NavItem& item : ShellViewModel::navigationTable()) {
        if (vermix::isEntryViewBuilt(QString::fromStdString(item.id)))
            continue;
        // Set through the view model; the new panel is expected at once, without a wait.
        view.viewModel().setSelection(item);
        QWidget* content = view.detailContent();
        ASSERT_NE(content, nullptr);
        EXPECT_EQ(content->objectName(), QStringLiteral("UnbuiltModule")) << item.id;
        const auto labels = content->findChildren<QLabel*>();
        ASSERT_EQ(labels.size(), 1) << item.id;
        EXPECT_EQ(labels.front()->text(), QString::fromStdString(item.label));
        // The search covers nested children as well, so a count of 1 means the label is the only
        // widget in the panel.
        EXPECT_EQ(content->findChildren<QWidget*>().size(), 1) << item.id;
    }
    // Picks the sixteenth entry by position for the picture, so a change in the table's order or
    // length changes what is shown here.
    view.viewModel().setSelection(ShellViewModel::navigationTable()[15]);
    EXPECT_FALSE(vermix::testing::shoot(view, QSize(1280, 800), QStringLiteral("shell-unbuilt-module")).isEmpty());
}

TEST_F(ShellViewTest, TheSignOutButtonReturnsToTheSignInScreen)
{
    signIn("julien.petit@atelier-vert.fr");
    ShellView& view = showShell();
    QTest::mouseClick(view.signOutButton(), Qt::LeftButton);
    // At the click; the server is told in the background.
    EXPECT_EQ(state->phase(), AppState::Phase::login);
    EXPECT_FALSE(state->auth().currentUser().has_value());
    // The logout request is sent while the event loop runs, hence the wait; the count must be
    // exactly one.
    EXPECT_TRUE(QTest::qWaitFor([&] { return server->count("POST", "/api/v1/auth/logout") == 1; }, 5000));
}

} // namespace
