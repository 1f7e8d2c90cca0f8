// Clicks at one spot on the ledger's controls whose act puts another act at
// their place, as the window system gives them at laptop size: a line's
// badge (the reload leaves the line's row or a header there), the lettering
// toolbar's « Annuler » (the next account's header slides up), the merge
// sheet's candidates (the confirmation's « Fusionner » comes) and « Changer
// de cible » (a candidate comes back), and the buttons that close the move
// popover or the merge sheet over the ledger's rows. No click made there with
// the pointer still does the other act; once the pointer has left and come
// back, one does.

#include "Views/Accounting/AccountingView.hpp"

#include "ViewModels/Accounting/AccountingViewModel.hpp"
#include "Views/Accounting/LedgerListView.hpp"
#include "Views/Accounting/LedgerTab.hpp"
#include "Views/Accounting/MergeAccountSheet.hpp"
#include "Views/Accounting/ReclassifyLinePopover.hpp"
#include "Views/Accounting/SelectionToolbar.hpp"
#include "Views/DesignSystem/PillTabBar.hpp"
#include "support/DoubleClick.hpp"
#include "support/FakeServerAccounting.hpp"
#include "support/HeldAnswer.hpp"
#include "support/ModuleRig.hpp"
#include "support/ScreenFrame.hpp"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <set>

#include <gtest/gtest.h>

namespace vermix {
namespace {

using testing::FakeServer;
using testing::globalRect;
using testing::settleEvents;
using testing::standsAt;
using Part = LedgerListView::Part;
using Kind = LedgerRowsModel::Kind;

constexpr const char* kUnletter = "/api/v1/accounting/lettrage/unletter";
constexpr const char* kLetter = "/api/v1/accounting/lettrage/manual";
constexpr const char* kMerge = "/api/v1/accounting/accounts/merge";
constexpr const char* kMoveLine = "/api/v1/accounting/entry-lines/1181/account";
constexpr const char* kLedger = "/api/v1/accounting/ledger";

// The ledger tab of the accounting screen at 1280×720, over the fake server's book.
struct LedgerScreen {
    std::shared_ptr<testing::FakeAccountingBook> book;
    testing::ModuleRig<AccountingViewModel> rig {[this](FakeServer& server) { book = testing::installAccounting(server); }};
    AccountingView* view = new AccountingView(*rig.vm);
    testing::ScreenFrame frame {view, {.size = QSize(1280, 720), .scrolls = true}};
    // What the ledger showed open before the clicks.
    std::set<std::string> openAccounts;
    std::set<std::int64_t> openClasses;

    // Held as a LedgerScreen by the tables below, whatever screen it is.
    virtual ~LedgerScreen() = default;

    LedgerScreen()
    {
        frame.click(view->tabBar(), view->tabBar()->tabRect(AccountingView::tabIndex(AccountingTab::ledger)).center());
        EXPECT_TRUE(testing::waitUntil([&] { return idle() && !rig.vm->ledgerLines().empty(); }));
        settleEvents();
    }

    LedgerTab* ledger() const { return view->ledgerTab(); }
    LedgerListView* list() const { return ledger()->list(); }
    LedgerRowsModel* rows() const { return list()->rowsModel(); }

    bool idle() const
    {
        const AccountingViewModel& vm = *rig.vm;
        return testing::exchangesDone(*rig.api) && !vm.isLoadingLedger() && !vm.isManualLettering() && !vm.isUnlettering()
            && !vm.isMergingAccounts() && !vm.isReclassifyingLine();
    }

    // Idle, and the layouts the last answer asked for done: the rows stand
    // where a click finds them.
    bool settled() const
    {
        if (!idle())
            return false;
        settleEvents();
        return idle();
    }

    // Opens the class, then the account.
    void open(std::int64_t classCode, const std::string& number)
    {
        if (!rig.vm->expandedClasses().count(classCode))
            rig.vm->toggleClass(classCode);
        if (!rig.vm->expandedAccounts().count(number))
            rig.vm->toggleAccount(number);
        settleEvents();
    }

    void rememberWhatIsOpen()
    {
        openAccounts = rig.vm->expandedAccounts();
        openClasses = rig.vm->expandedClasses();
    }

    // The middle of a part of a row on the screen (a line's row: a point of
    // its label), the row brought into view.
    QPoint spotOf(int row, Part part) const
    {
        const auto point = [&] {
            const QRect rect = list()->partRect(row, part);
            EXPECT_FALSE(rect.isEmpty());
            return part == Part::row ? QPoint(rect.left() + 200, rect.center().y()) : rect.center();
        };
        frame.bringIntoView(list()->viewport(), point());
        return list()->viewport()->mapToGlobal(point());
    }

    // Clicks a part of a row, brought into view, straight on the list.
    void click(int row, Part part) const
    {
        frame.click(list()->viewport(), list()->viewport()->mapFromGlobal(spotOf(row, part)));
    }

    // The row and part of the ledger under `global`; -1 and none off the rows.
    std::pair<int, Part> at(const QPoint& global) const
    {
        const QPoint local = list()->viewport()->mapFromGlobal(global);
        const QModelIndex index = list()->indexAt(local);
        if (!list()->isVisible() || !list()->viewport()->rect().contains(local) || !index.isValid())
            return {-1, Part::none};
        return {index.row(), LedgerRowDelegate::hit(list()->visualRect(index), rows()->rowAt(index.row()), local)};
    }

    // A click at `global` would act on the ledger: open or close a header,
    // unletter the account (it asks) or merge it, select a line, unletter
    // it, move it; and no popover or sheet stands over it.
    bool ledgerActsAt(const QPoint& global) const
    {
        if (testing::windowAt(global) != &frame.root())
            return false;
        const auto [row, part] = at(global);
        if (row < 0)
            return false;
        return part == Part::toggle || part == Part::merge || part == Part::eraser || part == Part::pencil
            || part == Part::badge || (part == Part::row && !rows()->rowAt(row).displayLine().isLettered());
    }

    // The ledger did one of its acts since rememberWhatIsOpen().
    bool ledgerActed() const
    {
        return rig.vm->expandedAccounts() != openAccounts || rig.vm->expandedClasses() != openClasses
            || !rig.vm->selectedLineIds().empty() || ledger()->mergeDialog() || ledger()->confirmation() || ledger()->popover();
    }

    // The ledger did none of its acts since rememberWhatIsOpen().
    void expectNoLedgerAct() const
    {
        EXPECT_EQ(rig.vm->expandedAccounts(), openAccounts);
        EXPECT_EQ(rig.vm->expandedClasses(), openClasses);
        EXPECT_TRUE(rig.vm->selectedLineIds().empty());
        EXPECT_EQ(ledger()->mergeDialog(), nullptr);
        EXPECT_EQ(ledger()->confirmation(), nullptr);
        EXPECT_EQ(ledger()->popover(), nullptr);
    }
};

// ---- A lettered line's badge ---------------------------------------------------------------------

// The badge of the first lettered line of the hotel's account, in view.
struct BadgeScreen : LedgerScreen {
    std::int64_t lineId = 0;
    QPoint spot;

    BadgeScreen()
    {
        open(4, "411HOT");
        for (int row = rows()->accountRow("411HOT") + 1; row < rows()->rowCount() && !lineId; ++row)
            if (rows()->rowAt(row).kind == Kind::line && rows()->rowAt(row).displayLine().isLettered())
                lineId = rows()->rowAt(row).displayLine().line().lineId;
        EXPECT_NE(lineId, 0);
        spot = spotOf(rows()->lineRow(lineId), Part::badge);
        rememberWhatIsOpen();
    }

    // The line unlettered, reloaded, and another act of the ledger under the
    // pointer: the line's own row, or a header the reload brought there.
    bool unletteredAndAnotherActThere() const
    {
        return settled() && !book->line(lineId)->letterCode && ledgerActsAt(spot);
    }
};

// The badge unletters its line at once, and the reload puts the line's own
// row (a click selects it) or a header under the pointer: clicked again there
// with the pointer still, at any pace, it unletters once and nothing else acts.
TEST(AccountingWorkflowClicksTest, ClicksAtOneSpotOnABadgeUnletterOnceAndDoNothingElse)
{
    for (const testing::ClicksAtOneSpot& c : testing::kClicksAtOneSpot) {
        SCOPED_TRACE(c.what);
        BadgeScreen screen;
        EXPECT_TRUE(testing::playClicksAtOneSpot(screen.spot, c, [&] { return screen.unletteredAndAnotherActThere(); }));
        ASSERT_TRUE(testing::waitUntil([&] { return screen.settled(); }));
        EXPECT_EQ(screen.rig.count("POST", kUnletter), 1u);
        EXPECT_EQ(screen.rig.count("POST", kLetter), 0u);
        screen.expectNoLedgerAct();
    }
}

// ---- The lettering toolbar -----------------------------------------------------------------------

// Three lines of the town hall's account selected, balanced: the toolbar
// stands under them, in view.
struct ToolbarScreen : LedgerScreen {
    ToolbarScreen()
    {
        open(4, "411MAI");
        for (const std::int64_t id : {1140, 1227, 1305})
            click(rows()->lineRow(id), Part::row);
        EXPECT_NE(toolbar(), nullptr);
        list()->scrollTo(rows()->index(rows()->toolbarRow()));
        settleEvents();
        rememberWhatIsOpen();
    }

    SelectionToolbar* toolbar() const { return ledger()->selectionToolbar(); }

    QPoint buttonSpot(QWidget& button) const
    {
        frame.bringIntoView(&button, button.rect().center());
        return button.mapToGlobal(button.rect().center());
    }
};

// « Annuler » takes the toolbar out and the next account's header slides
// under it: clicked again there with the pointer still, at any pace, it
// clears the selection once and the header is neither opened, closed nor
// merged, nor any line selected.
TEST(AccountingWorkflowClicksTest, ClicksAtOneSpotOnTheToolbarsAnnulerLeaveTheNextHeaderAlone)
{
    for (const testing::ClicksAtOneSpot& c : testing::kClicksAtOneSpot) {
        SCOPED_TRACE(c.what);
        ToolbarScreen screen;
        ASSERT_NE(screen.toolbar(), nullptr);
        const QPoint spot = screen.buttonSpot(*screen.toolbar()->cancelButton());
        EXPECT_TRUE(testing::playClicksAtOneSpot(spot, c, [&] {
            return screen.settled() && !screen.toolbar() && screen.ledgerActsAt(spot);
        }));
        ASSERT_TRUE(testing::waitUntil([&] { return screen.settled(); }));
        EXPECT_EQ(screen.rig.count("POST", kLetter), 0u);
        EXPECT_EQ(screen.rig.count("POST", kUnletter), 0u);
        screen.expectNoLedgerAct();
    }
}

// ---- The merge sheet -----------------------------------------------------------------------------

// The merge sheet of the duplicate supplier account, opened by its merge
// symbol, on its candidates.
struct MergeScreen : LedgerScreen {
    MergeScreen()
    {
        open(4, "401DURSARL");
        click(rows()->accountRow("401DURSARL"), Part::merge);
        EXPECT_TRUE(testing::waitUntil([&] { return ledger()->mergeDialog() && ledger()->mergeDialog()->isVisible(); }));
        settleEvents();
        rememberWhatIsOpen();
    }

    MergeAccountSheet* sheet() const { return ledger()->mergeSheet(); }

    QPushButton* candidate(const QString& name) const
    {
        for (QPushButton* button : sheet()->candidateButtons())
            if (static_cast<QWidget*>(button)->accessibleName() == name)
                return button;
        return nullptr;
    }

    // A candidate shown whole whose own confirmation puts the control that
    // `of` picks over it, and the middle of where they overlap.
    std::optional<std::pair<QString, QPoint>> candidateUnder(QWidget& (*of)(const MergeAccountSheet&)) const
    {
        const QRect list = globalRect(*sheet()->candidateButtons().front()->parentWidget()->parentWidget());
        std::vector<std::pair<std::string, QRect>> shown;
        for (const LedgerAccountGroup* account : rig.vm->mergeCandidates(QString()))
            if (const QPushButton* button = candidate(qstr(account->displayName())); list.contains(globalRect(*button)))
                shown.emplace_back(account->accountNumber, globalRect(*button));
        for (const auto& [number, rect] : shown) {
            rig.vm->setMergeTargetAccountNumber(number);
            settleEvents();
            const QString name = qstr(rig.vm->mergeTargetAccount()->displayName());
            const QRect over = rect.intersected(globalRect(of(*sheet())));
            rig.vm->setMergeTargetAccountNumber(std::nullopt);
            settleEvents();
            if (over.width() >= 4 && over.height() >= 4)
                return std::pair {name, over.center()};
        }
        return std::nullopt;
    }
};

struct ConfirmationControl {
    const char* what;
    QWidget& (*of)(const MergeAccountSheet&);
};

const ConfirmationControl kConfirmationControls[] = {
    {"Fusionner", [](const MergeAccountSheet& s) -> QWidget& { return *s.confirmButton(); }},
    {"Inverser le sens", [](const MergeAccountSheet& s) -> QWidget& { return *s.directionButton(); }},
};

// A candidate chosen gives way to the confirmation, whose « Fusionner » or
// « Inverser le sens » may stand where it was: clicked again there with the
// pointer still, at any pace, it chooses its account once and neither merges
// nor turns the direction.
TEST(AccountingWorkflowClicksTest, ClicksAtOneSpotOnACandidateChooseItAndNeitherMergeNorTurnTheDirection)
{
    for (const ConfirmationControl& control : kConfirmationControls) {
        for (const testing::ClicksAtOneSpot& c : testing::kClicksAtOneSpot) {
            SCOPED_TRACE(std::string(control.what) + ", " + c.what);
            MergeScreen screen;
            const auto chosen = screen.candidateUnder(control.of);
            ASSERT_TRUE(chosen.has_value()) << "no candidate lies under « " << control.what << " »";
            const auto& [name, spot] = *chosen;
            ASSERT_TRUE(standsAt(screen.candidate(name), spot));
            EXPECT_TRUE(testing::playClicksAtOneSpot(spot, c, [&] {
                return screen.sheet()->isConfirming() && standsAt(&control.of(*screen.sheet()), spot);
            }));
            ASSERT_TRUE(testing::waitUntil([&] { return screen.settled(); }));
            EXPECT_EQ(screen.rig.count("POST", kMerge), 0u);
            EXPECT_TRUE(screen.sheet() && screen.sheet()->isConfirming());
            const LedgerAccountGroup* target = screen.rig.vm->mergeTargetAccount();
            EXPECT_EQ(target ? qstr(target->displayName()) : QString(), name);
            EXPECT_FALSE(screen.rig.vm->mergeSwapDirection());
        }
    }
}

// « Changer de cible » brings the candidates back, one under the pointer:
// clicked again there with the pointer still, at any pace, it chooses none.
TEST(AccountingWorkflowClicksTest, ClicksAtOneSpotOnChangerDeCibleChooseNoTarget)
{
    for (const testing::ClicksAtOneSpot& c : testing::kClicksAtOneSpot) {
        SCOPED_TRACE(c.what);
        MergeScreen screen;
        screen.rig.vm->setMergeTargetAccountNumber("401DUR");
        ASSERT_TRUE(testing::waitUntil([&] { return screen.sheet()->isConfirming(); }));
        settleEvents();
        QPushButton* change = screen.sheet()->changeTargetButton();
        const QPoint spot = change->mapToGlobal(change->rect().center());
        EXPECT_TRUE(testing::playClicksAtOneSpot(spot, c, [&] {
            const auto candidates = screen.sheet()->candidateButtons();
            return !screen.sheet()->isConfirming()
                && std::any_of(candidates.begin(), candidates.end(), [&](QPushButton* b) { return standsAt(b, spot); });
        }));
        settleEvents();
        EXPECT_FALSE(screen.sheet()->isConfirming());
        EXPECT_EQ(screen.rig.vm->mergeTargetAccount(), nullptr);
        EXPECT_EQ(screen.rig.count("POST", kMerge), 0u);
    }
}

// ---- What closes over the ledger -----------------------------------------------------------------

// The move popover of line 1181, opened by its pencil.
struct PopoverScreen : LedgerScreen {
    PopoverScreen()
    {
        open(6, "606300");
        click(rows()->lineRow(1181), Part::pencil);
        EXPECT_TRUE(testing::waitUntil([&] { return ledger()->popover() && ledger()->popover()->isVisible(); }));
        settleEvents();
        rememberWhatIsOpen();
    }
};

// A control that closes its popover or sheet, on a screen set up for it.
struct Closer {
    const char* what;
    std::function<std::unique_ptr<LedgerScreen>()> open;
    std::function<QWidget*(LedgerScreen&)> control;
    const char* method;
    const char* path;
    std::size_t requests; // of method and path, by a click on it
    // Its act reads the ledger again, and the click is answered as on a
    // machine at rest: the list gives way to its progress row before the
    // answer comes, and the page goes back to its top. (Answered within the
    // same turn of the event loop, the list would stay and the page keep its
    // place, with no act of the ledger under the pointer.)
    bool reloads = false;
};

// The popover's « Valider », a new account typed, or its « Annuler ».
QWidget* popoverButton(LedgerScreen& screen, bool confirm)
{
    ReclassifyLinePopover* popover = screen.ledger()->popover();
    if (!popover)
        return nullptr;
    if (!confirm)
        return popover->cancelButton();
    popover->accountField()->setText(QStringLiteral("626000"));
    return popover->confirmButton();
}

const std::vector<Closer>& closers()
{
    static const std::vector<Closer> all {
        {"Valider, the move popover's", [] { return std::make_unique<PopoverScreen>(); },
         [](LedgerScreen& s) { return popoverButton(s, true); }, "PUT", kMoveLine, 1, true},
        {"Annuler, the move popover's", [] { return std::make_unique<PopoverScreen>(); },
         [](LedgerScreen& s) { return popoverButton(s, false); }, "PUT", kMoveLine, 0},
        {"Annuler, the merge sheet's", [] { return std::make_unique<MergeScreen>(); },
         [](LedgerScreen& s) -> QWidget* {
             MergeAccountSheet* sheet = s.ledger()->mergeSheet();
             return sheet ? sheet->cancelButton() : nullptr;
         },
         "POST", kMerge, 0},
    };
    return all;
}

// The middle of the part of `control` that stands over the ledger's rows.
QPoint overTheLedger(LedgerScreen& screen, const QWidget& control)
{
    const QRect over = globalRect(control).intersected(globalRect(*screen.list()->viewport()));
    EXPECT_FALSE(over.isEmpty()) << "the control stands beside the ledger";
    return over.center();
}

// « Valider » and « Annuler » of the move popover, and the merge sheet's
// « Annuler », close over the ledger's rows: clicked again there with the
// pointer still, at any pace, they act once, and no header, line or pencil
// uncovered there acts.
TEST(AccountingWorkflowClicksTest, ClicksAtOneSpotOnWhatClosesOverTheLedgerLeaveTheLedgerAlone)
{
    for (const Closer& closer : closers()) {
        for (const testing::ClicksAtOneSpot& c : testing::kClicksAtOneSpot) {
            SCOPED_TRACE(std::string(closer.what) + ", " + c.what);
            const std::unique_ptr<LedgerScreen> screen = closer.open();
            QWidget* control = closer.control(*screen);
            ASSERT_NE(control, nullptr);
            const QPoint spot = overTheLedger(*screen, *control);
            std::optional<testing::HeldAnswer> reload;
            if (closer.reloads)
                reload.emplace(*screen->rig.server, "GET", kLedger);
            EXPECT_TRUE(testing::playClicksAtOneSpot(spot, c, [&] {
                if (reload && screen->ledger()->showsProgress())
                    reload->letGo();
                return screen->settled() && !screen->ledger()->popover() && !screen->ledger()->mergeDialog()
                    && screen->ledgerActsAt(spot);
            }));
            ASSERT_TRUE(testing::waitUntil([&] { return screen->settled(); }));
            EXPECT_EQ(screen->rig.count(closer.method, closer.path), closer.requests);
            screen->expectNoLedgerAct();
        }
    }
}

// ---- Once the pointer has left ---------------------------------------------------------------------

// The pointer off the spot and back: the act that came there acts at the
// first click.
TEST(AccountingWorkflowClicksTest, AClickAfterThePointerLeftAndCameBackDoesTheActThatCameThere)
{
    struct Case {
        const char* what;
        std::function<std::unique_ptr<LedgerScreen>()> open;
        std::function<QPoint(LedgerScreen&)> spot;
        std::function<bool(LedgerScreen&, const QPoint&)> changed;
        std::function<bool(LedgerScreen&)> actedAgain;
    };
    const auto mergeSheet = [](LedgerScreen& s) { return s.ledger()->mergeSheet(); };
    const Case cases[] {
        {"a badge, then the ledger there", [] { return std::make_unique<BadgeScreen>(); },
         [](LedgerScreen& s) { return static_cast<BadgeScreen&>(s).spot; },
         [](LedgerScreen& s, const QPoint&) { return static_cast<BadgeScreen&>(s).unletteredAndAnotherActThere(); },
         [](LedgerScreen& s) { return s.ledgerActed(); }},
        {"the toolbar's « Annuler », then the header there", [] { return std::make_unique<ToolbarScreen>(); },
         [](LedgerScreen& s) {
             auto& t = static_cast<ToolbarScreen&>(s);
             return t.buttonSpot(*t.toolbar()->cancelButton());
         },
         [](LedgerScreen& s, const QPoint& spot) { return s.settled() && !s.ledger()->selectionToolbar() && s.ledgerActsAt(spot); },
         [](LedgerScreen& s) { return s.ledgerActed(); }},
        {"a candidate, then « Fusionner »", [] { return std::make_unique<MergeScreen>(); },
         [](LedgerScreen& s) {
             const auto chosen = static_cast<MergeScreen&>(s).candidateUnder(kConfirmationControls[0].of);
             EXPECT_TRUE(chosen.has_value());
             return chosen ? chosen->second : QPoint();
         },
         [mergeSheet](LedgerScreen& s, const QPoint& spot) {
             return mergeSheet(s)->isConfirming() && standsAt(mergeSheet(s)->confirmButton(), spot);
         },
         [](LedgerScreen& s) { return s.settled() && s.rig.count("POST", kMerge) == 1 && !s.ledger()->mergeDialog(); }},
        {"« Changer de cible », then a candidate",
         [] {
             auto s = std::make_unique<MergeScreen>();
             s->rig.vm->setMergeTargetAccountNumber("401DUR");
             settleEvents();
             return s;
         },
         [mergeSheet](LedgerScreen& s) {
             QPushButton* change = mergeSheet(s)->changeTargetButton();
             return change->mapToGlobal(change->rect().center());
         },
         [mergeSheet](LedgerScreen& s, const QPoint& spot) {
             const auto candidates = mergeSheet(s)->candidateButtons();
             return !mergeSheet(s)->isConfirming()
                 && std::any_of(candidates.begin(), candidates.end(), [&](QPushButton* b) { return standsAt(b, spot); });
         },
         [mergeSheet](LedgerScreen& s) { return mergeSheet(s)->isConfirming(); }},
        {"the popover's « Annuler », then the ledger there", [] { return std::make_unique<PopoverScreen>(); },
         [](LedgerScreen& s) { return overTheLedger(s, *s.ledger()->popover()->cancelButton()); },
         [](LedgerScreen& s, const QPoint& spot) { return s.settled() && !s.ledger()->popover() && s.ledgerActsAt(spot); },
         [](LedgerScreen& s) { return s.ledgerActed(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::unique_ptr<LedgerScreen> screen = c.open();
        const QPoint spot = c.spot(*screen);
        const testing::DoubleClick click(screen->frame.root(), screen->frame.root().mapFromGlobal(spot), 700);
        click.first();
        ASSERT_TRUE(testing::waitUntil([&] { return screen->settled() && c.changed(*screen, spot); }));
        click.leaveAndComeBack();
        click.second();
        EXPECT_TRUE(testing::waitUntil([&] { return c.actedAgain(*screen); }));
        settleEvents();
    }
}

} // namespace
} // namespace vermix
