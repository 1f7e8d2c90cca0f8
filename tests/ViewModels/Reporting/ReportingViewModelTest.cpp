// The reporting view model against the fake server's reports of Atelier Vert
// SARL: the first load and the year preselection, each report's exact
// request, the failure rules of each kind, the newest answer winning, saved
// views (save, list, apply) and the CSV export written byte for byte.

#include "ViewModels/Reporting/ReportingViewModel.hpp"

#include "support/FakeServerReporting.hpp"
#include "support/ModuleRig.hpp"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vermix {
namespace {

using testing::FakeReply;
using testing::FakeReporting;
using testing::ModuleRig;
using testing::runTask;

// The ids come back in the literal targets below, as fiscalYearId=3 here and compareFiscalYearId=2
// for the next one, so a changed id means changing those expected strings too.
const FiscalYearOption kYear2025 {3, "Exercice 2025"};
const FiscalYearOption kYear2024 {2, "Exercice 2024"};

class ReportingViewModelTest : public ::testing::Test {
protected:
    // The rig passes its server to this callback, which installs the reporting routes and keeps
    // their handle in the fixture, so tests can ask the fake what it served.
    void SetUp() override
    {
        rig = std::make_unique<ModuleRig<ReportingViewModel>>(
            [this](testing::FakeServer& server) { fake = testing::installReporting(server); });
    }

    ReportingViewModel& vm() { return *rig->vm; }
    testing::FakeServer& server() { return *rig->server; }
    // Targets hold path and query in the order of arrival. Comparing the whole vector therefore
    // checks the order and also that no extra request was sent.
    std::vector<std::string> targets() const
    {
        std::vector<std::string> out;
        for (const auto& r : rig->server->requests())
            out.push_back(r.target);
        return out;
    }
    // Counts the GETs logged since the last clearRequests. The query plays no part: a request for
    // kpis?fiscalYearId=3 counts under "kpis".
    std::size_t reads(const char* report) const
    {
        return rig->count("GET", (std::string("/api/v1/reporting/") + report).c_str());
    }
    // The first load, then a clean request log.
    void loadFirst()
    {
        // A failing ASSERT returns from this helper only, not from the test that called it. The
        // log is cleared last, so tests count from zero with the dashboard shown and Exercice 2025
        // selected.
        runTask(vm().load());
        ASSERT_EQ(vm().selectedFiscalYear(), kYear2025);
        server().clearRequests();
    }
    // Drops the scripted answers of a test, the reporting fake's routes back in place.
    void resetScripts()
    {
        // Clearing comes first because it drops routes along with scripts; the other order would
        // remove what was just installed. The handle is taken again so that fake matches the
        // routes now in place.
        server().clearScripts();
        fake = testing::installReporting(server());
    }
    // Waits for the load a selection started.
    void waitIdle(std::size_t requests)
    {
        // The number is a minimum for the whole log since its last clear, not an increment, hence
        // waitIdle(2) after a waitIdle(1). Both conditions matter: the count alone is met while
        // the answer is still on its way. When the log already holds enough entries, the wait
        // rests on isBusy alone.
        ASSERT_TRUE(rig->waitFor([&] { return server().requests().size() >= requests && !vm().isBusy(); }));
    }

    // The rig owns both the server and the view model. Tests may reset rig->vm on its own, to
    // replace it or to destroy it during a load, while the server goes on.
    std::unique_ptr<ModuleRig<ReportingViewModel>> rig;
    std::shared_ptr<FakeReporting> fake;
};

// ---- First load and years ------------------------------------------------------------------------

TEST_F(ReportingViewModelTest, FirstLoadReadsYearsViewsThenTheIndicators)
{
    runTask(vm().load());

    // The years must come before the indicators, since the kpis request needs the id that the
    // preselection picks from them.
    const std::vector<std::string> expected {"/api/v1/fiscal-years", "/api/v1/reporting/saved-views",
                                             "/api/v1/reporting/kpis?fiscalYearId=3"};
    EXPECT_EQ(targets(), expected);
    EXPECT_EQ(vm().fiscalYears(), (std::vector<FiscalYearOption> {kYear2025, kYear2024}));
    EXPECT_EQ(vm().selectedFiscalYear(), kYear2025);
    EXPECT_EQ(vm().compareFiscalYear(), kYear2024);
    // The fake starts with four views; the round trip test counts on this when it expects a fifth
    // after saving.
    ASSERT_EQ(vm().savedViews().size(), 4u);
    EXPECT_EQ(vm().savedViews()[1].name, "Banque du Rhône – grand livre");
    ASSERT_TRUE(vm().kpis());
    // The ledger's figures: 706000 and 708000 against the expense accounts.
    EXPECT_EQ(vm().kpis()->revenue, 80910.0);
    // EXPECT_EQ compares doubles exactly, without tolerance, so the amount must arrive unrounded.
    EXPECT_EQ(vm().kpis()->netResult, 21119.35);
    EXPECT_FALSE(vm().isBusy());
    EXPECT_FALSE(vm().errorMessage());
}

TEST_F(ReportingViewModelTest, YearPreselection)
{
    struct Case {
        const char* body;
        std::optional<FiscalYearOption> selected;
        std::optional<FiscalYearOption> compare;
    };
    // In the first body year 3 is closed, and of the open years 5 and 7 the latter starts later,
    // so 7 is selected. The comparison then goes by received order and ignores the status, which
    // gives 3. In the second, 5 and 6 tie on the date and 5 came first; 4 has no date and loses
    // the selection, yet as the first other year it becomes the comparison.
    const Case cases[] = {
        // The open year that starts last; the comparison is the first other year.
        {R"({"fiscal_years":[{"id":3,"name":"A","status":"closed","start_date":"2024-01-01"},
                            {"id":5,"name":"B","status":"open","start_date":"2025-01-01"},
                            {"id":7,"name":"C","status":"open","start_date":"2026-01-01"}]})",
         FiscalYearOption {7, "C"}, FiscalYearOption {3, "A"}},
        // Same start date: the first received; no start date loses.
        {R"({"fiscal_years":[{"id":4,"name":"X","status":"open"},
                            {"id":5,"name":"Y","status":"open","start_date":"2025-01-01"},
                            {"id":6,"name":"Z","status":"open","start_date":"2025-01-01"}]})",
         FiscalYearOption {5, "Y"}, FiscalYearOption {4, "X"}},
        // "Open" is not "open": the first option; a year without name is named by its id, an empty name stays.
        {R"({"fiscal_years":[{"id":12,"status":"Open"},{"id":13,"name":"","status":"closed"}]})",
         FiscalYearOption {12, "Exercice 12"}, FiscalYearOption {13, ""}},
        // No year: nothing selected.
        {R"({"fiscal_years":[]})", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        // Each case needs a fresh view model, because a load keeps a year that is already selected
        // and the preselection would not run again. The old one goes before the new answer is
        // scripted.
        rig->vm.reset();
        server().clearRequests();
        server().reply("GET", "/api/v1/fiscal-years", FakeReply::json(200, c.body));
        rig->vm = rig->makeViewModel();
        runTask(vm().load());
        EXPECT_EQ(vm().selectedFiscalYear(), c.selected);
        EXPECT_EQ(vm().compareFiscalYear(), c.compare);
        EXPECT_FALSE(vm().isBusy());
        // One report read for the preselected year, none without a year; no reload on top.
        EXPECT_EQ(reads("kpis"), c.selected ? 1u : 0u);
    }
}

TEST_F(ReportingViewModelTest, FailedYearReadStillReadsTheViewsAndSendsNoReport)
{
    // A scripted reply takes the place of the fake's own route for that path.
    server().reply("GET", "/api/v1/fiscal-years", FakeReply::error(500, "Panne"));
    runTask(vm().load());
    EXPECT_TRUE(vm().fiscalYears().empty());
    EXPECT_FALSE(vm().selectedFiscalYear());
    EXPECT_EQ(vm().savedViews().size(), 4u);
    EXPECT_EQ(reads("kpis"), 0u);
    EXPECT_FALSE(vm().isBusy());
    // A failed year list raises no banner; the only trace is the empty list and the missing
    // selection.
    EXPECT_FALSE(vm().errorMessage());

    // A second load whose list lacks the selected year keeps it.
    server().reply("GET", "/api/v1/fiscal-years",
                   FakeReply::json(200, R"({"fiscal_years":[{"id":3,"name":"Exercice 2025","status":"open"}]})"));
    runTask(vm().load());
    // Nothing was selected after the failure, so this load still preselects. It has to succeed,
    // because the last step checks that this very selection survives a list holding only year 9.
    ASSERT_EQ(vm().selectedFiscalYear(), kYear2025);
    server().reply("GET", "/api/v1/fiscal-years", FakeReply::json(200, R"({"fiscal_years":[{"id":9,"status":"open"}]})"));
    runTask(vm().load());
    EXPECT_EQ(vm().selectedFiscalYear(), kYear2025);
}

// ---- Report requests -------------------------------------------------------------------------------

TEST_F(ReportingViewModelTest, EachKindSendsItsOneRequest)
{
    loadFirst();
    // The dashboard must stay last. It is already shown after loadFirst, so selecting it first
    // would send nothing and the wait for one request would fail.
    const std::pair<ReportKind, const char*> cases[] = {
        {ReportKind::incomeStatement, "/api/v1/reporting/income-statement?fiscalYearId=3"},
        {ReportKind::balanceSheet, "/api/v1/reporting/balance-sheet?fiscalYearId=3"},
        {ReportKind::trialBalance, "/api/v1/reporting/trial-balance?fiscalYearId=3"},
        {ReportKind::generalLedger, "/api/v1/reporting/general-ledger?fiscalYearId=3&perPage=300"},
        {ReportKind::comparison, "/api/v1/reporting/comparison?fiscalYearId=3&compareFiscalYearId=2"},
        {ReportKind::ratios, "/api/v1/reporting/ratios?fiscalYearId=3"},
        {ReportKind::evolution, "/api/v1/reporting/evolution?fiscalYearId=3"},
        {ReportKind::dashboard, "/api/v1/reporting/kpis?fiscalYearId=3"},
    };
    for (const auto& [kind, target] : cases) {
        SCOPED_TRACE(target);
        server().clearRequests();
        vm().setSelectedReport(kind);
        waitIdle(1);
        EXPECT_EQ(targets(), std::vector<std::string> {target});
        EXPECT_FALSE(vm().errorMessage());
        // The same kind again sends nothing.
        vm().setSelectedReport(kind);
        EXPECT_FALSE(vm().isBusy());
    }
    // The log was last cleared before the dashboard was selected, and it was selected twice since.
    // A single entry shows that the repeat sent nothing.
    EXPECT_EQ(server().requests().size(), 1u);
    // The dashboard is on screen by now, yet the records of the other kinds can still be read:
    // switching away does not drop them.
    EXPECT_EQ(vm().balanceSheet()->isBalanced, true);
    EXPECT_EQ(vm().trialBalance()->totalDebit, vm().trialBalance()->totalCredit);
    // The total of 491 exceeds the 300 entries asked for per page, so it counts the whole ledger
    // and not just the page received.
    EXPECT_EQ(vm().generalLedger()->total, 491);
    EXPECT_EQ(vm().comparison()->previousFiscalYear->id, 2);
    EXPECT_EQ(vm().evolution()->monthlyTreasury->size(), 6u);
}

TEST_F(ReportingViewModelTest, AccountFilterIsOneEscapedQueryValue)
{
    loadFirst();
    vm().setSelectedReport(ReportKind::generalLedger);
    waitIdle(1);
    // Outer blanks are trimmed, and a filter that is then empty leaves the parameter out
    // altogether. An inner space becomes %20. With & and = escaped, the fourth text stays one
    // value and cannot add a second perPage. The plus sign becomes %2B because a bare + may be
    // read as a space, and é becomes its two UTF-8 bytes, C3 A9.
    const std::pair<const char*, const char*> cases[] = {
        {" \t512000  ", "&accountNumber=512000"},
        {"   ", ""},
        {"4 01", "&accountNumber=4%2001"},
        {"401&perPage=100000", "&accountNumber=401%26perPage%3D100000"},
        {"4+1é", "&accountNumber=4%2B1%C3%A9"},
    };
    for (const auto& [typed, part] : cases) {
        SCOPED_TRACE(typed);
        server().clearRequests();
        vm().setGeneralLedgerAccountFilter(QString::fromUtf8(typed));
        // Typing alone sends nothing.
        EXPECT_TRUE(server().requests().empty());
        runTask(vm().loadCurrentReport());
        // An ASSERT, because front() on an empty vector is undefined.
        ASSERT_EQ(server().requests().size(), 1u);
        EXPECT_EQ(server().requests().front().target,
                  std::string("/api/v1/reporting/general-ledger?fiscalYearId=3&perPage=300") + part);
        // Trimming happens only when the request is built; the field keeps the text exactly as
        // typed.
        EXPECT_EQ(vm().generalLedgerAccountFilter(), QString::fromUtf8(typed));
    }
    // The filtered page of the bank account: its 124 lines of the ledger.
    vm().setGeneralLedgerAccountFilter(QStringLiteral("512000"));
    runTask(vm().loadCurrentReport());
    EXPECT_EQ(vm().generalLedger()->total, 124);
}

TEST_F(ReportingViewModelTest, ComparisonNeedsTwoDifferentYears)
{
    loadFirst();
    // The comparison year only reloads while the comparison is shown.
    vm().setSelectedReport(ReportKind::incomeStatement);
    waitIdle(1);
    server().clearRequests();
    // The new comparison year is stored although nothing is sent. From here both sides are year 3,
    // which the next step relies on.
    vm().setCompareFiscalYear(kYear2025);
    EXPECT_TRUE(server().requests().empty());
    EXPECT_FALSE(vm().isBusy());

    // Comparison with the same year on both sides: nothing asked, no record, no banner.
    vm().setSelectedReport(ReportKind::comparison);
    EXPECT_FALSE(vm().isBusy());
    EXPECT_TRUE(server().requests().empty());
    EXPECT_FALSE(vm().comparison());
    EXPECT_FALSE(vm().errorMessage());

    // With the comparison on screen, changing the year is enough to start the load; no explicit
    // call is needed.
    vm().setCompareFiscalYear(kYear2024);
    waitIdle(1);
    EXPECT_EQ(targets(), std::vector<std::string> {"/api/v1/reporting/comparison?fiscalYearId=3&compareFiscalYearId=2"});
    ASSERT_TRUE(vm().comparison());
    // The current side is year 3, so its income equals the revenue of 80910 that the indicators
    // show for that year.
    EXPECT_EQ(vm().comparison()->totalIncomeCurrent, 80910.0);
}

TEST_F(ReportingViewModelTest, FailureRulesPerKind)
{
    loadFirst();
    vm().setSelectedReport(ReportKind::incomeStatement);
    waitIdle(1);
    ASSERT_TRUE(vm().incomeStatement());

    struct Case {
        ReportKind kind;
        const char* path;
        FakeReply reply;
        bool keeps; // the previous record stays and the banner shows
        // Compared as a prefix, and only when the record is kept. For the unreadable trial balance
        // the text after the colon is left open.
        const char* banner;
    };
    // Each pair mixes a refused request with a 200 whose body does not read. The kind of report
    // decides what happens, not the sort of failure: the statement and the trial balance keep
    // their record and show a banner, while the indicators and ratios lose theirs silently.
    const Case cases[] = {
        {ReportKind::incomeStatement, "/api/v1/reporting/income-statement", FakeReply::error(500, "Service indisponible"),
         true, "Erreur lors du chargement : Service indisponible"},
        {ReportKind::trialBalance, "/api/v1/reporting/trial-balance", FakeReply::json(200, R"({"rows":[{"label":"x"}]})"),
         true, "Erreur lors du chargement : "},
        {ReportKind::dashboard, "/api/v1/reporting/kpis", FakeReply::error(403, "Accès refusé"), false, ""},
        {ReportKind::ratios, "/api/v1/reporting/ratios", FakeReply::json(200, "{"), false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // The working routes come back first, so that a newly selected kind loads a good record
        // before its failure is scripted. Without that record there would be nothing to keep or to
        // drop.
        resetScripts();
        vm().setSelectedReport(c.kind);
        waitIdle(1);
        // Taken after the good load. An equal value after the failure shows that the kept record
        // was not replaced, not even by an equal one.
        const auto before = vm().reportRevision(c.kind);
        server().reply("GET", c.path, c.reply);
        server().clearRequests();
        runTask(vm().loadCurrentReport());
        if (c.keeps) {
            ASSERT_TRUE(vm().errorMessage());
            EXPECT_TRUE(vm().errorMessage()->startsWith(QString::fromUtf8(c.banner))) << vm().errorMessage()->toStdString();
            EXPECT_EQ(vm().reportRevision(c.kind), before);
        } else {
            EXPECT_FALSE(vm().errorMessage());
        }
        EXPECT_FALSE(vm().isBusy());
    }
    EXPECT_TRUE(vm().incomeStatement());
    EXPECT_TRUE(vm().trialBalance());
    EXPECT_FALSE(vm().kpis());
    EXPECT_FALSE(vm().ratios());

    // The next load clears the banner before it sends.
    resetScripts();
    vm().setSelectedReport(ReportKind::incomeStatement);
    waitIdle(1);
    EXPECT_FALSE(vm().errorMessage());
}

TEST_F(ReportingViewModelTest, QuickSwitchesKeepOnlyTheNewestAnswer)
{
    loadFirst();
    vm().setSelectedReport(ReportKind::incomeStatement);
    waitIdle(1);
    server().clearRequests();
    // The first answer comes late and carries other figures (and then a failure for the kind it
    // no longer shows); the newest comes at once.
    server().replySequence("GET", "/api/v1/reporting/income-statement",
                           {FakeReply::json(200, R"({"total_income":1})").after(std::chrono::milliseconds(400)),
                            FakeReply::json(200, R"({"total_income":2})")});
    server().reply("GET", "/api/v1/reporting/balance-sheet",
                   FakeReply::error(500, "Trop tard").after(std::chrono::milliseconds(100)));

    auto slow = vm().loadCurrentReport();
    // The slow request must have reached the server before the switches start, otherwise the later
    // load could take the first reply of the sequence and the figures would swap.
    ASSERT_TRUE(rig->waitFor([&] { return reads("income-statement") == 1; }));
    vm().setSelectedReport(ReportKind::balanceSheet);
    vm().setSelectedReport(ReportKind::incomeStatement);
    // The pointer can be read here because the income statement was already loaded once at the
    // start of the test.
    ASSERT_TRUE(rig->waitFor([&] { return vm().incomeStatement()->totalIncome == 2.0; }));
    // The slow answer comes last (the balance sheet's failure before it): neither moves anything.
    runTask(std::move(slow));

    // Checked only once the 400 ms answer is in. Outdated answers must neither write their figures
    // or their error nor leave the busy state on.
    EXPECT_FALSE(vm().isBusy());
    EXPECT_FALSE(vm().errorMessage());
    EXPECT_EQ(vm().incomeStatement()->totalIncome, 2.0);
    EXPECT_EQ(reads("income-statement"), 2u);
    EXPECT_EQ(reads("balance-sheet"), 1u);
    EXPECT_EQ(vm().selectedReport(), ReportKind::incomeStatement);
}

TEST_F(ReportingViewModelTest, YearChangeReloadsOnceAndNoLoopFollows)
{
    loadFirst();
    vm().setSelectedFiscalYear(kYear2024);
    waitIdle(1);
    EXPECT_EQ(targets(), std::vector<std::string> {"/api/v1/reporting/kpis?fiscalYearId=2"});
    // The ledger holds no entry of 2024: its indicators are nothing, no banner.
    ASSERT_TRUE(vm().kpis());
    EXPECT_EQ(vm().kpis()->revenue, 0.0);
    EXPECT_FALSE(vm().errorMessage());
    // The same year again sends nothing and the change back to 2025 sends one request. Together
    // with the first change that makes the two that waitIdle(2) expects, as the log was not
    // cleared in between.
    vm().setSelectedFiscalYear(kYear2024);
    vm().setSelectedFiscalYear(kYear2025);
    waitIdle(2);
    EXPECT_EQ(reads("kpis"), 2u);
    EXPECT_TRUE(vm().kpis());

    // A year with id 0 sends nothing at all.
    server().clearRequests();
    vm().setSelectedFiscalYear(FiscalYearOption {0, "Tous"});
    EXPECT_FALSE(vm().isBusy());
    EXPECT_TRUE(server().requests().empty());
}

TEST_F(ReportingViewModelTest, LeavingDuringALoadIsSafe)
{
    // The delay of 200 ms holds the answer back long enough for the view model to be destroyed
    // while its load is waiting.
    server().reply("GET", "/api/v1/reporting/kpis", FakeReply::json(200, "{}").after(std::chrono::milliseconds(200)));
    auto task = vm().load();
    ASSERT_TRUE(rig->waitFor([&] { return reads("kpis") == 1; }));
    rig->vm.reset();
    // Runs the load to its end after its view model is gone. From there on the coroutine must not
    // touch any member.
    runTask(std::move(task));
}

// ---- Saved views -----------------------------------------------------------------------------------

TEST_F(ReportingViewModelTest, SavedViewRoundTrip)
{
    loadFirst();
    vm().setSelectedReport(ReportKind::generalLedger);
    waitIdle(1);
    // The trailing space is deliberate: the saved view must keep it, while the request made from
    // that view must send 512000 without it.
    vm().setGeneralLedgerAccountFilter(QStringLiteral("512000 "));
    vm().setShowSaveViewPrompt(true);
    vm().setNewViewName(QStringLiteral("  Banque mars  "));
    server().clearRequests();
    runTask(vm().saveCurrentView());

    const auto writes = rig->writes();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].target, "/api/v1/reporting/saved-views");
    // The body is compared as text, so the order of the keys counts too. The name is trimmed, the
    // account filter is not, the years travel as strings and the report type is the French title.
    EXPECT_EQ(writes[0].plainBody(),
              R"({"name":"Banque mars","report_type":"Grand livre","filters":{"accountNumber":"512000 ","compareFiscalYearId":"2","fiscalYearId":"3"}})");
    EXPECT_EQ(rig->lastToast(), QStringLiteral("Vue enregistrée."));
    EXPECT_FALSE(vm().showSaveViewPrompt());
    EXPECT_TRUE(vm().newViewName().isEmpty());
    ASSERT_EQ(vm().savedViews().size(), 5u);
    // A copy, since the view is applied further down, after more calls on the view model that owns
    // the list.
    const SavedReportViewDto saved = vm().savedViews().back();
    EXPECT_EQ(saved.name, "Banque mars");

    // Elsewhere, then back through the saved view: the same report and filters, one load.
    vm().setSelectedReport(ReportKind::ratios);
    vm().setSelectedFiscalYear(kYear2024);
    vm().setGeneralLedgerAccountFilter(QStringLiteral("401"));
    // Two reads are due, one for the switch to ratios and one for the year change; the filter
    // sends nothing. Waiting for both keeps a late request out of the log that is cleared next.
    ASSERT_TRUE(rig->waitFor([&] { return reads("ratios") == 2 && !vm().isBusy(); }));
    server().clearRequests();
    vm().applySavedView(saved);
    waitIdle(1);
    EXPECT_EQ(vm().selectedReport(), ReportKind::generalLedger);
    EXPECT_EQ(vm().selectedFiscalYear(), kYear2025);
    EXPECT_EQ(vm().compareFiscalYear(), kYear2024);
    EXPECT_EQ(vm().generalLedgerAccountFilter(), QStringLiteral("512000 "));
    // Applying the view changes the report, the year and the filter at once. Each change must not
    // load by itself: one request goes out, with all the restored values in it.
    EXPECT_EQ(targets(),
              std::vector<std::string> {"/api/v1/reporting/general-ledger?fiscalYearId=3&perPage=300&accountNumber=512000"});
    EXPECT_EQ(vm().generalLedger()->total, 124);
}

TEST_F(ReportingViewModelTest, SaveFilters)
{
    loadFirst();
    // A blank name sends nothing and keeps the prompt.
    vm().setShowSaveViewPrompt(true);
    vm().setNewViewName(QStringLiteral(" \t "));
    runTask(vm().saveCurrentView());
    EXPECT_TRUE(rig->writes().empty());
    EXPECT_TRUE(vm().showSaveViewPrompt());

    // Without years nor filter, the map is empty.
    vm().setSelectedFiscalYear(std::nullopt);
    vm().setCompareFiscalYear(std::nullopt);
    vm().setNewViewName(QStringLiteral("Vide"));
    runTask(vm().saveCurrentView());
    // The log still reaches back to the blank name, so a count of one also confirms that the
    // earlier attempt sent nothing.
    ASSERT_EQ(rig->writes().size(), 1u);
    EXPECT_EQ(rig->writes()[0].plainBody(), R"({"name":"Vide","report_type":"Tableau de bord","filters":{}})");

    // A refusal keeps the prompt and the typed name.
    server().reply("POST", "/api/v1/reporting/saved-views", FakeReply::error(409, "Ce nom est déjà pris."));
    vm().setShowSaveViewPrompt(true);
    // The successful save closed the prompt and emptied the name, so both are set again before the
    // refusal.
    vm().setNewViewName(QStringLiteral("Vide"));
    runTask(vm().saveCurrentView());
    EXPECT_EQ(rig->lastToast(), QStringLiteral("Impossible d'enregistrer la vue : Ce nom est déjà pris."));
    EXPECT_EQ(rig->lastToastType(), ToastType::error);
    EXPECT_TRUE(vm().showSaveViewPrompt());
    EXPECT_EQ(vm().newViewName(), QStringLiteral("Vide"));
}

TEST_F(ReportingViewModelTest, ApplyingViewsThatDoNotFullyRead)
{
    loadFirst();
    vm().setSelectedReport(ReportKind::balanceSheet);
    waitIdle(1);
    // A marker value: the last part of the test checks that a view without an account number
    // leaves it alone.
    vm().setGeneralLedgerAccountFilter(QStringLiteral("401"));

    // The filters are the raw JSON text of a view, or nullopt when it has none. They are parsed
    // only when the view is applied, so broken text can be passed here.
    const auto view = [](const char* type, std::optional<std::string> filters) {
        SavedReportViewDto v;
        v.id = 99;
        v.name = "Essai";
        v.reportType = type;
        v.filters = std::move(filters);
        return v;
    };
    struct Case {
        SavedReportViewDto view;
        bool applies;
        bool toast;
    };
    // Filters must be a JSON object whose values are strings. Text that is no JSON, the number 3
    // in place of "3", and an array are all turned down before anything on screen changes.
    const Case cases[] = {
        // Not one of the eight titles as written: nothing happens.
        {view("Grand Livre", std::nullopt), false, false},
        // Filters that do not read: an error, the report on screen stays.
        {view("Grand livre", "pas du json"), false, true},
        {view("Grand livre", R"({"fiscalYearId":3})"), false, true},
        {view("Grand livre", R"(["3"])"), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(*c.view.reportType + " " + c.view.filters.value_or("-"));
        server().clearRequests();
        // Toasts pile up over the cases, so each one is judged by the difference from this count.
        const auto toasts = rig->toast.toasts().size();
        vm().applySavedView(c.view);
        EXPECT_EQ(vm().selectedReport(), ReportKind::balanceSheet);
        EXPECT_FALSE(vm().isBusy());
        EXPECT_TRUE(server().requests().empty());
        EXPECT_EQ(rig->toast.toasts().size(), toasts + (c.toast ? 1 : 0));
    }
    EXPECT_TRUE(rig->lastToast().startsWith(QStringLiteral("Vue « Essai » illisible")));

    // An unknown year leaves the year and empties the comparison; a view equal to the screen still loads once.
    server().clearRequests();
    // The known years are 3 and 2, so "8" matches none and 2025 stays selected. The comparison
    // follows another rule: a value that leads to no year clears it.
    vm().applySavedView(view("Bilan", R"({"fiscalYearId":"8","compareFiscalYearId":"+8"})"));
    waitIdle(1);
    EXPECT_EQ(vm().selectedFiscalYear(), kYear2025);
    EXPECT_FALSE(vm().compareFiscalYear());
    EXPECT_EQ(vm().generalLedgerAccountFilter(), QStringLiteral("401"));
    vm().applySavedView(view("Bilan", std::nullopt));
    // Both views count towards the same log, cleared before the first one, hence two requests in
    // all.
    waitIdle(2);
    EXPECT_EQ(reads("balance-sheet"), 2u);
}

// ---- Export ------------------------------------------------------------------------------------------

TEST_F(ReportingViewModelTest, ExportWritesExactlyTheBytesReceived)
{
    loadFirst();
    QTemporaryDir dir;
    QString suggested;
    const QString target = dir.filePath(QStringLiteral("resultat.csv"));
    // The chooser stands in for the save dialog and records the proposed name. It holds references
    // to locals of this test, so no export may run once the test body has ended.
    vm().setSaveChooser([&](QString name) -> QCoro::Task<std::optional<QString>> {
        suggested = name;
        co_return target;
    });

    // Not exportable: nothing happens.
    runTask(vm().exportCurrentReport());
    EXPECT_TRUE(server().requests().empty());
    // The dashboard cannot be exported, and the name still being empty shows that the chooser was
    // not even asked.
    EXPECT_TRUE(suggested.isEmpty());

    vm().setSelectedReport(ReportKind::incomeStatement);
    waitIdle(1);
    server().clearRequests();
    runTask(vm().exportCurrentReport());
    EXPECT_EQ(targets(), std::vector<std::string> {"/api/v1/reporting/export?type=income-statement&fiscalYearId=3"});
    EXPECT_EQ(suggested, QStringLiteral("income-statement-Exercice 2025.csv"));
    // Opened without the Text flag, so Qt translates no line endings and the comparison is byte
    // for byte.
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().toStdString(), fake->exportBytes("income-statement", 3));
    EXPECT_EQ(rig->lastToast(), QStringLiteral("Export enregistré."));
    EXPECT_FALSE(vm().isExporting());
    EXPECT_EQ(fake->writes().back(), "GET /api/v1/reporting/export?type=income-statement&fiscalYearId=3 → 200");

    // A refused download, then a folder that cannot be written: French toasts, nothing stuck.
    server().reply("GET", "/api/v1/reporting/export", FakeReply::error(503, "Export en maintenance"));
    runTask(vm().exportCurrentReport());
    EXPECT_EQ(rig->lastToast(), QStringLiteral("Export impossible : Export en maintenance"));
    // The working download has to be back, so that the next failure comes from writing the file
    // and not from the server.
    resetScripts();
    // The folder "absent" is never created inside the temporary directory, so the file cannot be
    // opened for writing.
    vm().setSaveChooser([&](QString) -> QCoro::Task<std::optional<QString>> { co_return dir.filePath(QStringLiteral("absent/x.csv")); });
    runTask(vm().exportCurrentReport());
    // Only the start is compared; the rest of the message is left open.
    EXPECT_TRUE(rig->lastToast().startsWith(QStringLiteral("Export impossible : ")));
    EXPECT_EQ(rig->lastToastType(), ToastType::error);
    EXPECT_FALSE(vm().isExporting());

    // Cancelled: nothing written, no toast.
    const auto toasts = rig->toast.toasts().size();
    vm().setSaveChooser([](QString) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; });
    runTask(vm().exportCurrentReport());
    EXPECT_EQ(rig->toast.toasts().size(), toasts);
}

TEST(ReportingExportName, TheYearNameLeadsIntoNoFolder)
{
    // Slash and backslash each become a hyphen, so "../..\x" turns into "..-..-x". The dots may
    // stay, because without a separator they are only part of a file name.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"trial-balance", "Exercice 3", "trial-balance-Exercice 3.csv"},
        {"income-statement", "Exercice 2024/2025", "income-statement-Exercice 2024-2025.csv"},
        {"trial-balance", "../..\\x", "trial-balance-..-..-x.csv"},
    };
    for (const auto& [type, year, expected] : cases)
        EXPECT_EQ(ReportingViewModel::exportFileName(QString::fromUtf8(type), QString::fromUtf8(year)),
                  QString::fromUtf8(expected));
}

TEST(ReportKinds, TitlesReadBackExactly)
{
    for (ReportKind kind : allReportKinds())
        EXPECT_EQ(reportKindFromTitle(reportKindTitle(kind)), kind);
    // Guards the loop above, which would pass without checking anything if the list were empty.
    EXPECT_EQ(allReportKinds().size(), 8u);
    // The lookup is exact: a different case or a missing accent gives no kind. This is why a saved
    // view titled "Grand Livre" is ignored.
    EXPECT_FALSE(reportKindFromTitle(QStringLiteral("grand livre")));
    EXPECT_FALSE(reportKindFromTitle(QStringLiteral("Evolution")));
}

} // namespace
} // namespace vermix
