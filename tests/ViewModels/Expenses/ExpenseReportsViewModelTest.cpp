// The expense-reports view model against the fake server over loopback: the
// first load and the tab loads, every write with its exact request, reload and
// toast, the refusals, damaged answers and bad form values that must send
// nothing and keep the form, the rights of a plain employee, writes started
// twice, and the mileage estimate that follows the newest distance typed.

#include "ViewModels/Expenses/ExpenseReportsViewModel.hpp"

#include "ViewModels/ViewModelSupport.hpp"
#include "support/FakeServerExpenses.hpp"
#include "support/HeldAnswer.hpp"
#include "support/ModuleRig.hpp"

#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace vermix {
namespace {

using testing::ExpensesFakeOptions;
using testing::FakeExpenses;
using testing::FakeReply;
using testing::FakeServer;
using testing::RecordedRequest;
using testing::runTask;

// These ids name records that installExpenses puts into the fake server. GoogleTest builds a new
// fixture for every test, so a report approved or deleted in one test is back in its first state
// for the next.
constexpr std::int64_t kClaire = 1;     // owner
constexpr std::int64_t kKarim = 6;      // employee (sign-in account id)
constexpr std::int64_t kClaireDraft = 14;      // Novembre 2025, no line
constexpr std::int64_t kClaireApproved = 12;   // Octobre 2025, 186.24
constexpr std::int64_t kJulienSubmitted = 13;  // Octobre 2025, 352.56
constexpr std::int64_t kKarimDraft = 23;       // Décembre 2025, one mileage line
constexpr std::int64_t kPeugeot = 7;           // Claire's 5 CV diesel, 3570 km this year

// Taken once when the program starts. The line tests never set the form's date, so they expect
// this day as expense_date in the body sent.
const QString kToday = wireDate(QDate::currentDate());

// Each test runs a real view model against its own fake server. The usual course is
// loadThenForget(), then open() where a report is needed, then one action. Both helpers empty the
// request log at the end, so targets() and writes() list just what the action caused.
class ExpenseReportsViewModelTest : public ::testing::Test {
protected:
    // The default argument doubles as the default constructor that TEST_F needs. A derived fixture
    // passes another account, because the signed-in user is settled when the fake is installed,
    // before the view model makes its first request.
    explicit ExpenseReportsViewModelTest(std::int64_t account = kClaire)
        : rig([this, account](FakeServer& server) {
            // The callback gets the rig's own server and stores the fake's handle in the fixture,
            // so that a test can compare what the service holds with what the view model shows.
            ExpensesFakeOptions options;
            options.defaultAccountId = account;
            expenses = testing::installExpenses(server, options);
        })
    {
    }

    // Must stay declared before rig. Members are built in declaration order, and the callback
    // given to rig assigns this pointer; declared later, it would be initialised again after that
    // and lose the fake.
    std::shared_ptr<FakeExpenses> expenses;
    testing::ModuleRig<ExpenseReportsViewModel> rig;
    // Both references point into rig and so must follow it. They are bound once: a test that
    // resets rig.vm must not touch vm afterwards.
    FakeServer& server = *rig.server;
    ExpenseReportsViewModel& vm = *rig.vm;

    // The first load, then the requests of what follows only.
    void loadThenForget()
    {
        runTask(vm.load());
        server.clearRequests();
    }

    // ASSERT_TRUE leaves this helper but not the calling test, and it needs a function returning
    // void. On success the log is emptied, so the GET of the detail made here does not count in
    // the test's expectations.
    void open(std::int64_t reportId)
    {
        runTask(vm.openReportDetail(reportId));
        ASSERT_TRUE(vm.selectedReport());
        server.clearRequests();
    }

    // One string per request in the order logged, query included, such as "GET
    // /api/v1/expenses/reports?userId=1". Comparing the whole vector checks the order and also
    // that nothing more was sent.
    std::vector<std::string> targets() const
    {
        std::vector<std::string> out;
        for (const auto& r : server.requests())
            out.push_back(r.method + " " + r.target);
        return out;
    }

    // Answers `path` as the fake does, `wait` later.
    void slowDown(const char* method, const std::string& path, std::chrono::milliseconds wait)
    {
        // The current handler is copied before it is replaced, and the new one calls that copy.
        // Looking it up inside the lambda would find the lambda itself.
        const FakeServer::Handler answer = server.handlerFor(method, path);
        server.handle(method, path, [answer, wait](const RecordedRequest& r) {
            // The fake does its work as soon as the request is handled; the delay is put on the
            // finished reply. The server's state can thus be ahead of what the view model knows.
            FakeReply reply = answer(r);
            reply.after(wait);
            return reply;
        });
    }

    // Deletions count as writes as well as POSTs: the test that deletes a line and then expects
    // one write relies on it.
    std::vector<RecordedRequest> writes() const { return rig.writes(); }
    QString lastToast() const { return rig.lastToast(); }
};

// Same helpers, but signed in as Karim, for the rights of someone who is neither owner nor admin.
class EmployeeExpenseReportsTest : public ExpenseReportsViewModelTest {
protected:
    EmployeeExpenseReportsTest()
        : ExpenseReportsViewModelTest(kKarim)
    {
    }
};

// ---- Reads --------------------------------------------------------------------------------------

TEST_F(ExpenseReportsViewModelTest, FirstLoadReadsMembersThenConfigurationThenOwnReports)
{
    runTask(vm.load());
    // The order matters: the members answer carries the current user's id, and the last request
    // needs it for userId=1.
    EXPECT_EQ(targets(), (std::vector<std::string> {"GET /api/v1/users", "GET /api/v1/expenses/config",
                                                     "GET /api/v1/expenses/reports?userId=1"}));
    EXPECT_FALSE(vm.isBusy());
    EXPECT_EQ(vm.currentUserId(), kClaire);
    EXPECT_EQ(vm.currentUserRole(), "owner");
    EXPECT_TRUE(vm.canManage());
    // Loading also preselects the signed-in user as owner of a new report, so createReport() has a
    // user even if nobody picks one.
    EXPECT_EQ(vm.newReportUserId(), kClaire);
    // Léa Fontaine has no sign-in account: she cannot own a report.
    ASSERT_EQ(vm.teamMembers().size(), 5u);
    EXPECT_EQ(vm.teamMembers().back().firstName, "Manon");
    ASSERT_TRUE(vm.config());
    EXPECT_EQ(vm.config()->categories.front().value, "mileage");
    // The ids are gathered in the order shown, so the comparison below checks the sorting as well
    // as the content, while the loop makes sure no other member's report slipped in.
    std::vector<std::int64_t> ids;
    for (const auto& r : vm.myReports()) {
        ids.push_back(r.id);
        EXPECT_EQ(r.userId, kClaire);
    }
    EXPECT_EQ(ids, (std::vector<std::int64_t> {kClaireDraft, kClaireApproved, 10, 9})); // newest period first
    EXPECT_FALSE(vm.isLoadingReports());
}

// Roles are compared letter for letter: "owner" and "admin" manage, "Owner" and "ADMIN" do not. An
// answer without a role counts as "viewer", the role with the fewest rights here.
TEST_F(ExpenseReportsViewModelTest, RoleDecidesTheApprovalTabExactly)
{
    struct Case {
        const char* body;
        QString role;
        bool manages;
    };
    const Case cases[] {
        {R"({"current_user_role":"owner","current_user_id":1,"users":[]})", "owner", true},
        {R"({"current_user_role":"admin","current_user_id":2,"users":[]})", "admin", true},
        {R"({"current_user_role":"Owner","current_user_id":1,"users":[]})", "Owner", false},
        {R"({"current_user_role":"ADMIN","current_user_id":2,"users":[]})", "ADMIN", false},
        {R"({"current_user_role":"accountant","current_user_id":5,"users":[]})", "accountant", false},
        {R"({"current_user_id":6,"users":[]})", "viewer", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        // The same view model goes through all cases, so each answer must replace the former role.
        // The third case, "Owner", follows "admin" and must take the right to manage away again.
        server.reply("GET", "/api/v1/users", FakeReply::json(200, c.body));
        runTask(vm.loadTeamAndRole());
        EXPECT_EQ(vm.currentUserRole(), c.role);
        EXPECT_EQ(vm.canManage(), c.manages);
        // The tabs come from a free function of the role and canManage() from the view model.
        // Checking both against one expected value keeps the two from drifting apart: three tabs
        // with approval, two without.
        const auto tabs = visibleExpenseTabs(vm.currentUserRole());
        EXPECT_EQ(std::find(tabs.begin(), tabs.end(), ExpenseTab::toApprove) != tabs.end(), c.manages);
        EXPECT_EQ(tabs.size(), c.manages ? 3u : 2u);
    }
}

TEST_F(ExpenseReportsViewModelTest, UnreadableMembersListSaysSoAndAsksForNoReports)
{
    // Two ways to fail: an HTTP error, and a 200 whose user id is text where a number is expected.
    // Both must end alike, with a toast and a load that stops there.
    for (const FakeReply& reply : {FakeReply::error(503, "Service indisponible"),
                                   FakeReply::json(200, R"({"users":[{"id":"un"}]})")}) {
        server.reply("GET", "/api/v1/users", reply);
        server.clearRequests();
        runTask(vm.load());
        EXPECT_TRUE(lastToast().startsWith(QStringLiteral("Impossible de charger vos notes de frais : "))) << lastToast().toStdString();
        // Without a current user there is no userId to ask for, so the report list must not be
        // requested at all.
        EXPECT_EQ(rig.count("GET", "/api/v1/expenses/reports"), 0u);
        EXPECT_FALSE(vm.currentUserId());
        EXPECT_EQ(vm.currentUserRole(), "viewer");
        // The busy flags must come down on the failure path too, or the screen would stay in its
        // loading state.
        EXPECT_FALSE(vm.isBusy());
        EXPECT_FALSE(vm.isLoadingReports());
    }
    // A JSON null is no answer at all: silent.
    rig.toast.clear();
    server.reply("GET", "/api/v1/users", FakeReply::json(200, "null"));
    runTask(vm.loadTeamAndRole());
    EXPECT_TRUE(rig.toast.toasts().empty());
}

TEST_F(ExpenseReportsViewModelTest, TabChangeLoadsThatListOnlyAndTheSameTabNothing)
{
    loadThenForget();
    // The setter starts the load itself and hands back no task to run, hence waitFor. Waiting for
    // the rows and for the lowered flag makes sure this load has ended before the next tab change.
    vm.setSelectedTab(ExpenseTab::vehicles);
    ASSERT_TRUE(rig.waitFor([&] { return !vm.vehicles().empty() && !vm.isLoadingVehicles(); }));
    EXPECT_EQ(targets(), (std::vector<std::string> {"GET /api/v1/expenses/vehicles"}));
    // Choosing the tab already shown must send nothing. The proof comes further down: after the
    // approval list has arrived, the log holds two requests and not three.
    vm.setSelectedTab(ExpenseTab::vehicles);
    vm.setSelectedTab(ExpenseTab::toApprove);
    ASSERT_TRUE(rig.waitFor([&] { return !vm.pendingReports().empty() && !vm.isLoadingReports(); }));
    EXPECT_EQ(targets().back(), "GET /api/v1/expenses/reports?status=submitted");
    EXPECT_EQ(targets().size(), 2u);
    for (const auto& r : vm.pendingReports())
        EXPECT_EQ(r.status, "submitted");
}

TEST_F(ExpenseReportsViewModelTest, FailedListKeepsTheRowsShownAndSaysWhy)
{
    loadThenForget();
    // Remembered before the failing reload, since the point is that an error leaves the former
    // rows in place instead of emptying the list.
    const auto shown = vm.myReports().size();
    server.reply("GET", "/api/v1/expenses/reports", FakeReply::error(500, "Base indisponible"));
    runTask(vm.loadMyReports());
    EXPECT_EQ(lastToast(), "Impossible de charger vos notes de frais : Base indisponible");
    EXPECT_EQ(vm.myReports().size(), shown);
    // A 200 with a vehicle that has nothing but an id does not decode and is reported like a
    // server error. Only the start of the toast is compared, as the rest is the decoder's own
    // wording.
    server.reply("GET", "/api/v1/expenses/vehicles", FakeReply::json(200, R"({"vehicles":[{"id":7}]})"));
    runTask(vm.loadVehicles());
    EXPECT_TRUE(lastToast().startsWith("Impossible de charger les véhicules : "));
    EXPECT_FALSE(vm.isLoadingVehicles());
}

TEST_F(ExpenseReportsViewModelTest, LeavingTheScreenWhileALoadRunsTouchesNothing)
{
    // The delay keeps the first answer outstanding while the view model is destroyed, so the
    // coroutine resumes after its object has gone.
    server.reply("GET", "/api/v1/users", FakeReply::json(200, R"({"current_user_id":1,"users":[]})").after(std::chrono::milliseconds(200)));
    auto running = vm.load();
    // From here on vm refers to a destroyed object; the rest of the test may use only rig and the
    // task.
    rig.vm.reset();
    runTask(std::move(running));
    // The configuration is the next request load() would make after the members. A count of zero
    // shows that the resumed task stopped instead of carrying on with the dead view model.
    EXPECT_EQ(rig.count("GET", "/api/v1/expenses/config"), 0u);
}

// ---- Vehicles and reports -------------------------------------------------------------------------

TEST_F(ExpenseReportsViewModelTest, SavingAVehicleSendsTheFormClosesItAndReloads)
{
    loadThenForget();
    vm.setActiveSheet(ExpenseSheetKind::vehicleForm());
    // The outer spaces are deliberate: the label is sent and stored exactly as typed. Trimming
    // serves only to detect a blank label, which the next test covers.
    vm.setVehicleFormLabel(QStringLiteral(" Toyota Yaris Hybride "));
    vm.setVehicleFormFiscalPower(4);
    vm.setVehicleFormFuelType(QStringLiteral("hybride"));
    runTask(vm.saveVehicle());
    ASSERT_EQ(writes().size(), 1u);
    EXPECT_EQ(writes()[0].method, "POST");
    EXPECT_EQ(writes()[0].target, "/api/v1/expenses/vehicles");
    // The whole body is compared as text, so key order counts. vehicle_type was not set by the
    // test and shows the form's default, "car".
    EXPECT_EQ(writes()[0].body,
              R"({"label":" Toyota Yaris Hybride ","fiscal_power":4,"fuel_type":"hybride","vehicle_type":"car"})");
    EXPECT_EQ(targets().back(), "GET /api/v1/expenses/vehicles");
    EXPECT_EQ(lastToast(), "Véhicule ajouté.");
    EXPECT_FALSE(vm.activeSheet());
    // After a successful save the form goes back to its defaults, an empty label, 5 CV and
    // "essence", ready for the next vehicle.
    EXPECT_EQ(vm.vehicleFormLabel(), "");
    EXPECT_EQ(vm.vehicleFormFiscalPower(), 5);
    EXPECT_EQ(vm.vehicleFormFuelType(), "essence");
    EXPECT_FALSE(vm.isSavingVehicle());
    EXPECT_TRUE(std::any_of(vm.vehicles().begin(), vm.vehicles().end(),
                            [](const auto& v) { return v.label == " Toyota Yaris Hybride "; }));
}

TEST_F(ExpenseReportsViewModelTest, VehicleAndPeriodChecksSendNothing)
{
    loadThenForget();
    vm.setActiveSheet(ExpenseSheetKind::vehicleForm());
    // Spaces and a tab count as an empty label. The check runs before any request and leaves the
    // sheet open for correction.
    vm.setVehicleFormLabel(QStringLiteral(" \t "));
    runTask(vm.saveVehicle());
    EXPECT_EQ(lastToast(), "Le libellé du véhicule est requis.");
    EXPECT_TRUE(vm.activeSheet());

    vm.openNewReportForm();
    vm.setNewReportPeriodLabel(QStringLiteral("   "));
    runTask(vm.createReport());
    EXPECT_EQ(lastToast(), "La période est requise (ex: \"Juillet 2026\").");
    // With a valid period, the missing user is the one thing that stops createReport(). It then
    // returns without a toast, unlike the two checks before it.
    vm.setNewReportUserId(std::nullopt);
    vm.setNewReportPeriodLabel(QStringLiteral("Décembre 2025"));
    rig.toast.clear();
    runTask(vm.createReport());
    EXPECT_TRUE(rig.toast.toasts().empty());
    // Checked once at the end, so it covers all three refused attempts.
    EXPECT_TRUE(writes().empty());
    EXPECT_EQ(vm.activeSheet()->id(), "newReport");
}

TEST_F(ExpenseReportsViewModelTest, DeletingAVehicleReloadsTheList)
{
    loadThenForget();
    // The vehicle is built by hand because the first load does not read the vehicles. Its id, 5,
    // is what ends up in the path.
    runTask(vm.deleteVehicle(ExpenseVehicleDto {5, kClaire, "Citroën Berlingo (vendu)", 6, "diesel", "car", false}));
    EXPECT_EQ(targets(), (std::vector<std::string> {"DELETE /api/v1/expenses/vehicles/5", "GET /api/v1/expenses/vehicles"}));
    EXPECT_EQ(lastToast(), "Véhicule supprimé.");
    EXPECT_EQ(vm.vehicles().size(), 4u); // an owner sees every member's vehicles
}

TEST_F(ExpenseReportsViewModelTest, AManagerCreatesAReportForAMemberAndLandsOnItsDetail)
{
    loadThenForget();
    vm.openNewReportForm();
    EXPECT_EQ(vm.newReportUserId(), kClaire);
    // Set after openNewReportForm(), which puts the signed-in user into the form.
    vm.setNewReportUserId(kKarim);
    vm.setNewReportPeriodLabel(QStringLiteral("Janvier 2026"));
    runTask(vm.createReport());
    ASSERT_EQ(writes().size(), 1u);
    EXPECT_EQ(writes()[0].target, "/api/v1/expenses/reports");
    EXPECT_EQ(writes()[0].body, R"({"user_id":6,"period_label":"Janvier 2026"})"); // empty notes left out
    const auto requests = targets();
    ASSERT_EQ(requests.size(), 3u);
    // The reload asks for the list of the signed-in user, id 1, although the new report belongs to
    // Karim, id 6. The third request then opens the report just created, whose id the server
    // chose.
    EXPECT_EQ(requests[1], "GET /api/v1/expenses/reports?userId=1");
    EXPECT_EQ(lastToast(), "Note de frais créée.");
    ASSERT_TRUE(vm.selectedReport());
    EXPECT_EQ(requests[2], "GET /api/v1/expenses/reports/" + std::to_string(vm.selectedReport()->id));
    EXPECT_EQ(vm.selectedReport()->userName, "Karim Haddad");
    EXPECT_EQ(vm.activeSheet()->id(), QStringLiteral("reportDetail-%1").arg(vm.selectedReport()->id));
    EXPECT_FALSE(vm.isSavingReport());
}

TEST_F(ExpenseReportsViewModelTest, DeletingTheOpenDraftClosesItsSheetAndReloadsTheTab)
{
    loadThenForget();
    open(kClaireDraft);
    EXPECT_EQ(vm.activeSheet()->id(), "reportDetail-14");
    runTask(vm.deleteReport(*vm.selectedReport()));
    // The deleted report is not read again: its sheet is closed and just the list of the current
    // tab is reloaded.
    EXPECT_EQ(targets(), (std::vector<std::string> {"DELETE /api/v1/expenses/reports/14",
                                                     "GET /api/v1/expenses/reports?userId=1"}));
    EXPECT_EQ(lastToast(), "Brouillon supprimé.");
    EXPECT_FALSE(vm.activeSheet());
    EXPECT_FALSE(vm.selectedReport());
    // Asks the fake itself, to show that the draft has gone from the service and not merely from
    // the screen.
    EXPECT_FALSE(expenses->report(kClaireDraft));
}

TEST_F(ExpenseReportsViewModelTest, AFailedOpenKeepsTheSheetShown)
{
    loadThenForget();
    open(kClaireApproved);
    // Replaces the answer for report 13 alone. Report 12 is already open and must stay selected,
    // sheet included, because the view model may switch only once the new detail has arrived.
    server.reply("GET", "/api/v1/expenses/reports/13", FakeReply::error(404, "Note de frais introuvable."));
    runTask(vm.openReportDetail(kJulienSubmitted));
    EXPECT_EQ(lastToast(), "Impossible de charger la note de frais : Note de frais introuvable.");
    EXPECT_EQ(vm.activeSheet()->id(), "reportDetail-12");
    EXPECT_EQ(vm.selectedReport()->id, kClaireApproved);
}

// ---- Lines ----------------------------------------------------------------------------------------

TEST_F(ExpenseReportsViewModelTest, AMileageLineSendsVehicleAndDistanceOnlyThenRereadsTheReport)
{
    loadThenForget();
    // Read before open(), because opening a report resets the line form and the reset picks the
    // vehicle from the list already loaded.
    runTask(vm.loadVehicles());
    open(kClaireDraft);
    EXPECT_EQ(vm.lineVehicleId(), kPeugeot); // the first vehicle, chosen by the reset
    // The French decimal comma must be understood: "12,5" is sent as the number 12.5.
    vm.setLineDistanceKmText(QStringLiteral("12,5"));
    vm.setLineDescription(QStringLiteral("Chantier Villeurbanne"));
    runTask(vm.addLine());
    ASSERT_EQ(writes().size(), 1u);
    EXPECT_EQ(writes()[0].target, "/api/v1/expenses/reports/14/lines");
    // No amount is sent for a mileage line. The service works it out from vehicle, date and
    // distance, and the total above zero that is read back confirms it.
    EXPECT_EQ(writes()[0].body, R"({"category":"mileage","expense_date":")" + kToday.toStdString()
                                    + R"(","description":"Chantier Villeurbanne","vehicle_id":7,"distance_km":12.5})");
    EXPECT_EQ(lastToast(), "Dépense ajoutée.");
    ASSERT_EQ(vm.selectedReport()->lines->size(), 1u);
    EXPECT_GT(vm.selectedReport()->totalAmount, 0);
    // A successful add clears the distance, while the category is still mileage, so another trip
    // can be entered straight away.
    EXPECT_EQ(vm.lineDistanceKmText(), "");
    EXPECT_EQ(vm.lineCategory(), "mileage");
    EXPECT_FALSE(vm.isAddingLine());
    // The own list, which holds the report, is read again for its total.
    EXPECT_EQ(targets(), (std::vector<std::string> {"POST /api/v1/expenses/reports/14/lines",
                                                     "GET /api/v1/expenses/reports/14",
                                                     "GET /api/v1/expenses/reports?userId=1"}));
}

TEST_F(ExpenseReportsViewModelTest, AnOtherLineSendsAmountAndVatAndTheDescriptionOnlyWhenTyped)
{
    loadThenForget();
    open(kClaireDraft);
    // tail is the end of the expected JSON right after the date. As a description would stand
    // between the two, each case also shows that an untouched description is left out.
    struct Case {
        QString amount;
        QString vat;
        std::string tail;
    };
    // The grouping space and the euro sign are accepted, so "1 234,50 €" becomes 1234.5. An empty
    // VAT field drops the key, whereas a typed "0" is sent as vat_amount 0: not given and zero are
    // different things.
    const Case cases[] {
        {QStringLiteral("45,90"), QStringLiteral("4,17"), R"("amount":45.9,"vat_amount":4.17})"},
        {QStringLiteral("1 234,50 €"), QStringLiteral(""), R"("amount":1234.5})"},
        {QStringLiteral("12"), QStringLiteral("0"), R"("amount":12,"vat_amount":0})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.amount.toStdString());
        // Needed in each round, as the same report stays open and the POSTs would otherwise add up
        // beyond the single write expected.
        server.clearRequests();
        vm.setLineCategory(QStringLiteral("meal"));
        vm.setLineAmountText(c.amount);
        vm.setLineVatAmountText(c.vat);
        runTask(vm.addLine());
        ASSERT_EQ(writes().size(), 1u);
        EXPECT_EQ(writes()[0].body, R"({"category":"meal","expense_date":")" + kToday.toStdString() + R"(",)" + c.tail);
    }
}

TEST_F(ExpenseReportsViewModelTest, LineValuesThatDoNotReadSendNothingAndKeepTheForm)
{
    loadThenForget();
    runTask(vm.loadVehicles());
    open(kClaireDraft);
    struct Case {
        QString category;
        std::optional<std::int64_t> vehicle;
        QString distance;
        QString amount;
        QString vat;
        QString toast;
    };
    const QString noDistance = QStringLiteral("Sélectionnez un véhicule et une distance en km.");
    const QString noAmount = QStringLiteral("Le montant de la dépense est requis.");
    // A distance must be a plain number above zero, so "12 km" is refused although an amount may
    // carry its euro sign. Empty and unreadable amounts share one message; for the optional VAT an
    // empty text is fine, and an unreadable one is quoted in the toast with its field name.
    const Case cases[] {
        {QStringLiteral("mileage"), kPeugeot, QStringLiteral(""), {}, {}, noDistance},
        {QStringLiteral("mileage"), kPeugeot, QStringLiteral("0"), {}, {}, noDistance},
        {QStringLiteral("mileage"), kPeugeot, QStringLiteral("-4"), {}, {}, noDistance},
        {QStringLiteral("mileage"), kPeugeot, QStringLiteral("12 km"), {}, {}, noDistance},
        {QStringLiteral("mileage"), std::nullopt, QStringLiteral("12"), {}, {}, noDistance},
        {QStringLiteral("meal"), {}, {}, QStringLiteral("quarante"), {}, noAmount},
        {QStringLiteral("meal"), {}, {}, QStringLiteral(""), {}, noAmount},
        {QStringLiteral("meal"), {}, {}, QStringLiteral("45,90"), QStringLiteral("4,1x"),
         QStringLiteral("Dont TVA récupérable — Saisie invalide : « 4,1x » n'est pas un nombre.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.toast.toStdString() + " " + c.distance.toStdString() + c.amount.toStdString());
        // Every field is set in every round, because a refused line keeps the form and the values
        // of the case before would still be there.
        vm.setLineCategory(c.category);
        vm.setLineVehicleId(c.vehicle);
        vm.setLineDistanceKmText(c.distance);
        vm.setLineAmountText(c.amount);
        vm.setLineVatAmountText(c.vat);
        runTask(vm.addLine());
        EXPECT_EQ(lastToast(), c.toast);
        EXPECT_EQ(vm.lineDistanceKmText(), c.distance);
        EXPECT_EQ(vm.lineAmountText(), c.amount);
        EXPECT_FALSE(vm.isAddingLine());
    }
    EXPECT_TRUE(writes().empty());
}

TEST_F(ExpenseReportsViewModelTest, RefusedOrDamagedLineKeepsTheFormAndRereadsNothing)
{
    loadThenForget();
    runTask(vm.loadVehicles());
    open(kClaireDraft);
    // The second case is a success by status, 201, whose body lacks most of the line. It is
    // handled like a refusal: the typed distance stays and nothing is read again.
    const std::pair<FakeReply, QString> cases[] {
        {FakeReply::error(409, "Seul un brouillon peut être modifié."),
         QStringLiteral("Ajout impossible : Seul un brouillon peut être modifié.")},
        {FakeReply::json(201, R"({"id":150})"), QStringLiteral("Ajout impossible : ")},
    };
    for (const auto& [reply, toast] : cases) {
        server.reply("POST", "/api/v1/expenses/reports/14/lines", reply);
        server.clearRequests();
        vm.setLineDistanceKmText(QStringLiteral("85"));
        runTask(vm.addLine());
        EXPECT_TRUE(lastToast().startsWith(toast)) << lastToast().toStdString();
        EXPECT_EQ(vm.lineDistanceKmText(), "85");
        // A success would log three requests here, the POST, the detail and the list. A single one
        // shows that the failure ended the operation at once.
        EXPECT_EQ(targets().size(), 1u); // the write, no reload
    }
}

TEST_F(ExpenseReportsViewModelTest, DeletingALineRereadsTheReportWithoutAToast)
{
    loadThenForget();
    open(kKarimDraft);
    // Copied on purpose: the deletion reads the report again and replaces the selected one, so a
    // reference into its lines would not outlive the call.
    const ExpenseLineDto line = vm.selectedReport()->lines->front();
    rig.toast.clear();
    runTask(vm.deleteLine(line));
    // No list reload follows, unlike after adding a line to Claire's draft. This report is Karim's
    // and the list loaded holds Claire's own, so there is no row to refresh.
    EXPECT_EQ(targets(), (std::vector<std::string> {"DELETE /api/v1/expenses/reports/23/lines/231",
                                                     "GET /api/v1/expenses/reports/23"}));
    EXPECT_TRUE(rig.toast.toasts().empty());
    EXPECT_TRUE(vm.selectedReport()->lines->empty());
    EXPECT_EQ(vm.selectedReport()->totalAmount, 0);
}

TEST_F(ExpenseReportsViewModelTest, ThePreviewFollowsTheNewestDistanceTyped)
{
    loadThenForget();
    runTask(vm.loadVehicles());
    open(kClaireDraft);
    // The estimate of 10 km comes back late, after that of 120 km.
    const FakeServer::Handler scale = server.handlerFor("GET", "/api/v1/expenses/mileage-preview");
    ASSERT_TRUE(scale);
    // Wraps the fake's own handler, so the amounts stay real and only the answer for 10 km is held
    // back. The distance travels with a decimal, hence the comparison with "10.0".
    server.handle("GET", "/api/v1/expenses/mileage-preview", [scale](const RecordedRequest& r) {
        FakeReply reply = scale(r);
        if (r.queryParam("distanceKm") == "10.0")
            reply.after(std::chrono::milliseconds(300));
        return reply;
    });
    vm.setLineDate(QDate(2025, 11, 20)); // after 3570 km of the Peugeot this year
    vm.setLineDistanceKmText(QStringLiteral("10"));
    // Started but not awaited: the request for 10 km is under way when the distance changes to
    // 120.
    auto late = vm.previewMileage();
    vm.setLineDistanceKmText(QStringLiteral("120"));
    runTask(vm.previewMileage());
    // The late task must be finished before anything is checked, as its answer is the one that
    // could do harm. If it were accepted, the estimate would fall back to 10 × 0.636 = 6.36.
    runTask(std::move(late));
    ASSERT_TRUE(vm.mileagePreview());
    EXPECT_DOUBLE_EQ(vm.mileagePreview()->amount, 76.32); // 120 km × 0.636 (5 CV)
    // The kilometres already driven this year come back with the estimate. 3570 + 120 = 3690 stays
    // within the first band of the scale, so a single rate applies.
    EXPECT_DOUBLE_EQ(vm.mileagePreview()->cumulativeKmBefore, 3570);
    EXPECT_FALSE(vm.isPreviewingMileage());
    const auto asked = server.requests("GET", "/api/v1/expenses/mileage-preview");
    ASSERT_EQ(asked.size(), 2u);
    // Both were in flight at once: the server may have logged either first.
    const bool askedFor120 = std::any_of(asked.begin(), asked.end(), [](const RecordedRequest& r) {
        return r.target == "/api/v1/expenses/mileage-preview?vehicleId=7&expenseDate=2025-11-20&distanceKm=120.0";
    });
    EXPECT_TRUE(askedFor120);

    // A distance that does not read clears the estimate without asking.
    vm.setLineDistanceKmText(QStringLiteral("12 km"));
    runTask(vm.previewMileage());
    EXPECT_FALSE(vm.mileagePreview());
    // Still the two requests from before: text that does not read is stopped before the server is
    // asked.
    EXPECT_EQ(server.requests("GET", "/api/v1/expenses/mileage-preview").size(), 2u);
    // A refused estimate clears it silently; a change of category too.
    vm.setLineDistanceKmText(QStringLiteral("40"));
    // A fresh estimate is needed here, so that the change of category below has something to
    // clear.
    runTask(vm.previewMileage());
    ASSERT_TRUE(vm.mileagePreview());
    vm.setLineCategory(QStringLiteral("meal"));
    EXPECT_FALSE(vm.mileagePreview());
    rig.toast.clear();
    server.reply("GET", "/api/v1/expenses/mileage-preview", FakeReply::error(500, "Barème indisponible"));
    runTask(vm.previewMileage());
    EXPECT_FALSE(vm.mileagePreview());
    EXPECT_TRUE(rig.toast.toasts().empty());
}

// ---- Workflow -------------------------------------------------------------------------------------

TEST_F(ExpenseReportsViewModelTest, EachWorkflowStepSendsItsRequestThenRereadsDetailAndList)
{
    // One step with all it must cause: the POST and its body, the list reloaded, the toast and the
    // status read back.
    struct Case {
        const char* name;
        std::int64_t report;
        std::function<QCoro::Task<>(ExpenseReportsViewModel&)> step;
        std::string target;
        std::string body;
        std::string listReload;
        QString toast;
        std::string statusAfter;
    };
    // The order is part of the test. Report 13 goes from submitted to approved, back to submitted,
    // then to rejected, and each case starts where the previous one left it. Decisions reload the
    // approval list, a submission the user's own list. A rejection without a reason still sends
    // the key, with an empty text.
    const std::vector<Case> cases {
        {"approve", kJulienSubmitted, [](auto& m) { return m.approveReport(); }, "/api/v1/expenses/reports/13/approve",
         "{}", "GET /api/v1/expenses/reports?status=submitted", QStringLiteral("Note de frais approuvée et comptabilisée."),
         "approved"},
        {"unapprove", kJulienSubmitted, [](auto& m) { return m.unapproveReport(); },
         "/api/v1/expenses/reports/13/unapprove", "{}", "GET /api/v1/expenses/reports?status=submitted",
         QStringLiteral("Validation annulée — l'écriture comptable a été retirée."), "submitted"},
        {"reject", kJulienSubmitted, [](auto& m) { return m.rejectReport(); }, "/api/v1/expenses/reports/13/reject",
         R"({"reason":""})", "GET /api/v1/expenses/reports?status=submitted", QStringLiteral("Note de frais rejetée."),
         "rejected"},
        {"submit", kKarimDraft, [](auto& m) { return m.submitReport(); }, "/api/v1/expenses/reports/23/submit", "{}",
         "GET /api/v1/expenses/reports?userId=1", QStringLiteral("Note de frais soumise pour validation."), "submitted"},
    };
    loadThenForget();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Reads the report afresh in its current state and empties the log, so each round checks
        // exactly three requests.
        open(c.report);
        runTask(c.step(vm));
        ASSERT_EQ(writes().size(), 1u);
        EXPECT_EQ(writes()[0].method, "POST");
        EXPECT_EQ(writes()[0].target, c.target);
        EXPECT_EQ(writes()[0].body, c.body);
        EXPECT_EQ(targets(), (std::vector<std::string> {"POST " + c.target,
                                                         "GET /api/v1/expenses/reports/" + std::to_string(c.report),
                                                         c.listReload}));
        EXPECT_EQ(lastToast(), c.toast);
        EXPECT_EQ(vm.selectedReport()->status, c.statusAfter);
        EXPECT_EQ(vm.activeSheet()->id(), QStringLiteral("reportDetail-%1").arg(c.report));
    }
}

// A write on the report of the sheet brings the list under it along when that
// list holds the report: its row shows the total and the status the sheet shows.
TEST_F(ExpenseReportsViewModelTest, TheListUnderTheSheetFollowsTheReportsTotalAndStatus)
{
    struct Case {
        const char* name;
        std::int64_t report;
        std::function<QCoro::Task<>(ExpenseReportsViewModel&)> write;
    };
    // These cases build on each other as well: the line deleted is the one the first case added,
    // and the last case approves again what the third one cancelled. The first two change the
    // total, the last two the status.
    const std::vector<Case> cases {
        {"a line added", kClaireDraft,
         [](ExpenseReportsViewModel& m) {
             m.setLineCategory(QStringLiteral("meal"));
             m.setLineAmountText(QStringLiteral("18,40"));
             return m.addLine();
         }},
        {"a line deleted", kClaireDraft,
         [](ExpenseReportsViewModel& m) { return m.deleteLine(m.selectedReport()->lines->front()); }},
        {"an approval cancelled", kClaireApproved, [](ExpenseReportsViewModel& m) { return m.unapproveReport(); }},
        {"approved again", kClaireApproved, [](ExpenseReportsViewModel& m) { return m.approveReport(); }},
    };
    loadThenForget();
    ASSERT_EQ(vm.selectedTab(), ExpenseTab::mine);
    // Gives the total and status of the row with this id. The fallback cannot equal a real report,
    // so a missing row fails the comparison. Its std::string is spelled out because both returns
    // of the lambda must have the same type.
    const auto listed = [&](std::int64_t id) {
        for (const auto& report : vm.myReports())
            if (report.id == id)
                return std::pair {report.totalAmount, report.status};
        return std::pair {-1.0, std::string("not listed")};
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open(c.report);
        const auto before = listed(c.report);
        runTask(c.write(vm));
        ASSERT_EQ(writes().size(), 1u);
        const std::pair shown {vm.selectedReport()->totalAmount, vm.selectedReport()->status};
        // Guards the check after it: if the write had changed nothing, a list that was never
        // reloaded would match the sheet too.
        EXPECT_NE(shown, before); // the write changed what the sheet shows
        EXPECT_EQ(listed(c.report), shown);
        EXPECT_FALSE(vm.isLoadingReports());
    }
}

// From a step's start until its reloads end, the report's former status
// offers nothing: no other step, no deletion, no line added or deleted.
TEST_F(ExpenseReportsViewModelTest, WhileAStepRunsTheReportTakesNoOtherStepNorLine)
{
    loadThenForget();
    open(kKarimDraft);
    // A copy of the report as a draft, used below to ask for deletions with the outdated data a
    // screen could still be showing.
    const ExpenseReportDto draft = *vm.selectedReport();
    EXPECT_FALSE(vm.isChangingReport());
    // Installed after open(), which reads the same path. It holds back the detail read that
    // follows the submission and so freezes the step between its POST and the end of its reloads.
    testing::HeldAnswer detailRead(server, "GET", "/api/v1/expenses/reports/23");
    auto submit = vm.submitReport();
    EXPECT_TRUE(vm.isChangingReport());
    // Waits until the held read has reached the server. By then the POST has been answered, which
    // is why the fake already says "submitted" while the sheet says "draft".
    ASSERT_TRUE(rig.waitFor([&] { return rig.count("GET", "/api/v1/expenses/reports/23") == 1; }));
    EXPECT_EQ(expenses->report(kKarimDraft)->status, "submitted");
    EXPECT_TRUE(vm.isChangingReport()); // the answer is in, the sheet still shows the draft
    EXPECT_EQ(vm.selectedReport()->status, "draft");
    vm.setLineCategory(QStringLiteral("meal"));
    vm.setLineAmountText(QStringLiteral("12"));
    // Four attempts while the step is under way: add a line, delete one, delete the report, reject
    // it. Each must return without sending anything, which the exact request list further down
    // proves.
    runTask(vm.addLine());
    runTask(vm.deleteLine(draft.lines->front()));
    runTask(vm.deleteReport(draft));
    runTask(vm.rejectReport());
    // Must come before the submission is awaited, since that task cannot end while its detail read
    // is held.
    detailRead.letGo();
    runTask(std::move(submit));
    EXPECT_EQ(targets(), (std::vector<std::string> {"POST /api/v1/expenses/reports/23/submit",
                                                     "GET /api/v1/expenses/reports/23",
                                                     "GET /api/v1/expenses/reports?userId=1"}));
    EXPECT_FALSE(vm.isChangingReport());
    EXPECT_EQ(vm.selectedReport()->status, "submitted");
    // The draft's one line is still there and no second one was added, seen from the service's
    // side.
    EXPECT_EQ(expenses->report(kKarimDraft)->lines->size(), 1u);
}

TEST_F(ExpenseReportsViewModelTest, ARejectionSendsTheReasonAndClearsItOnlyOnSuccess)
{
    loadThenForget();
    open(kJulienSubmitted);
    vm.setRejectReasonText(QStringLiteral("Justificatif de l'hôtel manquant."));
    // Kept so that the fake's real behaviour can be put back after the 403, letting the same
    // rejection be tried again.
    const auto fake = server.handlerFor("POST", "/api/v1/expenses/reports/13/reject");
    server.reply("POST", "/api/v1/expenses/reports/13/reject", FakeReply::error(403, "Accès refusé."));
    runTask(vm.rejectReport());
    EXPECT_EQ(lastToast(), "Rejet impossible : Accès refusé.");
    // The refused text stays in the form, and the second attempt sends it without it being typed
    // again.
    EXPECT_EQ(vm.rejectReasonText(), "Justificatif de l'hôtel manquant.");
    EXPECT_EQ(targets().size(), 1u);
    server.handle("POST", "/api/v1/expenses/reports/13/reject", fake);
    runTask(vm.rejectReport());
    EXPECT_EQ(writes().back().body, R"({"reason":"Justificatif de l'hôtel manquant."})");
    EXPECT_EQ(vm.rejectReasonText(), "");
    EXPECT_EQ(vm.selectedReport()->rejectedReason, "Justificatif de l'hôtel manquant.");
}

TEST_F(ExpenseReportsViewModelTest, ASubmitOrApprovalStartedTwiceIsSentOnce)
{
    loadThenForget();
    // Both steps have the same member function type, so the two tuples match and the list can be
    // deduced. One loop body then checks both guards.
    for (const auto& [report, path, step] :
         {std::tuple {kKarimDraft, "/api/v1/expenses/reports/23/submit", &ExpenseReportsViewModel::submitReport},
          std::tuple {kJulienSubmitted, "/api/v1/expenses/reports/13/approve", &ExpenseReportsViewModel::approveReport}}) {
        open(report);
        // Long enough for the second call to be made while the first still waits for its answer.
        slowDown("POST", path, std::chrono::milliseconds(150));
        // std::invoke, not vm.*step: GCC's undefined-behaviour check misreads a
        // member function pointer called on a member and reports an invalid vptr.
        auto first = std::invoke(step, vm);
        // The flag is already up when the call returns, before any answer. It is what a second
        // click would meet.
        EXPECT_TRUE(report == kKarimDraft ? vm.isSubmittingReport() : vm.isApprovingReport());
        runTask(std::invoke(step, vm));
        runTask(std::move(first));
        // The second call has run to its end as well, so a duplicate POST would be in the log by
        // now.
        EXPECT_EQ(writes().size(), 1u) << path;
        EXPECT_FALSE(vm.isSubmittingReport() || vm.isApprovingReport());
    }
    EXPECT_EQ(expenses->report(kKarimDraft)->status, "submitted");
    EXPECT_EQ(expenses->report(kJulienSubmitted)->status, "approved");
}

TEST_F(ExpenseReportsViewModelTest, ARefusedSubmissionSaysWhyAndReloadsNothing)
{
    loadThenForget();
    open(kClaireDraft); // no line yet: the service refuses
    // The view model does not count the lines itself: the request goes out and the service's
    // reason is shown behind the prefix.
    runTask(vm.submitReport());
    EXPECT_EQ(lastToast(), "Soumission impossible : Ajoutez au moins une dépense avant de soumettre.");
    // After a refusal neither detail nor list is read again, and the sheet keeps the draft.
    EXPECT_EQ(targets(), (std::vector<std::string> {"POST /api/v1/expenses/reports/14/submit"}));
    EXPECT_EQ(vm.selectedReport()->status, "draft");
    EXPECT_FALSE(vm.isSubmittingReport());
}

// ---- A plain employee -----------------------------------------------------------------------------

TEST_F(EmployeeExpenseReportsTest, SeesOnlyTheirOwnReportsAndCannotDecide)
{
    runTask(vm.load());
    EXPECT_EQ(vm.currentUserRole(), "employee");
    EXPECT_FALSE(vm.canManage());
    const auto tabs = visibleExpenseTabs(vm.currentUserRole());
    EXPECT_EQ(tabs, (std::vector<ExpenseTab> {ExpenseTab::mine, ExpenseTab::vehicles}));
    ASSERT_EQ(vm.myReports().size(), 4u);
    for (const auto& r : vm.myReports())
        EXPECT_EQ(r.userId, kKarim);

    // The service is the authority: what the screen does not offer is refused.
    runTask(vm.loadPendingReports());
    // A refused list leaves no rows behind, and the toast names the approval list instead of the
    // user's own.
    EXPECT_TRUE(vm.pendingReports().empty());
    EXPECT_TRUE(lastToast().startsWith("Impossible de charger les notes à valider : "));
    runTask(vm.openReportDetail(22)); // his own submitted report
    ASSERT_TRUE(vm.selectedReport());
    server.clearRequests();
    runTask(vm.approveReport());
    EXPECT_EQ(lastToast(), "Approbation impossible : Action réservée à la gérance et aux administrateurs.");
    // The refusal is checked in the fake as well: the report there is still waiting for approval.
    EXPECT_EQ(expenses->report(22)->status, "submitted");
    // A colleague's report is answered as not found, so its existence is not revealed. The failed
    // open leaves his own report 22 selected.
    runTask(vm.openReportDetail(kJulienSubmitted));
    EXPECT_EQ(lastToast(), "Impossible de charger la note de frais : Note de frais introuvable.");
    EXPECT_EQ(vm.selectedReport()->id, 22);
}

// Checks the fake's own calculation directly, with no server or view model. The estimates and line
// amounts other tests read back come from the fake, so its scale has to be right first.
TEST(ExpenseMileageScale, FollowsTheOfficialScaleOnTheKilometresOfTheYear)
{
    struct Case {
        const char* type;
        std::int64_t power;
        const char* fuel;
        double before;
        double distance;
        double amount;
    };
    // A trip is worth the scale at the year's total after it minus the scale at the total before
    // it, which matters when it crosses a band. With 4900 km driven and 200 more: 0.357 × 5100 +
    // 1395 = 3215.70, less 0.636 × 4900 = 3116.40, gives 99.30. From 20000 km, 100 more give 9447
    // − 9395 = 52. The electric car gets a fifth more.
    const Case cases[] {
        {"car", 5, "diesel", 3450, 120, 76.32},        // 120 × 0.636
        {"car", 4, "electrique", 1820, 300, 218.16},   // 300 × 0.606 × 1.2
        {"car", 5, "essence", 4900, 200, 99.30},       // (0.357 × 5100 + 1395) − 0.636 × 4900
        {"car", 2, "essence", 0, 100, 52.90},          // 3 CV and less
        {"car", 9, "diesel", 20000, 100, 52.00},       // 0.470 × 20100 − (0.394 × 20000 + 1515)
        {"moto", 1, "essence", 410, 64, 25.28},        // 64 × 0.395
        {"moto", 4, "essence", 0, 100, 46.80},         // 3 to 5 CV
    };
    // The inputs are streamed into the message because the cases share one assertion, and two bare
    // amounts would not tell which case failed.
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(testing::mileageAllowance(c.type, c.power, c.fuel, c.before, c.distance), c.amount)
            << c.type << " " << c.power << " CV " << c.before << "+" << c.distance;
}

} // namespace
} // namespace vermix
