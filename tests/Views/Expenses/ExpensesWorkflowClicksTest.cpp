// Clicks at one spot on an expense report's sheet, as the window system gives
// them on a laptop screen: a draft's « Supprimer » closes the sheet over the
// list of reports, and a draft's « Soumettre » gives way to « Approuver » for
// a manager; a report's row opens its sheet, whose « Approuver » can stand
// over the row. No click made there with the pointer still opens another
// report or approves; one after the pointer left acts at once.

#include "Views/Expenses/ExpenseReportsView.hpp"

#include "Views/Expenses/ReportDetailSheet.hpp"
#include "Views/Expenses/ReportsListSection.hpp"
#include "support/DoubleClick.hpp"
#include "support/FakeServerExpenses.hpp"
#include "support/LaptopScreen.hpp"
#include "support/ModuleRig.hpp"
#include "support/ScreenFrame.hpp"

#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include <functional>
#include <optional>

#include <gtest/gtest.h>

namespace vermix {
namespace {

using testing::FakeServer;
using testing::settleEvents;
using testing::standsAt;

constexpr const char* kReports = "/api/v1/expenses/reports";
constexpr const char* kReadReport = "/api/v1/expenses/reports/{id}";

std::string reportPath(std::int64_t id, const char* action = "")
{
    return std::string(kReports) + "/" + std::to_string(id) + action;
}

// The expense reports of a manager (Claire Martin, an owner) on the laptop
// screen, the window as large as it, the fake server's answers following each
// report's status.
struct ReportsScreen {
    std::shared_ptr<testing::FakeExpenses> fake;
    testing::ModuleRig<ExpenseReportsViewModel> rig {[this](FakeServer& server) { fake = testing::installExpenses(server); }};
    ExpenseReportsView* view = new ExpenseReportsView(*rig.vm);
    testing::ScreenFrame frame {view, {.size = QSize(1280, 720), .scrolls = true}};

    ReportsScreen() { testing::showOnLaptopScreen(frame.root()); }

    ExpenseReportsViewModel& vm() const { return *rig.vm; }

    void load()
    {
        testing::runTask(vm().load());
        ASSERT_TRUE(testing::waitUntil([&] { return idle(); }));
        settleEvents();
    }

    bool idle() const
    {
        return testing::exchangesDone(*rig.api) && !vm().isAnyWriteRunning() && !vm().isLoadingReports()
            && !vm().isLoadingDetail() && !vm().isBusy();
    }

    // A draft of Claire's for `period`, with `lines` meals, made through the service.
    std::int64_t draft(const std::string& period, int lines)
    {
        ExpenseReportBody body;
        body.userId = 1;
        body.periodLabel = period;
        const ExpenseReportDto report = testing::runTask(rig.api->post<ExpenseReportDto>(QString::fromLatin1(kReports), body));
        for (int i = 0; i < lines; ++i) {
            ExpenseLineBody line;
            line.category = "meal";
            line.expenseDate = "2025-11-0" + std::to_string(1 + i % 9);
            line.description = "Déjeuner client " + std::to_string(i + 1);
            line.amount = 18.4 + i;
            (void)testing::runTask(
                rig.api->post<ExpenseLineDto>(QString::fromStdString(reportPath(report.id, "/lines")), line));
        }
        return report.id;
    }

    // Drafts from May to September besides the sample's reports, so that the
    // list runs under the foot of a draft's sheet: May's, with one meal, first.
    std::int64_t draftsOfTheYear()
    {
        for (const char* period : {"Juin 2025", "Juillet 2025", "Août 2025", "Septembre 2025"})
            draft(period, 0);
        return draft("Mai 2025", 1);
    }

    // The tab of the reports to approve, once its list has come.
    void showToApprove()
    {
        vm().setSelectedTab(ExpenseTab::toApprove);
        ASSERT_TRUE(testing::waitUntil([&] { return idle() && view->pendingSection()->model()->rowCount() > 0; }));
        settleEvents();
    }

    // The report whose row stands in front at `global`, or -1.
    std::int64_t reportAt(const QPoint& global) const
    {
        ReportsListSection* mine = view->myReportsSection();
        GlassRowList* list = mine->list();
        if (testing::windowAt(global) != &frame.root() || !list->isVisible())
            return -1;
        const QPoint at = list->viewport()->mapFromGlobal(global);
        const QModelIndex index = list->indexAt(at);
        if (!index.isValid() || !list->buttonRect(index.row(), ReportRowDelegate::kOpen).contains(at))
            return -1;
        return mine->model()->record(index.row()).id;
    }

    // The sheet of report `id`, opened and in front.
    ReportDetailSheet* open(std::int64_t id)
    {
        testing::runTask(vm().openReportDetail(id));
        EXPECT_TRUE(testing::waitUntil([&] {
            return idle() && view->detailSheet() && view->detailSheet()->report().id == id
                && view->detailSheet()->isVisible();
        }));
        settleEvents();
        ReportDetailSheet* sheet = view->detailSheet();
        EXPECT_TRUE(sheet && testing::activateWindowOf(sheet));
        rig.server->clearRequests();
        return sheet;
    }
};

// Clicked again at one spot with the pointer still, at any pace, a draft's
// « Supprimer » deletes it once; the list of reports, come under the pointer
// as the sheet closed, opens none of them.
TEST(ExpensesWorkflowClicksTest, ClicksAtOneSpotOnSupprimerDeleteTheDraftOnceAndOpenNoOtherReport)
{
    for (const testing::ClicksAtOneSpot& c : testing::kClicksAtOneSpot) {
        SCOPED_TRACE(c.what);
        ReportsScreen screen;
        const std::int64_t gone = screen.draftsOfTheYear();
        ASSERT_NO_FATAL_FAILURE(screen.load());
        ReportDetailSheet* sheet = screen.open(gone);
        ASSERT_TRUE(sheet);
        const QPoint spot = sheet->deleteButton()->mapToGlobal(sheet->deleteButton()->rect().center());
        EXPECT_TRUE(testing::playClicksAtOneSpot(spot, c, [&] {
            return screen.idle() && !screen.view->sheet() && screen.reportAt(spot) >= 0;
        }));
        ASSERT_TRUE(testing::waitUntil([&] { return screen.idle(); }));
        settleEvents();
        EXPECT_EQ(screen.rig.count("DELETE", reportPath(gone).c_str()), 1u);
        EXPECT_EQ(screen.rig.count("DELETE", kReadReport), 1u);
        EXPECT_EQ(screen.rig.count("GET", kReadReport), 0u);
        EXPECT_EQ(screen.view->sheet(), nullptr);
        EXPECT_FALSE(screen.fake->report(gone).has_value());
    }
}

// Once the pointer has left the spot and come back, one click opens the
// report whose row stands there, at once.
TEST(ExpensesWorkflowClicksTest, AClickAfterThePointerLeftAndCameBackOpensTheReportUnderIt)
{
    ReportsScreen screen;
    const std::int64_t gone = screen.draftsOfTheYear();
    ASSERT_NO_FATAL_FAILURE(screen.load());
    ReportDetailSheet* sheet = screen.open(gone);
    ASSERT_TRUE(sheet);
    const testing::DoubleClick click(*sheet->deleteButton(), {}, 700);
    click.first();
    std::int64_t under = -1;
    ASSERT_TRUE(testing::waitUntil([&] {
        under = screen.reportAt(click.global());
        return screen.idle() && !screen.view->sheet() && under >= 0;
    }));
    click.leaveAndComeBack();
    click.second();
    ASSERT_TRUE(testing::waitUntil([&] {
        return screen.idle() && screen.view->detailSheet() && screen.view->detailSheet()->report().id == under;
    }));
    EXPECT_EQ(screen.rig.count("DELETE", kReadReport), 1u);
}

// A manager's own draft, its lines filling the sheet: clicked again at one
// spot with the pointer still, at any pace, « Soumettre » submits it once and
// « Approuver », come to its place, approves nothing.
TEST(ExpensesWorkflowClicksTest, ClicksAtOneSpotOnSoumettreSubmitOnceAndNeverApprove)
{
    for (const testing::ClicksAtOneSpot& c : testing::kClicksAtOneSpot) {
        SCOPED_TRACE(c.what);
        ReportsScreen screen;
        const std::int64_t id = screen.draft("Décembre 2025", 8);
        ASSERT_NO_FATAL_FAILURE(screen.load());
        ReportDetailSheet* sheet = screen.open(id);
        ASSERT_TRUE(sheet);
        const QPoint spot = sheet->submitButton()->mapToGlobal(sheet->submitButton()->rect().center());
        EXPECT_TRUE(testing::playClicksAtOneSpot(spot, c, [&] {
            return screen.idle() && sheet->report().status == "submitted" && standsAt(sheet->approveButton(), spot);
        }));
        ASSERT_TRUE(testing::waitUntil([&] { return screen.idle(); }));
        settleEvents();
        EXPECT_EQ(screen.rig.count("POST", reportPath(id, "/submit").c_str()), 1u);
        EXPECT_EQ(screen.rig.count("POST", "/api/v1/expenses/reports/{id}/approve"), 0u);
        EXPECT_EQ(screen.fake->report(id)->status, "submitted");
        EXPECT_TRUE(standsAt(sheet->approveButton(), spot)) << "« Approuver » left the spot";
    }
}

// The report a place is played on, and the spot clicked.
struct Target {
    std::int64_t report = -1;
    QPoint spot;
};

// A report to approve whose sheet, opened, has its « Approuver » over the
// report's row, and the middle of that overlap, on `screen` at its tab of
// reports to approve: each sheet measured once it is in front, and closed
// again before the clicks are played.
Target rowUnderApprove(ReportsScreen& screen)
{
    GlassRowList* list = screen.view->pendingSection()->list();
    const QRect shown = testing::globalRect(*screen.frame.scrollArea()->viewport());
    for (int row = 0; row < list->model()->rowCount(); ++row) {
        const QRect open = list->buttonRect(row, ReportRowDelegate::kOpen);
        const QRect rowRect = QRect(list->viewport()->mapToGlobal(open.topLeft()), open.size()) & shown;
        const std::int64_t id = screen.view->pendingSection()->model()->record(row).id;
        ReportDetailSheet* sheet = screen.open(id);
        if (!sheet)
            break;
        const QRect under = testing::globalRect(*sheet->approveButton()) & rowRect;
        const QPointer<ReportDetailSheet> measured(sheet);
        screen.vm().setActiveSheet(std::nullopt);
        EXPECT_TRUE(testing::waitUntil([&] { return !screen.view->sheet() && !measured; }));
        settleEvents();
        if (!under.isEmpty())
            return {id, under.center()};
    }
    ADD_FAILURE() << "no report's « Approuver » stands over its row";
    return {};
}

bool sheetOf(const ReportsScreen& s, std::int64_t report)
{
    return s.idle() && s.view->detailSheet() && s.view->detailSheet()->report().id == report
        && s.view->detailSheet()->isVisible();
}

// A control whose act puts another act's control at its spot.
struct Place {
    const char* what;
    // Brings the loaded screen to where the control is offered; answers the report and the spot clicked.
    std::function<Target(ReportsScreen&)> prepare;
    // The first act done, and the other act's control under the pointer.
    std::function<bool(const ReportsScreen&, std::int64_t report, const QPoint&)> changed;
    // The first act done once, and nothing else written.
    std::function<bool(const ReportsScreen&, std::int64_t report)> firstActedOnce;
    // The act of the control that came.
    std::function<bool(const ReportsScreen&, std::int64_t report)> otherActed;
};

const Place kPlaces[] = {
    {"a report's row opens its sheet, « Approuver » over the row",
     [](ReportsScreen& s) {
         s.showToApprove();
         const Target target = rowUnderApprove(s);
         s.rig.server->clearRequests();
         return target;
     },
     [](const ReportsScreen& s, std::int64_t report, const QPoint& spot) {
         return sheetOf(s, report) && standsAt(s.view->detailSheet()->approveButton(), spot);
     },
     [](const ReportsScreen& s, std::int64_t report) { return sheetOf(s, report) && s.rig.writes().empty(); },
     [](const ReportsScreen& s, std::int64_t report) {
         return s.rig.count("POST", reportPath(report, "/approve").c_str()) > 0;
     }},
};

// A place's checks on the report its clicks aim at.
struct OnReport {
    const Place& place;
    std::int64_t report;
    bool changed(const ReportsScreen& s, const QPoint& spot) const { return place.changed(s, report, spot); }
    bool firstActedOnce(const ReportsScreen& s) const { return place.firstActedOnce(s, report); }
    bool otherActed(const ReportsScreen& s) const { return place.otherActed(s, report); }
};

// Clicked again at one spot with the pointer still, at any pace, each control
// acts once, and the control that came to its place does nothing.
TEST(ExpensesWorkflowClicksTest, ClicksAtOneSpotActOnceAndNeverReachTheControlThatCame)
{
    for (const Place& place : kPlaces) {
        for (const testing::ClicksAtOneSpot& c : testing::kClicksAtOneSpot) {
            SCOPED_TRACE(std::string(place.what) + ", " + c.what);
            ReportsScreen screen;
            ASSERT_NO_FATAL_FAILURE(screen.load());
            const Target target = place.prepare(screen);
            ASSERT_GE(target.report, 0);
            testing::expectOneActAtOneSpot(screen, OnReport {place, target.report}, target.spot, c);
        }
    }
}

// Once the pointer has left the spot and come back, one click on the control
// that came acts at once.
TEST(ExpensesWorkflowClicksTest, AClickAfterThePointerLeftAndCameBackActsAtOnce)
{
    for (const Place& place : kPlaces) {
        SCOPED_TRACE(place.what);
        ReportsScreen screen;
        ASSERT_NO_FATAL_FAILURE(screen.load());
        const Target target = place.prepare(screen);
        ASSERT_GE(target.report, 0);
        testing::expectTheActThatCameAfterLeaving(screen.frame.root(), screen, OnReport {place, target.report}, target.spot);
    }
}

} // namespace
} // namespace vermix
