// Clicks at one spot on the HR rows' workflow buttons, as the window system
// gives them at laptop size: a payslip's « Valider » gives way to « Marquer
// payé » at the same place, and no click made there with the pointer still
// marks it paid; a click after the pointer left and came back does, and a
// validation refused once is tried again by a click at the same spot.

#include "Views/Hr/HrView.hpp"

#include "Views/DesignSystem/GlassRowList.hpp"
#include "Views/DesignSystem/PillTabBar.hpp"
#include "Views/Hr/HrListSection.hpp"
#include "Views/Hr/HrRowList.hpp"
#include "Models/WireReader.hpp"
#include "Models/WireWriter.hpp"
#include "support/DoubleClick.hpp"
#include "support/FakeServerHr.hpp"
#include "support/HeldAnswer.hpp"
#include "support/ModuleRig.hpp"
#include "support/ScreenFrame.hpp"

#include <QDialog>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <functional>
#include <optional>

#include <gtest/gtest.h>

namespace vermix {
namespace {

using testing::FakeReply;
using testing::FakeServer;
using testing::settleEvents;

constexpr const char* kValidate = "/api/v1/hr/payslips/511/validate";
constexpr const char* kMarkPaid = "/api/v1/hr/payslips/511/mark-paid";

// A list tab of the HR screen at 1280×720, the fake server's answers
// following each record's status (`serve` may change how it answers first).
struct HrTabScreen {
    std::shared_ptr<testing::FakeHr> hr;
    testing::ModuleRig<HrViewModel> rig {[this](FakeServer& server) { hr = testing::installHr(server); }};
    HrView* view = new HrView(*rig.vm);
    testing::ScreenFrame frame {view, {.size = QSize(1280, 720), .scrolls = true}};
    HrListSection* section = nullptr;

    explicit HrTabScreen(HrTab tab, const std::function<void(FakeServer&)>& serve = {})
    {
        if (serve)
            serve(*rig.server);
        testing::runTask(rig.vm->load());
        const auto& tabs = allHrTabs();
        const int index = int(std::find(tabs.begin(), tabs.end(), tab) - tabs.begin());
        frame.click(view->tabBar(), view->tabBar()->tabRect(index).center());
        section = view->section(tab);
        EXPECT_TRUE(testing::waitUntil([&] { return section->model()->rowCount() > 0; }));
        settleEvents();
    }

    GlassRowList* list() const { return section->list(); }

    int rowOf(std::int64_t id) const
    {
        for (int row = 0; row < section->model()->rowCount(); ++row)
            if (section->model()->record(row).id == id)
                return row;
        return -1;
    }

    // The middle of record `id`'s button `action`, on the screen, brought into view.
    QPoint button(std::int64_t id, const QString& action) const
    {
        const QRect rect = list()->buttonRect(rowOf(id), action);
        EXPECT_FALSE(rect.isEmpty()) << action.toStdString();
        frame.bringIntoView(list()->viewport(), rect.center());
        return list()->viewport()->mapToGlobal(list()->buttonRect(rowOf(id), action).center());
    }

    // Whether record `id`'s button `action` stands under `global`.
    bool standsAt(std::int64_t id, const QString& action, const QPoint& global) const
    {
        const int row = rowOf(id);
        return row >= 0 && list()->buttonRect(row, action).contains(list()->viewport()->mapFromGlobal(global));
    }

    // Record `id`'s button `action` in the list's viewport, brought into view.
    QRect buttonRect(std::int64_t id, const QString& action) const
    {
        button(id, action);
        return list()->buttonRect(rowOf(id), action);
    }

    bool idle() const { return testing::exchangesDone(*rig.api) && !rig.vm->isAnyWriteRunning(); }

    std::vector<std::string> written() const
    {
        std::vector<std::string> out;
        for (const auto& request : rig.writes())
            out.push_back(request.method + " " + request.target);
        return out;
    }
};

// The payslips tab; payslip 511 is a draft.
struct PayslipsScreen : HrTabScreen {
    PayslipsScreen()
        : HrTabScreen(HrTab::payslips)
    {
    }
    QPoint button(const QString& action) const { return HrTabScreen::button(511, action); }
    bool standsAt(const QString& action, const QPoint& global) const { return HrTabScreen::standsAt(511, action, global); }
};

// Clicked again at one spot with the pointer still, at any pace, « Valider »
// validates once and « Marquer payé », come to its place, marks nothing.
TEST(HrWorkflowClicksTest, ClicksAtOneSpotOnValiderValidateOnceAndNeverMarkThePayslipPaid)
{
    for (const testing::ClicksAtOneSpot& c : testing::kClicksAtOneSpot) {
        SCOPED_TRACE(c.what);
        PayslipsScreen screen;
        const QPoint spot = screen.button(QStringLiteral("validate"));
        EXPECT_TRUE(testing::playClicksAtOneSpot(spot, c, [&] {
            return screen.idle() && screen.standsAt(QStringLiteral("mark-paid"), spot);
        }));
        ASSERT_TRUE(testing::waitUntil([&] { return screen.idle(); }));
        settleEvents();
        EXPECT_EQ(screen.rig.count("POST", kValidate), 1u);
        EXPECT_EQ(screen.rig.count("POST", kMarkPaid), 0u);
        EXPECT_EQ(screen.hr->payslip(511)->status, "validated");
        EXPECT_TRUE(screen.standsAt(QStringLiteral("mark-paid"), spot)) << "« Marquer payé » left the spot";
    }
}

// Once the pointer has left the spot and come back, one click on « Marquer
// payé » marks the payslip paid at once, with no question.
TEST(HrWorkflowClicksTest, AClickAfterThePointerLeftAndCameBackMarksThePayslipPaid)
{
    PayslipsScreen screen;
    const QPoint spot = screen.button(QStringLiteral("validate"));
    const testing::DoubleClick click(screen.frame.root(), screen.frame.root().mapFromGlobal(spot), 700);
    click.first();
    ASSERT_TRUE(testing::waitUntil([&] { return screen.idle() && screen.standsAt(QStringLiteral("mark-paid"), spot); }));
    click.leaveAndComeBack();
    click.second();
    ASSERT_TRUE(testing::waitUntil([&] { return screen.hr->payslip(511)->status == "paid" && screen.idle(); }));
    EXPECT_EQ(screen.rig.count("POST", kValidate), 1u);
    EXPECT_EQ(screen.rig.count("POST", kMarkPaid), 1u);
    EXPECT_EQ(screen.rig.lastToast(), QStringLiteral("Bulletin mis à jour."));
}

// A validation refused once stays « Valider » under the pointer: a click at
// the same spot, the pointer still, tries again; « Marquer payé », come in
// its place, then waits for the pointer to leave.
TEST(HrWorkflowClicksTest, AClickAtTheSpotOfARefusedValidationTriesItAgain)
{
    PayslipsScreen screen;
    const FakeServer::Handler accept = screen.rig.server->handlerFor("POST", kValidate);
    auto refused = std::make_shared<std::atomic<int>>(0);
    screen.rig.server->handle("POST", kValidate, [accept, refused](const testing::RecordedRequest& request) {
        if (refused->fetch_add(1) == 0)
            return FakeReply::error(500, "Service indisponible.");
        return accept(request);
    });
    const QPoint spot = screen.button(QStringLiteral("validate"));
    const int first = QTest::lastMouseTimestamp + QTest::mouseDoubleClickInterval;
    testing::pointerArrivesAt(spot, first);
    testing::sendLeftButton(QEvent::MouseButtonPress, spot, first);
    testing::sendLeftButton(QEvent::MouseButtonRelease, spot, first + 20);
    ASSERT_TRUE(testing::waitUntil([&] { return screen.idle() && screen.rig.count("POST", kValidate) == 1; }));
    settleEvents();
    EXPECT_EQ(screen.rig.lastToast(), QStringLiteral("Action impossible : Service indisponible."));
    ASSERT_TRUE(screen.standsAt(QStringLiteral("validate"), spot));

    for (const int later : {700, 1400}) {
        testing::sendLeftButton(QEvent::MouseButtonPress, spot, first + later);
        testing::sendLeftButton(QEvent::MouseButtonRelease, spot, first + later + 20);
        ASSERT_TRUE(testing::waitUntil([&] { return screen.idle(); }));
        settleEvents();
    }
    QTest::lastMouseTimestamp = first + 1420 + QTest::mouseDoubleClickInterval;
    EXPECT_EQ(screen.rig.count("POST", kValidate), 2u);
    EXPECT_EQ(screen.rig.count("POST", kMarkPaid), 0u);
    EXPECT_EQ(screen.hr->payslip(511)->status, "validated");
    EXPECT_TRUE(screen.standsAt(QStringLiteral("mark-paid"), spot));
}

// The leaves listed pending first, as a server may list them: once a leave is
// approved it moves down and the next one moves up.
void listPendingLeavesFirst(FakeServer& server)
{
    const FakeServer::Handler served = server.handlerFor("GET", "/api/v1/hr/leaves");
    server.handle("GET", "/api/v1/hr/leaves", [served](const testing::RecordedRequest& request) {
        FakeReply reply = served(request);
        auto list = wire::readRecord<HrLeavesListDto>(reply.body);
        std::stable_partition(list.leaves->begin(), list.leaves->end(),
                              [](const HrLeaveDto& leave) { return leave.status == "pending"; });
        reply.body = wire::writeRecord(list);
        return reply;
    });
}

// A server may list the requests still to decide first: once a leave is
// approved it moves down and the next pending request's « Approuver » comes
// to its place. Clicks at one spot approve the one aimed at and no other.
TEST(HrWorkflowClicksTest, ClicksAtOneSpotOnApprouverApproveOneLeaveWhenTheListPutsPendingRequestsFirst)
{
    for (const testing::ClicksAtOneSpot& c : testing::kClicksAtOneSpot) {
        SCOPED_TRACE(c.what);
        HrTabScreen screen(HrTab::leaves, listPendingLeavesFirst);
        ASSERT_EQ(screen.rowOf(55), 0);
        ASSERT_EQ(screen.rowOf(52), 1);
        const QPoint spot = screen.button(55, QStringLiteral("approve"));
        EXPECT_TRUE(testing::playClicksAtOneSpot(spot, c, [&] {
            return screen.idle() && screen.standsAt(52, QStringLiteral("approve"), spot);
        }));
        ASSERT_TRUE(testing::waitUntil([&] { return screen.idle(); }));
        EXPECT_EQ(screen.written(), std::vector<std::string> {"POST /api/v1/hr/leaves/55/approve"});
        EXPECT_EQ(screen.hr->leave(52)->status, "pending");
    }
}

// ---- A painted button acts when pressed and let go on it -----------------------------------------

// A pending leave's « Approuver » and « Refuser » stand a few pixels apart:
// a press on one and a release on the other, or a press beside a button
// slid onto it, carries out nothing; a drift that stays inside the pressed
// button acts on it once.
TEST(HrWorkflowClicksTest, APaintedButtonActsOnlyWhenPressedAndLetGoOnIt)
{
    using Spot = std::function<QPoint(const HrTabScreen&)>;
    const auto approve = [](const HrTabScreen& s) { return s.buttonRect(55, QStringLiteral("approve")); };
    const auto refuse = [](const HrTabScreen& s) { return s.buttonRect(55, QStringLiteral("refuse")); };
    const auto onScreen = [](const HrTabScreen& s, const QPoint& local) { return s.list()->viewport()->mapToGlobal(local); };
    struct Case {
        const char* what;
        Spot press;
        Spot release;
        std::vector<std::string> writes;
    };
    const Case cases[] {
        {"« Approuver » let go 6 px over « Refuser »",
         [&](const HrTabScreen& s) { return onScreen(s, QPoint(approve(s).right() - 1, approve(s).center().y())); },
         [&](const HrTabScreen& s) { return onScreen(s, QPoint(approve(s).right() + 5, approve(s).center().y())); },
         {}},
        {"« Approuver » let go 8 px over « Refuser »",
         [&](const HrTabScreen& s) { return onScreen(s, QPoint(approve(s).right() - 1, approve(s).center().y())); },
         [&](const HrTabScreen& s) { return onScreen(s, QPoint(approve(s).right() + 7, approve(s).center().y())); },
         {}},
        {"« Refuser » let go 6 px over « Approuver »",
         [&](const HrTabScreen& s) { return onScreen(s, QPoint(refuse(s).left() + 1, refuse(s).center().y())); },
         [&](const HrTabScreen& s) { return onScreen(s, QPoint(refuse(s).left() - 5, refuse(s).center().y())); },
         {}},
        {"« Refuser » let go 8 px over « Approuver »",
         [&](const HrTabScreen& s) { return onScreen(s, QPoint(refuse(s).left() + 1, refuse(s).center().y())); },
         [&](const HrTabScreen& s) { return onScreen(s, QPoint(refuse(s).left() - 7, refuse(s).center().y())); },
         {}},
        {"pressed 6 px beside « Approuver », let go on it",
         [&](const HrTabScreen& s) { return onScreen(s, QPoint(approve(s).left() - 6, approve(s).center().y())); },
         [&](const HrTabScreen& s) { return onScreen(s, approve(s).center()); },
         {}},
        {"pressed on the row's text, let go on « Approuver »",
         [&](const HrTabScreen& s) { return onScreen(s, QPoint(s.list()->visualRect(s.list()->model()->index(s.rowOf(55), 0)).left() + 40, approve(s).center().y())); },
         [&](const HrTabScreen& s) { return onScreen(s, approve(s).center()); },
         {}},
        {"« Approuver » with a 6 px drift inside it",
         [&](const HrTabScreen& s) { return onScreen(s, approve(s).center() - QPoint(3, 0)); },
         [&](const HrTabScreen& s) { return onScreen(s, approve(s).center() + QPoint(3, 0)); },
         {"POST /api/v1/hr/leaves/55/approve"}},
        {"« Refuser » with a 6 px drift inside it",
         [&](const HrTabScreen& s) { return onScreen(s, refuse(s).center() + QPoint(3, 0)); },
         [&](const HrTabScreen& s) { return onScreen(s, refuse(s).center() - QPoint(3, 0)); },
         {"POST /api/v1/hr/leaves/55/refuse"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HrTabScreen screen(HrTab::leaves);
        screen.button(55, QStringLiteral("approve")); // brought into view
        const QPoint press = c.press(screen);
        const QPoint release = c.release(screen);
        const int at = QTest::lastMouseTimestamp + QTest::mouseDoubleClickInterval;
        testing::pointerArrivesAt(press, at);
        testing::driftingClick(press, release - press, at);
        QTest::lastMouseTimestamp = at + 20 + QTest::mouseDoubleClickInterval;
        ASSERT_TRUE(testing::waitUntil([&] { return screen.idle(); }));
        settleEvents();
        EXPECT_EQ(screen.written(), c.writes);
        EXPECT_EQ(screen.hr->leave(55)->status, c.writes.empty() ? "pending" : c.writes.front().ends_with("approve") ? "approved" : "refused");
    }
}

// A button held while the list is drawn anew (the answer to the click before
// it arriving): let go on the same button of the same record, it acts; let go
// where the reload brought another record, nothing acts.
TEST(HrWorkflowClicksTest, AButtonHeldWhileTheListIsDrawnAnewActsOnlyOnItsOwnRecord)
{
    const struct {
        const char* what;
        HrTab tab;
        std::function<void(FakeServer&)> serve;
        QString action;
        std::int64_t first;
        std::int64_t held;
        bool heldStaysThere; // the held record's button is still under the pointer after the reload
        std::vector<std::string> writes;
    } cases[] {
        {"a payslip's « Valider », the next one's held", HrTab::payslips, {}, QStringLiteral("validate"), 511, 512, true,
         {"POST /api/v1/hr/payslips/511/validate", "POST /api/v1/hr/payslips/512/validate"}},
        {"a leave's « Approuver », the next one's held as the list moves", HrTab::leaves, listPendingLeavesFirst,
         QStringLiteral("approve"), 55, 52, false, {"POST /api/v1/hr/leaves/55/approve"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HrTabScreen screen(c.tab, c.serve);
        const QPoint first = screen.button(c.first, c.action);
        const QPoint held = screen.button(c.held, c.action);
        const std::string firstPath = c.writes.front().substr(5);
        std::optional<testing::HeldAnswer> answer(std::in_place, *screen.rig.server, "POST", firstPath);
        const int at = QTest::lastMouseTimestamp + QTest::mouseDoubleClickInterval;
        testing::pointerArrivesAt(first, at);
        testing::sendLeftButton(QEvent::MouseButtonPress, first, at);
        testing::sendLeftButton(QEvent::MouseButtonRelease, first, at + 20);
        ASSERT_TRUE(testing::waitUntil([&] { return screen.rig.vm->isAnyWriteRunning(); }));
        testing::pointerArrivesAt(held, at + 300);
        testing::sendLeftButton(QEvent::MouseButtonPress, held, at + 300);
        const QSignalSpy reloads(screen.section->model(), &QAbstractItemModel::modelReset);
        answer->letGo();
        ASSERT_TRUE(testing::waitUntil([&] { return screen.idle() && reloads.count() > 0; }));
        settleEvents();
        ASSERT_EQ(screen.HrTabScreen::standsAt(c.held, c.action, held), c.heldStaysThere);
        testing::sendLeftButton(QEvent::MouseButtonRelease, held, at + 900);
        QTest::lastMouseTimestamp = at + 900 + QTest::mouseDoubleClickInterval;
        ASSERT_TRUE(testing::waitUntil([&] { return screen.idle(); }));
        settleEvents();
        EXPECT_EQ(screen.written(), c.writes);
    }
}

} // namespace
} // namespace vermix
