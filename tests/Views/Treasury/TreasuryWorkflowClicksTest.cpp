// Clicks at one spot on the treasury screen, as the window system gives them
// at laptop size. The rules sheet's « Enregistrer » closes its editor at once
// and the next rule's row slides up under it; a rule's pencil, below another
// rule's open editor, moves the rule up and puts its own « Enregistrer » where
// the pencil was; « Synchroniser », emptied while it works, lets « Règles »
// slide over its left part. No click made there with the pointer still
// reaches what came; a click after the pointer left and came back does.

#include "Views/Treasury/TreasuryView.hpp"

#include "Views/DesignSystem/DesignSystem.hpp"
#include "Views/Treasury/BankRulesSheet.hpp"
#include "support/DoubleClick.hpp"
#include "support/HeldAnswer.hpp"
#include "support/FakeServerAccounting.hpp"
#include "support/FakeServerTreasury.hpp"
#include "support/ModuleRig.hpp"
#include "support/ScreenFrame.hpp"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <optional>
#include <utility>

#include <gtest/gtest.h>

namespace vermix {
namespace {

using testing::FakeServer;
using testing::globalRect;
using testing::settleEvents;

constexpr const char* kRules = "/api/v1/accounting/bank-rules";
constexpr const char* kSync = "/api/v1/treasury/sync";

// A painted control of a rule's card: the rule and the control's id.
struct RuleControl {
    std::int64_t rule;
    QString id;
    bool operator==(const RuleControl&) const = default;
};

// The treasury screen at 1280×720, the bank connected, the fake server's
// answers following the rules and accounts it keeps.
struct TreasuryScreen {
    testing::ModuleRig<TreasuryViewModel> rig {[](FakeServer& server) {
        testing::installAccounting(server);
        testing::installTreasury(server);
    }};
    TreasuryView* view = new TreasuryView(*rig.vm);
    testing::ScreenFrame frame {view, {.size = QSize(1280, 720), .scrolls = true}};

    TreasuryScreen()
    {
        rig.vm->setToday([] { return QDate(2025, 4, 20); });
        testing::runTask(rig.vm->load());
        EXPECT_TRUE(testing::waitUntil([&] {
            return !rig.vm->isLoadingTransactions() && !rig.vm->monthGroups().empty() && testing::exchangesDone(*rig.api);
        }));
        EXPECT_TRUE(testing::activateWindowOf(&frame.root()));
        settleEvents();
    }

    // Opens the rules sheet with the server's five rules, in front.
    BankRulesSheet& openRules()
    {
        frame.click(view->rulesButton());
        EXPECT_TRUE(testing::waitUntil([&] {
            return view->rulesSheet() && view->rulesSheet()->isVisible() && !rig.vm->rules().isLoading()
                && view->rulesSheet()->model()->rowCount() == 5 && testing::exchangesDone(*rig.api);
        }));
        EXPECT_TRUE(testing::activateWindowOf(view->rulesSheet()));
        settleEvents();
        return *view->rulesSheet();
    }

    std::int64_t ruleAt(int row) const { return view->rulesSheet()->model()->ruleAt(row).id; }

    // The painted control of a card under `global`, when the rules stand there.
    std::optional<RuleControl> controlAt(const QPoint& global) const
    {
        BankRulesSheet* sheet = view->rulesSheet();
        GlassRowList* list = sheet->listView();
        if (sheet->childAt(sheet->mapFromGlobal(global)) != list->viewport())
            return std::nullopt;
        const QPoint at = list->viewport()->mapFromGlobal(global);
        const QModelIndex index = list->indexAt(at);
        for (const QString id : {QStringLiteral("active"), QStringLiteral("edit"), QStringLiteral("delete")})
            if (index.isValid() && list->buttonRect(index.row(), id).contains(at))
                return RuleControl {sheet->model()->ruleAt(index.row()).id, id};
        return std::nullopt;
    }

    // Whether the open editor of `rule` shows its « Enregistrer » under `global`.
    bool saveOfAt(std::int64_t rule, const QPoint& global) const
    {
        BankRulesSheet* sheet = view->rulesSheet();
        return sheet->isEditorOpen() && sheet->model()->editingId() == rule
            && sheet->childAt(sheet->mapFromGlobal(global)) == sheet->saveButton();
    }

    bool idle() const
    {
        return testing::exchangesDone(*rig.api) && !rig.vm->rules().isLoading() && !rig.vm->rules().isAnyWriteRunning();
    }

    std::vector<std::string> writes() const
    {
        std::vector<std::string> out;
        for (const auto& request : rig.writes())
            out.push_back(request.method + " " + request.target);
        return out;
    }
};

std::string ruleWrite(const char* method, std::int64_t rule)
{
    return std::string(method) + " " + kRules + "/" + std::to_string(rule);
}

// Where `control` of the rule at `row` stands once the open editor above it
// has closed (its row moved up by the editor's height), under the open
// editor's « Enregistrer »: the middle of the overlap, on the screen.
QPoint underSave(const BankRulesSheet& sheet, int row, QRect (*control)(const QRect&))
{
    GlassRowList* list = sheet.listView();
    const QRect moved = list->visualRect(sheet.model()->index(row)).translated(0, -BankRuleDelegate::kEditorHeight);
    const QRect rect = control(moved);
    const QRect shared = globalRect(*sheet.saveButton()) & QRect(list->viewport()->mapToGlobal(rect.topLeft()), rect.size());
    EXPECT_FALSE(shared.isEmpty()) << "the control does not come under « Enregistrer »";
    return shared.center();
}

// Clicked again at one spot with the pointer still, at any pace, the open
// editor's « Enregistrer » saves its rule once; the next rule's switch,
// pencil or bin, slid up under it, gets no click.
TEST(TreasuryWorkflowClicksTest, ClicksAtOneSpotOnARulesEnregistrerSaveItOnceAndReachNothingOfTheNextRule)
{
    const struct {
        const char* what;
        QString id;
        QRect (*rect)(const QRect&);
    } controls[] = {
        {"the switch", QStringLiteral("active"), &BankRuleDelegate::switchRect},
        {"the pencil", QStringLiteral("edit"), &BankRuleDelegate::pencilRect},
        {"the bin", QStringLiteral("delete"), &BankRuleDelegate::trashRect},
    };
    for (const auto& control : controls) {
        for (const testing::ClicksAtOneSpot& c : testing::kClicksAtOneSpot) {
            SCOPED_TRACE(std::string(control.what) + ", " + c.what);
            TreasuryScreen screen;
            BankRulesSheet& sheet = screen.openRules();
            sheet.toggleEditor(1);
            settleEvents();
            ASSERT_TRUE(sheet.isEditorOpen());
            const std::int64_t edited = screen.ruleAt(1);
            const std::int64_t next = screen.ruleAt(2);
            const QPoint spot = underSave(sheet, 2, control.rect);
            ASSERT_TRUE(screen.saveOfAt(edited, spot));
            screen.rig.server->clearRequests();
            EXPECT_TRUE(testing::playClicksAtOneSpot(spot, c, [&] {
                return screen.idle() && !screen.writes().empty() && !sheet.isEditorOpen()
                    && screen.controlAt(spot) == RuleControl {next, control.id};
            }));
            ASSERT_TRUE(testing::waitUntil([&] { return screen.idle(); }));
            settleEvents();
            EXPECT_EQ(screen.writes(), std::vector<std::string> {ruleWrite("PUT", edited)});
            EXPECT_FALSE(sheet.isEditorOpen());
            EXPECT_EQ(screen.controlAt(spot), (RuleControl {next, control.id})) << "the next rule left the spot";
        }
    }
}

// The rule at row 0 with its editor open; the pencil of the rule below.
struct PencilBelowAnEditor {
    TreasuryScreen screen;
    BankRulesSheet& sheet = screen.openRules();
    std::int64_t below = 0;
    QPoint spot;

    PencilBelowAnEditor()
    {
        sheet.toggleEditor(0);
        settleEvents();
        EXPECT_TRUE(sheet.isEditorOpen());
        below = screen.ruleAt(1);
        const QRect pencil = sheet.listView()->buttonRect(1, QStringLiteral("edit"));
        spot = sheet.listView()->viewport()->mapToGlobal(pencil.center());
        EXPECT_EQ(screen.controlAt(spot), (RuleControl {below, QStringLiteral("edit")}));
        screen.rig.server->clearRequests();
    }

    // The rule below moved up, its own editor open with « Enregistrer » at the spot.
    bool saveCame() const { return screen.saveOfAt(below, spot); }
};

// Clicked again at one spot with the pointer still, at any pace, the pencil
// of a rule below an open editor opens that rule's editor; its
// « Enregistrer », come to the spot, saves nothing.
TEST(TreasuryWorkflowClicksTest, ClicksAtOneSpotOnAPencilBelowAnOpenEditorOpenItsRulesEditorAndSaveNothing)
{
    for (const testing::ClicksAtOneSpot& c : testing::kClicksAtOneSpot) {
        SCOPED_TRACE(c.what);
        PencilBelowAnEditor place;
        EXPECT_TRUE(testing::playClicksAtOneSpot(place.spot, c, [&] { return place.saveCame(); }));
        ASSERT_TRUE(testing::waitUntil([&] { return place.screen.idle(); }));
        settleEvents();
        EXPECT_TRUE(place.screen.writes().empty());
        EXPECT_TRUE(place.saveCame()) << "the editor of the rule below closed";
    }
}

// Once the pointer has left the spot and come back, one click on the
// « Enregistrer » that came there saves the rule at once.
TEST(TreasuryWorkflowClicksTest, AClickAfterThePointerLeftAndCameBackSavesTheRuleWhoseEditorCame)
{
    PencilBelowAnEditor place;
    const testing::DoubleClick click(*place.sheet.listView()->viewport(),
                                     place.sheet.listView()->viewport()->mapFromGlobal(place.spot), 700);
    click.first();
    ASSERT_TRUE(testing::waitUntil([&] { return place.saveCame(); }));
    click.leaveAndComeBack();
    click.second();
    ASSERT_TRUE(testing::waitUntil([&] { return !place.screen.writes().empty() && place.screen.idle(); }));
    EXPECT_EQ(place.screen.writes(), std::vector<std::string> {ruleWrite("PUT", place.below)});
    EXPECT_FALSE(place.sheet.isEditorOpen());
}

// The left end of « Synchroniser », where « Règles » stands while it works.
QPoint syncSpot(const TreasuryView& view)
{
    const QRect sync = globalRect(*view.syncButton());
    return QPoint(sync.left() + 8, sync.center().y());
}

bool rulesButtonAt(const TreasuryView& view, const QPoint& global)
{
    return view.rulesButton()->isVisible() && globalRect(*view.rulesButton()).contains(global);
}

// Clicked again at one spot with the pointer still, at any pace,
// « Synchroniser » synchronises once; « Règles », slid over its spot while it
// works, opens nothing.
TEST(TreasuryWorkflowClicksTest, ClicksAtOneSpotOnSynchroniserSyncOnceAndNeverOpenTheRules)
{
    for (const testing::ClicksAtOneSpot& c : testing::kClicksAtOneSpot) {
        SCOPED_TRACE(c.what);
        TreasuryScreen screen;
        const QPoint spot = syncSpot(*screen.view);
        ASSERT_FALSE(rulesButtonAt(*screen.view, spot));
        screen.rig.server->clearRequests();
        testing::HeldAnswer held(*screen.rig.server, "POST", kSync);
        EXPECT_TRUE(testing::playClicksAtOneSpot(spot, c, [&] {
            return screen.rig.vm->isSyncing() && rulesButtonAt(*screen.view, spot);
        }));
        held.letGo();
        ASSERT_TRUE(testing::waitUntil([&] { return !screen.rig.vm->isSyncing() && screen.idle(); }));
        settleEvents();
        EXPECT_EQ(screen.rig.count("POST", kSync), 1u);
        EXPECT_EQ(screen.rig.count("GET", kRules), 0u);
        EXPECT_FALSE(screen.rig.vm->rules().isSheetShown());
        EXPECT_EQ(screen.view->rulesSheet(), nullptr);
    }
}

// Once the pointer has left the spot and come back, one click on « Règles »,
// over it while the synchronisation works, opens the rules at once.
TEST(TreasuryWorkflowClicksTest, AClickAfterThePointerLeftAndCameBackOpensTheRulesOverSynchroniser)
{
    TreasuryScreen screen;
    const QPoint spot = syncSpot(*screen.view);
    testing::HeldAnswer held(*screen.rig.server, "POST", kSync);
    const testing::DoubleClick click(screen.frame.root(), screen.frame.root().mapFromGlobal(spot), 700);
    click.first();
    ASSERT_TRUE(testing::waitUntil([&] { return screen.rig.vm->isSyncing() && rulesButtonAt(*screen.view, spot); }));
    click.leaveAndComeBack();
    click.second();
    ASSERT_TRUE(testing::waitUntil([&] { return screen.view->rulesSheet() && screen.view->rulesSheet()->isVisible(); }));
    held.letGo();
    ASSERT_TRUE(testing::waitUntil([&] { return !screen.rig.vm->isSyncing() && testing::exchangesDone(*screen.rig.api); }));
    EXPECT_EQ(screen.rig.count("POST", kSync), 1u);
}

} // namespace
} // namespace vermix
