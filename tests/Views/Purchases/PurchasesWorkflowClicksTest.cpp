// Clicks at one spot on the purchases invoices tab, as the window system gives
// them at laptop size. An invoice's « Comptabiliser » gives way to its payment
// menu once posted, and the reload meanwhile brings the invoice above's
// « Comptabiliser » down to it; the analysis card's « Comptabiliser cette
// facture » hides the card and the list slides up under the pointer; a posted
// invoice's « Statut de paiement » opens its menu at the pointer, a status
// under it. No click made there with the pointer still reaches what came; a
// click after the pointer left and came back does.

#include "Views/Purchases/PurchasesView.hpp"

#include "Views/DesignSystem/GlassRowList.hpp"
#include "Views/Purchases/AnalyzeResultCard.hpp"
#include "Views/Purchases/InvoiceEditFieldsGrid.hpp"
#include "Views/Purchases/PurchaseInvoiceList.hpp"
#include "Views/Purchases/PurchaseInvoicesTab.hpp"
#include "support/DoubleClick.hpp"
#include "support/HeldAnswer.hpp"
#include "support/FakeServerPurchases.hpp"
#include "support/ModuleRig.hpp"
#include "support/ScreenFrame.hpp"

#include <QFile>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <optional>
#include <string>
#include <tuple>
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
    testing::ScreenFrame frame;
    QTemporaryDir dir;

    explicit PurchasesScreen(QSize size = QSize(1280, 720))
        : frame(view, {.size = size, .scrolls = true})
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

// ---- What a menu closed by a click uncovers ------------------------------------------------------

constexpr const char* kPaymentOfSixtyOne = "/api/v1/purchases/invoices/61/payment";

// Invoice 61's payment menu, opened by a click on its button as the window
// system gives it, and a spot on its « Marquer payée » over a row button of
// the list (another invoice's « Comptabiliser » when one lies there).
struct PaymentMenu {
    QMenu* menu = nullptr;
    QPoint spot;
    RowButtonAt under;
};

std::optional<PaymentMenu> openPaymentMenu(PurchasesScreen& screen)
{
    const QRect button = screen.button(61, QStringLiteral("payment"));
    const QPoint at = screen.list()->viewport()->mapToGlobal(button.center());
    const int stamp = QTest::lastMouseTimestamp + QTest::mouseDoubleClickInterval;
    testing::pointerArrivesAt(at, stamp);
    testing::sendLeftButton(QEvent::MouseButtonPress, at, stamp);
    testing::sendLeftButton(QEvent::MouseButtonRelease, at, stamp + 20);
    QTest::lastMouseTimestamp = stamp + 20;
    if (!testing::waitUntil([&] { return screen.tab()->lastMenu() && screen.tab()->lastMenu()->isVisible(); }))
        return std::nullopt;
    settleEvents();
    PaymentMenu found;
    found.menu = screen.tab()->lastMenu();
    QAction* paid = nullptr;
    for (QAction* action : found.menu->actions())
        if (action->text() == QStringLiteral("Marquer payée"))
            paid = action;
    if (!paid)
        return std::nullopt;
    const QRect item = found.menu->actionGeometry(paid).translated(found.menu->mapToGlobal(QPoint(0, 0)));
    std::optional<std::pair<QPoint, RowButtonAt>> any;
    for (int y = item.top() + 2; y < item.bottom() - 1; y += 2)
        for (int x = item.left() + 2; x < item.right() - 1; x += 2)
            if (const auto under = screen.rowButtonAt(QPoint(x, y)); under && under->invoice != 61) {
                if (under->id == QLatin1String("post")) {
                    found.spot = QPoint(x, y);
                    found.under = *under;
                    return found;
                }
                if (!any)
                    any = std::pair {QPoint(x, y), *under};
            }
    if (!any)
        return std::nullopt;
    std::tie(found.spot, found.under) = *any;
    return found;
}

// Screen sizes where the menu, opened at the pointer, covers another row's
// button with its « Marquer payée »: at laptop size, and where that button is
// another invoice's « Comptabiliser ».
struct MenuSize {
    QSize size;
    bool overPosting; // the row button under the item is a « Comptabiliser »
};
const MenuSize kMenuSizes[] {{QSize(1280, 720), false}, {QSize(1280, 800), true}};

const testing::ClicksAtOneSpot kClicksAfterAMenu[] {
    {"double click 90 ms", {90}, true},
    {"double click 250 ms", {250}, true},
    {"two clicks 480 ms apart", {480}, false},
    {"two clicks 700 ms apart", {700}, false},
    {"three clicks 300 ms apart", {300, 600}, true},
};

// « Marquer payée » chosen by a click closes the menu over the list: clicked
// again there with the pointer still, at any pace, the invoice is marked paid
// once and the row button the menu uncovered gets no click.
TEST(PurchasesWorkflowClicksTest, ClicksAtOneSpotOnAMenusItemReachNothingTheMenuUncovered)
{
    for (const MenuSize& size : kMenuSizes) {
        for (const testing::ClicksAtOneSpot& c : kClicksAfterAMenu) {
            SCOPED_TRACE(std::to_string(size.size.height()) + " px high, " + c.what);
            PurchasesScreen screen(size.size);
            const std::optional<PaymentMenu> menu = openPaymentMenu(screen);
            ASSERT_TRUE(menu) << "the menu's « Marquer payée » covers no row button";
            if (size.overPosting)
                ASSERT_EQ(menu->under.id, QStringLiteral("post"));
            EXPECT_TRUE(testing::playClicksAtOneSpot(menu->spot, c, [&] {
                return screen.idle() && !screen.tab()->lastMenu() && screen.rig.count("PUT", kPaymentOfSixtyOne) == 1
                    && screen.rowButtonAt(menu->spot) == menu->under;
            }));
            ASSERT_TRUE(testing::waitUntil([&] { return screen.idle(); }));
            settleEvents();
            EXPECT_EQ(screen.writes(), std::vector<std::string> {std::string("PUT ") + kPaymentOfSixtyOne});
            EXPECT_TRUE(screen.nothingOpened());
        }
    }
}

// Once the pointer has left the spot and come back, the row button the menu
// uncovered takes a click at once. A menu closed by Échap, or by a click on a
// row button outside it, leaves nothing waiting: a click at that spot, the
// pointer still, acts at once.
TEST(PurchasesWorkflowClicksTest, WhatAMenuUncoveredTakesAClickOnceThePointerLeftOrWhenTheMenuClosedOtherwise)
{
    enum class Close { itemThenLeave, escape, clickOutside };
    const struct {
        const char* what;
        Close close;
    } cases[] {{"chosen, the pointer off and back", Close::itemThenLeave},
               {"closed by Échap", Close::escape},
               {"closed by a click outside it", Close::clickOutside}};
    const auto click = [](const QPoint& at, int stamp) {
        testing::sendLeftButton(QEvent::MouseButtonPress, at, stamp);
        testing::sendLeftButton(QEvent::MouseButtonRelease, at, stamp + 20);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PurchasesScreen screen(kMenuSizes[1].size);
        const std::optional<PaymentMenu> menu = openPaymentMenu(screen);
        ASSERT_TRUE(menu);
        // Where the next click goes: the menu's spot, or a row button beside the menu.
        QPoint spot = menu->spot;
        RowButtonAt expected = menu->under;
        const int first = QTest::lastMouseTimestamp + QTest::mouseDoubleClickInterval;
        switch (c.close) {
        case Close::itemThenLeave:
            testing::pointerArrivesAt(spot, first);
            click(spot, first);
            ASSERT_TRUE(testing::waitUntil([&] { return screen.idle() && screen.rig.count("PUT", kPaymentOfSixtyOne) == 1; }));
            settleEvents();
            testing::movePointer(spot + QPoint(0, 40), first + 200);
            testing::movePointer(spot, first + 400);
            break;
        case Close::escape:
            testing::pointerArrivesAt(spot, first);
            QTest::keyClick(menu->menu, Qt::Key_Escape);
            break;
        case Close::clickOutside: {
            const QRect covered(menu->menu->mapToGlobal(QPoint(0, 0)), menu->menu->size());
            const QRect post = screen.button(50, QStringLiteral("post"));
            spot = screen.list()->viewport()->mapToGlobal(post.center());
            ASSERT_FALSE(covered.contains(spot));
            expected = {50, QStringLiteral("post")};
            testing::pointerArrivesAt(spot, first);
            click(spot, first);
            break;
        }
        }
        ASSERT_TRUE(testing::waitUntil([&] { return !screen.tab()->lastMenu() || !screen.tab()->lastMenu()->isVisible(); }));
        settleEvents();
        ASSERT_EQ(screen.rowButtonAt(spot), expected);
        const std::size_t before = screen.writes().size();
        click(spot, first + 700);
        QTest::lastMouseTimestamp = first + 720 + QTest::mouseDoubleClickInterval;
        ASSERT_TRUE(testing::waitUntil([&] { return screen.idle() && screen.writes().size() > before; }));
        settleEvents();
        EXPECT_EQ(screen.writes().back(),
                  "POST /api/v1/purchases/invoices/" + std::to_string(expected.invoice) + "/post-accounting");
        EXPECT_EQ(screen.writes().size(), before + 1);
    }
}

// The first invoice that offers its payment menu.
std::int64_t invoiceWithPaymentMenu(const PurchasesScreen& screen)
{
    for (int row = 0; row < screen.tab()->model()->rowCount(); ++row)
        if (!screen.list()->buttonRect(row, QStringLiteral("payment")).isEmpty())
            return screen.tab()->model()->invoice(row).id;
    ADD_FAILURE() << "no invoice offers its payment menu";
    return -1;
}

// Whether the open payment menu shows a status under `global`.
bool statusAt(const PurchasesScreen& screen, const QPoint& global)
{
    QMenu* menu = screen.tab()->lastMenu();
    if (!menu || !menu->isVisible() || testing::windowAt(global) != menu)
        return false;
    const QAction* status = menu->actionAt(menu->mapFromGlobal(global));
    return status && !status->isSeparator();
}

// The middle of the payment menu's button of the first invoice that offers it, on the screen.
QPoint paymentSpot(const PurchasesScreen& screen)
{
    const QRect payment = screen.button(invoiceWithPaymentMenu(screen), QStringLiteral("payment"));
    return screen.list()->viewport()->mapToGlobal(payment.center());
}

bool menuOpen(const PurchasesScreen& screen)
{
    return screen.tab()->lastMenu() && screen.tab()->lastMenu()->isVisible();
}

// A click of the left button at `global`, stamped `timestamp`.
void clickAt(const QPoint& global, int timestamp)
{
    testing::sendLeftButton(QEvent::MouseButtonPress, global, timestamp);
    testing::sendLeftButton(QEvent::MouseButtonRelease, global, timestamp + 20);
}

// Clicked again at one spot with the pointer still, at any pace, « Statut de
// paiement » opens its menu, which stays open with a status under the
// pointer; no status is chosen.
TEST(PurchasesWorkflowClicksTest, ClicksAtOneSpotOnStatutDePaiementOpenItsMenuAndChooseNoStatus)
{
    for (const testing::ClicksAtOneSpot& c : testing::kClicksAtOneSpot) {
        SCOPED_TRACE(c.what);
        PurchasesScreen screen;
        screen.rig.server->clearRequests();
        const QPoint spot = paymentSpot(screen);
        EXPECT_TRUE(testing::playClicksAtOneSpot(spot, c, [&] { return menuOpen(screen) && statusAt(screen, spot); }));
        ASSERT_TRUE(testing::waitUntil([&] { return screen.idle(); }));
        settleEvents();
        EXPECT_TRUE(screen.writes().empty());
        EXPECT_TRUE(menuOpen(screen) && statusAt(screen, spot)) << "the menu closed";
    }
}

// The menu opens at the pointer: a second click a pixel or two off the first,
// as a hand gives it, 450 or 700 ms later, chooses no status either.
TEST(PurchasesWorkflowClicksTest, ASecondClickBesideTheFirstChoosesNoStatus)
{
    for (const int gap : {450, 700}) {
        for (const QPoint beside : {QPoint(1, 1), QPoint(2, 2), QPoint(3, 1)}) {
            SCOPED_TRACE(std::to_string(gap) + " ms, " + std::to_string(beside.x()) + "," + std::to_string(beside.y()));
            PurchasesScreen screen;
            screen.rig.server->clearRequests();
            const QPoint spot = paymentSpot(screen);
            const int first = QTest::lastMouseTimestamp + QTest::mouseDoubleClickInterval;
            testing::pointerArrivesAt(spot, first);
            clickAt(spot, first);
            ASSERT_TRUE(testing::waitUntil([&] { return menuOpen(screen) && statusAt(screen, spot + beside); }));
            clickAt(spot + beside, first + gap);
            QTest::lastMouseTimestamp = first + gap + 20 + QTest::mouseDoubleClickInterval;
            settleEvents();
            ASSERT_TRUE(testing::waitUntil([&] { return screen.idle(); }));
            EXPECT_TRUE(screen.writes().empty());
            EXPECT_TRUE(menuOpen(screen));
        }
    }
}

// Once the pointer has left the spot and come back, a click on the status
// under it chooses that status at once.
TEST(PurchasesWorkflowClicksTest, AClickAfterThePointerLeftAndCameBackChoosesTheStatus)
{
    PurchasesScreen screen;
    screen.rig.server->clearRequests();
    const QPoint spot = paymentSpot(screen);
    const QPoint status = spot + QPoint(2, 2);
    const int first = QTest::lastMouseTimestamp + QTest::mouseDoubleClickInterval;
    testing::pointerArrivesAt(spot, first);
    clickAt(spot, first);
    ASSERT_TRUE(testing::waitUntil([&] { return menuOpen(screen) && statusAt(screen, status); }));
    testing::movePointer(spot + QPoint(40, 40), first + 200);
    testing::movePointer(status, first + 400);
    clickAt(status, first + 700);
    QTest::lastMouseTimestamp = first + 720 + QTest::mouseDoubleClickInterval;
    ASSERT_TRUE(testing::waitUntil([&] { return !screen.writes().empty() && screen.idle(); }));
    EXPECT_EQ(screen.writes().size(), 1u);
}

// ---- What the analysis card's account menu uncovers ----------------------------------------------

// An account of the analysis card's « Compte de charge » menu chosen in one
// gesture: its chevron pressed (the menu opens as it is pressed), the pointer
// slid onto an account whose item lies over « Comptabiliser cette facture »,
// the button let go there. Answers where it was let go and the account's
// number, or nothing when no account's item lies over the button.
struct SlidAccount {
    QPoint spot;
    QString number;
};

std::optional<SlidAccount> slideOntoAnAccountOverPosting(PurchasesScreen& screen)
{
    AnalyzeResultCard* card = screen.tab()->resultCard();
    QToolButton* chevron = card->grid()->accountField()->menuButton();
    QPushButton* post = card->postButton();
    screen.frame.bringIntoView(post, post->rect().center());
    settleEvents();
    const QRect posting = testing::globalRect(*post);
    QString number;
    const int stamp = QTest::lastMouseTimestamp + QTest::mouseDoubleClickInterval;
    const std::optional<QPoint> spot = testing::pressAndSlide(
        chevron->mapToGlobal(chevron->rect().center()), stamp, [&](QWidget& popup) -> std::optional<QPoint> {
            auto* menu = qobject_cast<QMenu*>(&popup);
            if (!menu)
                return std::nullopt;
            for (QAction* account : menu->actions()) {
                const QRect item = menu->actionGeometry(account).translated(menu->mapToGlobal(QPoint(0, 0)));
                if (account->isEnabled() && !account->isSeparator() && item.intersects(posting)) {
                    number = account->text().section(QStringLiteral(" — "), 0, 0);
                    return (item & posting).center();
                }
            }
            return std::nullopt;
        });
    if (!spot)
        return std::nullopt;
    return SlidAccount {*spot, number};
}

// Window heights where the menu's accounts run over « Comptabiliser cette facture ».
const int kAccountMenuHeights[] {720, 800};

// An account chosen by sliding onto it from the chevron's press closes the
// menu over the card: a click at that spot 450 or 700 ms later, the pointer
// still, posts nothing; the field shows the account, and nothing was sent.
// Once the pointer has left the spot and come back, a click there saves the
// invoice with that account and posts it, at once.
TEST(PurchasesWorkflowClicksTest, AnAccountChosenBySlidingFromTheChevronLeavesComptabiliserAloneUntilThePointerMoved)
{
    for (const int height : kAccountMenuHeights) {
        for (const int later : {450, 700}) {
            SCOPED_TRACE(std::to_string(height) + " px high, a click " + std::to_string(later) + " ms later");
            PurchasesScreen screen(QSize(1280, height));
            screen.analyse();
            ASSERT_FALSE(::testing::Test::HasFatalFailure());
            const std::int64_t analysed = screen.tab()->resultCard()->shownInvoiceId();
            QLineEdit* account = screen.tab()->resultCard()->grid()->accountField()->edit();
            screen.rig.server->clearRequests();

            const std::optional<SlidAccount> chosen = slideOntoAnAccountOverPosting(screen);
            ASSERT_TRUE(chosen) << "no account's item lies over « Comptabiliser cette facture »";
            ASSERT_TRUE(testing::waitUntil([] { return QApplication::activePopupWidget() == nullptr; }));
            settleEvents();
            ASSERT_FALSE(chosen->number.isEmpty());
            EXPECT_EQ(account->text(), chosen->number);
            ASSERT_TRUE(testing::standsAt(screen.tab()->resultCard()->postButton(), chosen->spot));

            int at = QTest::lastMouseTimestamp + later;
            clickAt(chosen->spot, at);
            settleEvents();
            ASSERT_TRUE(testing::waitUntil([&] { return screen.idle(); }));
            EXPECT_TRUE(screen.writes().empty());
            EXPECT_TRUE(screen.tab()->showsResultCard());
            EXPECT_EQ(account->text(), chosen->number);

            testing::movePointer(chosen->spot + QPoint(0, 40), at += 100);
            testing::movePointer(chosen->spot, at += 100);
            clickAt(chosen->spot, at += 100);
            QTest::lastMouseTimestamp = at + 20 + QTest::mouseDoubleClickInterval;
            const std::string invoice = "/api/v1/purchases/invoices/" + std::to_string(analysed);
            ASSERT_TRUE(testing::waitUntil([&] { return screen.idle() && screen.writes().size() == 2; }));
            EXPECT_EQ(screen.writes(), (std::vector<std::string> {"PUT " + invoice, "POST " + invoice + "/post-accounting"}));
            EXPECT_NE(screen.rig.writes().front().body.find("\"" + chosen->number.toStdString() + "\""), std::string::npos)
                << "the invoice was not saved with the account chosen";
        }
    }
}

} // namespace
} // namespace vermix
