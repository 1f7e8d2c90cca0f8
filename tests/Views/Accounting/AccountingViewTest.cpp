// The accounting screen under the offscreen platform, over a view model on the
// fake server's book: the frame (header, banner, tab bar), the journal, the
// trial balance, the fiscal years and the opening-balance import, what their
// controls send, and each rendered populated to a PNG.

#include "Views/Accounting/AccountingViewRig.hpp"

#include "Views/Accounting/AccountingStyle.hpp"
#include "Views/Accounting/BalanceTab.hpp"
#include "Views/Accounting/BalanceTable.hpp"
#include "Views/Accounting/EntriesTab.hpp"
#include "Views/Accounting/EntriesList.hpp"
#include "Views/Accounting/FiscalYearsSection.hpp"
#include "Views/Accounting/OpeningBalanceSection.hpp"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

namespace vermix::testing {
namespace {

// ---- Frame and tab bar ------------------------------------------------------------------------------

TEST_F(AccountingViewTest, HeaderCountsEntriesAndShowsTheBannerOfAFailedLoad)
{
    // Building the view model and the screen fetches no entries, so the counter stands at zero
    // until load() runs.
    EXPECT_EQ(content->countLabel()->text(), QStringLiteral("0 écriture(s)"));
    EXPECT_EQ(content->titleLabel()->text(), QStringLiteral("Comptabilité"));
    // The 300 ms delay keeps the request in flight long enough for the busy state to be seen. The
    // tags in the message are there to show how the banner treats markup.
    server->reply("GET", "/api/v1/accounting/entries",
                  FakeReply::error(503, "Service <b>indisponible</b>").after(std::chrono::milliseconds(300)));
    // The task is held rather than run to its end at once: settleEvents() lets the screen redraw
    // while the load is pending, and runTask() then finishes it. Running it directly would skip
    // the state the next two checks look at.
    auto loading = vm->load();
    settleEvents();
    EXPECT_TRUE(content->busyIndicator()->isVisibleTo(content));
    EXPECT_FALSE(content->reloadButton()->isEnabled());
    runTask(std::move(loading));
    // The condition is true from the start; the call is made for the settleEvents() inside
    // waitFor, without which the widgets could still show the state before the coalesced redraw.
    waitFor([] { return true; });
    EXPECT_FALSE(content->busyIndicator()->isVisibleTo(content));
    EXPECT_TRUE(content->reloadButton()->isEnabled());
    ASSERT_TRUE(content->errorBanner()->isVisibleTo(content));
    // The server's text is shown verbatim, never as markup.
    EXPECT_EQ(content->errorLabel()->text(), QStringLiteral("Impossible de charger les écritures : Service <b>indisponible</b>"));
    EXPECT_EQ(content->errorLabel()->textFormat(), Qt::PlainText);
    EXPECT_TRUE(content->entriesTab()->showsEmptyState());

    // The scripted 503 has to go before the retry, and the book is installed again so that the
    // server answers normally. The fixture's `book` is not reassigned here.
    server->clearScripts();
    testing::installAccounting(*server);
    frame.click(content->reloadButton());
    // Being idle is not enough, since that could also hold before the click has started its load.
    // The failed load left no entries, so a filled list proves that the new one has ended.
    ASSERT_TRUE(waitFor([&] { return !vm->isBusy() && !vm->entries().empty(); }));
    EXPECT_FALSE(content->errorBanner()->isVisibleTo(content));
    // The total appears while entries remain to be fetched: 100 are loaded out of 177. Once all
    // are loaded the text shrinks to the plain count.
    EXPECT_EQ(content->countLabel()->text(), QStringLiteral("100 écriture(s) sur 177"));
}

// Clicks the tab already shown, then another one, and tells the two apart by whether a load
// starts.
TEST_F(AccountingViewTest, TabBarShowsItsIconsAndLoadsOnlyOnChange)
{
    PillTabBar* bar = content->tabBar();
    // An assertion that stops the test, because the loop below uses the bar's count to index the
    // three expected pairs.
    ASSERT_EQ(bar->count(), 3);
    const std::vector<std::pair<QString, QString>> tabs {{QStringLiteral("Écritures"), QStringLiteral("list.bullet.rectangle")},
                                                         {QStringLiteral("Balance"), QStringLiteral("chart.bar.doc.horizontal")},
                                                         {QStringLiteral("Grand livre"), QStringLiteral("book.pages")}};
    for (int i = 0; i < bar->count(); ++i) {
        EXPECT_EQ(bar->title(i), tabs[std::size_t(i)].first);
        EXPECT_EQ(bar->symbolFor(i), tabs[std::size_t(i)].second);
    }

    // The current tab: no load starts (a load would be busy at once).
    clickTab(AccountingTab::entries);
    EXPECT_FALSE(vm->isBusy());

    clickTab(AccountingTab::balance);
    ASSERT_TRUE(waitFor([&] { return !vm->isLoadingBalance() && !vm->balanceLines().empty(); }));
    // This test does not call load(), so a count of zero shows that neither click fetched the
    // entries: changing to the balance reads what that tab needs and leaves the journal alone.
    EXPECT_EQ(server->count("GET", "/api/v1/accounting/entries"), 0u);
    EXPECT_EQ(vm->selectedTab(), AccountingTab::balance);
    EXPECT_EQ(bar->currentIndex(), AccountingView::tabIndex(AccountingTab::balance));
    // An overlap is enough here, so the check also holds for a pill drawn smaller than its tab.
    EXPECT_TRUE(bar->pillRect().intersects(QRectF(bar->tabRect(AccountingView::tabIndex(AccountingTab::balance)))));
    EXPECT_TRUE(content->balanceTab()->isVisible());
    EXPECT_FALSE(content->entriesTab()->isVisible());
}

// ---- Journal entries ---------------------------------------------------------------------------------

TEST_F(AccountingViewTest, EntriesTabShowsOneRowPerEntry)
{
    runTask(vm->load());
    waitFor([] { return true; });
    EntriesList* list = content->entriesTab()->list();
    EntriesModel* entries = list->entriesModel();
    ASSERT_EQ(entries->rowCount(), 100);
    EXPECT_FALSE(content->entriesTab()->showsEmptyState());
    const AccountingEntryDto& latest = entries->entryAt(0);
    // The newest entry comes first: row 0 is number 177, and once the second page is in, row 176
    // is number 1.
    EXPECT_EQ(latest.entryNo, 177);
    ASSERT_TRUE(latest.lines.has_value());
    // Comparing the two isEmpty() results for inequality is an exclusive or: a line with both
    // cells filled fails, and so does one with both blank.
    for (const auto& line : *latest.lines) {
        // One side only: the other cell stays blank.
        EXPECT_NE(EntryDelegate::debitCell(line).isEmpty(), EntryDelegate::creditCell(line).isEmpty());
    }
    // A line made by hand covers what the loop does not: an amount that was not set gives an empty
    // cell, and so does a negative one, rather than "-3.00".
    AccountingEntryLineDto line;
    line.debit = 1250;
    EXPECT_EQ(EntryDelegate::debitCell(line), QStringLiteral("1250.00"));
    EXPECT_EQ(EntryDelegate::creditCell(line), QString());
    line.debit = -3;
    EXPECT_EQ(EntryDelegate::debitCell(line), QString());
    // Besides writing the picture, shootPage() resizes the window to 1180 by 1500 and scrolls to
    // the tab bar, so the geometry checked below is the one at that size.
    EXPECT_FALSE(shootPage(QStringLiteral("accounting-entries"), 1500, content->tabBar()).isEmpty());
    // Each row as tall as its card (padding, header and lines), the cards 10 points apart.
    const int lines = int(latest.lines->size());
    // Padding takes 28, the header 18 and the gap under it 8; each line adds 14, with 4 between
    // neighbours. An entry of two lines is therefore 28 + 18 + 8 + 28 + 4 = 86 high. The first row
    // has no space above its card.
    EXPECT_EQ(list->visualRect(entries->index(0)).height(), 28 + 18 + 8 + lines * 14 + (lines - 1) * 4);
    // QRect::bottom() is the last row of pixels inside the rectangle, hence the + 1: the rows
    // touch. The space between cards belongs to the lower row, whose card starts 10 below its top.
    EXPECT_EQ(list->visualRect(entries->index(1)).top(), list->visualRect(entries->index(0)).bottom() + 1);
    EXPECT_EQ(EntryDelegate::cardRect(list->visualRect(entries->index(1)), 1).top(), list->visualRect(entries->index(1)).top() + 10);
    // The list reads its entries aloud and is never taller than the screen.
    EXPECT_TRUE(entries->index(0).data(Qt::AccessibleTextRole).toString().startsWith(QStringLiteral("#177")));
    EXPECT_EQ(list->accessibleName(), QStringLiteral("Écritures"));
    EXPECT_LE(list->height(), frame.scrollArea()->viewport()->height());
    // The content must be taller than the list, otherwise the height limit above would be met
    // without any scrolling.
    EXPECT_GT(entries->contentHeight(), list->height());
}

TEST_F(AccountingViewTest, EntriesListMovesByKeyboard)
{
    runTask(vm->load());
    waitFor([] { return true; });
    EntriesList* list = content->entriesTab()->list();
    ASSERT_TRUE(list->focusPolicy() & Qt::TabFocus);
    list->setFocus(Qt::TabFocusReason);
    // Taking the focus is enough to make the first row current, which gives the Down key a row to
    // start from.
    EXPECT_EQ(list->currentIndex().row(), 0);
    frame.key(list, Qt::Key_Down);
    EXPECT_EQ(list->currentIndex().row(), 1);
    frame.key(list, Qt::Key_End);
    // Row 99 is the last of the first page: End goes to the end of what is loaded and does not
    // fetch the next entries.
    EXPECT_EQ(list->currentIndex().row(), 99);
    // The last row is scrolled into the list's view.
    EXPECT_TRUE(list->viewport()->rect().intersects(list->visualRect(list->currentIndex())));
    frame.key(list, Qt::Key_Home);
    EXPECT_EQ(list->currentIndex().row(), 0);
}

TEST_F(AccountingViewTest, TheEntriesAfterTheFirstHundredAreLoadedByTheButton)
{
    runTask(vm->load());
    waitFor([] { return true; });
    QPushButton* more = content->entriesTab()->moreButton();
    ASSERT_TRUE(more->isVisibleTo(content));
    EXPECT_EQ(more->text(), QStringLiteral("Charger les suivantes"));
    EXPECT_FALSE(more->accessibleName().isEmpty());

    // Drops the requests of the first load, so that front() below is the one the click sent.
    server->clearRequests();
    frame.click(more);
    // The second page is added to the first, 100 + 77 = 177 rows, instead of replacing it.
    ASSERT_TRUE(waitFor([&] { return content->entriesTab()->list()->entriesModel()->rowCount() == 177; }));
    EXPECT_EQ(server->requests().front().target, "/api/v1/accounting/entries?page=2&perPage=100");
    EXPECT_EQ(content->entriesTab()->list()->entriesModel()->entryAt(176).entryNo, 1);
    EXPECT_EQ(content->countLabel()->text(), QStringLiteral("177 écriture(s)"));
    EXPECT_FALSE(more->isVisibleTo(content));
}

TEST_F(AccountingViewTest, TheNextEntriesButtonWorksFromTheKeyboard)
{
    runTask(vm->load());
    waitFor([] { return true; });
    QPushButton* more = content->entriesTab()->moreButton();
    ASSERT_NE(more->focusPolicy() & Qt::TabFocus, 0);
    more->setFocus(Qt::TabFocusReason);
    // Space presses a focused QPushButton, so the second page is asked for here without the mouse.
    frame.key(more, Qt::Key_Space);
    ASSERT_TRUE(waitFor([&] { return content->entriesTab()->list()->entriesModel()->rowCount() == 177; }));
}

TEST_F(AccountingViewTest, EntriesEmptyStateOnlyWhenNothingLoads)
{
    // The list is empty both during and after this load; the delay makes room to check the first
    // moment, when the empty state must stay hidden.
    server->reply("GET", "/api/v1/accounting/entries",
                  FakeReply::json(200, R"({"entries": []})").after(std::chrono::milliseconds(300)));
    auto loading = vm->load();
    settleEvents();
    EXPECT_FALSE(content->entriesTab()->showsEmptyState()); // a load is running
    runTask(std::move(loading));
    waitFor([] { return true; });
    EXPECT_TRUE(content->entriesTab()->showsEmptyState());
}

// ---- Trial balance ----------------------------------------------------------------------------------

TEST_F(AccountingViewTest, BalanceTabShowsProgressThenTableOrEmptyText)
{
    // The delayed answer keeps the balance loading after the click, so that the progress display
    // can be seen before the empty text replaces it.
    server->reply("GET", "/api/v1/accounting/balance",
                  FakeReply::json(200, R"({"lines": []})").after(std::chrono::milliseconds(300)));
    clickTab(AccountingTab::balance);
    EXPECT_TRUE(content->balanceTab()->showsProgress());
    ASSERT_TRUE(waitFor([&] { return !vm->isLoadingBalance(); }));
    EXPECT_TRUE(content->balanceTab()->showsEmptyText());

    server->clearScripts();
    testing::installAccounting(*server);
    // The balance tab is already current, and clicking the current tab starts no load, so the
    // second read is started on the view model itself.
    runTask(vm->loadBalance());
    waitFor([] { return true; });
    EXPECT_FALSE(content->balanceTab()->showsEmptyText());
    EXPECT_TRUE(content->balanceTab()->table()->isVisible());
    EXPECT_FALSE(shootPage(QStringLiteral("accounting-balance"), 1500, content->tabBar()).isEmpty());

    // Shown again once lines exist: nothing is read.
    const auto reads = server->count("GET", "/api/v1/accounting/balance");
    // Calls the tab's own hook instead of leaving and returning. The number of reads is compared
    // with the one taken just before, since the earlier loads of this test are counted too.
    content->balanceTab()->appeared();
    EXPECT_FALSE(vm->isLoadingBalance()); // a read would be running at once
    EXPECT_EQ(server->count("GET", "/api/v1/accounting/balance"), reads);
}

TEST_F(AccountingViewTest, AmountsUseTwoDecimalsWithoutCurrencyOrGrouping)
{
    // 2500.125 is exact in binary and lies halfway between two cents; it is expected to round to
    // the even digit, 2500.12. The large value shows that no thousands separator is added.
    const std::vector<std::pair<double, QString>> cases {
        {0, QStringLiteral("0.00")}, {-12.5, QStringLiteral("-12.50")}, {2500.5, QStringLiteral("2500.50")},
        {1234567.891, QStringLiteral("1234567.89")}, {2500.125, QStringLiteral("2500.12")},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(accountingAmount(value), text) << value;
    // French writes a decimal comma, so the point in the result shows that the default locale is
    // not used: -125000 cents give -1250.00.
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    EXPECT_EQ(accountingCents(-125000), QStringLiteral("-1250.00"));
    // The default locale belongs to the whole process, so it is put back for the tests that run
    // afterwards.
    QLocale::setDefault(QLocale::c());
}


// ---- Fiscal years and opening balance ---------------------------------------------------------------

TEST_F(AccountingViewTest, FiscalYearRowsAndTheCreationForm)
{
    // This one load brings the fiscal years along with the entries; the rows below need no read of
    // their own.
    runTask(vm->load());
    waitFor([] { return true; });
    FiscalYearsSection* years = content->fiscalYears();
    const auto rows = years->rowTexts();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].name, QStringLiteral("Exercice 2025"));
    EXPECT_EQ(rows[0].period, QStringLiteral("2025-01-01 → 2025-12-31"));
    EXPECT_EQ(rows[0].status, QStringLiteral("Ouvert"));
    EXPECT_TRUE(rows[0].openingBalanceDone);
    EXPECT_EQ(rows[1].status, QStringLiteral("Clôturé"));

    EXPECT_FALSE(years->showsForm());
    frame.click(years->newYearButton());
    waitFor([] { return true; });
    ASSERT_TRUE(years->showsForm());
    // The spaces around the name are typed on purpose: the body sent further down holds it
    // trimmed.
    QTest::keyClicks(years->nameField(), QStringLiteral("  Exercice 2026 "));
    years->startPicker()->setDate(QDate(2026, 1, 1));
    years->endPicker()->setDate(QDate(2026, 12, 31));
    EXPECT_FALSE(shootPage(QStringLiteral("accounting-fiscal-year-form"), 1300).isEmpty());
    frame.click(years->createButton());
    ASSERT_TRUE(waitFor([&] { return !vm->isSavingFiscalYear(); }));
    // The body is compared as text, so the order of the keys counts as well as the ISO form of the
    // dates.
    EXPECT_EQ(writes().back().plainBody(), R"({"name":"Exercice 2026","start_date":"2026-01-01","end_date":"2026-12-31"})");
    EXPECT_FALSE(years->showsForm());
    EXPECT_EQ(years->rowTexts().size(), 3u);
    // The form is opened again to see what a successful creation leaves in it: the name is
    // cleared, whereas cancelling keeps it.
    frame.click(years->newYearButton());
    waitFor([] { return true; });
    EXPECT_TRUE(years->nameField()->text().isEmpty());
    EXPECT_EQ(years->startPicker()->date(), QDate(2026, 1, 1));

    // "Annuler" keeps what was typed.
    QTest::keyClicks(years->nameField(), QStringLiteral("Exercice 2027"));
    frame.click(years->cancelButton());
    waitFor([] { return true; });
    EXPECT_FALSE(years->showsForm());
    EXPECT_EQ(vm->newFiscalYearName(), QStringLiteral("Exercice 2027"));
}

TEST_F(AccountingViewTest, FiscalYearRowsFallBackForMissingFields)
{
    // The first year has no name, no end date and a status without a label of its own; the second
    // has no dates and no status. Each gap must give a fallback text: a generic name, nothing
    // after the arrow, the raw status, or an empty status.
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
        QFile file(good);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The debit, written with a decimal comma, is 36712.50 and the credits are 20000 + 16700 =
        // 36700, which leaves the difference of 12.50 expected below. The inner block closes the
        // file, so its content is on disk before the import reads it.
        file.write("CompteNum;CompteLib;Debit;Credit\n512000;Banque du Rhône;36712,50;0\n101300;Capital;0;20000\n"
                   "455000;Associés - Comptes courants;0;16700\n");
    }
    const QString bad = dir.filePath(QStringLiteral("photo.jpg"));
    {
        QFile file(bad);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("\xFF\xD8\xFF\xE0\x00\x10JFIF");
    }
    // The panel's callback captures this variable by reference, so assigning another path later
    // changes what the same panel returns.
    QString chosen = good;
    const ScopedOpenPanel panel([&](const QString& title) {
        EXPECT_EQ(title, QStringLiteral("Sélectionner le fichier de balance (FEC/CSV)"));
        return std::optional<QString>(chosen);
    });
    OpeningBalanceSection* section = content->openingBalance();
    EXPECT_TRUE(section->resultText().isEmpty());

    frame.click(section->importButton());
    // Waiting for a result as well matters on this first import, as the importing flag alone could
    // also be down before the import begins.
    ASSERT_TRUE(waitFor([&] { return !vm->isImportingBalance() && vm->lastImportResult().has_value(); }));
    waitFor([&] { return !vm->isBusy(); });
    // The book holds 177 entries, so the one created by the import takes number 178.
    EXPECT_EQ(section->resultText(), QStringLiteral("3 compte(s) importé(s) — écriture #178"));
    EXPECT_EQ(section->differenceText(), QStringLiteral("Écart : 12.50"));
    EXPECT_EQ(lastToast(), QStringLiteral("Reprise de balance importée : 3 compte(s), écriture #178."));
    EXPECT_FALSE(shootPage(QStringLiteral("accounting-overview"), 1400).isEmpty());

    chosen = bad;
    frame.click(section->importButton());
    ASSERT_TRUE(waitFor([&] { return !vm->isImportingBalance(); }));
    EXPECT_TRUE(lastToast().startsWith(QStringLiteral("Échec de l'import : Fichier non reconnu")));
    // A refused file leaves the result of the previous import on screen; the failure is told by
    // the toast.
    EXPECT_EQ(section->resultText(), QStringLiteral("3 compte(s) importé(s) — écriture #178"));
    EXPECT_TRUE(section->importButton()->isEnabled());

    struct Case {
        const char* answer;
        QString difference;
    };
    // The difference is shown from one cent upwards, whatever its sign: 0.005 and -0.009 stay
    // hidden, 0.01 and -0.01 appear. An answer without the field counts as no difference.
    for (const Case& c : {Case {R"({"difference": 0.005})", QString()}, Case {R"({"difference": -0.009})", QString()},
                          Case {R"({"difference": 0.01})", QStringLiteral("Écart : 0.01")},
                          Case {R"({"difference": -0.01})", QStringLiteral("Écart : -0.01")},
                          Case {"{}", QString()}}) {
        server->reply("POST", "/api/v1/accounting/fec/import-opening", FakeReply::json(200, c.answer));
        chosen = good;
        // The path goes straight to the view model, without the button or the panel, so each round
        // depends on the scripted answer.
        runTask(vm->importOpeningBalance(good));
        waitFor([] { return true; });
        EXPECT_EQ(section->differenceText(), c.difference) << c.answer;
    }
    // The last answer was an empty object: it still counts as a successful import and replaces the
    // earlier result, its missing numbers read as 0.
    EXPECT_EQ(section->resultText(), QStringLiteral("0 compte(s) importé(s) — écriture #0"));
}


} // namespace
} // namespace vermix::testing
