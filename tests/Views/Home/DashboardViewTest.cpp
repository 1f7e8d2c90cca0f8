// The dashboard screen over a view model loaded from the fake server, drawn
// under the offscreen platform: what it shows in each state, its picker and
// refresh button, the card grid, and screenshots of the loaded and offline screens.

#include "Services/LocalCacheService.hpp"
#include "ViewModels/Home/DashboardViewModel.hpp"
#include "Views/DesignSystem/AdaptiveGrid.hpp"
#include "Views/Home/DashboardChart.hpp"
#include "Views/Home/DashboardView.hpp"
#include "support/FakeServerDashboard.hpp"
#include "support/ModuleRig.hpp"
#include "support/ScreenFrame.hpp"

#include <QComboBox>
#include <QLabel>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace vermix;
namespace shots = vermix::testing;
using vermix::testing::FakeReply;
using vermix::testing::FakeServer;
using vermix::testing::ModuleRig;
using vermix::testing::runTask;

namespace {

// Literals in the tests hold accents and a euro sign, so their bytes are decoded as UTF-8 rather
// than Latin-1.
QString q(const char* text)
{
    return QString::fromUtf8(text);
}

const std::string kSummary = "/api/v1/dashboard/summary";

// Holds the view model and everything it depends on, but draws nothing until show() is called. A
// test can therefore change a server reply, or replace the view model, before the screen exists.
class DashboardScreenTest : public ::testing::Test {
protected:
    // Declared before the cache, whose path is derived from it, so the folder also outlives the
    // cache on destruction.
    QTemporaryDir temp;
    ModuleRig<DashboardViewModel> rig {[](FakeServer& server) { vermix::testing::installDashboard(server); }};
    // A reference to the rig's own pointer: resetting it in a test destroys the rig's server, not
    // a copy.
    std::unique_ptr<FakeServer>& server = rig.server;
    LocalCacheService cache {temp.path() + QStringLiteral("/Vermix")};
    // Shares the rig's client and toast service but reads the cache above. "Camille" is the name
    // the greeting is checked for.
    std::unique_ptr<DashboardViewModel> vm = std::make_unique<DashboardViewModel>(*rig.api, cache, rig.toast, q("Camille"));
    // Null until show() runs, so every test calls show() before it touches the screen or takes a
    // shot.
    DashboardView* content = nullptr;
    std::unique_ptr<shots::ScreenFrame> frame;

    // The screen in a scroll area, as its host shows it, inside the shell's panel.
    void show(QSize size = QSize(1000, 1000))
    {
        // The view works on *vm by reference, so the view model must not be replaced while this
        // view exists.
        content = new DashboardView(*vm);
        frame = std::make_unique<shots::ScreenFrame>(content, shots::ScreenFrame::Options {QSize(), true});
        shots::renderWidget(frame->root(), size);
    }

    // Renders again before saving, because a load that ran after show() has changed what the
    // screen holds.
    QImage shot(const char* name, QSize size = QSize(1000, 1000))
    {
        const QImage image = shots::renderWidget(frame->root(), size);
        EXPECT_FALSE(shots::saveShot(image, q(name)).isEmpty());
        return image;
    }

    // Finds labels by object name. A card without a delta contributes no label, so the size of the
    // list is the number of cards that have one.
    QList<QLabel*> deltaLabels() const { return content->findChildren<QLabel*>(q("delta")); }

    void TearDown() override
    {
        // The view goes before the view model it refers to.
        frame.reset();
        vm.reset();
    }
};

TEST_F(DashboardScreenTest, LoadedDashboardShowsGreetingPickerCardsAndChart)
{
    // Shown before loading, so the checks below also prove that an existing view follows its view
    // model's changes.
    show();
    runTask(vm->load());
    shot("dashboard");

    // isVisibleTo asks whether a widget would show if the screen did, so the answer does not
    // depend on a window being open.
    EXPECT_TRUE(content->fiscalYearPicker()->isVisibleTo(content));
    // Entry 0 stands for all years and the two fiscal years follow. The current entry is 2025
    // although nobody has picked it.
    ASSERT_EQ(content->fiscalYearPicker()->count(), 3);
    EXPECT_EQ(content->fiscalYearPicker()->itemText(0), q("Tous les exercices"));
    EXPECT_EQ(content->fiscalYearPicker()->currentText(), q("Exercice 2025"));
    EXPECT_FALSE(content->offlineBanner()->isVisibleTo(content));
    EXPECT_FALSE(content->errorLine()->isVisibleTo(content));
    EXPECT_FALSE(content->progress()->isVisibleTo(content));
    EXPECT_TRUE(content->refreshButton()->isEnabled());

    EXPECT_EQ(content->cardGrid()->cardCount(), 6);
    // Four cards and three gaps take 4 × 200 + 3 × 16 = 848 pixels; a fifth would need 1064.
    EXPECT_EQ(content->cardGrid()->columnCount(), 4); // a 912-pixel column fits four cards of 200
    EXPECT_TRUE(content->chart()->isVisibleTo(content));
    EXPECT_EQ(content->chart()->bars().size(), 6u); // the ledger's January to June
    EXPECT_EQ(content->chart()->width(), content->cardGrid()->geometry().width());

    // Delta colours: "+…" green, anything else red; a card without a delta has no third line.
    const QList<QLabel*> deltas = deltaLabels();
    // Checked first because the colour loop would pass on an empty list.
    ASSERT_EQ(deltas.size(), 2); // the cash's change over 30 days, the invoices overdue
    const QColor green = theme::named(theme::NamedColor::Green), red = theme::named(theme::NamedColor::Red);
    for (QLabel* delta : deltas) {
        const QColor shown = delta->palette().color(QPalette::WindowText);
        EXPECT_EQ(shown, delta->text().startsWith(QLatin1Char('+')) ? green : red) << delta->text().toStdString();
    }
    const auto greeting = content->findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(greeting.begin(), greeting.end(), [](QLabel* l) { return l->text() == q("Bonjour, Camille !"); }));
}

TEST_F(DashboardScreenTest, CardColumnsFollowTheWidth)
{
    show(QSize(1000, 1000));
    runTask(vm->load());
    AdaptiveGrid* grid = content->cardGrid();
    // The width goes up and then down, so the grid has to add columns as well as drop them.
    for (const int width : {1000, 1300, 800}) {
        shots::renderWidget(frame->root(), QSize(width, 1000));
        // n cards take 200n + 16(n − 1) pixels, so n is (width + 16) / 216 rounded down: 912 gives
        // 928 / 216 = 4. The max keeps one column when even a single card does not fit.
        EXPECT_EQ(grid->columnCount(), std::max(1, (grid->geometry().width() + 16) / 216)) << width;
    }
    // Two rows of cards at 800: the first card of the second row sits under the first one.
    const auto cards = grid->cards();
    // At 800 pixels there are at most 816 / 216 = 3 columns, so with six cards the index `columns`
    // stays in range.
    ASSERT_EQ(cards.size(), 6u);
    const int columns = grid->columnCount();
    EXPECT_EQ(cards[columns]->x(), cards[0]->x());
    // A lower bound only, since cards of one row may differ in height and the first need not be
    // the tallest.
    EXPECT_GE(cards[columns]->y(), cards[0]->geometry().bottom() + 16);
}

TEST(AdaptiveGridLayout, NarrowWidthStacksTheCards)
{
    shots::useAppAppearance();
    QWidget host;
    // The host is the parent and deletes the grid when it goes out of scope.
    auto* grid = new AdaptiveGrid(200, 16, &host);
    for (int i = 0; i < 3; ++i) {
        auto* card = new QLabel(QStringLiteral("Carte"));
        card->setMinimumHeight(40);
        grid->addCard(card);
    }
    shots::renderWidget(host, QSize(300, 400));
    // (300 + 16) / 216 rounds down to 1.
    EXPECT_EQ(grid->columnCount(), 1);
    const auto cards = grid->cards();
    ASSERT_EQ(cards.size(), 3u);
    EXPECT_EQ(cards[1]->x(), cards[0]->x());
    // QRect::bottom() is y + height − 1, so the pixel below the card is bottom() + 1 and the gap
    // of 16 starts there.
    EXPECT_EQ(cards[1]->y(), cards[0]->geometry().bottom() + 1 + 16);
    // 200 is a minimum: a lone card stretches over the whole row.
    EXPECT_EQ(cards[0]->width(), 300);

    shots::renderWidget(host, QSize(700, 400)); // three columns of 222
    // (700 + 16) / 216 rounds down to 3. The card pointers taken before the resize are still used,
    // as the grid moves its cards instead of making new ones.
    EXPECT_EQ(grid->columnCount(), 3);
    EXPECT_EQ(cards[1]->y(), cards[0]->y());
    EXPECT_EQ(cards[1]->x(), cards[0]->geometry().right() + 1 + 16);
}

TEST_F(DashboardScreenTest, OfflineDashboardShowsTheBannerAndTheCachedFigures)
{
    runTask(vm->load()); // fills the cache
    // With the server gone, the figures of the next load can only come from the cache.
    server.reset();
    // A new view model starts without the figures of the first one and shares only the cache with
    // it. No view exists yet, so replacing it here is allowed.
    vm = std::make_unique<DashboardViewModel>(*rig.api, cache, rig.toast, q(""));
    show();
    runTask(vm->load());
    shot("dashboard-offline");

    EXPECT_TRUE(content->offlineBanner()->isVisibleTo(content));
    EXPECT_EQ(content->offlineLabel()->text(), q("Mode hors-ligne (serveur injoignable) — données du cache"));
    EXPECT_EQ(content->offlineLabel()->textFormat(), Qt::PlainText);
    // An unreachable server counts as a mode, not an error: the banner shows instead of the red
    // line.
    EXPECT_FALSE(content->errorLine()->isVisibleTo(content));
    EXPECT_FALSE(content->progress()->isVisibleTo(content));
    EXPECT_EQ(content->cardGrid()->cardCount(), 6);
    EXPECT_TRUE(content->chart()->isVisibleTo(content));
    EXPECT_FALSE(content->fiscalYearPicker()->isVisibleTo(content)); // the year list could not be read
}

TEST_F(DashboardScreenTest, ExpiredSessionShowsTheRedLineAndNoCards)
{
    // Here the server does answer, so the result is an error and not the offline mode. The screen
    // shows its own sentence, not the "Jeton expiré" of the reply.
    server->reply("GET", kSummary, FakeReply::error(401, "Jeton expiré"));
    show();
    runTask(vm->load());
    EXPECT_TRUE(content->errorLine()->isVisibleTo(content));
    EXPECT_EQ(content->errorLabel()->text(), q("Session expirée. Veuillez vous reconnecter."));
    EXPECT_FALSE(content->offlineBanner()->isVisibleTo(content));
    EXPECT_EQ(content->cardGrid()->cardCount(), 0);
    // The chart is hidden while loading, but not after a failed load.
    EXPECT_TRUE(content->chart()->isVisibleTo(content));
}

TEST_F(DashboardScreenTest, RefreshEmptiesTheScreenAndIsDisabledUntilTheLoadEnds)
{
    show();
    runTask(vm->load());
    ASSERT_EQ(content->cardGrid()->cardCount(), 6);

    // The 400 ms delay keeps the request pending long enough to check the loading state. The
    // single card tells the new reply from the six of the first load.
    server->reply("GET", kSummary,
                  FakeReply::json(200, R"({"kpis": [{"label": "Trésorerie", "value": "1,00 €"}]})").after(std::chrono::milliseconds(400)));
    QTest::mouseClick(content->refreshButton(), Qt::LeftButton);
    // Checked without running the event loop, so the click itself must have set the busy state and
    // emptied the screen.
    EXPECT_TRUE(vm->isBusy());
    EXPECT_FALSE(content->refreshButton()->isEnabled());
    EXPECT_TRUE(content->progress()->isVisibleTo(content));
    EXPECT_EQ(content->cardGrid()->cardCount(), 0);
    EXPECT_FALSE(content->chart()->isVisibleTo(content));
    QTest::mouseClick(content->refreshButton(), Qt::LeftButton); // disabled: nothing more

    ASSERT_TRUE(QTest::qWaitFor([&] { return !vm->isBusy(); }, 10000));
    EXPECT_TRUE(content->refreshButton()->isEnabled());
    EXPECT_FALSE(content->progress()->isVisibleTo(content));
    EXPECT_EQ(content->cardGrid()->cardCount(), 1);
    // One request from the first load and one from the first click; a second click that got
    // through would make three.
    EXPECT_EQ(server->count("GET", kSummary), 2u);
}

TEST_F(DashboardScreenTest, PickingAYearReloadsWithItsQuery)
{
    show();
    runTask(vm->load());
    QComboBox* picker = content->fiscalYearPicker();
    // Setting the index from code does not emit `activated`, which Qt reserves for a choice by the
    // user, so the next line emits it by hand.
    picker->setCurrentIndex(2);
    emit picker->activated(2); // the user's choice
    // The count reaches two when the server receives the request, before the reply is handled, so
    // the busy state has to be waited for as well.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->count("GET", kSummary) == 2 && !vm->isBusy(); }, 10000));
    EXPECT_EQ(server->requests("GET", kSummary).back().query, "fiscalYearId=2");
    EXPECT_EQ(vm->selectedFiscalYear(), (FiscalYearOption {2, "Exercice 2024"}));
    EXPECT_EQ(picker->currentText(), q("Exercice 2024"));
}

TEST_F(DashboardScreenTest, ServerTextIsShownAsPlainText)
{
    // QLabel's default format guesses from the text and would render these tags, so each of the
    // three fields carries some markup.
    server->reply("GET", kSummary,
                  FakeReply::json(200, R"({"kpis": [{"label": "<b>Gras</b>", "value": "<img src=x>", "delta": "+<i>1</i>"}]})"));
    show();
    runTask(vm->load());
    ASSERT_EQ(content->cardGrid()->cardCount(), 1);
    const auto labels = content->cardGrid()->cards()[0]->findChildren<QLabel*>();
    // One label each for the title, the value and the delta.
    ASSERT_EQ(labels.size(), 3);
    for (QLabel* label : labels)
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](QLabel* l) { return l->text() == q("<img src=x>"); }));
}

} // namespace
