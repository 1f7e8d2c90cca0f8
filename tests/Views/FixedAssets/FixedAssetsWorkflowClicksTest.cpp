// Clicks at one spot on the fixed-assets screen, as the window system gives
// them at laptop size. A schedule line's « Comptabiliser » redraws the detail
// with its schedule back at the top, so that an earlier line's button comes
// under the pointer; a row's « Confirmer » takes the asset out and the next
// row's « Mettre en service » slides in; a row's bin gives way to « Confirmer »
// and « Annuler », « Annuler » at its place. No click made there with the
// pointer still reaches what came; one after the pointer left and came back does.

#include "Views/FixedAssets/FixedAssetsView.hpp"

#include "Views/DesignSystem/GlassRowList.hpp"
#include "Views/DesignSystem/InWindowSheetHost.hpp"
#include "Views/FixedAssets/AssetDetailSheet.hpp"
#include "Views/FixedAssets/AssetList.hpp"
#include "support/DoubleClick.hpp"
#include "support/FakeServerFixedAssets.hpp"
#include "support/ModuleRig.hpp"
#include "support/ScreenFrame.hpp"

#include <QApplication>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <functional>

#include <gtest/gtest.h>

namespace vermix {
namespace {

using testing::FakeServer;
using testing::settleEvents;
using testing::standsAt;

constexpr std::int64_t kShredder = 15; // in service, nothing posted: it may be deleted
constexpr std::int64_t kFitting = 16;  // in progress, the row after the shredder's

std::string linePost(std::int64_t asset, std::int64_t line)
{
    return "/api/v1/fixed-assets/" + std::to_string(asset) + "/lines/" + std::to_string(line) + "/post";
}

// The fixed-assets screen at 1280×720 on 20 June 2025, the fake server's
// register answering by its state.
struct AssetsScreen {
    std::shared_ptr<testing::FakeFixedAssets> fake;
    testing::ModuleRig<FixedAssetsViewModel> rig {[this](FakeServer& server) {
        fake = testing::installFixedAssets(server, {VERMIX_FIXTURES_DIR, "2025-06-20", nullptr});
    }};
    FixedAssetsView* view = nullptr;
    std::unique_ptr<testing::ScreenFrame> frame;

    // `before` changes the register before the screen first loads it.
    explicit AssetsScreen(const std::function<void(testing::FakeFixedAssets&)>& before = {})
    {
        if (before)
            before(*fake);
        rig.vm->setToday([] { return QDate(2025, 6, 20); });
        view = new FixedAssetsView(*rig.vm);
        frame = std::make_unique<testing::ScreenFrame>(view, testing::ScreenFrame::Options {{1280, 720}, true});
        testing::runTask(rig.vm->load());
        settleEvents();
    }

    GlassRowList* list() const { return view->listSection()->list(); }

    int rowOf(std::int64_t id) const
    {
        const AssetListModel* model = view->listSection()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            if (model->record(row).id == id)
                return row;
        return -1;
    }

    // The middle of asset `id`'s button `button` on the screen, brought into view.
    QPoint rowButton(std::int64_t id, const QString& button) const
    {
        const QRect rect = list()->buttonRect(rowOf(id), button);
        EXPECT_FALSE(rect.isEmpty()) << button.toStdString();
        frame->bringIntoView(list()->viewport(), rect.center());
        return list()->viewport()->mapToGlobal(list()->buttonRect(rowOf(id), button).center());
    }

    bool rowButtonStandsAt(std::int64_t id, const QString& button, const QPoint& global) const
    {
        const int row = rowOf(id);
        return row >= 0 && QApplication::widgetAt(global) == list()->viewport()
            && list()->buttonRect(row, button).contains(list()->viewport()->mapFromGlobal(global));
    }

    bool idle() const { return testing::exchangesDone(*rig.api) && !rig.vm->isBusy(); }
};

// A server bought at the start of 2023 for ten years, added without its past
// years posted: its schedule offers « Comptabiliser » for 2023, 2024 and 2025.
std::int64_t addServer(testing::FakeFixedAssets& fake)
{
    FixedAssetDto server = *fake.asset(14);
    server.name = "Serveur de calcul";
    server.acquisitionDate = "2023-01-02";
    server.putInServiceDate = "2023-01-02";
    server.acquisitionValueHt = 24000;
    server.residualValue = 0;
    server.durationMonths = 120;
    server.inventoryTag = std::nullopt;
    return fake.add(server).asset.id;
}

// The server's detail open, the sheet's body at its top and the schedule
// scrolled so that the 2025 line stands where the 2024 line stands unscrolled.
struct ServerDetail {
    std::int64_t asset = 0; // set while the screen is made
    AssetsScreen screen;
    FixedAssetLineDto line2024;
    FixedAssetLineDto line2025;
    QPoint spot;

    ServerDetail()
        : screen([this](testing::FakeFixedAssets& fake) { asset = addServer(fake); })
    {
        EXPECT_TRUE(screen.list()->runAction(QVariant::fromValue<qint64>(asset), QStringLiteral("detail")));
        EXPECT_TRUE(testing::waitUntil([&] { return sheet() && !screen.view->sheetHost()->isMoving(); }));
        settleEvents();
        for (const auto& l : screen.rig.vm->detail()->schedule) {
            if (l.fiscalYear == 2024)
                line2024 = l;
            if (l.fiscalYear == 2025)
                line2025 = l;
        }
        QPushButton* earlier = sheet()->postButton(line2024.id);
        QPushButton* later = sheet()->postButton(line2025.id);
        EXPECT_TRUE(earlier && later);
        if (!earlier || !later)
            return;
        QScrollArea* schedule = sheet()->scheduleArea();
        schedule->verticalScrollBar()->setValue(later->mapTo(schedule->widget(), QPoint()).y()
                                                - earlier->mapTo(schedule->widget(), QPoint()).y());
        settleEvents();
        spot = later->mapToGlobal(later->rect().center());
        EXPECT_TRUE(standsAt(later, spot)) << "the 2025 line is out of view";
    }

    AssetDetailSheet* sheet() const { return screen.view->detailSheet(); }

    bool posted2025() const
    {
        return screen.idle() && !screen.rig.vm->isPostingLine(line2025.id) && sheet() && !sheet()->postButton(line2025.id)
            && !screen.view->sheetHost()->isMoving();
    }

    std::size_t posts(const FixedAssetLineDto& line) const
    {
        return screen.rig.count("POST", linePost(asset, line.id).c_str());
    }
};

// Clicked again at one spot with the pointer still, at any pace, a line's
// « Comptabiliser » posts its year once; the earlier year's button, come to
// its place as the detail is drawn anew, posts nothing.
TEST(FixedAssetsWorkflowClicksTest, ClicksAtOneSpotOnALinesPostingPostItOnceAndNoEarlierLine)
{
    for (const testing::ClicksAtOneSpot& c : testing::kClicksAtOneSpot) {
        SCOPED_TRACE(c.what);
        ServerDetail detail;
        ASSERT_FALSE(detail.spot.isNull());
        EXPECT_TRUE(testing::playClicksAtOneSpot(detail.spot, c, [&] {
            return detail.posted2025() && standsAt(detail.sheet()->postButton(detail.line2024.id), detail.spot);
        }));
        ASSERT_TRUE(testing::waitUntil([&] { return detail.screen.idle(); }));
        settleEvents();
        EXPECT_EQ(detail.posts(detail.line2025), 1u);
        EXPECT_EQ(detail.posts(detail.line2024), 0u);
        EXPECT_TRUE(standsAt(detail.sheet()->postButton(detail.line2024.id), detail.spot)) << "the 2024 line left the spot";
    }
}

// Once the pointer has left the spot and come back, one click on the earlier
// line's « Comptabiliser » sends its posting at once (the closed year refuses it).
TEST(FixedAssetsWorkflowClicksTest, AClickAfterThePointerLeftAndCameBackPostsTheEarlierLine)
{
    ServerDetail detail;
    ASSERT_FALSE(detail.spot.isNull());
    const testing::DoubleClick click(detail.screen.frame->root(), detail.screen.frame->root().mapFromGlobal(detail.spot), 700);
    click.first();
    ASSERT_TRUE(testing::waitUntil(
        [&] { return detail.posted2025() && standsAt(detail.sheet()->postButton(detail.line2024.id), detail.spot); }));
    click.leaveAndComeBack();
    click.second();
    ASSERT_TRUE(testing::waitUntil([&] { return detail.posts(detail.line2024) == 1 && detail.screen.idle(); }));
    EXPECT_EQ(detail.posts(detail.line2025), 1u);
}

// The register with a second grinder, so that the category stays when the
// shredder goes and the rows below it move up by exactly its row.
AssetsScreen registerWithTwoGrinders()
{
    return AssetsScreen([](testing::FakeFixedAssets& fake) {
        FixedAssetDto grinder = *fake.asset(kShredder);
        grinder.name = "Broyeur à branches";
        fake.add(grinder);
    });
}

bool shredderGone(const AssetsScreen& screen)
{
    return screen.idle() && screen.rowOf(kShredder) < 0 && !screen.fake->asset(kShredder);
}

// Clicked again at one spot with the pointer still, at any pace, a row's
// « Confirmer » deletes its asset once; the next row's « Mettre en service »,
// come to its place, opens nothing.
TEST(FixedAssetsWorkflowClicksTest, ClicksAtOneSpotOnARowsConfirmerDeleteOnceAndNeverReachTheNextRow)
{
    for (const testing::ClicksAtOneSpot& c : testing::kClicksAtOneSpot) {
        SCOPED_TRACE(c.what);
        AssetsScreen screen = registerWithTwoGrinders();
        ASSERT_TRUE(screen.list()->clickButton(screen.rowOf(kShredder), QStringLiteral("delete")));
        settleEvents();
        const QPoint spot = screen.rowButton(kShredder, QStringLiteral("confirmDelete"));
        EXPECT_TRUE(testing::playClicksAtOneSpot(spot, c, [&] {
            return shredderGone(screen) && screen.rowButtonStandsAt(kFitting, QStringLiteral("service"), spot);
        }));
        ASSERT_TRUE(testing::waitUntil([&] { return screen.idle(); }));
        settleEvents();
        EXPECT_EQ(screen.rig.count("DELETE", "/api/v1/fixed-assets/15"), 1u);
        EXPECT_EQ(screen.rig.writes().size(), 1u);
        EXPECT_EQ(screen.view->listSection()->serviceEntry(), nullptr) << "the next row's putting in service opened";
        EXPECT_EQ(screen.view->sheet(), nullptr);
        EXPECT_TRUE(screen.rowButtonStandsAt(kFitting, QStringLiteral("service"), spot));
    }
}

// Once the pointer has left the spot and come back, one click on the next
// row's « Mettre en service » opens its date entry at once.
TEST(FixedAssetsWorkflowClicksTest, AClickAfterThePointerLeftAndCameBackOpensTheNextRowsPuttingInService)
{
    AssetsScreen screen = registerWithTwoGrinders();
    ASSERT_TRUE(screen.list()->clickButton(screen.rowOf(kShredder), QStringLiteral("delete")));
    settleEvents();
    const QPoint spot = screen.rowButton(kShredder, QStringLiteral("confirmDelete"));
    const testing::DoubleClick click(screen.frame->root(), screen.frame->root().mapFromGlobal(spot), 700);
    click.first();
    ASSERT_TRUE(testing::waitUntil(
        [&] { return shredderGone(screen) && screen.rowButtonStandsAt(kFitting, QStringLiteral("service"), spot); }));
    click.leaveAndComeBack();
    click.second();
    ASSERT_TRUE(testing::waitUntil([&] { return screen.view->listSection()->serviceEntry() != nullptr; }));
    EXPECT_EQ(screen.view->listSection()->serviceEntry()->accessibleName(),
              QStringLiteral("Mise en service de Aménagement de l'atelier de maquettes"));
}

bool confirmsShredderRemoval(const AssetsScreen& screen)
{
    const int row = screen.rowOf(kShredder);
    return row >= 0 && !screen.list()->buttonRect(row, QStringLiteral("confirmDelete")).isEmpty();
}

// A control whose act puts another act's control at its spot.
using Place = testing::SpotPlace<AssetsScreen>;

const Place kPlaces[] = {
    {"a row's bin asks, « Annuler » at its place",
     [](AssetsScreen& s) { return s.rowButton(kShredder, QStringLiteral("delete")); },
     [](const AssetsScreen& s, const QPoint& spot) {
         return confirmsShredderRemoval(s) && s.rowButtonStandsAt(kShredder, QStringLiteral("cancelDelete"), spot);
     },
     [](const AssetsScreen& s) { return confirmsShredderRemoval(s) && s.rig.writes().empty(); },
     [](const AssetsScreen& s) { return !confirmsShredderRemoval(s); }},
};

// Clicked again at one spot with the pointer still, at any pace, each control
// acts once, and the control that came to its place does nothing.
TEST(FixedAssetsWorkflowClicksTest, ClicksAtOneSpotActOnceAndNeverReachTheControlThatCame)
{
    for (const Place& place : kPlaces) {
        for (const testing::ClicksAtOneSpot& c : testing::kClicksAtOneSpot) {
            SCOPED_TRACE(std::string(place.what) + ", " + c.what);
            AssetsScreen screen;
            screen.rig.server->clearRequests();
            const QPoint spot = place.prepare(screen);
            testing::expectOneActAtOneSpot(screen, place, spot, c);
        }
    }
}

// Once the pointer has left the spot and come back, one click on the control
// that came acts at once.
TEST(FixedAssetsWorkflowClicksTest, AClickAfterThePointerLeftAndCameBackActsAtOnce)
{
    for (const Place& place : kPlaces) {
        SCOPED_TRACE(place.what);
        AssetsScreen screen;
        const QPoint spot = place.prepare(screen);
        testing::expectTheActThatCameAfterLeaving(screen.frame->root(), screen, place, spot);
    }
}

} // namespace
} // namespace vermix
