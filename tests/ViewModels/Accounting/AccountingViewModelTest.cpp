// The accounting view model's reads against the fake server over loopback:
// each tab's read, its query, latest-wins, damaged answers and refusals that
// leave the screen usable, and the screen closing while a request runs.

#include "ViewModels/Accounting/AccountingRig.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace vermix::testing {
namespace {

// ---- Reads ----------------------------------------------------------------------------------------

TEST_F(AccountingViewModelTest, LoadReadsEntriesThirdPartiesAndFiscalYearsInOrder)
{
    // One load() makes three reads in a fixed order, and the indices below rely on it: entries,
    // then third parties, then fiscal years.
    runTask(vm->load());

    const auto requests = server->requests();
    // Fatal on purpose: the lines below index the list, so a wrong count has to stop the test
    // here.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].target, "/api/v1/accounting/entries?page=1&perPage=100");
    EXPECT_EQ(requests[1].target, "/api/v1/accounting/third-parties?limit=200");
    EXPECT_EQ(requests[2].target, "/api/v1/fiscal-years");
    EXPECT_FALSE(vm->isBusy());
    EXPECT_FALSE(vm->errorMessage().has_value());
    ASSERT_EQ(vm->entries().size(), 100u);
    EXPECT_EQ(vm->entries().front().entryNo, 177); // newest first
    EXPECT_EQ(vm->thirdParties().size(), 10u);
    ASSERT_EQ(vm->fiscalYears().size(), 2u);
    EXPECT_EQ(vm->fiscalYears().front().statusLabel(), "Ouvert");
}

TEST_F(AccountingViewModelTest, EntriesPastTheFirstPageAreReadWithTheNextPageNumber)
{
    runTask(vm->load());
    ASSERT_EQ(vm->entries().size(), 100u);
    EXPECT_EQ(vm->entriesTotal(), 177);
    EXPECT_TRUE(vm->hasMoreEntries());
    EXPECT_EQ(vm->entriesCountText(), QStringLiteral("100 écriture(s) sur 177"));

    // Forgets the first load's three requests, so that index 0 below is the next-page read.
    server->clearRequests();
    runTask(vm->loadMoreEntries());
    const auto requests = server->requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/api/v1/accounting/entries?page=2&perPage=100");
    ASSERT_EQ(vm->entries().size(), 177u);
    EXPECT_EQ(vm->entries().back().entryNo, 1); // the oldest entry is within reach
    // The count alone would not reveal an overlap between the pages. 100 entries from page 1 and
    // 77 from page 2 must give 177 different ids, so a page added twice shows up here.
    std::set<std::int64_t> ids;
    for (const auto& e : vm->entries())
        ids.insert(e.id);
    EXPECT_EQ(ids.size(), 177u);
    EXPECT_FALSE(vm->hasMoreEntries());
    EXPECT_EQ(vm->entriesCountText(), QStringLiteral("177 écriture(s)"));

    // Nothing more to read: no request.
    server->clearRequests();
    // With all 177 entries held, hasMoreEntries() is false and loadMoreEntries() has to return
    // without reaching the server.
    runTask(vm->loadMoreEntries());
    EXPECT_TRUE(server->requests().empty());

    // A reload starts again from the first page.
    runTask(vm->load());
    // load() replaces the list instead of adding to it: 177 entries drop back to 100, and the page
    // count starts over with them.
    EXPECT_EQ(vm->entries().size(), 100u);
    EXPECT_TRUE(vm->hasMoreEntries());
}

TEST_F(AccountingViewModelTest, RefusedNextPageKeepsTheEntriesAndCanBeRetried)
{
    runTask(vm->load());
    // The scripted path carries no query, so this answer also applies to the page=2 read made
    // below.
    server->reply("GET", "/api/v1/accounting/entries", FakeReply::error(503, "Service de comptabilité indisponible"));
    runTask(vm->loadMoreEntries());
    EXPECT_EQ(vm->entries().size(), 100u);
    // The total is still 177 against 100 held, so another attempt stays possible. The loading flag
    // must drop on failure too, since it tells whether a page read is still running.
    EXPECT_TRUE(vm->hasMoreEntries());
    EXPECT_FALSE(vm->isLoadingMoreEntries());
    EXPECT_EQ(lastToastType(), ToastType::error);
    EXPECT_TRUE(lastToast().startsWith(QStringLiteral("Impossible de charger les écritures suivantes"))) << lastToast().toStdString();
}

TEST_F(AccountingViewModelTest, FailedEntriesReadShowsTheBannerKeepsEntriesAndStillReadsTheRest)
{
    runTask(vm->load());
    // A copy, not a reference: the loads below may change the view model's own list, and the
    // comparison needs the state before them.
    const auto before = vm->entries();

    struct Case {
        const char* name;
        FakeReply reply;
        QString banner;
    };
    // Two ways to fail. A refusal puts the server's own message after the prefix, while a 200
    // answer whose id is text instead of a number counts as unreadable and gets the fixed message.
    const std::vector<Case> cases {
        {"refusal", FakeReply::error(503, "Service de comptabilité indisponible"),
         QStringLiteral("Impossible de charger les écritures : Service de comptabilité indisponible")},
        {"damaged", FakeReply::json(200, R"({"entries": [{"id": "douze"}]})"),
         QStringLiteral("Impossible de charger les écritures : Réponse du serveur illisible")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server->reply("GET", "/api/v1/accounting/entries", c.reply);
        // An empty list makes the effect of this read visible: the first load left two fiscal
        // years, and they would still be there if load() stopped at the failed entries.
        server->reply("GET", "/api/v1/fiscal-years", FakeReply::json(200, R"({"fiscal_years": []})"));
        // Keeps the third-parties count below to the one load of this case.
        server->clearRequests();
        runTask(vm->load());
        ASSERT_TRUE(vm->errorMessage().has_value());
        EXPECT_TRUE(vm->errorMessage()->startsWith(c.banner)) << vm->errorMessage()->toStdString();
        EXPECT_EQ(vm->entries().size(), before.size());
        EXPECT_EQ(count("GET", "/api/v1/accounting/third-parties"), 1u);
        EXPECT_TRUE(vm->fiscalYears().empty()); // the fiscal years were still read and applied
        EXPECT_FALSE(vm->isBusy());
    }
    // The scripted failures stay in force until dropped. The usual accounting answers are then
    // installed again, so that the last load can succeed.
    server->clearScripts();
    testing::installAccounting(*server);
    runTask(vm->load());
    EXPECT_FALSE(vm->errorMessage().has_value()); // cleared by the next load
}

TEST_F(AccountingViewModelTest, NullThirdPartiesAndFiscalYearsKeepTheLists)
{
    runTask(vm->load());
    // A body of null is a success without a list, and the earlier rows stay. An empty array is
    // different: it replaces the list with nothing, as the fiscal years of the previous test show.
    server->reply("GET", "/api/v1/accounting/third-parties", FakeReply::json(200, "null"));
    server->reply("GET", "/api/v1/fiscal-years", FakeReply::json(200, "null"));
    runTask(vm->load());
    EXPECT_EQ(vm->thirdParties().size(), 10u);
    EXPECT_EQ(vm->fiscalYears().size(), 2u);
}

TEST_F(AccountingViewModelTest, TabSwitchLoadsOnlyOnChange)
{
    // The current tab: no load starts (a load would be busy at once).
    vm->setSelectedTab(AccountingTab::entries);
    EXPECT_FALSE(vm->isBusy());

    vm->setSelectedTab(AccountingTab::balance);
    // The tab switch starts the read by itself and hands back no task to run, so the test polls.
    // The count shows that the request went out, the flag that its handling has ended.
    ASSERT_TRUE(waitFor([&] { return count("GET", "/api/v1/accounting/balance") == 1 && !vm->isLoadingBalance(); }));
    vm->setSelectedTab(AccountingTab::ledger);
    ASSERT_TRUE(waitFor([&] { return ledgerReads() == 1 && !vm->isLoadingLedger(); }));
    vm->setSelectedTab(AccountingTab::entries);
    // The fiscal years are the last of load()'s three reads, so seeing that request and an idle
    // view model means the whole load is over.
    ASSERT_TRUE(waitFor([&] { return count("GET", "/api/v1/fiscal-years") == 1 && !vm->isBusy(); }));
    // One read in the whole test: choosing the entries tab while it was already current added
    // none.
    EXPECT_EQ(count("GET", "/api/v1/accounting/entries"), 1u);
    EXPECT_EQ(accountingTabTitle(AccountingTab::ledger), QStringLiteral("Grand livre"));
    EXPECT_EQ(accountingTabFromTitle(QStringLiteral("Balance")), AccountingTab::balance);
    // Titles are matched with their exact case, and an unknown title gives no tab instead of a
    // default one.
    EXPECT_FALSE(accountingTabFromTitle(QStringLiteral("balance")).has_value());
}

TEST_F(AccountingViewModelTest, TrialBalanceAddsUpTheBook)
{
    runTask(vm->loadBalance());
    EXPECT_FALSE(vm->isLoadingBalance());
    ASSERT_FALSE(vm->balanceLines().empty());
    EXPECT_DOUBLE_EQ(vm->balanceTotalDebit(), vm->balanceTotalCredit());
    // Summed in cents, as integers, so that the comparison with zero is exact. In a book where
    // debits equal credits, the account balances cancel out.
    std::int64_t balances = 0;
    for (const auto& l : vm->balanceLines())
        balances += toCents(l.balance);
    EXPECT_EQ(balances, 0);
    const auto bank = std::find_if(vm->balanceLines().begin(), vm->balanceLines().end(),
                                   [](const auto& l) { return l.accountNumber == std::string("512000"); });
    // Must hold before bank is dereferenced below.
    ASSERT_NE(bank, vm->balanceLines().end());
    EXPECT_EQ(bank->accountDisplay(), "512000 - Banque du Rhône");
}

TEST_F(AccountingViewModelTest, TrialBalanceWithoutFieldsIsEmptyAndAFailureKeepsThePrevious)
{
    // An object without any field is a valid, empty balance: it clears the lines and totals and is
    // not handled as a damaged answer.
    server->reply("GET", "/api/v1/accounting/balance", FakeReply::json(200, "{}"));
    runTask(vm->loadBalance());
    EXPECT_TRUE(vm->balanceLines().empty());
    EXPECT_EQ(vm->balanceTotalDebit(), 0);
    EXPECT_EQ(vm->balanceTotalCredit(), 0);

    server->clearScripts();
    testing::installAccounting(*server);
    runTask(vm->loadBalance());
    // Taken from a good, non-default read, so the checks after the failure can tell kept values
    // from the empty ones of the first part.
    const auto lines = vm->balanceLines().size();
    const double debit = vm->balanceTotalDebit();
    server->reply("GET", "/api/v1/accounting/balance", FakeReply::error(500, "Balance en cours de recalcul"));
    runTask(vm->loadBalance());
    EXPECT_EQ(vm->balanceLines().size(), lines);
    EXPECT_EQ(vm->balanceTotalDebit(), debit);
    EXPECT_EQ(lastToast(), QStringLiteral("Impossible de charger la balance : Balance en cours de recalcul"));
    EXPECT_EQ(lastToastType(), ToastType::error);
    EXPECT_FALSE(vm->isLoadingBalance());
}

TEST_F(AccountingViewModelTest, LedgerFilterIsTrimmedAndEncodedAsOneQueryValue)
{
    // typed is the text in the field, sent the decoded parameter the server should see, or nullopt
    // when it must be absent, and target the raw request line with its encoding.
    struct Case {
        QString typed;
        std::optional<std::string> sent;
        std::string target;
    };
    // Only the ends are trimmed: the space inside "411 DUP" stays and travels as %20. A blank
    // filter leaves the parameter out altogether. In "401&perPage=5" the & becomes %26 and the =
    // becomes %3D, so the text remains one value.
    const std::vector<Case> cases {
        {QStringLiteral(" \t401 "), "401", "/api/v1/accounting/ledger?page=1&perPage=1000&accountNumber=401"},
        {QStringLiteral("   "), std::nullopt, "/api/v1/accounting/ledger?page=1&perPage=1000"},
        {QString(), std::nullopt, "/api/v1/accounting/ledger?page=1&perPage=1000"},
        {QStringLiteral("401&perPage=5"), "401&perPage=5",
         "/api/v1/accounting/ledger?page=1&perPage=1000&accountNumber=401%26perPage%3D5"},
        {QStringLiteral("411 DUP"), "411 DUP", "/api/v1/accounting/ledger?page=1&perPage=1000&accountNumber=411%20DUP"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        server->clearRequests();
        vm->setLedgerAccountFilter(c.typed);
        runTask(vm->loadLedger());
        const auto reads = server->requests("GET", "/api/v1/accounting/ledger");
        ASSERT_EQ(reads.size(), 1u);
        EXPECT_EQ(reads[0].target, c.target);
        // Comparing optionals tells a missing parameter from an empty one, which the blank filters
        // depend on.
        EXPECT_EQ(reads[0].queryParam("accountNumber"), c.sent);
        // Typed text must not change the page size, even when it reads like a parameter.
        EXPECT_EQ(reads[0].queryParam("perPage"), "1000");
        EXPECT_EQ(vm->ledgerAccountFilter(), c.typed); // the field keeps what was typed
    }
}

TEST_F(AccountingViewModelTest, LedgerIsGroupedAndOpensTheFirstClassOnce)
{
    runTask(vm->loadLedger());
    // 491 lines fit within the 1000 asked for, so the ledger is complete and no truncation notice
    // is due below.
    ASSERT_EQ(vm->ledgerLines().size(), 491u);
    // Classes come in ascending order, and one without lines is left out: there is no 3 here.
    std::vector<std::int64_t> codes;
    for (const auto& g : vm->ledgerClassGroups())
        codes.push_back(g.classCode);
    EXPECT_EQ(codes, (std::vector<std::int64_t> {1, 2, 4, 5, 6, 7}));
    EXPECT_EQ(vm->expandedClasses(), (std::set<std::int64_t> {1}));
    EXPECT_FALSE(vm->ledgerTruncationNotice().has_value());

    const auto* mairie = account("411MAI");
    ASSERT_NE(mairie, nullptr);
    // The server's running balance and the client's agree on every line.
    for (const auto* a : vm->allLedgerAccounts())
        for (const auto& l : a->lines)
            ASSERT_EQ(l.balanceCents, toCents(l.line().runningBalance)) << a->accountNumber << " " << l.line().lineId;
    EXPECT_DOUBLE_EQ(mairie->endingBalance(), 3720.0); // FA-2025-0007, still owed; the instalments settle 5040

    // A filter on 411 gives class 4 alone; the open classes stay as they were.
    vm->toggleClass(1);
    vm->toggleClass(4);
    vm->setLedgerAccountFilter(QStringLiteral("411"));
    runTask(vm->loadLedger());
    ASSERT_EQ(vm->ledgerClassGroups().size(), 1u);
    EXPECT_EQ(vm->ledgerClassGroups()[0].families.size(), 1u);
    EXPECT_EQ(vm->ledgerClassGroups()[0].families[0].label, "Clients (411)");
    EXPECT_EQ(vm->expandedClasses(), (std::set<std::int64_t> {4}));

    // With every class closed the next read opens the first one again.
    vm->toggleClass(4);
    vm->setLedgerAccountFilter(QString());
    runTask(vm->loadLedger());
    EXPECT_EQ(vm->expandedClasses(), (std::set<std::int64_t> {1}));
}

TEST_F(AccountingViewModelTest, FailedOrDamagedLedgerKeepsTheGroupedLedger)
{
    runTask(vm->loadLedger());
    // The revision and the number of accounts are the baseline: an unchanged revision shows that a
    // failed read did not put a new grouping in place.
    const auto revision = vm->ledgerRevision();
    const auto accounts = vm->allLedgerAccounts().size();
    struct Case {
        FakeReply reply;
        QString toast;
    };
    // A refusal, valid JSON with a line lacking required fields, and a body that is not JSON. The
    // last two end in the same message, because both are answers that cannot be read.
    const std::vector<Case> cases {
        {FakeReply::error(502, "Passerelle indisponible"),
         QStringLiteral("Impossible de charger le grand livre : Passerelle indisponible")},
        {FakeReply::json(200, R"({"lines": [{"line_id": 1}]})"),
         QStringLiteral("Impossible de charger le grand livre : Réponse du serveur illisible")},
        {FakeReply::json(200, "<html>maintenance</html>"),
         QStringLiteral("Impossible de charger le grand livre : Réponse du serveur illisible")},
    };
    for (const auto& c : cases) {
        server->reply("GET", "/api/v1/accounting/ledger", c.reply);
        runTask(vm->loadLedger());
        EXPECT_TRUE(lastToast().startsWith(c.toast)) << lastToast().toStdString();
        EXPECT_EQ(lastToastType(), ToastType::error);
        EXPECT_EQ(vm->ledgerRevision(), revision);
        EXPECT_EQ(vm->allLedgerAccounts().size(), accounts);
        EXPECT_FALSE(vm->isLoadingLedger());
    }
}

TEST_F(AccountingViewModelTest, LedgerCutAtThePageSizeShowsANotice)
{
    // The notice follows from the server's total against the lines received: 1 line out of 2480.
    // It quotes the number received, not the page size that was asked for.
    server->reply("GET", "/api/v1/accounting/ledger",
                  FakeReply::json(200, R"({"total": 2480, "lines": [
                      {"line_id": 1, "entry_id": 1, "entry_no": 1, "account_number": "512000", "debit": 10, "credit": 0,
                       "running_balance": 10}]})"));
    runTask(vm->loadLedger());
    EXPECT_EQ(vm->ledgerTruncationNotice(),
              QStringLiteral("Affichage limité aux 1 premières lignes sur 2480 — filtrez par compte pour des soldes complets."));
}

TEST_F(AccountingViewModelTest, OnlyTheNewestLedgerReadIsApplied)
{
    // Builds a ledger of one line on the given account, so the account found afterwards tells
    // which answer was applied.
    const auto body = [](const char* account) {
        return std::string(R"({"lines": [{"line_id": 9, "entry_id": 1, "entry_no": 1, "account_number": ")") + account
            + R"(", "debit": 1, "credit": 0, "running_balance": 1}]})";
    };
    // The first read is answered 600 ms late and the second at once, so the older answer arrives
    // after the newer one.
    server->replySequence("GET", "/api/v1/accounting/ledger",
                          {FakeReply::json(200, body("401DUR")).after(std::chrono::milliseconds(600)),
                           FakeReply::json(200, body("411HOT"))});
    vm->setLedgerAccountFilter(QStringLiteral("401"));
    auto older = vm->loadLedger();
    // The first read has to reach the server before the second starts. Otherwise the delayed
    // answer could go to the newer read and the test would prove nothing.
    ASSERT_TRUE(waitFor([&] { return ledgerReads() == 1; }));
    vm->setLedgerAccountFilter(QStringLiteral("411"));
    runTask(vm->loadLedger());
    // The newest read clears the loading flag when it ends, even though the older one is still
    // waiting for its answer.
    EXPECT_FALSE(vm->isLoadingLedger());
    ASSERT_NE(account("411HOT"), nullptr);

    // Lets the older read run to its end. Its late answer must be dropped: no 401DUR account
    // appears, 411HOT stays, and the flag does not change.
    runTask(std::move(older));
    EXPECT_EQ(account("401DUR"), nullptr);
    ASSERT_NE(account("411HOT"), nullptr);
    EXPECT_FALSE(vm->isLoadingLedger());
}

TEST_F(AccountingViewModelTest, LargeLedgerIsGroupedOffTheMainThread)
{
    std::string body = R"({"total": 30000, "lines": [)";
    // Odd i gives a debit of 1.10 on 411DUP and even i a credit of 1.10 on 706000, 15,000 lines
    // each. Entry numbers count down from 30,000 to 1, so the lines arrive in the reverse of their
    // display order.
    for (int i = 0; i < 30000; ++i) {
        if (i)
            body += ',';
        body += R"({"line_id": )" + std::to_string(i + 1) + R"(, "entry_id": 1, "entry_no": )" + std::to_string(30000 - i)
            + R"(, "entry_date": "2025-01-01", "account_number": ")" + (i % 2 ? "411DUP" : "706000")
            + R"(", "debit": )" + (i % 2 ? "1.1" : "0") + R"(, "credit": )" + (i % 2 ? "0" : "1.1")
            + R"(, "running_balance": 0})";
    }
    body += "]}";
    server->reply("GET", "/api/v1/accounting/ledger", FakeReply::json(200, body));
    // Guards the premise: should the threshold rise to 30,000 or more, the test fails here instead
    // of passing on the other path.
    ASSERT_GT(30000u, AccountingViewModel::kBackgroundGroupingLines);
    runTask(vm->loadLedger());
    ASSERT_EQ(vm->ledgerClassGroups().size(), 2u);
    const auto* customer = account("411DUP");
    ASSERT_NE(customer, nullptr);
    EXPECT_EQ(customer->lines.size(), 15000u);
    // Adds 110 cents 15,000 times, which gives 1,650,000. The answer sends a running balance of 0
    // on each line, so this figure has to come from the client's own sums.
    EXPECT_EQ(customer->endingCents, 15000 * 110);
    EXPECT_EQ(customer->lines.front().line().entryNo, 1); // resorted by entry number
}


// ---- Lifetime -----------------------------------------------------------------------------------------

TEST_F(AccountingViewModelTest, ClosingTheScreenDuringARequestIsHarmless)
{
    // The delay keeps the lettering request unanswered while the screen closes below.
    server->reply("POST", "/api/v1/accounting/lettrage/auto",
                  FakeReply::json(200, R"({"pairs_lettered": 1})").after(std::chrono::milliseconds(200)));
    auto pending = vm->runAutoLettering();
    auto read = vm->loadLedger();
    // Destroys the view model while both tasks are still held here. They are then run to their
    // end, so whatever follows their awaits must cope with the view model being gone.
    vm.reset();
    runTask(std::move(pending));
    runTask(std::move(read));
    // The request had already been sent, so it still reaches the server, once.
    EXPECT_EQ(count("POST", "/api/v1/accounting/lettrage/auto"), 1u);
    EXPECT_EQ(ledgerReads(), 1u); // no reload from a screen that is gone
}

} // namespace
} // namespace vermix::testing
