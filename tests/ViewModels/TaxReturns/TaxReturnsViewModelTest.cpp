// The tax-returns view model against the fake server's VAT history of
// Atelier Vert SARL: the loads, every write with its exact request, reload and
// toast, refusals and damaged answers that keep what the user typed, amounts
// typed in ways that do not read, and a validation pressed twice.

#include "ViewModels/TaxReturns/TaxReturnsViewModel.hpp"

#include "Models/NumberText.hpp"
#include "Models/WireReader.hpp"
#include "support/FakeServerTaxReturns.hpp"
#include "support/HeldAnswer.hpp"
#include "support/ModuleRig.hpp"
#include "support/RecordCompare.hpp"

#include <QFile>
#include <QTemporaryDir>

#include "support/TypedNumberCases.hpp"
#include "ViewModels/TypedAmount.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace vermix {
namespace {

using testing::FakeReply;
using testing::FakeTaxReturns;
using testing::ModuleRig;
using testing::RecordedRequest;
using testing::runTask;

// Each test gets a fixed day, a view model on its own fake server, and a handle on the server's
// records, so a test can compare what the screen holds with what the server stored. Some tests
// call SetUp again to start afresh in mid-test; nothing may therefore keep a reference into the
// rig across such a call.
class TaxReturnsViewModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The sample's own day, 20 June 2025: June's return is a saved draft, May's is validated.
        TaxReturnsViewModel::setTodayForTesting([] { return QDate(2025, 6, 20); });
        // The day is set before the rig builds its view model, whose reference date starts from
        // it. Installing the tax module inside the rig's callback also fills the handle on the
        // server's records.
        rig = std::make_unique<ModuleRig<TaxReturnsViewModel>>(
            [this](testing::FakeServer& server) { fake = testing::installTaxReturns(server); });
    }
    void TearDown() override
    {
        // The view model goes before the day is reset. That day is set on the class and not on an
        // instance, so leaving it in place would carry 20 June 2025 into later tests.
        rig.reset();
        TaxReturnsViewModel::setTodayForTesting({});
    }

    // These accessors follow the rig pointer at each call, so they stay right after a test
    // replaces the rig.
    TaxReturnsViewModel& vm() { return *rig->vm; }
    testing::FakeServer& server() { return *rig->server; }
    // The list is returned by value, so a test can clear the server's requests and still inspect
    // the writes it took earlier.
    std::vector<RecordedRequest> writes() const { return rig->writes(); }
    QString lastToast() const { return rig->lastToast(); }
    std::size_t periodReads() const { return rig->count("GET", "/api/v1/edi/tva/period"); }

    // Loads the June draft and then forgets the requests this took, so that the counts in a test
    // cover only its own actions. A failed assertion here returns from this helper only, not from
    // the calling test.
    void loadJune()
    {
        runTask(vm().load());
        ASSERT_TRUE(vm().tvaPeriod());
        ASSERT_EQ(vm().tvaPeriod()->periodStart, "2025-06-01");
        rig->server->clearRequests();
    }

    // The lookup's pointer is dereferenced unchecked: the code passed must be one the box table
    // knows.
    const VatBoxRow& row(const char* code) { return *vatBoxRow(QString::fromLatin1(code)); }

    std::unique_ptr<ModuleRig<TaxReturnsViewModel>> rig;
    std::shared_ptr<FakeTaxReturns> fake;
};

// ---- Loads -------------------------------------------------------------------------------------

// Status, configuration and years side by side, then the VAT tab's reads side
// by side (they need the configuration's regime).
TEST_F(TaxReturnsViewModelTest, FirstLoadReadsStatusConfigYearsThenTheVatTab)
{
    runTask(vm().load());

    std::vector<std::string> targets;
    for (const auto& r : server().requests())
        targets.push_back(r.target);
    // The size is asserted first because the ranges below split the list after its third entry.
    // Sets are compared, not lists: requests sent side by side may arrive in any order within
    // their group, but the first group must come wholly before the second.
    ASSERT_EQ(targets.size(), 6u);
    const std::set<std::string> first(targets.begin(), targets.begin() + 3);
    const std::set<std::string> then(targets.begin() + 3, targets.end());
    EXPECT_EQ(first, (std::set<std::string> {"/api/v1/edi/status", "/api/v1/edi/config", "/api/v1/fiscal-years"}));
    EXPECT_EQ(then, (std::set<std::string> {
                        "/api/v1/edi/tva/period?start=2025-06-01&end=2025-06-30&regime=monthly",
                        "/api/v1/edi/submissions?type=tva",
                        "/api/v1/edi/tva/credit-history?limit=12",
                    }));
    EXPECT_FALSE(vm().isBusy());
    EXPECT_EQ(vm().tvaPeriod()->periodLabel, "Juin 2025");
    EXPECT_EQ(vm().periodStatus(), QStringLiteral("draft"));
    // The draft declares the sales the ledger books: its revenue check agrees.
    EXPECT_EQ(vm().boxes().a1Ventes, 6610.0);
    EXPECT_EQ(vm().boxes().rate08Base, 6610.0);
    EXPECT_FALSE(vm().tvaPeriod()->revenueMismatch);
    // May's return left a credit that June's brings in.
    EXPECT_EQ(vm().boxes().line22CreditAnterieur, 186.67);
    EXPECT_EQ(vm().boxes().line28TvaNetteDue, 735.32);
    EXPECT_EQ(vm().tvaPeriod()->deadline, "2025-07-19");
    EXPECT_EQ(vm().selectedFiscalYearId(), 3);
    ASSERT_EQ(vm().fiscalYears().size(), 2u);
    EXPECT_EQ(vm().fiscalYears().front().id, 3);
    ASSERT_EQ(vm().submissions().size(), 12u);
    EXPECT_EQ(vm().submissions().front().periodLabel, "Juin 2025");
    // July's fixed-asset purchase left a credit that August used, the year before.
    ASSERT_EQ(vm().creditHistory().size(), 12u);
    // The credit history runs from oldest to newest, the reverse of the submissions above: entry 0
    // is July of the year before, entry 10 is May and entry 11 is June.
    EXPECT_EQ(vm().creditHistory()[0].creditAReporter, 1240.0);
    EXPECT_EQ(vm().creditHistory()[1].tvaNetteDue, 728.35);
    EXPECT_EQ(vm().creditHistory()[10].creditAReporter, 186.67);
    // Instalments belong to the simplified regime, so a monthly load must not ask for them.
    EXPECT_FALSE(vm().acomptes());
}

TEST_F(TaxReturnsViewModelTest, SimplifiedRegimeAsksTheMonthAndReadsTheYearAndItsInstalments)
{
    runTask(vm().load());
    server().clearRequests();
    vm().setTvaRegime(QStringLiteral("annual_simplified"));
    runTask(vm().loadForSelectedTab());

    std::set<std::string> targets;
    for (const auto& r : server().requests())
        targets.insert(r.target);
    // The three reads of the VAT tab plus the instalments. The period is still requested with
    // June's bounds and only the regime differs; it is the server's answer that widens it to the
    // whole year.
    EXPECT_EQ(server().requests().size(), 4u);
    EXPECT_EQ(targets.count("/api/v1/edi/tva/period?start=2025-06-01&end=2025-06-30&regime=annual_simplified"), 1u);
    EXPECT_EQ(targets.count("/api/v1/edi/tva/acomptes/2025"), 1u);
    EXPECT_EQ(vm().tvaPeriod()->periodStart, "2025-01-01");
    EXPECT_EQ(vm().tvaPeriod()->periodEnd, "2025-12-31");
    ASSERT_TRUE(vm().acomptes());
    EXPECT_EQ(vm().acomptes()->acomptes.size(), 2u);

    // "Annual_simplified" is not the regime: no instalments, the ones held stay.
    server().clearRequests();
    // The regime is compared with its exact case. The instalments still held afterwards are those
    // of the load before, not a new answer.
    vm().setTvaRegime(QStringLiteral("Annual_simplified"));
    runTask(vm().loadForSelectedTab());
    EXPECT_EQ(rig->count("GET", "/api/v1/edi/tva/acomptes/2025"), 0u);
    EXPECT_TRUE(vm().acomptes());
}

TEST_F(TaxReturnsViewModelTest, NavigationFollowsTheServerAcrossTheYearEnd)
{
    // Changing the day does not move a view model already built, so the rig is made again after
    // it. January is chosen because the step back crosses into another year.
    TaxReturnsViewModel::setTodayForTesting([] { return QDate(2026, 1, 20); });
    rig = std::make_unique<ModuleRig<TaxReturnsViewModel>>(
        [this](testing::FakeServer& server) { fake = testing::installTaxReturns(server); });
    runTask(vm().load());
    EXPECT_EQ(vm().tvaPeriod()->periodLabel, "Janvier 2026");

    runTask(vm().goToPreviousPeriod());
    EXPECT_EQ(vm().referenceDate(), QDate(2025, 12, 1));
    EXPECT_EQ(server().requests().back().target,
              "/api/v1/edi/tva/period?start=2025-12-01&end=2025-12-31&regime=monthly");

    // Changing the regime leaves the held period as monthly December until the next load. Its next
    // start, 1 January 2026, becomes the new reference date, and the bounds are then worked out
    // for the quarter holding that day: January to March.
    vm().setTvaRegime(QStringLiteral("quarterly"));
    runTask(vm().goToNextPeriod());
    EXPECT_EQ(server().requests().back().target,
              "/api/v1/edi/tva/period?start=2026-01-01&end=2026-03-31&regime=quarterly");
    EXPECT_EQ(vm().tvaPeriod()->periodLabel, "T1 2026");
}

TEST_F(TaxReturnsViewModelTest, NavigationWithoutANextDaySendsNothing)
{
    loadJune();
    // This answer is well-formed JSON, yet it must be refused as a whole. Applying part of it
    // would put October's label or empty boxes over the June draft on screen.
    server().reply("GET", "/api/v1/edi/tva/period",
                   FakeReply::json(200, R"({"status":"draft","period_start":"2025-10-01","period_end":"2025-10-31",)"
                                        R"("period_label":"Octobre 2025","regime":"monthly","previous_period_start":"",)"
                                        R"("previous_period_end":"","next_period_start":"2025-13-01",)"
                                        R"("next_period_end":"","deadline":"","expected_prior_credit":0,)"
                                        R"("prior_credit_mismatch":false,"booked_revenue":0,"revenue_mismatch":false,)"
                                        R"("boxes":{}})"));
    // A damaged answer: the period and its boxes stay as they were.
    runTask(vm().loadTvaPeriod());
    EXPECT_TRUE(lastToast().startsWith(QStringLiteral("Impossible de charger la déclaration de TVA : ")));
    EXPECT_EQ(vm().boxes().a1Ventes, 6610.0);
    EXPECT_FALSE(vm().isLoadingTva());

    // This answer is a copy of the good June period with one field emptied, so it loads normally.
    // The missing next start then leaves navigation nowhere to go: it must send nothing and keep
    // the reference date.
    TvaPeriodDto odd = *vm().tvaPeriod();
    odd.nextPeriodStart = "";
    server().reply("GET", "/api/v1/edi/tva/period", FakeReply::json(200, wire::writeRecord(odd)));
    runTask(vm().loadTvaPeriod());
    server().clearRequests();
    runTask(vm().goToNextPeriod());
    EXPECT_TRUE(server().requests().empty());
    EXPECT_EQ(vm().referenceDate(), QDate(2025, 6, 20));
}

TEST_F(TaxReturnsViewModelTest, TypedBoxesFollowTheRatesAndTheTotals)
{
    loadJune();
    vm().editRateBase(row("08"), 21340);
    // The tax follows the base at 20 %: 21340 gives 4268. Net of the same 400.01 and 186.67 of
    // deductions, 3681.32 remains due.
    EXPECT_EQ(vm().boxes().rate08Tax, 4268.0);
    EXPECT_EQ(vm().boxes().line16TotalTvaBrute, 4268.0);
    EXPECT_EQ(vm().boxes().line28TvaNetteDue, 3681.32);
    vm().editRateBase(row("9B"), 1.45);
    // At 10 %, 1.45 gives 0.145, which is rounded to the cent as 0.15 before it enters the total.
    // Totals therefore add rounded taxes.
    EXPECT_EQ(vm().boxes().rate9bTax, 0.15);
    EXPECT_EQ(vm().boxes().line16TotalTvaBrute, 4268.15);
    // A line without a rate keeps its tax and the totals.
    vm().editRateBase(row("13"), 500);
    EXPECT_EQ(vm().boxes().rate13Tax, 0.0);
    EXPECT_EQ(vm().boxes().line16TotalTvaBrute, 4268.15);
    vm().editRateTax(row("13"), 12.5);
    EXPECT_EQ(vm().boxes().line16TotalTvaBrute, 4280.65);
    // Frame A and the sub-amounts change no total.
    vm().editAmount(row("A1"), 25000);
    vm().editAmount(row("17"), 300);
    EXPECT_EQ(vm().boxes().line16TotalTvaBrute, 4280.65);
    vm().editAmount(row("22"), 100);
    EXPECT_EQ(vm().boxes().line23TotalDeductible, 500.01);
    EXPECT_EQ(vm().boxes().line32TotalAPayer, 3780.64);
}

// ---- Writes ------------------------------------------------------------------------------------

TEST_F(TaxReturnsViewModelTest, DraftSaveSendsEveryBoxThenReloadsSilently)
{
    loadJune();
    vm().editAmount(row("A1"), 9000);
    const auto id = runTask(vm().saveTvaDraft());

    // The save returns the id of the stored return. June already had a draft, so it keeps its id
    // 15 and no second return is made.
    EXPECT_EQ(id, 15);
    const auto w = writes();
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].method, "POST");
    EXPECT_EQ(w[0].target, "/api/v1/edi/tva/save?start=2025-06-01&end=2025-06-30");
    const auto sent = wire::readRecord<TvaBoxesDto>(w[0].plainBody());
    EXPECT_EQ(sent.a1Ventes, 9000.0);
    EXPECT_EQ(sent.rate08Tax, 1322.0);
    EXPECT_NE(w[0].plainBody().find("\"acomptes_tva_verses\":0"), std::string::npos);
    EXPECT_EQ(periodReads(), 1u);
    EXPECT_EQ(fake->vatBoxes("2025-06-01")->a1Ventes, 9000.0);
    // The period read again checks what was saved: 9 000 € declared against 6 610 € booked.
    EXPECT_TRUE(vm().tvaPeriod()->revenueMismatch);
    // A draft save that succeeds says nothing. The user sees only the figures read again, here
    // with the revenue check now failing.
    EXPECT_TRUE(rig->toast.toasts().empty());
    EXPECT_FALSE(vm().isSavingTva());
}

TEST_F(TaxReturnsViewModelTest, ValidationSavesValidatesAndMovesToTheNextPeriod)
{
    loadJune();
    runTask(vm().validateTvaDeclaration());

    const auto w = writes();
    // The order matters: the boxes on screen are saved first, and the id that the save answers is
    // the one validated. Validating alone would book the server's older figures.
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(w[0].target, "/api/v1/edi/tva/save?start=2025-06-01&end=2025-06-30");
    EXPECT_EQ(w[1].method, "POST");
    EXPECT_EQ(w[1].target, "/api/v1/edi/tva/15/validate");
    EXPECT_EQ(w[1].plainBody(), "{}");
    EXPECT_EQ(fake->vatStatus("2025-06-01"), "validated");
    EXPECT_EQ(lastToast(), QStringLiteral("Déclaration de TVA validée et comptabilisée."));
    // After validation the reference date is the first day of the next period, no longer the day
    // the test started from. July has no saved return yet, hence the status "new".
    EXPECT_EQ(vm().referenceDate(), QDate(2025, 7, 1));
    EXPECT_EQ(vm().tvaPeriod()->periodLabel, "Juillet 2025");
    EXPECT_EQ(vm().periodStatus(), QStringLiteral("new"));
    EXPECT_FALSE(vm().isValidatingTva());
    EXPECT_FALSE(vm().isSavingTva());
}

TEST_F(TaxReturnsViewModelTest, ValidationPressedTwiceValidatesOnce)
{
    loadJune();
    // Calling the coroutine already runs it up to its first wait, so the flag is set before the
    // event loop turns. The second call finds it set and must end without sending anything, not
    // even a save, since each save or validation would count as a write.
    auto first = vm().validateTvaDeclaration();
    auto second = vm().validateTvaDeclaration();
    EXPECT_TRUE(vm().isValidatingTva());
    runTask(std::move(second));
    runTask(std::move(first));

    EXPECT_EQ(rig->count("POST", "/api/v1/edi/tva/save"), 1u);
    EXPECT_EQ(rig->count("POST", "/api/v1/edi/tva/15/validate"), 1u);
    EXPECT_EQ(fake->writes().size(), 2u);
}

TEST_F(TaxReturnsViewModelTest, CancellationPdfInstalmentConfigAndHistoryWrites)
{
    loadJune();
    // How many requests were made when each success toast came: the toast comes
    // where the operation puts it, before or between its reloads.
    std::vector<std::pair<QString, std::size_t>> toastAt;
    std::size_t toasts = rig->toast.toasts().size();
    // Declared after the list and the counter that the handler captures by reference, so it is
    // destroyed before them and no late signal can reach dead locals.
    QObject scope; // ends the connection with the test
    QObject::connect(&rig->toast, &ToastService::changed, &scope, [&] {
        const auto& shown = rig->toast.toasts();
        // The signal also comes when a toast leaves, so only a list that has grown counts as a new
        // message. The newest toast is read at the front.
        if (shown.size() > toasts && shown.front().type == ToastType::success)
            toastAt.emplace_back(shown.front().message, server().requests().size());
        toasts = shown.size();
    });
    runTask(vm().goToPreviousPeriod()); // May, validated
    ASSERT_EQ(vm().periodStatus(), QStringLiteral("validated"));
    server().clearRequests();

    runTask(vm().unvalidateTvaDeclaration());
    auto w = writes();
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].method, "POST");
    EXPECT_EQ(w[0].target, "/api/v1/edi/tva/13/unvalidate");
    EXPECT_EQ(w[0].plainBody(), "{}");
    EXPECT_EQ(lastToast(), QStringLiteral("Validation annulée — l'écriture comptable a été retirée."));
    EXPECT_EQ(vm().periodStatus(), QStringLiteral("draft"));
    EXPECT_EQ(periodReads(), 1u);
    ASSERT_FALSE(toastAt.empty());
    // One request at that moment means that only the cancellation had been sent; the reads that
    // refresh the tab came after the message.
    EXPECT_EQ(toastAt.back().second, 1u); // before the period is read again

    server().clearRequests();
    // The first argument is the half of the year, which ends the path after the year itself. The
    // amount is written as a plain JSON number, 3368 without decimals.
    runTask(vm().validateAcompte(2, 3368));
    w = writes();
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].target, "/api/v1/edi/tva/acomptes/2025/2");
    EXPECT_EQ(w[0].plainBody(), R"({"amount":3368})");
    EXPECT_EQ(lastToast(), QStringLiteral("Acompte de TVA validé et comptabilisé."));
    EXPECT_EQ(rig->count("GET", "/api/v1/edi/tva/acomptes/2025"), 1u);
    EXPECT_EQ(toastAt.back(), std::make_pair(QStringLiteral("Acompte de TVA validé et comptabilisé."), std::size_t(1)));
    ASSERT_TRUE(vm().acomptes());
    EXPECT_EQ(vm().acomptes()->acomptes[1].status, "validated");

    server().clearRequests();
    vm().setEnvironment(QStringLiteral("production"));
    vm().setPartnerReference(QStringLiteral("EDI-7"));
    vm().setNotes(QString());
    vm().setTvaRegime(QStringLiteral("quarterly"));
    runTask(vm().saveConfig());
    w = writes();
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].method, "PUT");
    EXPECT_EQ(w[0].target, "/api/v1/edi/config");
    // The whole configuration is sent, including the empty notes and the active flag that the test
    // never touched; leaving a field out could not clear it on the server.
    EXPECT_EQ(w[0].plainBody(),
              R"({"environment":"production","partner_reference":"EDI-7","is_active":true,"notes":"","tva_regime":"quarterly"})");
    EXPECT_EQ(lastToast(), QStringLiteral("Configuration enregistrée."));
    // After the configuration and the status are read, before the period.
    EXPECT_EQ(toastAt.back(), std::make_pair(QStringLiteral("Configuration enregistrée."), std::size_t(3)));
    // The reference date is 1 May after the step back, so the new quarterly regime gives the
    // quarter from April to June.
    EXPECT_EQ(server().requests().back().target,
              "/api/v1/edi/tva/period?start=2025-04-01&end=2025-06-30&regime=quarterly");
    EXPECT_FALSE(vm().isSavingConfig());
}

TEST_F(TaxReturnsViewModelTest, DeletingADraftRemovesItsRowAndReloadsTheStatus)
{
    loadJune();
    ASSERT_EQ(vm().status()->draftSubmissionCount, 2); // June's VAT and the 2025 corporate tax
    // A copy is taken because the deletion removes this row from the list that a reference would
    // point into.
    const EdiSubmissionSummaryDto june = vm().submissions().front();
    runTask(vm().deleteSubmission(june));

    const auto w = writes();
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].method, "DELETE");
    EXPECT_EQ(w[0].target, "/api/v1/edi/submissions/15");
    EXPECT_EQ(vm().submissions().size(), 11u);
    EXPECT_EQ(vm().status()->draftSubmissionCount, 1);
    // The row is taken out of the held list without reading the history again, while the draft
    // count does come from a new status read: 2 becomes 1.
    EXPECT_EQ(rig->count("GET", "/api/v1/edi/submissions"), 0u);
    EXPECT_EQ(lastToast(), QStringLiteral("Brouillon supprimé."));

    // A validated return is refused: the list stays.
    runTask(vm().deleteSubmission(vm().submissions().front()));
    EXPECT_EQ(lastToast(), QStringLiteral("Suppression impossible : Seuls les brouillons peuvent être supprimés."));
    EXPECT_EQ(vm().submissions().size(), 11u);
}

// A write on a return changes its row of the history (and, for VAT, its
// point of the credit history): the tab reads them again with its form, and
// shows at once what a fresh screen shows.
TEST_F(TaxReturnsViewModelTest, AWriteOnAReturnShowsItsNewStatusInTheHistory)
{
    loadJune();
    // A missing row gives an empty optional, which differs from every expected status, so a return
    // that vanished from the history fails the check.
    const auto statusOf = [this](std::int64_t id) -> std::optional<std::string> {
        for (const auto& s : vm().submissions())
            if (s.id == id)
                return s.status;
        return std::nullopt;
    };
    // The id is a function because the new July draft only receives one when the write has run; it
    // must be asked for after the write.
    struct Case {
        const char* name;
        DeclarationTab tab;
        std::function<void()> write;
        std::function<std::int64_t()> id;
        const char* status;
    };
    // The cases share one view model and must run in this order. Validating June moves the tab to
    // July, so the cancellation steps back to June first, and the draft case then steps forward to
    // a July never saved. The corporate-tax cancellation likewise needs the validation before it.
    const std::vector<Case> cases {
        {"VAT validation", DeclarationTab::tva, [&] { runTask(vm().validateTvaDeclaration()); }, [] { return 15; },
         "validated"},
        {"VAT cancellation", DeclarationTab::tva,
         [&] {
             runTask(vm().goToPreviousPeriod()); // back to June, validated
             runTask(vm().unvalidateTvaDeclaration());
         },
         [] { return 15; }, "draft"},
        {"VAT draft of a new period", DeclarationTab::tva,
         [&] {
             runTask(vm().goToNextPeriod());
             ASSERT_FALSE(vm().tvaPeriod()->id);
             runTask(vm().saveTvaDraft());
         },
         [&] { return vm().tvaPeriod()->id.value_or(-1); }, "draft"},
        {"corporate-tax validation", DeclarationTab::is_, [&] { runTask(vm().validateIsDeclaration()); },
         [] { return 31; }, "validated"},
        {"corporate-tax cancellation", DeclarationTab::is_, [&] { runTask(vm().unvalidateIsDeclaration()); },
         [] { return 31; }, "draft"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Selecting a tab starts its own loads. They must finish before the requests are cleared,
        // or their reads would be counted as those of the write.
        if (vm().selectedTab() != c.tab) {
            vm().setSelectedTab(c.tab);
            ASSERT_TRUE(ModuleRig<TaxReturnsViewModel>::waitFor(
                [&] { return !vm().isLoadingSubmissions() && !vm().isLoadingIs() && !vm().isLoadingTva(); }));
        }
        server().clearRequests();
        // An assertion inside the lambda only leaves the lambda, so its failure has to be caught
        // here to stop the test.
        ASSERT_NO_FATAL_FAILURE(c.write());
        EXPECT_FALSE(vm().isLoadingSubmissions());
        EXPECT_EQ(statusOf(c.id()), std::optional<std::string>(c.status));
        const std::size_t creditReads = rig->count("GET", "/api/v1/edi/tva/credit-history");
        if (c.tab == DeclarationTab::tva) {
            EXPECT_GE(creditReads, 1u);
        } else {
            EXPECT_EQ(creditReads, 0u);
        }

        // A second view model on the same server stands for a screen just opened. Its tab is
        // chosen before the load so that it reads the same history; equal lists then show that the
        // first one holds nothing stale.
        const std::unique_ptr<TaxReturnsViewModel> fresh = rig->makeViewModel();
        fresh->setSelectedTab(c.tab);
        runTask(fresh->load());
        EXPECT_TRUE(testing::sameValue(vm().submissions(), fresh->submissions()));
        if (c.tab == DeclarationTab::tva) {
            EXPECT_TRUE(testing::sameValue(vm().creditHistory(), fresh->creditHistory()));
        }
    }
}

// The history read after a write is the one of the tab on screen when it is read.
TEST_F(TaxReturnsViewModelTest, AVatWriteEndingOnTheCorporateTaxTabLeavesItsHistoryThere)
{
    loadJune();
    auto validating = vm().validateTvaDeclaration();
    {
        // The server holds its answer to the validation until this block closes. The tab is
        // changed only once that request has arrived, and the block closes only once the
        // corporate-tax tab has loaded, so the VAT write surely ends on the other tab.
        testing::HeldAnswer held(server(), "POST", "/api/v1/edi/tva/15/validate");
        ASSERT_TRUE(ModuleRig<TaxReturnsViewModel>::waitFor([&] { return rig->count("POST", "/api/v1/edi/tva/15/validate") == 1; }));
        vm().setSelectedTab(DeclarationTab::is_);
        ASSERT_TRUE(ModuleRig<TaxReturnsViewModel>::waitFor([&] { return !vm().isLoadingSubmissions() && vm().isEstimate(); }));
    }
    runTask(std::move(validating));
    ASSERT_EQ(fake->vatStatus("2025-06-01"), "validated");
    // An empty list would let the loop below pass without checking anything.
    ASSERT_FALSE(vm().submissions().empty());
    for (const auto& s : vm().submissions())
        EXPECT_EQ(s.declarationType, std::optional<std::string>("is"));
}

// A draft deleted from the history may be the return the tab shows: the form
// no longer shows it as a draft, and its point leaves the credit history.
TEST_F(TaxReturnsViewModelTest, DeletingTheDraftOnScreenShowsItsTabWithoutIt)
{
    loadJune();
    ASSERT_EQ(vm().periodStatus(), QStringLiteral("draft"));
    // The June return is looked up by id rather than by position, and the assertion below keeps
    // the end iterator from being dereferenced.
    const auto june = std::find_if(vm().submissions().begin(), vm().submissions().end(),
                                   [](const EdiSubmissionSummaryDto& s) { return s.id == 15; });
    ASSERT_NE(june, vm().submissions().end());
    runTask(vm().deleteSubmission(*june));
    EXPECT_EQ(lastToast(), QStringLiteral("Brouillon supprimé."));
    EXPECT_EQ(vm().periodStatus(), QStringLiteral("new"));
    // The period itself stays on screen, but without an id: nothing is left on the server to
    // validate or export until a draft is saved again.
    EXPECT_FALSE(vm().tvaPeriod()->id);

    vm().setSelectedTab(DeclarationTab::is_);
    ASSERT_TRUE(ModuleRig<TaxReturnsViewModel>::waitFor([&] { return !vm().isLoadingSubmissions() && vm().isEstimate(); }));
    ASSERT_EQ(vm().isEstimate()->id, std::optional<std::int64_t>(31));
    runTask(vm().deleteSubmission(vm().submissions().front()));
    EXPECT_EQ(lastToast(), QStringLiteral("Brouillon supprimé."));
    // An estimate exists without a stored return, so deleting the draft only removes its id.
    EXPECT_FALSE(vm().isEstimate()->id);

    const std::unique_ptr<TaxReturnsViewModel> fresh = rig->makeViewModel();
    runTask(fresh->load());
    EXPECT_TRUE(testing::sameValue(*vm().tvaPeriod(), *fresh->tvaPeriod()));
    EXPECT_TRUE(testing::sameValue(vm().creditHistory(), fresh->creditHistory()));
}

TEST_F(TaxReturnsViewModelTest, LedgerPrefillFillsFourBoxesAndRecomputes)
{
    loadJune();
    vm().editRateBase(row("08"), 1000);
    vm().editAmount(row("20"), 0);
    vm().editRateBase(row("09"), 100);
    runTask(vm().recalculateFromLedger());

    // A single read and no write: the pre-fill changes the boxes on screen and leaves the stored
    // draft alone.
    ASSERT_EQ(server().requests().size(), 1u);
    EXPECT_EQ(server().requests()[0].target, "/api/v1/edi/tva/ledger-values?start=2025-06-01&end=2025-06-30");
    EXPECT_EQ(vm().boxes().rate08Base, 6610.0);
    EXPECT_EQ(vm().boxes().rate08Tax, 1322.0);
    EXPECT_EQ(vm().boxes().line20AutresBiensServices, 400.01);
    EXPECT_EQ(vm().boxes().rate09Tax, 5.5);
    EXPECT_EQ(vm().boxes().line16TotalTvaBrute, 1327.5);
    EXPECT_EQ(vm().boxes().line28TvaNetteDue, 740.82);
    // One set of sales: the pre-fill's base is the draft's A1.
    EXPECT_EQ(vm().boxes().a1Ventes, vm().boxes().rate08Base);
    EXPECT_EQ(lastToast(), QStringLiteral("Montants recalculés depuis la comptabilité."));
    EXPECT_FALSE(vm().isRecalculating());
}

TEST_F(TaxReturnsViewModelTest, LedgerAnswerForAPeriodLeftMeanwhileIsDropped)
{
    loadJune();
    // The delay of 400 ms keeps the ledger's answer on its way while the tab moves to July. Its
    // odd figures would be recognisable if they reached July's boxes.
    server().reply("GET", "/api/v1/edi/tva/ledger-values",
                   FakeReply::json(200, R"({"collected_vat_total":1,"collected_vat_base20":5,"deductible_other":0,)"
                                        R"("deductible_fixed_assets":0})")
                       .after(std::chrono::milliseconds(400)));
    auto prefill = vm().recalculateFromLedger();
    runTask(vm().goToNextPeriod());
    runTask(std::move(prefill));
    EXPECT_EQ(vm().tvaPeriod()->periodLabel, "Juillet 2025");
    EXPECT_EQ(vm().boxes().rate08Tax, 0.0);
    // Dropping the answer must still clear the busy flag, or the pre-fill would stay blocked.
    EXPECT_FALSE(vm().isRecalculating());
}

TEST_F(TaxReturnsViewModelTest, PdfIsWrittenWhereTheUserChooses)
{
    loadJune();
    QTemporaryDir dir;
    QString suggested;
    const QString target = dir.filePath(QStringLiteral("juin.pdf"));
    vm().setSaveChooser([&](QString name) -> QCoro::Task<std::optional<QString>> {
        suggested = name;
        co_return target;
    });
    runTask(vm().downloadTvaPdf());

    EXPECT_EQ(server().requests().back().target, "/api/v1/edi/tva/15/pdf");
    // The suggested name is built from the period's start, whereas the request goes by the id of
    // the saved return.
    EXPECT_EQ(suggested, QStringLiteral("TVA_2025-06-01.pdf"));
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("%PDF-1.4"));
    EXPECT_EQ(lastToast(), QStringLiteral("PDF enregistré."));
    EXPECT_FALSE(vm().isDownloadingPdf());

    // Cancelled: nothing written, nothing said.
    const std::size_t toastsBefore = rig->toast.toasts().size();
    // An empty optional is how the chooser says that the user cancelled; it is neither a success
    // nor an error.
    vm().setSaveChooser([](QString) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; });
    runTask(vm().downloadTvaPdf());
    EXPECT_EQ(rig->toast.toasts().size(), toastsBefore);
    EXPECT_FALSE(vm().isDownloadingPdf());

    // A folder that cannot be written: the write fails with a French toast.
    vm().setSaveChooser([&](QString) -> QCoro::Task<std::optional<QString>> {
        // The subfolder does not exist, so the PDF arrives but cannot be opened for writing. That
        // failure is reported under the same heading as a failed download.
        co_return dir.filePath(QStringLiteral("absent/juin.pdf"));
    });
    runTask(vm().downloadTvaPdf());
    EXPECT_TRUE(lastToast().startsWith(QStringLiteral("Téléchargement impossible : ")));

    // A period never saved: only the hint.
    runTask(vm().goToNextPeriod());
    server().clearRequests();
    runTask(vm().downloadTvaPdf());
    EXPECT_TRUE(server().requests().empty());
    EXPECT_EQ(lastToast(), QStringLiteral("Enregistrez d'abord un brouillon pour pouvoir exporter le PDF."));
}

TEST_F(TaxReturnsViewModelTest, CorporateTaxSaveValidateAndCancel)
{
    loadJune();
    vm().setSelectedTab(DeclarationTab::is_);
    // The tab change loads the estimate and the history at its own pace; both have to be in before
    // the requests are cleared.
    ASSERT_TRUE(ModuleRig<TaxReturnsViewModel>::waitFor([&] { return vm().isEstimate() && !vm().isLoadingSubmissions(); }));
    EXPECT_EQ(vm().validatedAmountText(), QStringLiteral("9581.05"));
    server().clearRequests();

    // A decimal comma is accepted and sent as the JSON number 4500.5. After the reload the field
    // shows the server's amount again, with a point and two decimals: 4500.50.
    vm().setValidatedAmountText(QStringLiteral("4500,50"));
    vm().setIsNotes(QString());
    runTask(vm().validateIsDeclaration());
    auto w = writes();
    // As for VAT, the typed amount is saved first and the saved return is validated after it.
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(w[0].target, "/api/v1/edi/is/save");
    EXPECT_EQ(w[0].plainBody(), R"({"fiscal_year_id":3,"validated_amount":4500.5,"notes":""})");
    EXPECT_EQ(w[1].target, "/api/v1/edi/is/31/validate");
    EXPECT_EQ(w[1].plainBody(), "{}");
    EXPECT_EQ(lastToast(), QStringLiteral("Déclaration d'IS validée et comptabilisée."));
    EXPECT_EQ(vm().isEstimate()->status, "validated");
    EXPECT_EQ(vm().validatedAmountText(), QStringLiteral("4500.50"));

    server().clearRequests();
    runTask(vm().unvalidateIsDeclaration());
    w = writes();
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].target, "/api/v1/edi/is/31/unvalidate");
    EXPECT_EQ(lastToast(), QStringLiteral("Validation annulée — l'écriture comptable a été retirée."));
    EXPECT_EQ(fake->isStatus(3), "draft");
}

// ---- Refusals, damaged answers and bad input -------------------------------------------------------

TEST_F(TaxReturnsViewModelTest, RefusedWritesKeepWhatWasTypedAndSayWhy)
{
    // Each case cans one answer for a method and path, runs one action and names the toast it must
    // raise. That toast is compared as a beginning only, because damaged answers end with the
    // reader's own words.
    struct Case {
        const char* name;
        const char* method;
        const char* path;
        FakeReply reply;
        std::function<QCoro::Task<>(TaxReturnsViewModel&)> run;
        QString toast;
    };
    const std::vector<Case> cases {
        {"draft save refused", "POST", "/api/v1/edi/tva/save", FakeReply::error(503, "Service indisponible."),
         [](TaxReturnsViewModel& v) -> QCoro::Task<> { co_await v.saveTvaDraft(); },
         QStringLiteral("Enregistrement impossible : Service indisponible.")},
        {"draft save answered with damage", "POST", "/api/v1/edi/tva/save", FakeReply::json(200, "[1, 2]"),
         [](TaxReturnsViewModel& v) -> QCoro::Task<> { co_await v.validateTvaDeclaration(); },
         QStringLiteral("Enregistrement impossible : ")},
        {"validation refused", "POST", "/api/v1/edi/tva/{id}/validate",
         FakeReply::error(409, "Écriture impossible : exercice clôturé."),
         [](TaxReturnsViewModel& v) { return v.validateTvaDeclaration(); },
         QStringLiteral("Validation impossible : Écriture impossible : exercice clôturé.")},
        {"instalment refused", "POST", "/api/v1/edi/tva/acomptes/{year}/{half}",
         FakeReply::error(422, "Montant refusé."),
         [](TaxReturnsViewModel& v) { return v.validateAcompte(1, 10); },
         QStringLiteral("Validation de l'acompte impossible : Montant refusé.")},
        {"configuration refused", "PUT", "/api/v1/edi/config", FakeReply::error(500, "Erreur interne."),
         [](TaxReturnsViewModel& v) { return v.saveConfig(); },
         QStringLiteral("Enregistrement impossible : Erreur interne.")},
        {"ledger damaged", "GET", "/api/v1/edi/tva/ledger-values", FakeReply::json(200, "{\"collected_vat_total\":"),
         [](TaxReturnsViewModel& v) { return v.recalculateFromLedger(); }, QStringLiteral("Calcul impossible : ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture is rebuilt for each case, so a canned refusal or a typed box cannot leak
        // into the next one.
        SetUp();
        loadJune();
        const bool configCase = std::string(c.name) == "configuration refused";
        // This amount is typed and never saved. Finding it afterwards shows that no reload
        // replaced the user's input after the failure.
        vm().editAmount(row("A1"), 22222.22);
        if (configCase)
            vm().setTvaRegime(QStringLiteral("quarterly"));
        server().reply(c.method, c.path, c.reply);
        runTask(c.run(vm()));
        EXPECT_TRUE(lastToast().startsWith(c.toast)) << lastToast().toStdString();
        EXPECT_EQ(rig->lastToastType(), ToastType::error);
        EXPECT_EQ(vm().boxes().a1Ventes, 22222.22);
        EXPECT_EQ(vm().tvaRegime(), configCase ? QStringLiteral("quarterly") : QStringLiteral("monthly"));
        EXPECT_EQ(vm().referenceDate(), QDate(2025, 6, 20));
        // The validation request may go out only when the save before it succeeded. In the case
        // where the save's answer is damaged, the chain must stop there, so no validation is
        // counted.
        EXPECT_EQ(rig->count("POST", "/api/v1/edi/tva/15/validate") > 0, std::string(c.name) == "validation refused");
        EXPECT_NE(fake->vatStatus("2025-06-01"), "validated");
        EXPECT_FALSE(vm().isAnyWriteRunning());
        TearDown();
    }
    // The framework still runs its own TearDown after the test body, so the fixture is put back in
    // the state that SetUp leaves.
    SetUp();
}

TEST_F(TaxReturnsViewModelTest, AmountsThatDoNotReadAreReportedAndNothingIsSent)
{
    loadJune();
    vm().setSelectedTab(DeclarationTab::is_);
    ASSERT_TRUE(ModuleRig<TaxReturnsViewModel>::waitFor([&] { return vm().isEstimate() && !vm().isLoadingIs(); }));
    server().clearRequests();

    // The corporate-tax amount and the instalments read every typed text as the shared reader does.
    for (const auto& c : testing::typedAmountCases()) {
        SCOPED_TRACE(c.text.toStdString());
        server().clearRequests();
        vm().setValidatedAmountText(c.text);
        runTask(vm().saveIsDeclaration());
        // The last argument is the amount proposed for the instalment, used when the text is
        // empty. An empty corporate-tax amount counts as 0 instead, hence the two different
        // fallbacks below.
        runTask(vm().validateAcompteText(2, c.text, 3368));
        if (c.value || c.empty) {
            std::string amount;
            // The expected number is written by the application's own formatter, so the comparison
            // does not depend on how a double is spelled here.
            numtext::appendJsonNumber(amount, c.value.value_or(0));
            std::string instalment;
            numtext::appendJsonNumber(instalment, c.value.value_or(3368));
            ASSERT_EQ(writes().size(), 2u);
            // The comma after the amount makes the match cover the whole number: without it, 12
            // would also be found at the start of 125.
            EXPECT_NE(writes()[0].plainBody().find(R"("validated_amount":)" + amount + ","), std::string::npos)
                << writes()[0].plainBody();
            EXPECT_EQ(writes()[1].plainBody(), R"({"amount":)" + instalment + "}");
        } else {
            EXPECT_TRUE(writes().empty());
            EXPECT_EQ(lastToast(), readTypedAmount(c.text).refusal);
            // The refused text stays in the field as typed, so the user can correct it.
            EXPECT_EQ(vm().validatedAmountText(), c.text);
        }
    }
    EXPECT_EQ(fake->isStatus(3), "draft");
    SetUp();
    loadJune();

    // A VAT box left with unreadable text: no draft, no validation.
    server().clearRequests();
    // The text holds the letter O in place of a zero. The boxes keep only numbers, so the
    // unreadable text is noted apart, and one such note blocks both the save and the validation
    // until it is cleared for the same row and flag.
    vm().noteUnreadableBox(row("20"), false, QStringLiteral("61O,40"));
    runTask(vm().validateTvaDeclaration());
    EXPECT_TRUE(writes().empty());
    EXPECT_EQ(lastToast(), QStringLiteral("Saisie invalide : « 61O,40 » n'est pas un nombre."));
    vm().clearUnreadableBox(row("20"), false);
    EXPECT_EQ(runTask(vm().saveTvaDraft()), 15);
}

TEST_F(TaxReturnsViewModelTest, FailedEstimateOfAnotherYearIsNotShownForIt)
{
    loadJune();
    vm().setSelectedTab(DeclarationTab::is_);
    ASSERT_TRUE(ModuleRig<TaxReturnsViewModel>::waitFor([&] { return vm().isEstimate() && !vm().isLoadingIs(); }));
    // The failure is set up only after the first year's estimate has loaded, so there is an old
    // figure that could wrongly stay on screen.
    server().reply("GET", "/api/v1/edi/is/estimate", FakeReply::error(500, "Calcul indisponible."));
    vm().chooseFiscalYear(2);
    ASSERT_TRUE(ModuleRig<TaxReturnsViewModel>::waitFor([&] { return !vm().isLoadingIs(); }));
    EXPECT_EQ(lastToast(), QStringLiteral("Impossible de charger l'estimation IS : Calcul indisponible."));
    // The earlier year's estimate is dropped although the new read failed; otherwise its amounts
    // would appear under the year just chosen. With no estimate held there is no id either, so the
    // cancellation below sends nothing.
    EXPECT_FALSE(vm().isEstimate());
    server().clearRequests();
    runTask(vm().unvalidateIsDeclaration());
    EXPECT_TRUE(writes().empty());
}

TEST_F(TaxReturnsViewModelTest, LeavingTheScreenDuringALoadEndsQuietly)
{
    // The load has started and waits for its answers when the view model is destroyed. The rig
    // itself stays, so the server and the toasts outlive the task, which must still run to its end
    // without touching the destroyed object.
    auto load = vm().load();
    rig->vm.reset();
    runTask(std::move(load));
    SUCCEED();
}

} // namespace
} // namespace vermix
