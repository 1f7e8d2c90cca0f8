// The HR view model against the fake server over loopback: the first load
// with its two reads, the refresh and the tab reads, each form's exact body
// (numbers read as typed or refused by name), the workflow requests, reloads
// and toasts, and the refusals and damaged answers that keep the form open.

#include "ViewModels/Hr/HrViewModel.hpp"

#include "Models/NumberText.hpp"
#include "support/FakeServerHr.hpp"
#include "support/ModuleRig.hpp"

#include <QDate>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace vermix {
namespace {

using testing::FakeHr;
using testing::FakeReply;
using testing::FakeServer;
using testing::RecordedRequest;
using testing::runTask;

// These ids belong to the records the fake server starts with. The workflow tests also spell them
// out inside the request paths, such as leaves/52, so a change here has to be made there as well.
constexpr std::int64_t kPendingLeave = 52;     // Sophie Bernard, RTT on 26/12
constexpr std::int64_t kSubmittedEntry = 437;  // the newest submitted time entry
constexpr std::int64_t kDraftPayslip = 511;    // Julien Petit, November, draft
constexpr std::int64_t kValidatedPayslip = 513; // Karim Haddad, November, validated

QString todayText()
{
    return wireDate(QDate::currentDate());
}

// Builds a record with nothing but its id. That is enough for the workflow calls, whose expected
// path and body depend on the id and the action alone.
template <class Record>
Record withId(std::int64_t id)
{
    Record record;
    record.id = id;
    return record;
}

std::string text(const QString& q)
{
    return q.toStdString();
}

class HrViewModelTest : public ::testing::Test {
protected:
    // Declared before the rig because the rig's callback assigns it. Members are initialised in
    // declaration order, so if it came later its own initialisation would wipe a pointer assigned
    // while the rig was being built.
    std::shared_ptr<FakeHr> hr;
    testing::ModuleRig<HrViewModel> rig {[this](FakeServer& server) { hr = testing::installHr(server); }};
    FakeServer& server = *rig.server;
    // Bound once to the rig's first view model. A test that replaces or resets rig.vm must stop
    // using this reference, as the failed-load test does by taking its own.
    HrViewModel& vm = *rig.vm;

    std::vector<RecordedRequest> writes() const { return rig.writes(); }
    std::size_t reads(const char* path) const { return rig.count("GET", path); }
    QString lastToast() const { return rig.lastToast(); }
    // Keeps Qt's event loop running while it waits, so replies can arrive, and returns as soon as
    // the condition holds. The limit is ten seconds, after which the result is false.
    static bool waitFor(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, 10000); }

    // Leaves the view model loaded, on the wanted tab and with an empty request log, so that a
    // test counts its own requests only. A failed ASSERT in here leaves this helper, not the test
    // that called it.
    void loadOn(HrTab tab)
    {
        runTask(vm.load());
        server.clearRequests();
        // Has to be worked out before the tab is set, since afterwards the two would be equal. It
        // decides how many reads to expect: two when the tab changes (its own and the explicit
        // one), otherwise one.
        const bool changes = tab != vm.selectedTab();
        vm.setSelectedTab(tab); // a new tab starts its read
        runTask(vm.loadTab());
        // The read the tab change started may reach the server after this one: wait for it.
        ASSERT_TRUE(waitFor([&] { return server.requests().size() >= (changes ? 2u : 1u); }));
        server.clearRequests();
    }
};

// ---- Reads ----------------------------------------------------------------------------------------

TEST_F(HrViewModelTest, LoadReadsSummaryAndEmployeesThenTheDashboardTab)
{
    EXPECT_TRUE(server.requests().empty()); // nothing is sent before the first load
    runTask(vm.load());
    EXPECT_EQ(reads("/api/v1/hr/summary"), 2u); // once with the employees, once as the dashboard tab
    EXPECT_EQ(reads("/api/v1/hr/employees"), 1u);
    // Two summary reads and one employee read make up the whole total, so no other list is fetched
    // by the first load.
    EXPECT_EQ(server.requests().size(), 3u);
    ASSERT_TRUE(vm.summary().has_value());
    EXPECT_EQ(vm.summary()->activeEmployees, 7);
    EXPECT_EQ(vm.summary()->onLeave, 1);
    EXPECT_EQ(vm.summary()->monthlyPayroll, 26497.2);
    ASSERT_EQ(vm.employees().size(), 8u);
    EXPECT_EQ(vm.employees().front().firstName, "Julien");
    EXPECT_FALSE(vm.isLoading());
    EXPECT_FALSE(vm.errorMessage().has_value());
}

TEST_F(HrViewModelTest, FailedFirstLoadShowsTheBannerAndSkipsTheTab)
{
    struct Case {
        const char* name;
        const char* path;
        FakeReply reply;
        QString banner;
        // True where the summary arrived intact and only the employees failed: the summary is then
        // published in spite of the banner.
        bool summaryPublished;
    };
    // The last two banners stop after the colon because the rest is the wording of a decoding
    // error. That is why the check below compares the start of the message and not all of it.
    const std::vector<Case> cases {
        {"summary refused", "/api/v1/hr/summary", FakeReply::error(503, "Service RH indisponible"),
         QStringLiteral("Impossible de charger les ressources humaines : Service RH indisponible"), false},
        {"summary null", "/api/v1/hr/summary", FakeReply::json(200, "null"),
         QStringLiteral("Impossible de charger les ressources humaines : "), false},
        {"employees damaged", "/api/v1/hr/employees", FakeReply::json(200, R"({"employees": [{"id": "un"}]})"),
         QStringLiteral("Impossible de charger les ressources humaines : "), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The banner belongs to a first load, so each case needs a view model that has never
        // loaded.
        rig.vm = rig.makeViewModel();
        HrViewModel& fresh = *rig.vm;
        // The order matters: drop the script of the case before, install the fake's normal answers
        // again, then lay the one failing reply over them. Installed last, the normal routes could
        // hide the failure.
        server.clearScripts();
        hr = testing::installHr(server);
        server.reply("GET", c.path, c.reply);
        server.clearRequests();
        runTask(fresh.load());
        ASSERT_TRUE(fresh.errorMessage().has_value());
        EXPECT_TRUE(fresh.errorMessage()->startsWith(c.banner)) << text(*fresh.errorMessage());
        EXPECT_EQ(fresh.summary().has_value(), c.summaryPublished);
        // Holds for the summary failures too, where the employee list itself was answered
        // correctly: one failed read is enough to keep the employees from being published.
        EXPECT_TRUE(fresh.employees().empty());
        // Both reads are counted even when the summary is the one that fails, so the employees are
        // requested whatever the summary answers.
        EXPECT_EQ(server.requests().size(), 2u); // the tab is not loaded
        EXPECT_FALSE(fresh.isLoading());
    }
}

TEST_F(HrViewModelTest, RefreshReportsByToastAndLeavesTheBannerOfTheFirstLoad)
{
    // The scripted reply stays in force for later requests, so both the first load and the refresh
    // below meet the same error.
    server.reply("GET", "/api/v1/hr/employees", FakeReply::error(500, "Base indisponible"));
    runTask(vm.load());
    ASSERT_TRUE(vm.errorMessage().has_value());

    // The same server error is reported in two ways: the first load sets the banner, while a
    // refresh raises a toast with its own wording.
    runTask(vm.reloadAll());
    EXPECT_EQ(lastToast(), QStringLiteral("Rafraîchissement RH impossible : Base indisponible"));
    EXPECT_EQ(rig.lastToastType(), ToastType::error);

    server.clearScripts();
    hr = testing::installHr(server);
    runTask(vm.reloadAll());
    EXPECT_EQ(vm.employees().size(), 8u);
    EXPECT_TRUE(vm.errorMessage().has_value()); // only the first load writes the banner
}

TEST_F(HrViewModelTest, TabChangeReadsOnlyThatTabAndOnlyOnChange)
{
    runTask(vm.load());
    server.clearRequests();
    // The dashboard is already the selected tab after the load, so setting it again is no change
    // and must not start a read. The events are processed first, to give a request that was
    // wrongly started a chance to show.
    vm.setSelectedTab(HrTab::dashboard);
    QCoreApplication::processEvents();
    EXPECT_TRUE(server.requests().empty());

    vm.setSelectedTab(HrTab::leaves);
    // Waiting for the leaves to be published makes sure their request is already in the log when
    // it is cleared. Otherwise it could be counted with the payslip read below.
    ASSERT_TRUE(waitFor([&] { return !vm.leaves().empty(); }));
    server.clearRequests();
    // The revision is compared after the tab change to prove that the employee list was not
    // published again, which its unchanged content alone would not show.
    const auto employeesRevision = vm.employeesRevision();
    vm.setSelectedTab(HrTab::payslips);
    ASSERT_TRUE(waitFor([&] { return !vm.payslips().empty(); }));
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].target, "/api/v1/hr/payslips");
    EXPECT_EQ(vm.employeesRevision(), employeesRevision);
    EXPECT_EQ(vm.payslips().size(), 24u);

    // The tab change starts a read that nothing here can await, so an explicit loadTab follows and
    // gives the test something to wait for before it looks at the lists.
    for (const HrTab tab : {HrTab::timesheets, HrTab::contracts, HrTab::employees}) {
        vm.setSelectedTab(tab);
        runTask(vm.loadTab());
    }
    EXPECT_EQ(vm.timesheets().size(), 137u);
    EXPECT_EQ(vm.contracts().size(), 8u);

    EXPECT_EQ(hrTabTitle(HrTab::timesheets), QStringLiteral("Temps"));
    EXPECT_EQ(hrTabFromTitle(QStringLiteral("Paie")), HrTab::payslips);
    // Titles are matched with their case, so the lower-case spelling finds no tab.
    EXPECT_FALSE(hrTabFromTitle(QStringLiteral("paie")).has_value());
}

TEST_F(HrViewModelTest, TabReadsPublishAbsentListsAsEmptyAndKeepDataOnFailure)
{
    loadOn(HrTab::leaves);
    ASSERT_EQ(vm.leaves().size(), 12u);

    // A failed read leaves the twelve leaves on screen and only raises a toast.
    server.reply("GET", "/api/v1/hr/leaves", FakeReply::error(502, "Passerelle"));
    runTask(vm.loadTab());
    EXPECT_EQ(vm.leaves().size(), 12u);
    EXPECT_EQ(lastToast(), QStringLiteral("Chargement RH impossible : Passerelle"));

    // A successful answer without the list is taken as an empty list and replaces the old data.
    // Only a failure preserves what was there.
    server.reply("GET", "/api/v1/hr/leaves", FakeReply::json(200, "{}"));
    runTask(vm.loadTab());
    EXPECT_TRUE(vm.leaves().empty());

    vm.setSelectedTab(HrTab::dashboard);
    // The first load treats this same null answer as an error and shows the banner. A tab read
    // accepts it and clears the summary.
    server.reply("GET", "/api/v1/hr/summary", FakeReply::json(200, "null"));
    runTask(vm.loadTab());
    EXPECT_FALSE(vm.summary().has_value()); // on the tab, null is "no summary"
}

TEST_F(HrViewModelTest, AnOlderListAnswerArrivingLastIsDropped)
{
    runTask(vm.load());
    vm.setSelectedTab(HrTab::contracts);
    ASSERT_TRUE(waitFor([&] { return !vm.contracts().empty(); }));
    // The fake's own contracts route is a handler: a newer handler answers in its place.
    // Reads that arrive before the newer load starts get the fake's whole list, late;
    // the newer load gets an empty list at once.
    auto newerStarted = std::make_shared<std::atomic<bool>>(false);
    // The fake's own handler has to be fetched before the next call puts another in its place,
    // because the new one still uses it for the slow answer.
    auto own = server.handlerFor("GET", "/api/v1/hr/contracts");
    ASSERT_TRUE(own);
    // The flag is captured through a shared pointer, so it lives as long as the handler does. It
    // is atomic because the handler may read it on another thread than the one that sets it.
    server.handle("GET", "/api/v1/hr/contracts", [newerStarted, own](const vermix::testing::RecordedRequest& request) {
        if (!*newerStarted)
            return own(request).after(std::chrono::milliseconds(400));
        return FakeReply::json(200, R"({"contracts": []})");
    });
    // The tab change has already read this route once, so the wait below compares against a count
    // taken now and not against zero.
    const std::size_t before = server.count("GET", "/api/v1/hr/contracts");
    // The task starts running when it is called, without being awaited. The wait that follows
    // holds the newer load back until this request has reached the server, so that it is sure to
    // get the late, full list.
    auto slow = vm.loadTab();
    ASSERT_TRUE(waitFor([&] { return server.count("GET", "/api/v1/hr/contracts") > before; }));
    *newerStarted = true;
    runTask(vm.loadTab());
    // By now the newer load has published its empty list. Awaiting the older task lets its full
    // list arrive last, and the check after it fails if that list is allowed to overwrite the
    // newer one.
    runTask(std::move(slow));
    EXPECT_TRUE(vm.contracts().empty());
}

// ---- Forms ----------------------------------------------------------------------------------------

TEST_F(HrViewModelTest, OpeningFormsSetsTheirDefaultsAndPreselectsTheFirstEmployee)
{
    // These defaults are present before anything is loaded or opened. The month is a plain number
    // without a leading zero.
    EXPECT_EQ(vm.text(HrText::payslipMonth), QString::number(QDate::currentDate().month()));
    EXPECT_EQ(vm.text(HrText::leaveStartDate), todayText());
    runTask(vm.load());

    // A leftover value is planted so that opening the form can be seen to put the default salary
    // back.
    vm.setText(HrText::contractSalary, QStringLiteral("9"));
    vm.openContractForm();
    ASSERT_TRUE(vm.activeSheet().has_value());
    EXPECT_EQ(vm.activeSheet()->id(), QStringLiteral("contractForm"));
    EXPECT_EQ(vm.formEmployee(HrForm::contract), 1);
    EXPECT_EQ(vm.text(HrText::contractSalary), QStringLiteral("2800"));
    EXPECT_EQ(vm.text(HrText::contractType), QStringLiteral("CDI"));
    EXPECT_EQ(vm.text(HrText::contractStartDate), todayText());
    EXPECT_TRUE(vm.text(HrText::contractEndDate).isEmpty());

    // The payslip form differs from the contract form here: opening it fills in the gross salary
    // again but leaves the typed period alone, so several payslips can be entered for one month.
    vm.setText(HrText::payslipMonth, QStringLiteral("11"));
    vm.openPayslipForm();
    EXPECT_EQ(vm.text(HrText::payslipGross), QStringLiteral("3600")); // Julien's contract
    EXPECT_EQ(vm.text(HrText::payslipMonth), QStringLiteral("11"));  // the period is kept
    // Passing an employee overrides the preselection: the fourth in the list has id 4, and the
    // gross becomes 1150 instead of the 3600 of the first.
    vm.openPayslipForm(vm.employees()[3]);
    EXPECT_EQ(vm.text(HrText::payslipGross), QStringLiteral("1150"));
    EXPECT_EQ(vm.formEmployee(HrForm::payslip), 4);

    vm.openTimesheetForm();
    EXPECT_EQ(vm.text(HrText::timesheetClockIn), QStringLiteral("09:00"));
    EXPECT_EQ(vm.text(HrText::timesheetBreak), QStringLiteral("60"));
    EXPECT_EQ(vm.text(HrText::timesheetLocation), QStringLiteral("office"));
    EXPECT_EQ(vm.activeSheet()->id(), QStringLiteral("timesheetForm"));

    HrEmployeeDto anne;
    anne.id = 42;
    // The employee's id is part of the sheet's id, so the details of two employees count as two
    // different sheets.
    EXPECT_EQ(HrSheetKind::detail(anne).id(), QStringLiteral("employeeDetail-42"));
}

TEST_F(HrViewModelTest, WithoutEmployeesTheFormsHaveNoneAndTheirSaveSendsNothing)
{
    // Nothing has been loaded, so there is no first employee to preselect and the payslip gross
    // falls back to the general default of 2800.
    vm.openContractForm();
    EXPECT_FALSE(vm.formEmployee(HrForm::contract).has_value());
    vm.openPayslipForm();
    EXPECT_EQ(vm.text(HrText::payslipGross), QStringLiteral("2800"));
    // Without a chosen employee a save ends silently: no request, and no toast either.
    runTask(vm.saveContract());
    runTask(vm.savePayslip());
    EXPECT_TRUE(writes().empty());
    EXPECT_TRUE(rig.toast.toasts().empty());
}

TEST_F(HrViewModelTest, EachSaveSendsTheExactBodyOfItsForm)
{
    const std::string today = text(todayText());
    const std::string year = std::to_string(QDate::currentDate().year());
    const std::string month = std::to_string(QDate::currentDate().month());
    // The contract in question starts today by default, and an end before the start is refused. A
    // date relative to today keeps this case valid whenever the test runs.
    const QString contractEnd = wireDate(QDate::currentDate().addMonths(6));
    struct Case {
        const char* name;
        std::function<void(HrViewModel&)> fill;
        std::function<QCoro::Task<>(HrViewModel&)> save;
        std::string path;
        std::string body;
    };
    // Bodies are compared as text, so the order of the keys, the way numbers are written and the
    // absence of unfilled fields all count.
    const std::vector<Case> cases {
        {"employee, blank optionals left out, spaces kept",
         [](HrViewModel& m) {
             m.openEmployeeForm();
             m.setText(HrText::employeeFirstName, QStringLiteral("Inès"));
             // Blankness decides only whether an optional field is sent. The three spaces of the
             // e-mail drop it from the body, while the trailing space of the last name and the
             // spaces around the phone number are sent as typed.
             m.setText(HrText::employeeLastName, QStringLiteral("Moreau "));
             m.setText(HrText::employeeJobTitle, QStringLiteral("Ouvrière paysagiste"));
             m.setText(HrText::employeeEmail, QStringLiteral("   "));
             m.setText(HrText::employeePhone, QStringLiteral(" 06 11 22 33 44 "));
             m.setText(HrText::employeeHireDate, QStringLiteral("2025-12-01"));
         },
         [](HrViewModel& m) { return m.saveEmployee(); }, "/api/v1/hr/employees",
         R"({"first_name":"Inès","last_name":"Moreau ","job_title":"Ouvrière paysagiste","hire_date":"2025-12-01",)"
         R"("phone":" 06 11 22 33 44 "})"},
        {"contract defaults, job title from the employee",
         [contractEnd](HrViewModel& m) {
             m.openContractForm();
             m.setText(HrText::contractType, QStringLiteral("CDD"));
             m.setText(HrText::contractEndDate, contractEnd);
         },
         [](HrViewModel& m) { return m.saveContract(); }, "/api/v1/hr/contracts",
         R"({"employee_id":1,"contract_type":"CDD","start_date":")" + today
             + R"(","job_title":"Julien Petit","end_date":")" + text(contractEnd) + R"(","work_hours_per_week":35,)"
               R"("gross_monthly_salary":2800,"annual_leave_days":25,"rtt_days":0,"status":"active"})"},
        {"contract numbers typed the French way, empty ones on their fallback",
         [](HrViewModel& m) {
             m.openContractForm(m.employees()[3]);
             m.setFormEmployee(HrForm::contract, 4);
             // Spaces, the decimal comma and the euro sign are all accepted: the text is sent as
             // 1250.5. The emptied hours and annual leave fall back to 35 and 25 rather than to
             // zero.
             m.setText(HrText::contractSalary, QStringLiteral("1 250,50 €"));
             m.setText(HrText::contractHours, QString());
             m.setText(HrText::contractAnnualLeave, QString());
             m.setText(HrText::contractRtt, QStringLiteral("2"));
             m.setText(HrText::contractAgreement, QStringLiteral("IDCC 7018"));
             m.setText(HrText::contractStartDate, QStringLiteral("2026-09-01"));
             m.setText(HrText::contractEndDate, QStringLiteral("2027-08-31"));
             m.setText(HrText::contractType, QStringLiteral("apprentice"));
         },
         [](HrViewModel& m) { return m.saveContract(); }, "/api/v1/hr/contracts",
         R"({"employee_id":4,"contract_type":"apprentice","start_date":"2026-09-01",)"
         R"("job_title":"Apprentie paysagiste conceptrice","end_date":"2027-08-31","work_hours_per_week":35,)"
         R"("gross_monthly_salary":1250.5,"annual_leave_days":25,"rtt_days":2,"collective_agreement":"IDCC 7018",)"
         R"("status":"active"})"},
        {"leave",
         [](HrViewModel& m) {
             m.openLeaveForm();
             m.setFormEmployee(HrForm::leave, 6);
             m.setText(HrText::leaveType, QStringLiteral("training"));
             m.setText(HrText::leaveStartDate, QStringLiteral("2026-01-12"));
             m.setText(HrText::leaveEndDate, QStringLiteral("2026-01-13"));
             m.setText(HrText::leaveReason, QStringLiteral("Formation BIM"));
         },
         [](HrViewModel& m) { return m.saveLeave(); }, "/api/v1/hr/leaves",
         R"({"employee_id":6,"leave_type":"training","start_date":"2026-01-12","end_date":"2026-01-13",)"
         R"("reason":"Formation BIM"})"},
        {"time entry, empty break on zero",
         [](HrViewModel& m) {
             m.openTimesheetForm();
             m.setText(HrText::timesheetDate, QStringLiteral("2025-12-01"));
             // The form opens with a break of 60, but an emptied field means no break and is sent
             // as 0. The default is not put back.
             m.setText(HrText::timesheetBreak, QString());
             m.setText(HrText::timesheetLocation, QStringLiteral("client"));
         },
         [](HrViewModel& m) { return m.saveTimesheet(); }, "/api/v1/hr/timesheets",
         R"({"employee_id":1,"work_date":"2025-12-01","clock_in":"09:00","clock_out":"18:00","break_minutes":0,)"
         R"("location":"client","status":"submitted"})"},
        {"payslip, empty period on the current month",
         [](HrViewModel& m) {
             // The gross of 1850 is never typed: opening the form for this employee fills it in.
             // The contracts created by the cases above are for employees 1 and 4, so they do not
             // touch it.
             m.openPayslipForm(m.employees()[6]);
             m.setText(HrText::payslipYear, QString());
             // A single space counts as empty, so the month falls back to the current one just as
             // the empty year does. The emptied income tax becomes 0 instead.
             m.setText(HrText::payslipMonth, QStringLiteral(" "));
             m.setText(HrText::payslipBonus, QStringLiteral("150,5"));
             m.setText(HrText::payslipIncomeTax, QString());
             m.setText(HrText::payslipNotes, QStringLiteral("Prime de chantier"));
         },
         [](HrViewModel& m) { return m.savePayslip(); }, "/api/v1/hr/payslips",
         R"({"employee_id":7,"period_year":)" + year + R"(,"period_month":)" + month
             + R"(,"gross_salary":1850,"bonuses":150.5,"income_tax":0,"notes":"Prime de chantier"})"},
    };
    // All cases share one load and one view model. They can follow each other because each opens
    // its form anew before filling it.
    runTask(vm.load());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        c.fill(vm);
        runTask(c.save(vm));
        // Only the writes are compared, since a successful save also triggers reads that end up in
        // the same log.
        const auto sent = writes();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].method, "POST");
        EXPECT_EQ(sent[0].target, c.path);
        EXPECT_EQ(sent[0].plainBody(), c.body);
        EXPECT_EQ(rig.lastToastType(), ToastType::success) << text(lastToast());
        EXPECT_FALSE(vm.activeSheet().has_value());
    }
}

TEST_F(HrViewModelTest, FormsThatDoNotReadAreRefusedByFieldAndKeptOpen)
{
    struct Case {
        const char* name;
        std::function<void(HrViewModel&)> fill;
        std::function<QCoro::Task<>(HrViewModel&)> save;
        QString toast;
        // Names the field to look at after the refusal and the text it must still hold, so the
        // user can correct the entry instead of typing it again.
        HrText keptField;
        QString kept;
    };
    const std::vector<Case> cases {
        {"employee without a first name",
         [](HrViewModel& m) {
             m.openEmployeeForm();
             m.setText(HrText::employeeLastName, QStringLiteral("Moreau"));
             m.setText(HrText::employeeJobTitle, QStringLiteral("Ouvrière"));
         },
         [](HrViewModel& m) { return m.saveEmployee(); }, QStringLiteral("Nom, prénom et poste sont requis."),
         HrText::employeeLastName, QStringLiteral("Moreau")},
        {"salary in words",
         [](HrViewModel& m) {
             m.openContractForm();
             // The message quotes the text without its outer spaces, while the field keeps them
             // exactly as typed.
             m.setText(HrText::contractSalary, QStringLiteral(" deux mille "));
         },
         [](HrViewModel& m) { return m.saveContract(); },
         QStringLiteral("Salaire brut mensuel — Saisie invalide : « deux mille » n'est pas un nombre."),
         HrText::contractSalary, QStringLiteral(" deux mille ")},
        {"hours with a unit",
         [](HrViewModel& m) {
             m.openContractForm();
             // A number followed by a unit is refused as a whole. It is not read as 35 with the
             // rest ignored.
             m.setText(HrText::contractHours, QStringLiteral("35h"));
         },
         [](HrViewModel& m) { return m.saveContract(); },
         QStringLiteral("Heures / semaine — Saisie invalide : « 35h » n'est pas un nombre."), HrText::contractHours,
         QStringLiteral("35h")},
        {"half a leave day",
         [](HrViewModel& m) {
             m.openContractForm();
             // This one does read as a number, so it gets a different message: leave days must be
             // whole, and 12.5 is not rounded.
             m.setText(HrText::contractAnnualLeave, QStringLiteral("12.5"));
         },
         [](HrViewModel& m) { return m.saveContract(); },
         QStringLiteral("Congés annuels — Saisie invalide : « 12.5 » doit être un nombre entier."),
         HrText::contractAnnualLeave, QStringLiteral("12.5")},
        {"contract ending before it starts",
         [](HrViewModel& m) {
             m.openContractForm();
             m.setText(HrText::contractStartDate, QStringLiteral("2026-03-01"));
             // One day before the start is enough for a refusal, and the message names the end
             // field and quotes both dates.
             m.setText(HrText::contractEndDate, QStringLiteral("2026-02-28"));
         },
         [](HrViewModel& m) { return m.saveContract(); },
         QStringLiteral("Fin éventuelle — la date de fin (2026-02-28) précède la date de début (2026-03-01)."),
         HrText::contractEndDate, QStringLiteral("2026-02-28")},
        {"leave ending before it starts",
         [](HrViewModel& m) {
             m.openLeaveForm();
             m.setText(HrText::leaveStartDate, QStringLiteral("2026-01-13"));
             m.setText(HrText::leaveEndDate, QStringLiteral("2026-01-12"));
         },
         [](HrViewModel& m) { return m.saveLeave(); },
         QStringLiteral("Fin — la date de fin (2026-01-12) précède la date de début (2026-01-13)."),
         HrText::leaveEndDate, QStringLiteral("2026-01-12")},
        {"break with a unit",
         [](HrViewModel& m) {
             m.openTimesheetForm();
             m.setText(HrText::timesheetBreak, QStringLiteral("1h"));
         },
         [](HrViewModel& m) { return m.saveTimesheet(); },
         QStringLiteral("Pause (minutes) — Saisie invalide : « 1h » n'est pas un nombre."), HrText::timesheetBreak,
         QStringLiteral("1h")},
        {"month in words",
         [](HrViewModel& m) {
             m.openPayslipForm();
             // Only an empty month falls back to the current one. Text that cannot be read is
             // refused, so a payslip is not created for a month nobody chose.
             m.setText(HrText::payslipMonth, QStringLiteral("abc"));
         },
         [](HrViewModel& m) { return m.savePayslip(); },
         QStringLiteral("Mois — Saisie invalide : « abc » n'est pas un nombre."), HrText::payslipMonth,
         QStringLiteral("abc")},
        {"gross with a thousands point",
         [](HrViewModel& m) {
             m.openPayslipForm();
             // Needed because the payslip form keeps its period when opened: without this line the
             // "abc" of the case before would still be in the month field and could be the one
             // reported.
             m.setText(HrText::payslipMonth, QStringLiteral("11"));
             // A point and a comma together are not interpreted as thousands and decimals; the
             // amount is refused.
             m.setText(HrText::payslipGross, QStringLiteral("3.125,00"));
         },
         [](HrViewModel& m) { return m.savePayslip(); },
         QStringLiteral("Brut — Saisie invalide : « 3.125,00 » n'est pas un nombre."), HrText::payslipGross,
         QStringLiteral("3.125,00")},
    };
    runTask(vm.load());
    // Cleared once for the whole loop, so the check for no writes covers the earlier cases as
    // well.
    server.clearRequests();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.fill(vm);
        // Remembered before the save, to show afterwards that the same form is still open and not
        // merely some sheet.
        const auto sheet = vm.activeSheet()->id();
        runTask(c.save(vm));
        EXPECT_TRUE(writes().empty());
        EXPECT_EQ(lastToast(), c.toast);
        EXPECT_EQ(rig.lastToastType(), ToastType::error);
        ASSERT_TRUE(vm.activeSheet().has_value());
        EXPECT_EQ(vm.activeSheet()->id(), sheet);
        EXPECT_EQ(vm.text(c.keptField), c.kept);
    }
}

TEST_F(HrViewModelTest, ASuccessfulSaveClosesTheSheetThenReloadsEverything)
{
    // Starting from the leaves tab with an empty log makes the counts below exact: one read each
    // for the summary, the employees and the open tab's list.
    loadOn(HrTab::leaves);
    vm.openLeaveForm();
    vm.setText(HrText::leaveStartDate, QStringLiteral("2026-02-16"));
    vm.setText(HrText::leaveEndDate, QStringLiteral("2026-02-20"));
    runTask(vm.saveLeave());
    EXPECT_EQ(lastToast(), QStringLiteral("Demande de congé créée."));
    EXPECT_FALSE(vm.activeSheet().has_value());
    EXPECT_EQ(reads("/api/v1/hr/summary"), 1u);
    EXPECT_EQ(reads("/api/v1/hr/employees"), 1u);
    EXPECT_EQ(reads("/api/v1/hr/leaves"), 1u);
    // The fake starts with twelve leaves, and the new one comes first. From 16 to 20 February is
    // five days with both ends counted.
    ASSERT_EQ(vm.leaves().size(), 13u);
    EXPECT_EQ(vm.leaves().front().daysCount, 5.0);
    EXPECT_EQ(vm.leaves().front().status, "pending");
    // The summary was read again after the save, so its count already includes the new request.
    EXPECT_EQ(vm.summary()->pendingLeaves, 5);
}

TEST_F(HrViewModelTest, ARefusedOrDamagedSaveKeepsTheSheetAndSendsNoReload)
{
    struct Case {
        const char* name;
        FakeReply reply;
        QString toast;
    };
    // In the last case the server reports success but sends an id that cannot be read. The save is
    // then treated as failed, and only the start of the toast is fixed because a decoding message
    // follows it.
    const std::vector<Case> cases {
        {"refusal", FakeReply::error(422, "Le salaire brut mensuel doit être supérieur à zéro."),
         QStringLiteral("Contrat impossible : Le salaire brut mensuel doit être supérieur à zéro.")},
        {"forbidden", FakeReply::error(403, "Accès refusé."), QStringLiteral("Contrat impossible : Accès refusé.")},
        {"damaged answer", FakeReply::json(201, R"({"id": "quinze"})"), QStringLiteral("Contrat impossible : ")},
    };
    runTask(vm.load());
    // The form is opened once, before the loop. It survives each failure with its content, so the
    // same entry can be sent again without being refilled.
    vm.openContractForm();
    // Zero reads as a number, so the form's own checks let it through and the request reaches the
    // server, whose refusal is what this test needs.
    vm.setText(HrText::contractSalary, QStringLiteral("0"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.reply("POST", "/api/v1/hr/contracts", c.reply);
        server.clearRequests();
        runTask(vm.saveContract());
        EXPECT_EQ(writes().size(), 1u);
        EXPECT_TRUE(lastToast().startsWith(c.toast)) << text(lastToast());
        EXPECT_EQ(rig.lastToastType(), ToastType::error);
        ASSERT_TRUE(vm.activeSheet().has_value());
        EXPECT_EQ(vm.text(HrText::contractSalary), QStringLiteral("0"));
        EXPECT_EQ(server.requests().size(), 1u); // no refresh
    }
}

TEST_F(HrViewModelTest, ASaveOrAnActionStartedTwiceIsSentOnce)
{
    runTask(vm.load());
    vm.openEmployeeForm();
    vm.setText(HrText::employeeFirstName, QStringLiteral("Inès"));
    vm.setText(HrText::employeeLastName, QStringLiteral("Moreau"));
    vm.setText(HrText::employeeJobTitle, QStringLiteral("Ouvrière paysagiste"));
    // The delay keeps the first save waiting for its answer while the second is started. With an
    // immediate reply the two might not overlap.
    server.reply("POST", "/api/v1/hr/employees",
                 FakeReply::json(201, R"({"id": 9, "first_name": "Inès", "last_name": "Moreau", "job_title": "O",)"
                                      R"("hire_date": "2025-12-01", "status": "active"})")
                     .after(std::chrono::milliseconds(200)));
    auto first = vm.saveEmployee();
    // The saving mark is set as soon as the call is made, before anything is awaited. That is what
    // lets the second call see it.
    EXPECT_TRUE(vm.isSaving(HrSheetKind::Kind::employeeForm));
    auto second = vm.saveEmployee();
    // The second task is awaited first: it has to end by itself, without a request, while the
    // first is still running.
    runTask(std::move(second));
    runTask(std::move(first));
    EXPECT_EQ(server.count("POST", "/api/v1/hr/employees"), 1u);
    EXPECT_FALSE(vm.isSaving(HrSheetKind::Kind::employeeForm));

    HrLeaveDto leave;
    leave.id = kPendingLeave;
    // The pattern matches both actions, so a refusal that slipped through would be answered and
    // counted instead of failing for some other reason.
    server.reply("POST", "/api/v1/hr/leaves/{id}/{action}",
                 FakeReply::json(200, "{}").after(std::chrono::milliseconds(200)));
    auto approve = vm.updateLeave(leave, QStringLiteral("approve"));
    auto refuse = vm.updateLeave(leave, QStringLiteral("refuse")); // the other button while the first runs
    runTask(std::move(refuse));
    runTask(std::move(approve));
    // The guard applies to the record and not to the single action: while leave 52 is being
    // approved, refusing it sends nothing either.
    ASSERT_EQ(server.count("POST", "/api/v1/hr/leaves/52/approve"), 1u);
    EXPECT_EQ(server.count("POST", "/api/v1/hr/leaves/52/refuse"), 0u);
}

// ---- Workflow and detail --------------------------------------------------------------------------

TEST_F(HrViewModelTest, EachWorkflowActionSendsItsRequestThenReloadsTheTab)
{
    struct Case {
        const char* name;
        HrTab tab;
        std::function<QCoro::Task<>(HrViewModel&)> act;
        std::string target;
        std::string body;
        QString toast;
        // A function and not a value, because the status has to be read from the fake's own
        // records after the action has run.
        std::function<std::string()> statusAfter;
    };
    const std::vector<Case> cases {
        {"approve a leave", HrTab::leaves,
         [](HrViewModel& m) { return m.updateLeave(withId<HrLeaveDto>(kPendingLeave), QStringLiteral("approve")); },
         "/api/v1/hr/leaves/52/approve", "{}", QStringLiteral("Congé mis à jour."),
         [this] { return hr->leave(kPendingLeave)->status; }},
        {"refuse a leave", HrTab::leaves,
         [](HrViewModel& m) { return m.updateLeave(withId<HrLeaveDto>(54), QStringLiteral("refuse")); },
         "/api/v1/hr/leaves/54/refuse", R"({"refusal_reason":"Refusé depuis l'application"})",
         QStringLiteral("Congé mis à jour."), [this] { return hr->leave(54)->status; }},
        {"approve a time entry", HrTab::timesheets,
         [](HrViewModel& m) {
             return m.updateTimesheet(withId<HrTimesheetDto>(kSubmittedEntry), QStringLiteral("approve"));
         },
         "/api/v1/hr/timesheets/437/approve", "{}", QStringLiteral("Pointage mis à jour."),
         [this] { return hr->timesheet(kSubmittedEntry)->status; }},
        {"validate a payslip", HrTab::payslips,
         [](HrViewModel& m) { return m.updatePayslip(withId<HrPayslipDto>(kDraftPayslip), QStringLiteral("validate")); },
         "/api/v1/hr/payslips/511/validate", "{}", QStringLiteral("Bulletin mis à jour."),
         [this] { return hr->payslip(kDraftPayslip)->status; }},
        {"mark a payslip paid", HrTab::payslips,
         [](HrViewModel& m) {
             return m.updatePayslip(withId<HrPayslipDto>(kValidatedPayslip), QStringLiteral("mark-paid"));
         },
         "/api/v1/hr/payslips/513/mark-paid", "{}", QStringLiteral("Bulletin mis à jour."),
         [this] { return hr->payslip(kValidatedPayslip)->status; }},
    };
    // Matched to the cases by position, so a case added or moved above needs the same change here.
    const std::vector<std::string> statuses {"approved", "refused", "approved", "validated", "paid"};
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        // Run for each case, also when the tab stays the same, because it empties the log and lets
        // the single-write check below hold.
        loadOn(c.tab);
        runTask(c.act(vm));
        const auto sent = writes();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].target, c.target);
        EXPECT_EQ(sent[0].plainBody(), c.body);
        EXPECT_EQ(lastToast(), c.toast);
        EXPECT_EQ(c.statusAfter(), statuses[i]);
        // The total of at least four is made up of the action itself, the summary, the employees
        // and the list of the open tab.
        EXPECT_EQ(reads("/api/v1/hr/summary"), 1u);
        EXPECT_EQ(reads("/api/v1/hr/employees"), 1u);
        // The tab's own list is read again too (a read the tab switch started may also land here).
        EXPECT_GE(server.requests().size(), 4u);
        EXPECT_FALSE(vm.activeSheet().has_value());
    }
    // The fake keeps its own log of writes, which clearing the requests between cases does not
    // empty. It therefore holds all five actions, each with its body and the status answered.
    const auto log = hr->writes();
    ASSERT_EQ(log.size(), 5u);
    EXPECT_EQ(log[0], "POST /api/v1/hr/leaves/52/approve {} → 200");
}

TEST_F(HrViewModelTest, ARefusedActionShowsTheServersMessageAndReloadsNothing)
{
    loadOn(HrTab::payslips);
    // Only a draft can be validated, and the view model sends the request without checking that
    // itself. The rule is the server's, and so is the message shown.
    runTask(vm.updatePayslip(withId<HrPayslipDto>(501), QStringLiteral("validate"))); // already paid
    EXPECT_EQ(lastToast(), QStringLiteral("Action impossible : Seul un bulletin en brouillon peut être validé."));
    EXPECT_EQ(rig.lastToastType(), ToastType::error);
    // The refused action is the only request, so nothing is read again after a failure.
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(hr->payslip(501)->status, "paid");
}

TEST_F(HrViewModelTest, OpenDetailLoadsTheRecordThenOpensItsSheet)
{
    runTask(vm.load());
    // A copy of the third employee, whose id is 3, as the sheet's id below shows.
    const HrEmployeeDto karim = vm.employees()[2];
    runTask(vm.openDetail(karim));
    ASSERT_TRUE(vm.activeSheet().has_value());
    EXPECT_EQ(vm.activeSheet()->id(), QStringLiteral("employeeDetail-3"));
    ASSERT_TRUE(vm.selectedEmployeeDetail().has_value());
    EXPECT_EQ(vm.selectedEmployeeDetail()->employee.lastName, "Haddad");
    EXPECT_EQ(vm.selectedEmployeeDetail()->leaves->size(), 2u);

    // The sheet is closed first, so that finding none after the failed read proves the failure
    // opened nothing.
    vm.setActiveSheet(std::nullopt);
    server.reply("GET", "/api/v1/hr/employees/{id}", FakeReply::error(404, "Collaborateur introuvable."));
    runTask(vm.openDetail(vm.employees()[0]));
    EXPECT_EQ(lastToast(), QStringLiteral("Détail impossible : Collaborateur introuvable."));
    EXPECT_FALSE(vm.activeSheet().has_value());
    EXPECT_EQ(vm.selectedEmployeeDetail()->employee.lastName, "Haddad"); // kept

    // A null answer is not a failure: the sheet opens for the new employee and the detail kept
    // from the former one is cleared, so the wrong person's data is not shown.
    server.reply("GET", "/api/v1/hr/employees/{id}", FakeReply::json(200, "null"));
    runTask(vm.openDetail(vm.employees()[0]));
    EXPECT_EQ(vm.activeSheet()->id(), QStringLiteral("employeeDetail-1"));
    EXPECT_FALSE(vm.selectedEmployeeDetail().has_value());
}

TEST_F(HrViewModelTest, EmployeeNameUsesTheFullNameOrBothNamesOrAPlaceholder)
{
    runTask(vm.load());
    EXPECT_EQ(vm.employeeName(1), QStringLiteral("Julien Petit"));
    EXPECT_EQ(vm.employeeName(3), QStringLiteral("Karim Haddad")); // no full name on file
    // An id that is not in the loaded list gives the placeholder, not an empty text.
    EXPECT_EQ(vm.employeeName(99), QStringLiteral("Collaborateur"));
}

TEST_F(HrViewModelTest, LeavingTheScreenDuringALoadOrASaveIsHarmless)
{
    // The delayed summary keeps the load waiting for its answer at the moment the view model is
    // destroyed.
    server.reply("GET", "/api/v1/hr/summary", FakeReply::json(200, "{}").after(std::chrono::milliseconds(200)));
    auto loading = vm.load();
    rig.vm.reset();
    // The task outlives its view model and must still finish. Reaching the end is the whole check:
    // a resumed load that touched the destroyed object could crash here, or the wait might not
    // end.
    runTask(std::move(loading));
    SUCCEED();
}

} // namespace
} // namespace vermix
