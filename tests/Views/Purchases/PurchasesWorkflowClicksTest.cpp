// Clicks at one spot on the purchases invoices tab, as the window system gives
// them at laptop size. An invoice's « Comptabiliser » gives way to its payment
// menu once posted, and the reload meanwhile brings the invoice above's
// « Comptabiliser » down to it; the analysis card's « Comptabiliser cette
// facture » hides the card and the list slides up under the pointer. No click
// made there with the pointer still reaches what came; a click after the
// pointer left and came back does.

#include "Views/Purchases/PurchasesView.hpp"

#include "Views/DesignSystem/GlassRowList.hpp"
#include "Views/Purchases/AnalyzeResultCard.hpp"
#include "Views/Purchases/PurchaseInvoiceList.hpp"
#include "Views/Purchases/PurchaseInvoicesTab.hpp"
#include "support/DoubleClick.hpp"
#include "support/HeldAnswer.hpp"
#include "support/FakeServerPurchases.hpp"
#include "support/ModuleRig.hpp"
#include "support/ScreenFrame.hpp"

#include <QFile>
#include <QLayout>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <optional>
#include <utility>

#include <gtest/gtest.h>

namespace vermix {
namespace {

using testing::FakeServer;
using testing::settleEvents;

constexpr const char* kInvoiceList = "/api/v1/purchases/invoices";

const QStringList kRowButtons {QStringLiteral("asset"), QStringLiteral("post"), QStringLiteral("edit"),
                               QStringLiteral("delete"), QStringLiteral("payment")};

// A painted button of an invoice row: the invoice and the button's id.
struct RowButtonAt {
    std::int64_t invoice;
    QString id;
    bool operator==(const RowButtonAt&) const = default;
};

// The purchases screen at 1280×720 on its invoices tab, the fake server's
// answers following each invoice's state.
struct PurchasesScreen {
    testing::ModuleRig<PurchasesViewModel> rig {[](FakeServer& server) { testing::installPurchases(server); }};
    PurchasesView* view = new PurchasesView(*rig.vm);
    testing::ScreenFrame frame {view, {.size = QSize(1280, 720), .scrolls = true}};
    QTemporaryDir dir;

    PurchasesScreen()
    {
        testing::runTask(rig.vm->load());
        EXPECT_TRUE(testing::waitUntil([&] { return tab()->model()->rowCount() == 14 && idle(); }));
        EXPECT_TRUE(testing::activateWindowOf(&frame.root()));
        settleEvents();
    }

    PurchaseInvoicesTab* tab() const { return view->invoicesTab(); }
    GlassRowList* list() const { return tab()->list(); }

    int rowOf(std::int64_t id) const
    {
        for (int row = 0; row < tab()->model()->rowCount(); ++row)
            if (tab()->model()->invoice(row).id == id)
                return row;
        return -1;
    }

    // Button `id` of invoice `invoice`, in the list's viewport, brought into view.
    QRect button(std::int64_t invoice, const QString& id) const
    {
        const QRect rect = list()->buttonRect(rowOf(invoice), id);
        EXPECT_FALSE(rect.isEmpty()) << id.toStdString();
        frame.bringIntoView(list()->viewport(), rect.center());
        return list()->buttonRect(rowOf(invoice), id);
    }

    // The row button under `global`, when the list stands there.
    std::optional<RowButtonAt> rowButtonAt(const QPoint& global) const
    {
        if (frame.root().childAt(frame.root().mapFromGlobal(global)) != list()->viewport())
            return std::nullopt;
        const QPoint at = list()->viewport()->mapFromGlobal(global);
        const QModelIndex index = list()->indexAt(at);
        for (const QString& id : kRowButtons)
            if (index.isValid() && list()->buttonRect(index.row(), id).contains(at))
                return RowButtonAt {tab()->model()->invoice(index.row()).id, id};
        return std::nullopt;
    }

    // Analyses a small PDF: the card shows invoice 64.
    void analyse()
    {
        const QString path = dir.filePath(QStringLiteral("durand.pdf"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArrayLiteral("%PDF-1.7\n%%EOF\n"));
        file.close();
        testing::runTask(rig.vm->analyzeInvoice(path));
        ASSERT_TRUE(testing::waitUntil([&] { return tab()->showsResultCard() && !rig.vm->isAnalyzing() && idle(); }));
        settleEvents();
    }

    bool idle() const { return testing::exchangesDone(*rig.api) && !rig.vm->isLoading() && !rig.vm->isAnyWriteRunning(); }

    std::vector<std::string> writes() const
    {
        std::vector<std::string> out;
        for (const auto& request : rig.writes())
            out.push_back(request.method + " " + request.target);
        return out;
    }

    // Nothing a row's button opens is open.
    bool nothingOpened() const
    {
        return !tab()->editSheet() && !tab()->deleteConfirmation() && !tab()->lastMenu() && !view->assetSheet();
    }
};

constexpr const char* kPostingOfFifty = "/api/v1/purchases/invoices/50/post-accounting";

// What comes under « Comptabiliser » of invoice 50 after a click on it.
struct AfterPosting {
    const char* what;
    bool reloadHeld;     // the list's reload kept waiting meanwhile
    RowButtonAt arrives; // the button that then stands at the spot
};

const AfterPosting kAfterPosting[] = {
    {"once posted, its payment menu", false, {50, QStringLiteral("payment")}},
    {"while the list reloads, the invoice above's « Comptabiliser »", true, {63, QStringLiteral("post")}},
};

// The spot on invoice 50's « Comptabiliser » where both come: its left part,
// which the payment menu takes once posted, and its upper part, where the
// invoice above's row stands while the progress row pushes the list down.
QPoint postSpot(const PurchasesScreen& screen)
{
    const QRect post = screen.button(50, QStringLiteral("post"));
    return screen.list()->viewport()->mapToGlobal(QPoint(post.left() + post.width() / 4, post.top() + post.height() / 3));
}

// Clicked again at one spot with the pointer still, at any pace, an invoice's
// « Comptabiliser » posts it once, and whatever comes there meanwhile gets
// no click: no payment menu, no other invoice posted.
TEST(PurchasesWorkflowClicksTest, ClicksAtOneSpotOnAnInvoicesComptabiliserPostItOnceAndReachNothingThatCame)
{
    for (const AfterPosting& after : kAfterPosting) {
        for (const testing::ClicksAtOneSpot& c : testing::kClicksAtOneSpot) {
            SCOPED_TRACE(std::string(after.what) + ", " + c.what);
            PurchasesScreen screen;
            const QPoint spot = postSpot(screen);
            ASSERT_EQ(screen.rowButtonAt(spot), (RowButtonAt {50, QStringLiteral("post")}));
            std::optional<testing::HeldAnswer> held;
            if (after.reloadHeld)
                held.emplace(*screen.rig.server, "GET", kInvoiceList);
            EXPECT_TRUE(testing::playClicksAtOneSpot(spot, c, [&] {
                const bool settled = after.reloadHeld
                    ? screen.tab()->showsProgress() && screen.rig.count("POST", kPostingOfFifty) == 1
                    : screen.idle();
                return settled && screen.rowButtonAt(spot) == after.arrives;
            }));
            if (held)
                held->letGo();
            ASSERT_TRUE(testing::waitUntil([&] { return screen.idle(); }));
            settleEvents();
            EXPECT_EQ(screen.writes(), std::vector<std::string> {std::string("POST ") + kPostingOfFifty});
            EXPECT_TRUE(screen.nothingOpened());
            EXPECT_EQ(screen.rowButtonAt(spot), (RowButtonAt {50, QStringLiteral("payment")}));
        }
    }
}

// Where a row's button will stand under the analysis card's « Comptabiliser
// cette facture » once the card is gone and the list slid up by its height:
// the middle of the first such overlap, on the screen.
std::optional<QPoint> spotWhereARowButtonComes(const PurchasesScreen& screen)
{
    QPushButton* post = screen.tab()->resultCard()->postButton();
    screen.frame.bringIntoView(post, post->rect().center());
    const QRect button(post->mapToGlobal(QPoint(0, 0)), post->size());
    const int slide = screen.tab()->resultCard()->height() + screen.tab()->layout()->spacing();
    for (int row = 0; row < screen.tab()->model()->rowCount(); ++row) {
        for (const QString& id : kRowButtons) {
            const QRect rect = screen.list()->buttonRect(row, id);
            if (rect.isEmpty())
                continue;
            const QRect comes = QRect(screen.list()->viewport()->mapToGlobal(rect.topLeft()), rect.size()).translated(0, -slide);
            if (button.intersects(comes))
                return (button & comes).center();
        }
    }
    return std::nullopt;
}

// Clicked again at one spot with the pointer still, at any pace, the analysis
// card's « Comptabiliser cette facture » saves and posts the invoice once;
// the row button that slid under the pointer gets no click.
TEST(PurchasesWorkflowClicksTest, ClicksAtOneSpotOnTheCardsComptabiliserPostTheAnalysedInvoiceOnceAndReachNoRow)
{
    for (const testing::ClicksAtOneSpot& c : testing::kClicksAtOneSpot) {
        SCOPED_TRACE(c.what);
        PurchasesScreen screen;
        screen.analyse();
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        const std::int64_t analysed = screen.tab()->resultCard()->shownInvoiceId();
        const std::optional<QPoint> spot = spotWhereARowButtonComes(screen);
        ASSERT_TRUE(spot) << "no row button comes under the card's button";
        screen.rig.server->clearRequests();
        EXPECT_TRUE(testing::playClicksAtOneSpot(*spot, c, [&] {
            return screen.idle() && !screen.tab()->showsResultCard() && screen.rowButtonAt(*spot).has_value();
        }));
        ASSERT_TRUE(testing::waitUntil([&] { return screen.idle(); }));
        settleEvents();
        const std::string invoice = "/api/v1/purchases/invoices/" + std::to_string(analysed);
        EXPECT_EQ(screen.writes(), (std::vector<std::string> {"PUT " + invoice, "POST " + invoice + "/post-accounting"}));
        EXPECT_TRUE(screen.nothingOpened());
        EXPECT_TRUE(screen.rowButtonAt(*spot).has_value()) << "the row button left the spot";
    }
}

// Once the pointer has left the spot and come back, one click on the payment
// menu that came there opens it at once: after an invoice's « Comptabiliser »
// (its own menu) and after the card's (the menu of the row that slid up).
TEST(PurchasesWorkflowClicksTest, AClickAfterThePointerLeftAndCameBackOpensThePaymentMenuThatCame)
{
    const struct {
        const char* what;
        bool card;
    } places[] = {{"an invoice's « Comptabiliser »", false}, {"the analysis card's", true}};
    for (const auto& place : places) {
        SCOPED_TRACE(place.what);
        PurchasesScreen screen;
        QPoint spot;
        if (place.card) {
            screen.analyse();
            ASSERT_FALSE(::testing::Test::HasFatalFailure());
            const std::optional<QPoint> found = spotWhereARowButtonComes(screen);
            ASSERT_TRUE(found);
            spot = *found;
        } else {
            spot = postSpot(screen);
        }
        screen.rig.server->clearRequests();
        const testing::DoubleClick click(screen.frame.root(), screen.frame.root().mapFromGlobal(spot), 700);
        click.first();
        ASSERT_TRUE(testing::waitUntil([&] {
            const std::optional<RowButtonAt> came = screen.rowButtonAt(spot);
            return screen.idle() && !screen.tab()->showsResultCard() && came && came->id == QLatin1String("payment");
        }));
        click.leaveAndComeBack();
        click.second();
        ASSERT_TRUE(testing::waitUntil([&] { return screen.tab()->lastMenu() && screen.tab()->lastMenu()->isVisible(); }));
        screen.tab()->lastMenu()->close();
        EXPECT_EQ(screen.writes().size(), place.card ? 2u : 1u);
    }
}

} // namespace
} // namespace vermix
