// The accounting screen under the offscreen platform, over a view model on the
// fake server's book: what each tab shows, what its controls send, and every
// tab rendered populated to a PNG.

#include "Views/AccountingView.hpp"

#include "Services/APIService.hpp"
#include "Services/CryptoService.hpp"
#include "Services/SecretStore.hpp"
#include "Services/ToastService.hpp"
#include "ViewModels/AppState.hpp"
#include "Views/AccountingLedgerView.hpp"
#include "Views/DesignSystem.hpp"
#include "support/FakeServer.hpp"
#include "support/FakeServerAccounting.hpp"
#include "support/RunTask.hpp"
#include "support/WidgetShots.hpp"

#include <QApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace vermix {
namespace {

using testing::FakeReply;
using testing::FakeServer;
using testing::RecordedRequest;
using testing::runTask;

// Config for a client that talks to the fake server. The 30 s timeout is longer than the 10 s
// limit of waitFor, so a reply that never comes fails the test's own wait first.
AppConfig configFor(const std::string& baseUrl)
{
    AppConfig config;
    config.api.baseUrl = baseUrl;
    config.api.timeoutSeconds = 30;
    return config;
}

// Runs the event loop until the condition holds, for at most 10 s, and returns whether it did. A
// condition that is already true returns at once, so the tests call waitFor([] { return true; })
// when they need just the short pause that follows, to see widgets redrawn after a change in the
// view model.
bool waitFor(const std::function<bool()>& condition)
{
    const bool ok = QTest::qWaitFor(condition, 10000);
    // Let the coalesced redraw run.
    QTest::qWait(20);
    // The result is taken before the extra pause, so it tells whether the condition was met in
    // time, not whether it still holds now.
    return ok;
}

// Fixture that builds the real chain for each test: fake server, client, view model, then the
// screen in a shown window. Nothing is loaded here, so a test starts with an empty screen and no
// recorded request, and picks the loads it wants.
class AccountingViewTest : public ::testing::Test {
protected:
    // Default initialisers run in declaration order, so the server has to stay above the book that
    // is installed on it.
    std::unique_ptr<FakeServer> server = std::make_unique<FakeServer>();
    std::shared_ptr<testing::FakeAccountingBook> book = testing::installAccounting(*server);
    std::unique_ptr<ApiService> api;
    ToastService toast;
    std::unique_ptr<AccountingViewModel> vm;
    std::unique_ptr<GlassBackground> root;
    // Plain pointers, since Qt parents own these widgets: the scroll area owns the content, and
    // both go when root is reset. They must not be used after that.
    AccountingContent* content = nullptr;
    QScrollArea* scroll = nullptr;
    QTemporaryDir dir;

    void SetUp() override
    {
        // The cast gives null when the running application is not a QApplication, and the
        // appearance is then left as it is.
        if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
            theme::installAppearance(*app);
        ApiService::Options options;
        options.e2eEnabled = false;
        api = std::make_unique<ApiService>(configFor(server->baseUrl()),
                                           std::make_shared<CryptoService>(std::string(FakeServer::kTestSalt)), options);
        vm = std::make_unique<AccountingViewModel>(*api, toast);
        // Shown as the shell shows a module: on the backdrop, in the detail panel.
        root = std::make_unique<GlassBackground>(0.6);
        // A clock that stands still: whatever the backdrop draws from the time comes out the same
        // in each picture.
        root->setClock([] { return 7.0; });
        auto* row = new QHBoxLayout(root.get());
        row->setContentsMargins(16, 16, 16, 16);
        content = new AccountingContent(*vm);
        scroll = new QScrollArea;
        // Lets the content follow the width of the viewport. With the horizontal bar switched off
        // below, extra content can be reached through the vertical bar alone, which is the one
        // shootPage moves.
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The scroll area and its viewport must both let the backdrop through. If either painted
        // its own background, the pictures would show a flat panel.
        scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
        scroll->viewport()->setAutoFillBackground(false);
        scroll->setWidget(content);
        row->addWidget(glassPanel(scroll, 24, 0.0));
        // Sized before it is shown, so the first layout already has the geometry that the mouse
        // clicks depend on. Showing it also matters for the isVisible checks, which are false for
        // a child of a hidden window.
        root->resize(1180, 900);
        root->show();
    }

    // Takes things down from the user inwards: first the windows a test left open, then the
    // screen, the view model it was built on, the client, and last the server. In another order a
    // widget could outlive the view model it was given, or a client the server it talks to.
    void TearDown() override
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != root.get() && w->isVisible())
                w->close();
        root.reset();
        vm.reset();
        api.reset();
        server.reset();
    }

    LedgerTab* ledger() const { return content->ledgerTab(); }
    // Reads the front of the list as the latest toast. It gives a null string when no toast was
    // raised, so a comparison with a message then fails without touching an empty list.
    QString lastToast() const { return toast.toasts().empty() ? QString() : toast.toasts().front().message; }
    // Copies the recorded requests whose method is not GET, in the order they were recorded, so
    // writes().back() is the latest change sent. Calling back() needs at least one write. The list
    // grows over the whole test and is not reset between steps.
    std::vector<RecordedRequest> writes() const
    {
        std::vector<RecordedRequest> out;
        for (auto& r : server->requests())
            if (r.method != "GET")
                out.push_back(r);
        return out;
    }

    // Sends a real mouse click to the middle of the tab, so the bar's own hit test and its check
    // for a change of tab are part of what is tested. Setting the tab on the view model would pass
    // both by.
    void clickTab(AccountingTab tab)
    {
        AccountingTabBar* bar = content->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tab).center());
    }

    // Opens the ledger tab and waits for its lines. A failed ASSERT in here returns from this
    // helper and not from the test that called it.
    void showLedger()
    {
        clickTab(AccountingTab::ledger);
        // Both halves are needed: before the load has begun the loading flag is false as well, and
        // the lines tell that case from a finished load. A scripted ledger therefore needs at
        // least one line to get past this point.
        ASSERT_TRUE(waitFor([&] { return !vm->isLoadingLedger() && !vm->ledgerLines().empty(); }));
    }

    // Opens the class and then the account by their header buttons, as a user would, and returns
    // the account's card, or null when the ledger has no such account. What is already open is
    // left alone, because another click on the header would close it.
    LedgerAccountCard* openAccount(std::int64_t classCode, const std::string& number)
    {
        if (!vm->expandedClasses().count(classCode)) {
            for (LedgerClassCard* card : ledger()->classCards())
                if (card->classCode() == classCode)
                    card->headerButton()->click();
            QTest::qWait(260); // past the 0.2 s opening
        }
        LedgerAccountCard* card = ledger()->accountCard(number);
        if (card && !card->isOpen()) {
            card->headerButton()->click();
            QTest::qWait(260);
        }
        // Looked up again after the waits, since a redraw may have put another card in the place
        // of the one that was clicked.
        return ledger()->accountCard(number);
    }

    // Turns a line id into the row that shows it, or -1 when this account has no such line. It
    // relies on row r of the view showing entry r of the account's lines.
    int rowOf(LedgerLinesView* lines, std::int64_t lineId) const
    {
        for (int r = 0; r < lines->rowCount(); ++r)
            if (lines->account().lines[std::size_t(r)].line().lineId == lineId)
                return r;
        return -1;
    }

    // Clicks a row to select or deselect it. The point, 200 px from the left edge, has to miss the
    // badge and the pencil, because a click on those unletters the line or opens the popover.
    void clickRow(LedgerLinesView* lines, int row)
    {
        const QRect r = lines->rowRect(row);
        QTest::mouseClick(lines, Qt::LeftButton, {}, QPoint(r.left() + 200, r.center().y()));
        waitFor([] { return true; });
    }

    // The screen as a window of the given height shows it, scrolled so that
    // `top` (a widget of the content) is near the top, or from the start.
    QString shootPage(const QString& name, int height = 1500, QWidget* top = nullptr)
    {
        // The new height has to be laid out before scrolling: the scroll bar clamps a value to its
        // current range, which is still the old one until the events have run.
        root->resize(1180, height);
        QCoreApplication::processEvents();
        QTest::qWait(30);
        // Leaves 28 px above the widget: one that sits at y = 400 in the content scrolls the page
        // to 372. A result below zero or past the end is clamped by the scroll bar.
        if (top)
            scroll->verticalScrollBar()->setValue(top->mapTo(content, QPoint(0, 0)).y() - 28);
        else
            scroll->verticalScrollBar()->setValue(0);
        return testing::shoot(*root, QSize(1180, height), name);
    }
};

// ---- Frame and tab bar ------------------------------------------------------------------------------

TEST_F(AccountingViewTest, HeaderCountsEntriesAndShowsTheBannerOfAFailedLoad)
{
    // Nothing has been loaded yet, so the count starts from zero.
    EXPECT_EQ(content->countLabel()->text(), QStringLiteral("0 écriture(s)"));
    EXPECT_EQ(content->titleLabel()->text(), QStringLiteral("Comptabilité"));
    // The 300 ms delay keeps the load running long enough for the checks made 60 ms in to see the
    // busy state. The delayed replies in the other tests serve the same end.
    server->reply("GET", "/api/v1/accounting/entries",
                  FakeReply::error(503, "Service <b>indisponible</b>").after(std::chrono::milliseconds(300)));
    // The load is under way as soon as it is called, which is why the busy state can be checked
    // before runTask. The task is kept so that runTask can then see it through to its end.
    auto loading = vm->load();
    QTest::qWait(60);
    EXPECT_TRUE(content->busyIndicator()->isVisibleTo(content));
    EXPECT_FALSE(content->reloadButton()->isEnabled());
    runTask(std::move(loading));
    waitFor([] { return true; });
    EXPECT_FALSE(content->busyIndicator()->isVisibleTo(content));
    EXPECT_TRUE(content->reloadButton()->isEnabled());
    ASSERT_TRUE(content->errorBanner()->isVisibleTo(content));
    // The server's text is shown verbatim, never as markup.
    EXPECT_EQ(content->errorLabel()->text(), QStringLiteral("Impossible de charger les écritures : Service <b>indisponible</b>"));
    EXPECT_EQ(content->errorLabel()->textFormat(), Qt::PlainText);
    // A failed first load leaves the list empty with no load running, so the empty state stands
    // below the error banner.
    EXPECT_TRUE(content->entriesTab()->showsEmptyState());

    // Clearing the scripts drops the 503 answer. The book is then installed again so that the
    // reload finds entries to read.
    server->clearScripts();
    testing::installAccounting(*server);
    QTest::mouseClick(content->reloadButton(), Qt::LeftButton);
    // The entries are part of the condition because the view model may not be busy yet right after
    // the click. A wait on isBusy alone could then end before the reload starts.
    ASSERT_TRUE(waitFor([&] { return !vm->isBusy() && !vm->entries().empty(); }));
    EXPECT_FALSE(content->errorBanner()->isVisibleTo(content));
    // Counts the entries that were read, not the highest entry number: the same book gives 100
    // entries with number 131 at the front.
    EXPECT_EQ(content->countLabel()->text(), QStringLiteral("100 écriture(s)"));
}

// Covers the icons, the fallback icon, and the rule that a click on the tab already shown reads
// nothing while a click on another one loads its data.
TEST_F(AccountingViewTest, TabBarShowsItsIconsAndLoadsOnlyOnChange)
{
    AccountingTabBar* bar = content->tabBar();
    EXPECT_EQ(bar->iconFor(AccountingTab::entries), QStringLiteral("list.bullet.rectangle"));
    EXPECT_EQ(bar->iconFor(AccountingTab::balance), QStringLiteral("chart.bar.doc.horizontal"));
    EXPECT_EQ(bar->iconFor(AccountingTab::ledger), QStringLiteral("book.pages"));
    // A bar built without icons has none for any tab, and falls back to the circle.
    AccountingTabBar bare(AccountingTab::entries, {});
    EXPECT_EQ(bare.iconFor(AccountingTab::ledger), QStringLiteral("circle"));

    // The entries tab is the one shown at the start, so this click changes nothing. The 50 ms give
    // an unwanted request time to reach the server before the log is checked.
    clickTab(AccountingTab::entries);
    QTest::qWait(50);
    EXPECT_TRUE(server->requests().empty());

    clickTab(AccountingTab::balance);
    ASSERT_TRUE(waitFor([&] { return !vm->isLoadingBalance() && !vm->balanceLines().empty(); }));
    EXPECT_EQ(vm->selectedTab(), AccountingTab::balance);
    EXPECT_EQ(bar->selection(), AccountingTab::balance);
    // Asks for an overlap and not for equal rectangles, so the exact place of the pill within the
    // tab is left open.
    EXPECT_TRUE(bar->pillRect().intersects(QRectF(bar->tabRect(AccountingTab::balance))));
    EXPECT_TRUE(content->balanceTab()->isVisible());
    EXPECT_FALSE(content->entriesTab()->isVisible());
}

// ---- Journal entries ---------------------------------------------------------------------------------

TEST_F(AccountingViewTest, EntriesTabShowsOneCardPerEntry)
{
    runTask(vm->load());
    waitFor([] { return true; });
    const auto cards = content->entriesTab()->cards();
    // Stops the test on a wrong size, since front() on an empty list just below would be
    // undefined.
    ASSERT_EQ(cards.size(), 100u);
    EXPECT_FALSE(content->entriesTab()->showsEmptyState());
    const AccountingEntryDto& latest = cards.front()->entry();
    EXPECT_EQ(latest.entryNo, 131);
    ASSERT_TRUE(latest.lines.has_value());
    // Comparing two booleans with NE is an exclusive or: the check fails when both cells are
    // filled and also when both are blank.
    for (const auto& line : *latest.lines) {
        // One side only: the other cell stays blank.
        EXPECT_NE(EntryCard::debitCell(line).isEmpty(), EntryCard::creditCell(line).isEmpty());
    }
    // A line with just a debit: 1250 gives "1250.00", and the credit that was never set gives a
    // blank cell. A negative debit such as -3 is blank too and is not shown with a minus sign.
    AccountingEntryLineDto line;
    line.debit = 1250;
    EXPECT_EQ(EntryCard::debitCell(line), QStringLiteral("1250.00"));
    EXPECT_EQ(EntryCard::creditCell(line), QString());
    line.debit = -3;
    EXPECT_EQ(EntryCard::debitCell(line), QString());
    EXPECT_FALSE(shootPage(QStringLiteral("accounting-entries"), 1500, content->tabBar()).isEmpty());
    // After the page was resized for the picture, a card must still have the height it asks for,
    // neither stretched to fill the page nor squeezed. The check against 18 below catches the case
    // where both heights have collapsed and are equal.
    EXPECT_EQ(cards.front()->height(), cards.front()->sizeHint().height());
    EXPECT_GT(cards.front()->height(), 18);
}

TEST_F(AccountingViewTest, EntriesEmptyStateOnlyWhenNothingLoads)
{
    // An empty list is a valid answer, so the empty state is expected here without an error. It
    // must wait for the reply: at 60 ms the list is just as empty, but the load is not over.
    server->reply("GET", "/api/v1/accounting/entries",
                  FakeReply::json(200, R"({"entries": []})").after(std::chrono::milliseconds(300)));
    auto loading = vm->load();
    QTest::qWait(60);
    EXPECT_FALSE(content->entriesTab()->showsEmptyState()); // a load is running
    runTask(std::move(loading));
    waitFor([] { return true; });
    EXPECT_TRUE(content->entriesTab()->showsEmptyState());
}

// ---- Trial balance ----------------------------------------------------------------------------------

TEST_F(AccountingViewTest, BalanceTabShowsProgressThenTableOrEmptyText)
{
    // The late, empty answer lets one test see two states in turn: the progress at 80 ms, then the
    // text for a balance without lines.
    server->reply("GET", "/api/v1/accounting/balance",
                  FakeReply::json(200, R"({"lines": []})").after(std::chrono::milliseconds(300)));
    clickTab(AccountingTab::balance);
    QTest::qWait(80);
    EXPECT_TRUE(content->balanceTab()->showsProgress());
    ASSERT_TRUE(waitFor([&] { return !vm->isLoadingBalance(); }));
    EXPECT_TRUE(content->balanceTab()->showsEmptyText());

    server->clearScripts();
    testing::installAccounting(*server);
    // Loads through the view model, because the balance tab is already selected and a click on it
    // would read nothing.
    runTask(vm->loadBalance());
    waitFor([] { return true; });
    EXPECT_FALSE(content->balanceTab()->showsEmptyText());
    EXPECT_TRUE(content->balanceTab()->table()->isVisible());
    EXPECT_FALSE(shootPage(QStringLiteral("accounting-balance"), 1500, content->tabBar()).isEmpty());

    // Shown again once lines exist: nothing is read.
    const auto reads = server->count("GET", "/api/v1/accounting/balance");
    // Called by hand to stand for the tab coming back into view. Lines are already loaded, so the
    // number of reads taken just before must not move.
    content->balanceTab()->appeared();
    QTest::qWait(50);
    EXPECT_EQ(server->count("GET", "/api/v1/accounting/balance"), reads);
}

TEST_F(AccountingViewTest, AmountsUseTwoDecimalsWithoutCurrencyOrGrouping)
{
    // The last case is a tie: 2500.125 is exact in binary and comes out as 2500.12, where rounding
    // half up would give 2500.13. The one before it shows that thousands are not grouped.
    const std::vector<std::pair<double, QString>> cases {
        {0, QStringLiteral("0.00")}, {-12.5, QStringLiteral("-12.50")}, {2500.5, QStringLiteral("2500.50")},
        {1234567.891, QStringLiteral("1234567.89")}, {2500.125, QStringLiteral("2500.12")},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(accountingAmount(value), text) << value;
    // Under a French default locale, text made by locale rules would have a decimal comma. The
    // amount has to keep its point: -125000 cents is "-1250.00".
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    EXPECT_EQ(accountingCents(-125000), QStringLiteral("-1250.00"));
    // The default locale belongs to the whole process, so it is put back for the tests that run
    // after this one.
    QLocale::setDefault(QLocale::c());
}

// ---- General ledger ---------------------------------------------------------------------------------

TEST_F(AccountingViewTest, LedgerShowsClassesFamiliesAndTheOpenAccountsLines)
{
    // Walks through the ledger in one go: structure, line details, a balanced selection, then the
    // lettering and the redraw after it. The steps build on each other, so the accounts opened and
    // the lines selected early on are still needed further down.
    showLedger();
    const auto classes = ledger()->classCards();
    ASSERT_EQ(classes.size(), 6u);
    std::vector<std::int64_t> codes;
    for (auto* c : classes)
        codes.push_back(c->classCode());
    // Classes come in ascending order, and a class without accounts gets no card: there is no 3
    // between 2 and 4.
    EXPECT_EQ(codes, (std::vector<std::int64_t> {1, 2, 4, 5, 6, 7}));
    // Class 1 is open without a click and class 4 is closed, so openAccount has a header to click
    // for the latter.
    EXPECT_TRUE(classes[0]->isOpen());
    EXPECT_FALSE(classes[2]->isOpen());
    EXPECT_EQ(LedgerClassCard::iconFor(4), QStringLiteral("person.2"));
    // Codes 0 and 9 have no icon of their own and fall back to the circle.
    EXPECT_EQ(LedgerClassCard::iconFor(0), QStringLiteral("circle"));
    EXPECT_EQ(LedgerClassCard::iconFor(9), QStringLiteral("circle"));
    EXPECT_EQ(LedgerClassCard::accountCountText(1), QStringLiteral("1 compte"));
    EXPECT_EQ(LedgerClassCard::accountCountText(3), QStringLiteral("3 comptes"));

    LedgerAccountCard* mairie = openAccount(4, "411MAI");
    ASSERT_NE(mairie, nullptr);
    // This card was fetched before the class was opened, so opening a class has to keep its card
    // and not build a new one.
    LedgerClassCard* tiers = classes[2];
    std::vector<QString> sections;
    for (auto* s : tiers->familySections())
        sections.push_back(s->findChildren<QLabel*>().front()->text());
    // The named families come first, in the order of their account numbers, and the accounts that
    // belong to none of them are gathered in a last section. The title is read as the first label
    // found in each section.
    EXPECT_EQ(sections, (std::vector<QString> {QStringLiteral("Fournisseurs (401)"), QStringLiteral("Clients (411)"),
                                               QStringLiteral("Comptes courants d'associés (455)"),
                                               QStringLiteral("Autres comptes de tiers")}));
    // Other classes hold their account cards without a family frame.
    EXPECT_TRUE(classes[0]->familySections().empty());

    ASSERT_NE(mairie->linesView(), nullptr);
    LedgerLinesView* lines = mairie->linesView();
    // The balance is debit minus credit: 36924.00 - 36744.00 = 180.00.
    EXPECT_EQ(mairie->totalTexts(), (QStringList {QStringLiteral("D 36924.00"), QStringLiteral("C 36744.00"),
                                                  QStringLiteral("Solde 180.00")}));
    // Rows: alternate tint on odd rows, lettered rows with a badge and no box or pencil.
    for (int r = 0; r < lines->rowCount(); ++r) {
        const auto& line = lines->account().lines[std::size_t(r)];
        if (line.isLettered()) {
            EXPECT_TRUE(lines->selectionSymbol(r).isEmpty());
            EXPECT_FALSE(lines->hasPencil(r));
            EXPECT_FALSE(lines->badgeRect(r).isEmpty());
            EXPECT_TRUE(lines->rowToolTip(r).isEmpty());
            // Reading the letter code here depends on isLettered: the code is optional, and
            // dereferencing it on a line without one would be undefined.
            EXPECT_EQ(lines->badgeToolTip(r), QStringLiteral("Ligne lettrée (") + QString::fromStdString(*line.line().letterCode)
                                                  + QStringLiteral(") — cliquer pour délettrer ce rapprochement."));
        } else {
            EXPECT_EQ(lines->selectionSymbol(r), QStringLiteral("square"));
            EXPECT_TRUE(lines->hasPencil(r));
            EXPECT_EQ(lines->rowToolTip(r), QStringLiteral("Cliquer pour sélectionner cette ligne en vue d'un lettrage manuel"));
        }
        // Row 0 is clear, row 1 tinted, and so on, for lettered and unlettered lines alike. This
        // holds while nothing is selected, as a selected row takes the accent colour instead.
        EXPECT_EQ(lines->rowBackground(r), r % 2 ? theme::black(0.018) : QColor(Qt::transparent));
    }
    // The fifth cell of the last row has to agree with the balance in the card's header, 180.00.
    const QStringList last = lines->cellTexts(lines->rowCount() - 1);
    EXPECT_EQ(last[4], QStringLiteral("180.00"));

    // Lines of bank accounts have no pencil.
    LedgerAccountCard* bank = openAccount(5, "512000");
    ASSERT_NE(bank, nullptr);
    for (int r = 0; r < bank->linesView()->rowCount(); ++r)
        EXPECT_FALSE(bank->linesView()->hasPencil(r));
    EXPECT_FALSE(bank->unletterAllButton()->isVisibleTo(bank));
    // The customer account has lettered lines, so its eraser is offered, unlike that of the bank
    // account.
    EXPECT_TRUE(mairie->unletterAllButton()->isVisibleTo(mairie));

    // Select the partly paid invoice and its two instalments: balanced, the toolbar lets them be lettered.
    for (const std::int64_t id : {1140, 1227, 1305})
        clickRow(lines, rowOf(lines, id));
    ASSERT_NE(mairie->selectionToolbar(), nullptr);
    EXPECT_EQ(mairie->selectionToolbar()->countLabel()->text(), QStringLiteral("3 ligne(s) sélectionnée(s)"));
    // The first two lines alone leave 2016.00, as the next test shows. The third brings the sum to
    // 0.00, and that is what enables the button.
    EXPECT_EQ(mairie->selectionToolbar()->balanceLabel()->text(), QStringLiteral("Solde : 0.00 €"));
    EXPECT_TRUE(mairie->selectionToolbar()->letterButton()->isEnabled());
    EXPECT_EQ(lines->rowBackground(rowOf(lines, 1140)), theme::accent(0.12));
    EXPECT_EQ(lines->selectionSymbol(rowOf(lines, 1140)), QStringLiteral("checkmark.square.fill"));

    // The page as the user sees it: class 4 open, the customer's lines and the toolbar.
    vm->toggleClass(1);
    vm->toggleAccount("512000");
    QTest::qWait(300); // the cards close with a 0.2 s animation
    EXPECT_FALSE(shootPage(QStringLiteral("accounting-ledger"), 1600, content->tabBar()).isEmpty());

    QTest::mouseClick(mairie->selectionToolbar()->letterButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !vm->isManualLettering(); }));
    // Makes sure that a request went out. The wait above would also end at once if the click had
    // started nothing, and back() needs an element.
    ASSERT_FALSE(writes().empty());
    EXPECT_EQ(writes().back().target, "/api/v1/accounting/lettrage/manual");
    EXPECT_EQ(writes().back().plainBody(), R"({"line_ids":[1140,1227,1305]})");
    EXPECT_EQ(lastToast(), QStringLiteral("Lignes lettrées (AY) — 1 facture(s) marquée(s) payée(s)."));
    // Reloaded and redrawn: the card stays open, the toolbar is gone.
    LedgerAccountCard* after = ledger()->accountCard("411MAI");
    ASSERT_NE(after, nullptr);
    EXPECT_TRUE(after->isOpen());
    EXPECT_FALSE(after->isSelectionOnThisAccount());
}

// The button stays disabled for one line alone and for lines that do not add up to zero. The
// balanced case is covered by the ledger test above.
TEST_F(AccountingViewTest, SelectionToolbarGuardsTheLetterButton)
{
    showLedger();
    LedgerAccountCard* mairie = openAccount(4, "411MAI");
    LedgerLinesView* lines = mairie->linesView();
    clickRow(lines, rowOf(lines, 1140));
    // The pointer is kept while a second line is selected, so the toolbar has to be updated in
    // place and not rebuilt.
    SelectionToolbar* toolbar = mairie->selectionToolbar();
    ASSERT_NE(toolbar, nullptr);
    EXPECT_EQ(toolbar->countLabel()->text(), QStringLiteral("1 ligne(s) sélectionnée(s)"));
    EXPECT_FALSE(toolbar->letterButton()->isEnabled());
    clickRow(lines, rowOf(lines, 1227));
    // Two lines that do not cancel out: the remainder of 2016.00 is shown in red and the button
    // stays off.
    EXPECT_EQ(toolbar->balanceLabel()->text(), QStringLiteral("Solde : 2016.00 €"));
    EXPECT_EQ(toolbar->balanceLabel()->palette().color(QPalette::WindowText), theme::named(theme::NamedColor::Red));
    EXPECT_FALSE(toolbar->letterButton()->isEnabled());
    // A lettered row is not selectable: clicking it changes nothing.
    int lettered = -1;
    // Keeps the last lettered row it meets, and the assertion after the loop makes sure there was
    // one.
    for (int r = 0; r < lines->rowCount(); ++r)
        if (lines->account().lines[std::size_t(r)].isLettered())
            lettered = r;
    ASSERT_GE(lettered, 0);
    clickRow(lines, lettered);
    // Still the two lines picked before: the click neither added the lettered line nor cleared the
    // selection.
    EXPECT_EQ(vm->selectedLineIds().size(), 2u);
    // "Annuler" empties the selection and hides the toolbar.
    QTest::mouseClick(toolbar->cancelButton(), Qt::LeftButton);
    waitFor([] { return true; });
    EXPECT_TRUE(vm->selectedLineIds().empty());
    EXPECT_FALSE(mairie->isSelectionOnThisAccount());
}

TEST_F(AccountingViewTest, BadgeUnlettersItsLineAtOnce)
{
    showLedger();
    LedgerAccountCard* hotel = openAccount(4, "411HOT");
    LedgerLinesView* lines = hotel->linesView();
    int row = -1;
    for (int r = 0; r < lines->rowCount(); ++r)
        if (lines->account().lines[std::size_t(r)].isLettered())
            row = r;
    ASSERT_GE(row, 0);
    // The id is copied before the click, since the reload that follows may replace the lines it is
    // read from.
    const auto lineId = lines->account().lines[std::size_t(row)].line().lineId;
    QTest::mouseClick(lines, Qt::LeftButton, {}, lines->badgeRect(row).center());
    // A click that has not started anything yet also has isUnlettering at false, so the wait asks
    // for a recorded write as well.
    ASSERT_TRUE(waitFor([&] { return !writes().empty() && !vm->isUnlettering(); }));
    EXPECT_EQ(writes().back().target, "/api/v1/accounting/lettrage/unletter");
    // The id of the clicked line is all that is sent. The message below speaks of 2 lines, so the
    // line it was lettered with is undone along with it.
    EXPECT_EQ(writes().back().plainBody(), "{\"line_ids\":[" + std::to_string(lineId) + "]}");
    EXPECT_EQ(lastToast(), QStringLiteral("Lettrage annulé (2 ligne(s)) — 1 facture(s) repassée(s) en impayée."));
}

TEST_F(AccountingViewTest, EraserAsksBeforeUnletteringTheWholeAccount)
{
    showLedger();
    LedgerAccountCard* hotel = openAccount(4, "411HOT");
    ASSERT_TRUE(hotel->unletterAllButton()->isVisibleTo(hotel));
    // One answer to the confirmation: the button to press, by its text, and whether a request must
    // follow.
    struct Case {
        QString button;
        bool sends;
    };
    // Cancelling has to come first. The writes add up over the test, so once the second case has
    // sent its request the log is no longer empty and could not prove that cancelling sends
    // nothing.
    for (const Case& c : {Case {QStringLiteral("Annuler"), false}, Case {QStringLiteral("Délettrer tout le compte"), true}}) {
        // Fetched again in each round, as a redraw may have replaced the card since the last one.
        hotel = ledger()->accountCard("411HOT");
        QTest::mouseClick(hotel->unletterAllButton(), Qt::LeftButton);
        // The box has to be open without blocking: the click returns while it is shown, and the
        // test then finds its buttons and presses one.
        QMessageBox* box = hotel->confirmation();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), QStringLiteral("Délettrer tout le compte 411HOT ?"));
        EXPECT_EQ(box->informativeText(),
                  QStringLiteral("Toutes les lignes lettrées de ce compte seront délettrées et les factures correspondantes "
                                 "repassées en \"Impayée\"."));
        QAbstractButton* chosen = nullptr;
        for (QAbstractButton* b : box->buttons())
            if (b->text() == c.button)
                chosen = b;
        ASSERT_NE(chosen, nullptr);
        if (c.sends) {
            EXPECT_FALSE(testing::saveShot(box->grab().toImage(), QStringLiteral("accounting-unletter-confirmation")).isEmpty());
        }
        chosen->click();
        // After a cancel this condition is true from the start, so the 100 ms that follow are what
        // gives an unwanted request time to show up in the log.
        waitFor([&] { return !vm->isUnlettering(); });
        QTest::qWait(100);
        EXPECT_EQ(!writes().empty(), c.sends);
    }
    // The account is named in the path, so the server picks the lettered lines and no line ids are
    // sent.
    EXPECT_EQ(writes().back().target, "/api/v1/accounting/lettrage/account/411HOT/unletter");
    EXPECT_EQ(lastToast(), QStringLiteral("Compte délettré (6 ligne(s)) — 3 facture(s) repassée(s) en impayée."));
}

// Follows one line through the popover: opened with its present account, refused by the server,
// closed and opened again, then moved.
TEST_F(AccountingViewTest, PencilOpensThePopoverThatMovesTheLine)
{
    showLedger();
    LedgerAccountCard* supplies = openAccount(6, "606300");
    ASSERT_NE(supplies, nullptr);
    LedgerLinesView* lines = supplies->linesView();
    const int row = rowOf(lines, 1181);
    ASSERT_GE(row, 0);
    QTest::mouseClick(lines, Qt::LeftButton, {}, lines->pencilRect(row).center());
    waitFor([] { return true; });
    ReclassifyLinePopover* popover = ledger()->popover();
    ASSERT_NE(popover, nullptr);
    EXPECT_EQ(popover->accountField()->text(), QStringLiteral("606300"));
    EXPECT_TRUE(popover->confirmButton()->isEnabled());
    EXPECT_FALSE(popover->errorLabel()->isVisibleTo(popover));

    // Blank or spaces only: "Valider" is disabled.
    popover->accountField()->setText(QStringLiteral("  \t "));
    EXPECT_FALSE(popover->confirmButton()->isEnabled());

    // A refusal shows the server's message under the field; the popover stays.
    popover->accountField()->setText(QStringLiteral("999999"));
    QTest::mouseClick(popover->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !vm->isReclassifyingLine(); }));
    // The same popover object must still be there after the refusal, so that the user can correct
    // the number in place.
    ASSERT_EQ(ledger()->popover(), popover);
    EXPECT_TRUE(popover->errorLabel()->isVisibleTo(popover));
    EXPECT_EQ(popover->errorLabel()->text(), QStringLiteral("Le compte « 999999 » n'existe pas dans le plan comptable."));
    EXPECT_FALSE(testing::saveShot(popover->grab().toImage(), QStringLiteral("accounting-move-popover")).isEmpty());

    // The typed text belongs to the row: it survives closing, and the pencil refills it.
    popover->close();
    QTest::qWait(20);
    // The text is kept under the line's id, outside the popover, and can be read after the popover
    // has closed.
    EXPECT_EQ(ledger()->typedAccountNumber(1181), QStringLiteral("999999"));
    QTest::mouseClick(lines, Qt::LeftButton, {}, lines->pencilRect(row).center());
    waitFor([] { return true; });
    // Asked for again, because the popover opened by this click need not be the object that was
    // closed.
    popover = ledger()->popover();
    ASSERT_NE(popover, nullptr);
    EXPECT_EQ(popover->accountField()->text(), QStringLiteral("606300"));
    EXPECT_FALSE(popover->errorLabel()->isVisibleTo(popover)); // cleared by the pencil

    popover->accountField()->setText(QStringLiteral("626000"));
    QTest::mouseClick(popover->confirmButton(), Qt::LeftButton);
    // Unlike the refusal, a success also closes the popover, so the wait covers both the end of
    // the request and the popover being gone.
    ASSERT_TRUE(waitFor([&] { return !vm->isReclassifyingLine() && ledger()->popover() == nullptr; }));
    EXPECT_EQ(writes().back().method, "PUT");
    EXPECT_EQ(writes().back().target, "/api/v1/accounting/entry-lines/1181/account");
    EXPECT_EQ(lastToast(), QStringLiteral("Ligne reclassée sur le compte 626000."));
}

TEST_F(AccountingViewTest, MergeSheetPicksConfirmsAndReportsARefusal)
{
    showLedger();
    LedgerAccountCard* duplicate = openAccount(4, "401DURSARL");
    ASSERT_NE(duplicate, nullptr);
    QTest::mouseClick(duplicate->mergeButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return ledger()->mergeSheet() != nullptr; }));
    MergeAccountSheet* sheet = ledger()->mergeSheet();
    EXPECT_FALSE(sheet->isConfirming());
    // With no search text the sheet offers the other accounts of the ledger, more than ten of them
    // in this book.
    EXPECT_GT(sheet->candidateButtons().size(), 10u);
    EXPECT_FALSE(testing::saveShot(ledger()->mergeDialog()->grab().toImage(), QStringLiteral("accounting-merge-picking")).isEmpty());

    sheet->searchField()->setText(QStringLiteral("IMPRIMERIE"));
    waitFor([] { return true; });
    // The search ignores case and looks at the name. Both Durand accounts contain the word, yet
    // one candidate is left, because the account the sheet was opened from is not offered to
    // itself.
    ASSERT_EQ(sheet->candidateButtons().size(), 1u);
    sheet->searchField()->setText(QStringLiteral("zzz"));
    waitFor([] { return true; });
    EXPECT_TRUE(sheet->noCandidateLabel()->isVisibleTo(sheet));
    sheet->searchField()->setText(QStringLiteral("durand"));
    waitFor([] { return true; });
    ASSERT_EQ(sheet->candidateButtons().size(), 1u);
    QTest::mouseClick(sheet->candidateButtons().front(), Qt::LeftButton);
    waitFor([] { return true; });
    ASSERT_TRUE(sheet->isConfirming());
    // By default the picked account is kept and the one whose merge button was used is merged into
    // it. The direction button swaps the two and changes its own text, so the user can tell which
    // way is set.
    EXPECT_EQ(sheet->keptLabel()->text(), QStringLiteral("Conservé : 401DUR - Imprimerie Durand"));
    EXPECT_EQ(sheet->mergedLabel()->text(), QStringLiteral("Fusionné/désactivé : 401DURSARL - Imprimerie Durand SARL"));
    EXPECT_EQ(sheet->directionButton()->text(), QStringLiteral("Inverser le sens"));
    QTest::mouseClick(sheet->directionButton(), Qt::LeftButton);
    waitFor([] { return true; });
    EXPECT_EQ(sheet->keptLabel()->text(), QStringLiteral("Conservé : 401DURSARL - Imprimerie Durand SARL"));
    EXPECT_EQ(sheet->directionButton()->text(), QStringLiteral("Inverser le sens (revenir au sens par défaut)"));
    // Back to the default direction, which the request checked at the end depends on.
    QTest::mouseClick(sheet->directionButton(), Qt::LeftButton);
    waitFor([] { return true; });

    // A refusal: the sheet stays, with the message in its error box.
    server->reply("POST", "/api/v1/accounting/accounts/merge",
                  FakeReply::error(409, "Le compte 401DURSARL porte une facture en cours de paiement."));
    QTest::mouseClick(sheet->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !vm->isMergingAccounts(); }));
    // The sheet object is the same as before the refusal, with the choice and the direction still
    // set, so the second attempt below needs no new input.
    ASSERT_EQ(ledger()->mergeSheet(), sheet);
    EXPECT_TRUE(sheet->errorLabel()->isVisibleTo(sheet));
    EXPECT_EQ(sheet->errorLabel()->text(), QStringLiteral("Le compte 401DURSARL porte une facture en cours de paiement."));
    // The toast puts its own prefix before the server's message, while the sheet shows the message
    // alone.
    EXPECT_EQ(lastToast(), QStringLiteral("Fusion impossible : Le compte 401DURSARL porte une facture en cours de paiement."));
    EXPECT_FALSE(testing::saveShot(ledger()->mergeDialog()->grab().toImage(), QStringLiteral("accounting-merge-sheet")).isEmpty());

    server->clearScripts();
    testing::installAccounting(*server);
    QTest::mouseClick(sheet->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !vm->isMergingAccounts() && ledger()->mergeDialog() == nullptr; }));
    // The direction was swapped twice, so it is the default again: 401DUR is kept and 401DURSARL
    // is merged. After the reload that follows, the merged account has no card any more.
    EXPECT_EQ(writes().back().plainBody(), R"({"keep_account_number":"401DUR","merge_account_number":"401DURSARL"})");
    EXPECT_EQ(ledger()->accountCard("401DURSARL"), nullptr);
}

TEST_F(AccountingViewTest, EscapeDismissesTheMergeSheet)
{
    showLedger();
    // Opens the sheet through the view model, because this test is about closing it. Taking the
    // first account needs a loaded ledger, which showLedger has waited for.
    vm->openMergeSheet(*vm->allLedgerAccounts().front());
    ASSERT_TRUE(waitFor([&] { return ledger()->mergeDialog() != nullptr; }));
    QTest::keyClick(ledger()->mergeDialog(), Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return ledger()->mergeDialog() == nullptr; }));
    // Escape must also clear the account in the view model, and not just close the window, so that
    // both agree that no merge is in progress.
    EXPECT_FALSE(vm->mergeSheetAccount().has_value());
    EXPECT_TRUE(writes().empty());
}

TEST_F(AccountingViewTest, FilterReadsOnlyOnReturnOrFilter)
{
    showLedger();
    // Taken after the first load, so the checks below count the reads made since then.
    const auto reads = server->count("GET", "/api/v1/accounting/ledger");
    QLineEdit* field = ledger()->filterField();
    QTest::keyClicks(field, QStringLiteral("zz9"));
    QTest::qWait(50);
    EXPECT_EQ(server->count("GET", "/api/v1/accounting/ledger"), reads);
    // The view model follows the typing at once while the read waits for Return or the button, so
    // the filter held there can be ahead of the lines on screen.
    EXPECT_EQ(vm->ledgerAccountFilter(), QStringLiteral("zz9"));
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return server->count("GET", "/api/v1/accounting/ledger") == reads + 1 && !vm->isLoadingLedger(); }));
    // No account matches "zz9", and an empty answer to a filter shows the empty state.
    EXPECT_TRUE(ledger()->showsEmptyState());
    field->clear();
    // Sets the filter in the view model as well as emptying the field, so the next read is
    // unfiltered however the field reports a clear made by code.
    vm->setLedgerAccountFilter(QString());
    QTest::mouseClick(ledger()->filterButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return server->count("GET", "/api/v1/accounting/ledger") == reads + 2 && !vm->isLoadingLedger(); }));
    EXPECT_FALSE(ledger()->showsEmptyState());
    EXPECT_EQ(ledger()->classCards().size(), 6u);
}

TEST_F(AccountingViewTest, AutomaticLetteringButtonSpinsAndReports)
{
    showLedger();
    server->reply("POST", "/api/v1/accounting/lettrage/auto",
                  FakeReply::json(200, R"({"pairs_lettered": 2, "invoices_marked_paid": 2})").after(std::chrono::milliseconds(300)));
    QTest::mouseClick(ledger()->autoLetteringButton(), Qt::LeftButton);
    QTest::qWait(80);
    // While the request runs, the button is disabled and its text gives way to the progress
    // indicator. Both are back to normal once the answer is in.
    EXPECT_FALSE(ledger()->autoLetteringButton()->isEnabled());
    EXPECT_TRUE(ledger()->autoLetteringProgress()->isVisibleTo(ledger()));
    EXPECT_TRUE(ledger()->autoLetteringButton()->text().isEmpty());
    ASSERT_TRUE(waitFor([&] { return !vm->isAutoLettering(); }));
    EXPECT_TRUE(ledger()->autoLetteringButton()->isEnabled());
    EXPECT_EQ(ledger()->autoLetteringButton()->text(), QStringLiteral("Lettrage automatique"));
    EXPECT_EQ(lastToast(), QStringLiteral("Lettrage automatique : 2 paire(s) lettrée(s), 2 facture(s) marquée(s) payée(s)."));
}

TEST_F(AccountingViewTest, TruncatedLedgerShowsItsNotice)
{
    // A total of 4200 with a single line sent back is a cut answer. The notice takes its first
    // number from the lines received, 1, and the second from the total.
    server->reply("GET", "/api/v1/accounting/ledger",
                  FakeReply::json(200, R"({"total": 4200, "lines": [
        {"line_id": 1, "entry_id": 1, "entry_no": 1, "account_number": "512000", "debit": 10, "credit": 0, "running_balance": 10}]})"));
    showLedger();
    ASSERT_TRUE(ledger()->truncationNotice()->isVisibleTo(ledger()));
    EXPECT_EQ(ledger()->truncationNotice()->text(),
              QStringLiteral("Affichage limité aux 1 premières lignes sur 4200 — filtrez par compte pour des soldes complets."));
}

// ---- Fiscal years and opening balance ---------------------------------------------------------------

TEST_F(AccountingViewTest, FiscalYearRowsAndTheCreationForm)
{
    runTask(vm->load());
    waitFor([] { return true; });
    FiscalYearsSection* years = content->fiscalYears();
    const auto rows = years->rowTexts();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].name, QStringLiteral("Exercice 2025"));
    EXPECT_EQ(rows[0].period, QStringLiteral("2025-01-01 → 2025-12-31"));
    EXPECT_EQ(rows[0].status, QStringLiteral("Ouvert"));
    // Year 2025 carries the mark that its opening balance is done. The year without that field, in
    // the next test, does not.
    EXPECT_TRUE(rows[0].openingBalanceDone);
    EXPECT_EQ(rows[1].status, QStringLiteral("Clôturé"));

    EXPECT_FALSE(years->showsForm());
    QTest::mouseClick(years->newYearButton(), Qt::LeftButton);
    waitFor([] { return true; });
    ASSERT_TRUE(years->showsForm());
    // Typed with spaces around it on purpose: the request below has to carry the trimmed name.
    QTest::keyClicks(years->nameField(), QStringLiteral("  Exercice 2026 "));
    years->startPicker()->setDate(QDate(2026, 1, 1));
    years->endPicker()->setDate(QDate(2026, 12, 31));
    EXPECT_FALSE(shootPage(QStringLiteral("accounting-fiscal-year-form"), 1300).isEmpty());
    QTest::mouseClick(years->createButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !vm->isSavingFiscalYear(); }));
    // The dates are sent in ISO form, year first, whatever format the pickers show.
    EXPECT_EQ(writes().back().plainBody(), R"({"name":"Exercice 2026","start_date":"2026-01-01","end_date":"2026-12-31"})");
    EXPECT_FALSE(years->showsForm());
    EXPECT_EQ(years->rowTexts().size(), 3u);
    QTest::mouseClick(years->newYearButton(), Qt::LeftButton);
    waitFor([] { return true; });
    // A successful creation empties the name but leaves the dates as they were picked, so the form
    // opens again on 2026-01-01.
    EXPECT_TRUE(years->nameField()->text().isEmpty());
    EXPECT_EQ(years->startPicker()->date(), QDate(2026, 1, 1));

    // "Annuler" keeps what was typed.
    QTest::keyClicks(years->nameField(), QStringLiteral("Exercice 2027"));
    QTest::mouseClick(years->cancelButton(), Qt::LeftButton);
    waitFor([] { return true; });
    EXPECT_FALSE(years->showsForm());
    // The name stays in the view model while the form is hidden. This is the opposite of a
    // successful creation, which clears it.
    EXPECT_EQ(vm->newFiscalYearName(), QStringLiteral("Exercice 2027"));
}

TEST_F(AccountingViewTest, FiscalYearRowsFallBackForMissingFields)
{
    // Two years with gaps. A missing name becomes "Exercice", a missing end date leaves the period
    // open after the arrow, an unknown status is shown as it was sent, and a missing one stays
    // empty.
    server->reply("GET", "/api/v1/fiscal-years", FakeReply::json(200, R"({"fiscal_years": [
        {"id": 9, "start_date": "2026-01-01", "status": "pending"},
        {"id": 8, "name": "Exercice 2024"}]})"));
    runTask(vm->loadFiscalYears());
    waitFor([] { return true; });
    const auto rows = content->fiscalYears()->rowTexts();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].name, QStringLiteral("Exercice"));
    EXPECT_EQ(rows[0].period, QStringLiteral("2026-01-01 → "));
    EXPECT_EQ(rows[0].status, QStringLiteral("pending"));
    EXPECT_FALSE(rows[0].openingBalanceDone);
    EXPECT_EQ(rows[1].status, QString());
}

TEST_F(AccountingViewTest, OpeningBalanceImportShowsItsResultAndKeepsItOnFailure)
{
    const QString good = dir.filePath(QStringLiteral("balance-2024.csv"));
    {
        // The inner block closes the file, which writes out its buffer, before the import opens
        // the same path.
        QFile file(good);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("CompteNum;CompteLib;Debit;Credit\n512000;Banque du Rhône;36712,50;0\n101300;Capital;0;20000\n"
                   "455000;Associés - Comptes courants;0;16700\n");
    }
    const QString bad = dir.filePath(QStringLiteral("photo.jpg"));
    {
        QFile file(bad);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("\xFF\xD8\xFF\xE0\x00\x10JFIF");
    }
    // The panel captures this variable by reference, so assigning another path later changes what
    // the next click picks without installing a new panel.
    QString chosen = good;
    vm->setOpenPanel([&](const QString&) { return std::optional<QString>(chosen); });
    OpeningBalanceSection* section = content->openingBalance();
    EXPECT_TRUE(section->resultText().isEmpty());

    QTest::mouseClick(section->importButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !vm->isImportingBalance() && vm->lastImportResult().has_value(); }));
    // The import is followed by a reload, and this waits for it to finish before the texts are
    // read.
    waitFor([&] { return !vm->isBusy(); });
    EXPECT_EQ(section->resultText(), QStringLiteral("3 compte(s) importé(s) — écriture #132"));
    // The debit of 36712.50, written with a decimal comma in the file, less the credits of 20000
    // and 16700, leaves 12.50.
    EXPECT_EQ(section->differenceText(), QStringLiteral("Écart : 12.50"));
    EXPECT_EQ(lastToast(), QStringLiteral("Reprise de balance importée : 3 compte(s), écriture #132."));
    EXPECT_FALSE(shootPage(QStringLiteral("accounting-overview"), 1400).isEmpty());

    chosen = bad;
    QTest::mouseClick(section->importButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !vm->isImportingBalance(); }));
    EXPECT_TRUE(lastToast().startsWith(QStringLiteral("Échec de l'import : Fichier non reconnu")));
    // A failed import reports through the toast and leaves the result of the last successful one
    // on screen.
    EXPECT_EQ(section->resultText(), QStringLiteral("3 compte(s) importé(s) — écriture #132"));
    EXPECT_TRUE(section->importButton()->isEnabled());

    // Checks the limit from which a difference is shown: 0.005 and -0.009 are below one cent and
    // give no text, while 0.01 and -0.01 do. An answer without the field counts as no difference.
    struct Case {
        const char* answer;
        QString difference;
    };
    for (const Case& c : {Case {R"({"difference": 0.005})", QString()}, Case {R"({"difference": -0.009})", QString()},
                          Case {R"({"difference": 0.01})", QStringLiteral("Écart : 0.01")},
                          Case {R"({"difference": -0.01})", QStringLiteral("Écart : -0.01")},
                          Case {"{}", QString()}}) {
        server->reply("POST", "/api/v1/accounting/fec/import-opening", FakeReply::json(200, c.answer));
        chosen = good;
        // Passes the path straight to the view model, without the button or the panel, and runs
        // the import to its end before the text is read.
        runTask(vm->importOpeningBalance(good));
        waitFor([] { return true; });
        EXPECT_EQ(section->differenceText(), c.difference) << c.answer;
    }
    // The last answer in the list was an empty object, and its missing counts are shown as zeros.
    EXPECT_EQ(section->resultText(), QStringLiteral("0 compte(s) importé(s) — écriture #0"));
}

// ---- Entry view --------------------------------------------------------------------------------------

TEST(AccountingEntryView, MakesItsViewModelOnFirstShowOnly)
{
    // This test stands outside the fixture, since it needs the view with an AppState of its own,
    // so it installs the appearance itself.
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        theme::installAppearance(*app);
    FakeServer server;
    testing::installAccounting(server);
    QTemporaryDir dir;
    // Settings, data folder and configuration all lie in the temporary folder, so the test neither
    // reads nor changes those of the machine.
    QSettings settings(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    QFile file(dir.filePath(QStringLiteral("appsettings.json")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The server's address is spliced into the JSON because it is known only once the fake server
    // runs.
    file.write(QByteArray::fromStdString(R"({"Api": {"baseUrl": ")" + server.baseUrl()
                                         + R"(", "timeoutSeconds": 30}, "Updates": {"feedUrl": "https://maj.vermix.fr/desktop-mac/appcast.xml"}})"));
    // Closed before the state is built, so that the configuration is on disk in full when it is
    // read.
    file.close();
    AppState::Options options;
    options.settingsResource = file.fileName();
    options.dataFolder = dir.filePath(QStringLiteral("data"));
    options.secretStore = std::make_shared<MemorySecretStore>();
    options.settings = &settings;
    options.e2eEnabled = false;
    AppState state(options);

    auto view = std::make_unique<AccountingView>(state);
    // Building the view makes neither the view model nor the content. Both wait for the first
    // show.
    EXPECT_EQ(view->box().vm(), nullptr);
    EXPECT_EQ(view->content(), nullptr);
    view->resize(1100, 800);
    view->show();
    // Checked right after show() with no wait in between, so the view model has to be made during
    // the call itself.
    ASSERT_NE(view->box().vm(), nullptr);
    AccountingViewModel* first = view->box().vm();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !first->isBusy() && !first->entries().empty(); }, 10000));
    EXPECT_EQ(server.count("GET", "/api/v1/accounting/entries"), 1u);
    // Hiding and showing again must give back the same view model and send no second read: the
    // count stays at 1.
    view->hide();
    view->show();
    QTest::qWait(50);
    EXPECT_EQ(view->box().vm(), first);
    EXPECT_EQ(server.count("GET", "/api/v1/accounting/entries"), 1u);
    ASSERT_NE(view->content(), nullptr);
    EXPECT_EQ(view->scrollArea()->widget(), view->content());
    // Leaving the screen while a read runs is harmless.
    server.reply("GET", "/api/v1/accounting/balance", FakeReply::json(200, "{}").after(std::chrono::milliseconds(200)));
    // Starts a read whose answer takes 200 ms, and the view is destroyed while it is still on its
    // way. The pointer to the view model must not be used after that.
    first->setSelectedTab(AccountingTab::balance);
    view.reset();
    // Waits past the 200 ms of the reply, so that it arrives while the test still runs and with
    // the view already gone.
    QTest::qWait(400);
}

} // namespace
} // namespace vermix
