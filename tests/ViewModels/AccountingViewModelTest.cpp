// The accounting view model against the fake server over loopback: the reads
// of each tab, every write with its exact request, reload and toast, and the
// refusals and damaged answers that must leave the screen usable.

#include "ViewModels/AccountingViewModel.hpp"

#include "Services/APIService.hpp"
#include "Services/CryptoService.hpp"
#include "Services/ToastService.hpp"
#include "support/FakeServer.hpp"
#include "support/FakeServerAccounting.hpp"
#include "support/RunTask.hpp"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace vermix {
namespace {

using testing::FakeAccountingBook;
using testing::FakeReply;
using testing::FakeServer;
using testing::RecordedRequest;
using testing::runTask;

// The three amounts are tied together: 3024.00 + 2016.00 = 5040.00, so the invoice and both
// instalments balance to zero, while the invoice with the first instalment alone leaves 2016.00.
// The lettering tests below rely on both sums, so a change to one amount in the book must keep
// them.
constexpr std::int64_t kPartialInvoice = 1140;  // 411MAI, 5040.00 debit
constexpr std::int64_t kFirstInstalment = 1227; // 411MAI, 3024.00 credit
constexpr std::int64_t kSecondInstalment = 1305; // 411MAI, 2016.00 credit
constexpr std::int64_t kBusinessCards = 1181;   // 606300, unlettered

AppConfig configFor(const std::string& baseUrl)
{
    AppConfig config;
    config.api.baseUrl = baseUrl;
    config.api.timeoutSeconds = 30;
    return config;
}

// Members are built in declaration order, and the order matters: the api needs the base URL of a
// running server, and the view model takes references to the api and the toast service. A member
// added here must come after whatever its initialiser uses. Google Test builds a new fixture per
// test, so scripted replies and recorded requests do not leak from one test to the next.
class AccountingViewModelTest : public ::testing::Test {
protected:
    std::unique_ptr<FakeServer> server = std::make_unique<FakeServer>();
    std::shared_ptr<FakeAccountingBook> book = testing::installAccounting(*server);
    std::unique_ptr<ApiService> api = makeApi();
    ToastService toast;
    std::unique_ptr<AccountingViewModel> vm = std::make_unique<AccountingViewModel>(*api, toast);

    // Called from the initialiser of api, so it may use just the members declared above that one.
    // It reads server->baseUrl(), which is why server comes first.
    std::unique_ptr<ApiService> makeApi()
    {
        ApiService::Options options;
        options.e2eEnabled = false;
        return std::make_unique<ApiService>(configFor(server->baseUrl()),
                                            std::make_shared<CryptoService>(std::string(FakeServer::kTestSalt)), options);
    }

    // Released against the order of construction: the view model refers to the api, and the api
    // talks to the server. A test may already have reset vm itself; a second reset of an empty
    // pointer does nothing.
    void TearDown() override
    {
        vm.reset();
        api.reset();
        server.reset();
    }

    std::size_t count(const char* method, const char* path) const { return server->count(method, path); }
    std::size_t ledgerReads() const { return count("GET", "/api/v1/accounting/ledger"); }

    // Everything that is not a GET, in the order the server recorded it. Reloads are GETs and drop
    // out, so a test can check that one action caused exactly one write without counting the reads
    // around it. Requests from before the last clearRequests() are not included.
    std::vector<RecordedRequest> writes() const
    {
        std::vector<RecordedRequest> out;
        for (auto& r : server->requests())
            if (r.method != "GET")
                out.push_back(r);
        return out;
    }

    // The front of the list is read as the newest toast. An empty string stands for no toast at
    // all, so a comparison with an expected text fails with a readable message instead of touching
    // an empty list.
    QString lastToast() const { return toast.toasts().empty() ? QString() : toast.toasts().front().message; }
    // Needs at least one toast, because front() has no element to return on an empty list. The
    // callers reach it after an action that is expected to raise one.
    ToastType lastToastType() const { return toast.toasts().front().type; }

    // Returns null when the ledger has no such account, which some tests expect after a merge or a
    // dropped read. The pointer leads into the ledger grouped at the time of the call, so look the
    // account up again after a reload rather than keep it.
    const LedgerAccountGroup* account(const std::string& number) const
    {
        for (const auto* a : vm->allLedgerAccounts())
            if (a->accountNumber == number)
                return a;
        return nullptr;
    }

    // Throws instead of returning null, so the result can be passed straight to a view model call;
    // a wrong id then fails the test with the id in the message. Like account(), it refers to the
    // ledger as loaded now.
    const LedgerDisplayLine& line(std::int64_t id) const
    {
        for (const auto* a : vm->allLedgerAccounts())
            for (const auto& l : a->lines)
                if (l.line().lineId == id)
                    return l;
        throw std::runtime_error("no line " + std::to_string(id));
    }

    // This toggles, it does not set: an id that is already selected would be taken out. Callers
    // therefore start from an empty selection. The ids must belong to the one account given, since
    // a line of another account replaces the selection.
    void select(std::initializer_list<std::int64_t> ids, const std::string& accountNumber)
    {
        for (const auto id : ids)
            vm->toggleLineSelection(line(id), accountNumber);
    }

    // qWaitFor keeps the event loop running while it polls, which the actions that return no task
    // need in order to progress. It gives up after 10 seconds and returns false, so callers wrap
    // it in ASSERT_TRUE.
    static bool waitFor(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, 10000); }
};

// ---- Reads ----------------------------------------------------------------------------------------

TEST_F(AccountingViewModelTest, LoadReadsEntriesThirdPartiesAndFiscalYearsInOrder)
{
    runTask(vm->load());

    const auto requests = server->requests();
    // The count must be an ASSERT: the next lines index the vector, and a shorter one would be
    // read out of bounds.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].target, "/api/v1/accounting/entries?page=1&perPage=100");
    EXPECT_EQ(requests[1].target, "/api/v1/accounting/third-parties?limit=200");
    EXPECT_EQ(requests[2].target, "/api/v1/fiscal-years");
    EXPECT_FALSE(vm->isBusy());
    EXPECT_FALSE(vm->errorMessage().has_value());
    // One page of 100 out of a book whose newest entry is number 131, so the list is shorter than
    // the book.
    ASSERT_EQ(vm->entries().size(), 100u);
    EXPECT_EQ(vm->entries().front().entryNo, 131); // newest first
    EXPECT_EQ(vm->thirdParties().size(), 10u);
    ASSERT_EQ(vm->fiscalYears().size(), 2u);
    EXPECT_EQ(vm->fiscalYears().front().statusLabel(), "Ouvert");
}

TEST_F(AccountingViewModelTest, FailedEntriesReadShowsTheBannerKeepsEntriesAndStillReadsTheRest)
{
    runTask(vm->load());
    const auto before = vm->entries();

    struct Case {
        const char* name;
        FakeReply reply;
        QString banner;
    };
    // The two ways a read can fail: the server refuses and its own message is shown after the
    // prefix, or it answers 200 with a body that does not decode, here an id that is text, and a
    // fixed message is shown instead.
    const std::vector<Case> cases {
        {"refusal", FakeReply::error(503, "Service de comptabilité indisponible"),
         QStringLiteral("Impossible de charger les écritures : Service de comptabilité indisponible")},
        {"damaged", FakeReply::json(200, R"({"entries": [{"id": "douze"}]})"),
         QStringLiteral("Impossible de charger les écritures : Réponse du serveur illisible")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server->reply("GET", "/api/v1/accounting/entries", c.reply);
        // An empty list is used as a marker. The first load gave two fiscal years, so finding none
        // afterwards proves that the load went on past the failed entries read and applied what
        // came later.
        server->reply("GET", "/api/v1/fiscal-years", FakeReply::json(200, R"({"fiscal_years": []})"));
        server->clearRequests();
        runTask(vm->load());
        ASSERT_TRUE(vm->errorMessage().has_value());
        // Compared as a prefix, so the test does not fix whatever detail may follow the text. The
        // stream output prints the whole banner when it differs.
        EXPECT_TRUE(vm->errorMessage()->startsWith(c.banner)) << vm->errorMessage()->toStdString();
        EXPECT_EQ(vm->entries().size(), before.size());
        EXPECT_EQ(count("GET", "/api/v1/accounting/third-parties"), 1u);
        EXPECT_TRUE(vm->fiscalYears().empty()); // the fiscal years were still read and applied
        EXPECT_FALSE(vm->isBusy());
    }
    // Clearing the scripts ends the forced replies, and installing the accounting routes again
    // gives the next load working answers. The returned book is not stored, so the fixture's book
    // member still names the one from construction.
    server->clearScripts();
    testing::installAccounting(*server);
    runTask(vm->load());
    EXPECT_FALSE(vm->errorMessage().has_value()); // cleared by the next load
}

// A JSON null is not a damaged answer and not an empty list. An empty list replaces what is shown,
// as the fiscal years in the test above do, while null leaves the earlier list in place.
TEST_F(AccountingViewModelTest, NullThirdPartiesAndFiscalYearsKeepTheLists)
{
    runTask(vm->load());
    server->reply("GET", "/api/v1/accounting/third-parties", FakeReply::json(200, "null"));
    server->reply("GET", "/api/v1/fiscal-years", FakeReply::json(200, "null"));
    runTask(vm->load());
    EXPECT_EQ(vm->thirdParties().size(), 10u);
    EXPECT_EQ(vm->fiscalYears().size(), 2u);
}

TEST_F(AccountingViewModelTest, TabSwitchLoadsOnlyOnChange)
{
    // The entries tab is the one selected from the start, so choosing it is no change and must not
    // read anything.
    vm->setSelectedTab(AccountingTab::entries);
    // The event loop has to run for a moment before the check. Without the wait, a read that was
    // wrongly started might not have reached the server yet and the test would pass by accident.
    QTest::qWait(50);
    EXPECT_TRUE(server->requests().empty());

    vm->setSelectedTab(AccountingTab::balance);
    // Both halves are needed. The server counts the request before its reply has been applied, and
    // the loading flag alone is also false when no read has started.
    ASSERT_TRUE(waitFor([&] { return count("GET", "/api/v1/accounting/balance") == 1 && !vm->isLoadingBalance(); }));
    vm->setSelectedTab(AccountingTab::ledger);
    ASSERT_TRUE(waitFor([&] { return ledgerReads() == 1 && !vm->isLoadingLedger(); }));
    vm->setSelectedTab(AccountingTab::entries);
    // The fiscal years are the last of the three reads, so their arrival together with a cleared
    // busy flag marks the end of the whole load.
    ASSERT_TRUE(waitFor([&] { return count("GET", "/api/v1/fiscal-years") == 1 && !vm->isBusy(); }));
    EXPECT_EQ(count("GET", "/api/v1/accounting/entries"), 1u);
    EXPECT_EQ(accountingTabTitle(AccountingTab::ledger), QStringLiteral("Grand livre"));
    EXPECT_EQ(accountingTabFromTitle(QStringLiteral("Balance")), AccountingTab::balance);
    // The lookup from a title is case-sensitive, and an unknown title gives no value instead of
    // falling back to a default tab.
    EXPECT_FALSE(accountingTabFromTitle(QStringLiteral("balance")).has_value());
}

// Checks the rule of double entry on the whole book: total debit equals total credit, and the
// balances of the accounts cancel out to zero.
TEST_F(AccountingViewModelTest, TrialBalanceAddsUpTheBook)
{
    runTask(vm->loadBalance());
    EXPECT_FALSE(vm->isLoadingBalance());
    ASSERT_FALSE(vm->balanceLines().empty());
    EXPECT_DOUBLE_EQ(vm->balanceTotalDebit(), vm->balanceTotalCredit());
    // Added up in whole cents, because a sum of many decimal amounts held as doubles can end a
    // fraction away from zero even when the book balances.
    std::int64_t balances = 0;
    for (const auto& l : vm->balanceLines())
        balances += toCents(l.balance);
    EXPECT_EQ(balances, 0);
    const auto bank = std::find_if(vm->balanceLines().begin(), vm->balanceLines().end(),
                                   [](const auto& l) { return l.accountNumber == std::string("512000"); });
    ASSERT_NE(bank, vm->balanceLines().end());
    EXPECT_EQ(bank->accountDisplay(), "512000 - Banque du Rhône");
}

TEST_F(AccountingViewModelTest, TrialBalanceWithoutFieldsIsEmptyAndAFailureKeepsThePrevious)
{
    // An answer with no fields is valid and reads as an empty balance with zero totals. This is
    // different from the 500 further down, which must leave the lines and totals of the previous
    // read on screen.
    server->reply("GET", "/api/v1/accounting/balance", FakeReply::json(200, "{}"));
    runTask(vm->loadBalance());
    EXPECT_TRUE(vm->balanceLines().empty());
    EXPECT_EQ(vm->balanceTotalDebit(), 0);
    EXPECT_EQ(vm->balanceTotalCredit(), 0);

    server->clearScripts();
    testing::installAccounting(*server);
    runTask(vm->loadBalance());
    // Taken from a good read, so the comparison after the failure is with real figures and not
    // with the zeros of the empty answer above.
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

// The filter is free text that ends up in a URL. Spaces and tabs around it are removed and the
// rest is percent-encoded, so typed characters cannot add or change a query parameter.
TEST_F(AccountingViewModelTest, LedgerFilterIsTrimmedAndEncodedAsOneQueryValue)
{
    struct Case {
        QString typed;
        // No value means that the parameter must be absent from the request, which a blank filter
        // has to produce; an empty accountNumber= would not match the expected target.
        std::optional<std::string> sent;
        std::string target;
    };
    // The case with an ampersand shows why the encoding matters: 401&perPage=5 must travel as
    // 401%26perPage%3D5. Sent raw, it would filter on 401 and carry a second perPage next to the
    // 1000 that the ledger asks for.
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
        // Checks the value as the server decodes it, next to the raw target above. Together they
        // show that the encoding is right and that it is undone to exactly the trimmed text.
        EXPECT_EQ(reads[0].queryParam("accountNumber"), c.sent);
        EXPECT_EQ(reads[0].queryParam("perPage"), "1000");
        EXPECT_EQ(vm->ledgerAccountFilter(), c.typed); // the field keeps what was typed
    }
}

TEST_F(AccountingViewModelTest, LedgerIsGroupedAndOpensTheFirstClassOnce)
{
    runTask(vm->loadLedger());
    // The book's 350 lines fit in the page of 1000 that the ledger read asks for, which is why no
    // truncation notice is expected below.
    ASSERT_EQ(vm->ledgerLines().size(), 350u);
    std::vector<std::int64_t> codes;
    for (const auto& g : vm->ledgerClassGroups())
        codes.push_back(g.classCode);
    EXPECT_EQ(codes, (std::vector<std::int64_t> {1, 2, 4, 5, 6, 7}));
    // Nothing was open before the first read, so the lowest class present is opened. The later
    // steps show that this happens when no class is open, and not on each read.
    EXPECT_EQ(vm->expandedClasses(), (std::set<std::int64_t> {1}));
    EXPECT_FALSE(vm->ledgerTruncationNotice().has_value());

    const auto* mairie = account("411MAI");
    ASSERT_NE(mairie, nullptr);
    // The server's running balance and the client's agree on every line.
    for (const auto* a : vm->allLedgerAccounts())
        for (const auto& l : a->lines)
            ASSERT_EQ(l.balanceCents, toCents(l.line().runningBalance)) << a->accountNumber << " " << l.line().lineId;
    // On this account 5040.00 - 3024.00 - 2016.00 comes to zero, so the 180.00 that is left comes
    // from the other lines.
    EXPECT_DOUBLE_EQ(mairie->endingBalance(), 180.0); // the travel costs; the instalments settle 5040

    // A filter on 411 gives class 4 alone; the open classes stay as they were.
    vm->toggleClass(1);
    // The first toggle closes class 1 and this one opens class 4, so exactly {4} is open when the
    // filtered read comes in.
    vm->toggleClass(4);
    vm->setLedgerAccountFilter(QStringLiteral("411"));
    runTask(vm->loadLedger());
    ASSERT_EQ(vm->ledgerClassGroups().size(), 1u);
    EXPECT_EQ(vm->ledgerClassGroups()[0].families.size(), 1u);
    EXPECT_EQ(vm->ledgerClassGroups()[0].families[0].label, "Clients (411)");
    EXPECT_EQ(vm->expandedClasses(), (std::set<std::int64_t> {4}));

    // With every class closed the next read opens the first one again.
    vm->toggleClass(4);
    // The filter is removed as well, so class 1 is present again and can be the one that opens.
    vm->setLedgerAccountFilter(QString());
    runTask(vm->loadLedger());
    EXPECT_EQ(vm->expandedClasses(), (std::set<std::int64_t> {1}));
}

// A failed read must not cost the user the ledger already on screen. The error goes to a toast,
// and the grouped accounts stay as they were.
TEST_F(AccountingViewModelTest, FailedOrDamagedLedgerKeepsTheGroupedLedger)
{
    runTask(vm->loadLedger());
    // The revision is compared as well as the number of accounts, because a ledger regrouped from
    // other lines could happen to have the same count. An unchanged revision shows that nothing
    // was rebuilt.
    const auto revision = vm->ledgerRevision();
    const auto accounts = vm->allLedgerAccounts().size();
    struct Case {
        FakeReply reply;
        QString toast;
    };
    // Three depths of failure: an HTTP error whose message is passed on, valid JSON with a line
    // that lacks required fields, and a body that is not JSON at all. The last two give the same
    // message.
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
    // One line is sent with a total of 2480. The notice must name the number of lines received, 1,
    // and the total from the answer, and not the page size that was requested.
    server->reply("GET", "/api/v1/accounting/ledger",
                  FakeReply::json(200, R"({"total": 2480, "lines": [
                      {"line_id": 1, "entry_id": 1, "entry_no": 1, "account_number": "512000", "debit": 10, "credit": 0,
                       "running_balance": 10}]})"));
    runTask(vm->loadLedger());
    EXPECT_EQ(vm->ledgerTruncationNotice(),
              QStringLiteral("Affichage limité aux 1 premières lignes sur 2480 — filtrez par compte pour des soldes complets."));
}

// Two reads overlap and the older one answers last. Its result must be thrown away, or the screen
// would show accounts for a filter that the user has already replaced.
TEST_F(AccountingViewModelTest, OnlyTheNewestLedgerReadIsApplied)
{
    const auto body = [](const char* account) {
        return std::string(R"({"lines": [{"line_id": 9, "entry_id": 1, "entry_no": 1, "account_number": ")") + account
            + R"(", "debit": 1, "credit": 0, "running_balance": 1}]})";
    };
    // Replies are handed out in the order of the requests: the first waits 600 ms and the second
    // comes at once, so the newer read finishes first.
    server->replySequence("GET", "/api/v1/accounting/ledger",
                          {FakeReply::json(200, body("401DUR")).after(std::chrono::milliseconds(600)),
                           FakeReply::json(200, body("411HOT"))});
    vm->setLedgerAccountFilter(QStringLiteral("401"));
    // The task starts running as soon as it is called, so the read is under way while it is held
    // here. It is awaited at the end of the test.
    auto older = vm->loadLedger();
    // The older request must have reached the server before the newer one is sent. Otherwise the
    // newer read could take the slow first reply, and the test would check the wrong order.
    ASSERT_TRUE(waitFor([&] { return ledgerReads() == 1; }));
    vm->setLedgerAccountFilter(QStringLiteral("411"));
    runTask(vm->loadLedger());
    // The flag follows the newest read. It is down now although the older answer is still on its
    // way.
    EXPECT_FALSE(vm->isLoadingLedger());
    ASSERT_NE(account("411HOT"), nullptr);

    // Lets the late answer arrive. Neither its account nor its end may change the state left by
    // the newer read.
    runTask(std::move(older));
    EXPECT_EQ(account("401DUR"), nullptr);
    ASSERT_NE(account("411HOT"), nullptr);
    EXPECT_FALSE(vm->isLoadingLedger());
}

TEST_F(AccountingViewModelTest, LargeLedgerIsGroupedOffTheMainThread)
{
    std::string body = R"({"total": 30000, "lines": [)";
    // Odd i gives a debit of 1.10 on 411DUP and even i a credit of 1.10 on 706000, so each account
    // gets 15000 lines. The entry numbers count down from 30000, which forces a real sort. The
    // running balance is 0 on every line, so the ending balance checked below has to be computed
    // from the amounts.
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
    // Guards the premise of the test: if the threshold were raised to 30000 or more, this ledger
    // would no longer be grouped in the background and the checks below would prove nothing about
    // that path.
    ASSERT_GT(30000u, AccountingViewModel::kBackgroundGroupingLines);
    runTask(vm->loadLedger());
    ASSERT_EQ(vm->ledgerClassGroups().size(), 2u);
    const auto* customer = account("411DUP");
    ASSERT_NE(customer, nullptr);
    EXPECT_EQ(customer->lines.size(), 15000u);
    // 15000 lines of 110 cents make exactly 1650000. Adding 1.1 as a double that many times would
    // drift, so the total is compared in cents.
    EXPECT_EQ(customer->endingCents, 15000 * 110);
    // The last line generated, i = 29999, is odd and has entry number 30000 - 29999 = 1. It
    // belongs to this account and must come first after sorting.
    EXPECT_EQ(customer->lines.front().line().entryNo, 1); // resorted by entry number
}

// ---- Lettering --------------------------------------------------------------------------------------

TEST_F(AccountingViewModelTest, LetteringAnswersBecomeTheirToastsAndReloadTheLedger)
{
    runTask(vm->loadLedger());
    struct Case {
        const char* name;
        const char* path;
        std::string answer;
        // A function and not a task, because a task starts as soon as it is created. Built in the
        // table, all the writes would go out before their replies were set up.
        std::function<QCoro::Task<>()> run;
        std::string body;
        QString toast;
        ToastType type;
    };
    // A copy: each case reloads the ledger, and the copy keeps its lines alive.
    const LedgerAccountGroup mairie = *account("411MAI");
    // A single line copied out of the account. The lettering tests further down show it as open in
    // the book, and the view model is still expected to send it: whether there is a lettering to
    // undo is left to the server.
    const LedgerDisplayLine invoice = *std::find_if(mairie.lines.begin(), mairie.lines.end(),
                                                    [](const auto& l) { return l.line().lineId == kPartialInvoice; });
    // The number of pairs alone decides between the two automatic lettering toasts: 0 pairs with 4
    // invoices paid still reads as nothing to do, while 5 pairs read as a success even next to
    // "success": false. For unlettering, the part about reverted invoices appears when their count
    // is above zero, and missing counts read as 0.
    const std::vector<Case> cases {
        {"auto, nothing", "/api/v1/accounting/lettrage/auto", "{}", [&] { return vm->runAutoLettering(); }, "{}",
         QStringLiteral("Lettrage automatique : rien à rapprocher, tout est déjà à jour."), ToastType::info},
        {"auto, invoices only", "/api/v1/accounting/lettrage/auto", R"({"pairs_lettered": 0, "invoices_marked_paid": 4})",
         [&] { return vm->runAutoLettering(); }, "{}",
         QStringLiteral("Lettrage automatique : rien à rapprocher, tout est déjà à jour."), ToastType::info},
        {"auto, pairs", "/api/v1/accounting/lettrage/auto", R"({"success": false, "pairs_lettered": 5})",
         [&] { return vm->runAutoLettering(); }, "{}",
         QStringLiteral("Lettrage automatique : 5 paire(s) lettrée(s), 0 facture(s) marquée(s) payée(s)."),
         ToastType::success},
        {"line, none reverted", "/api/v1/accounting/lettrage/unletter", R"({"lines_unlettered": 2})",
         [&] { return vm->unletterLine(invoice); }, R"({"line_ids":[1140]})", QStringLiteral("Lettrage annulé (2 ligne(s))."),
         ToastType::success},
        {"line, one reverted", "/api/v1/accounting/lettrage/unletter", R"({"lines_unlettered": 2, "invoices_reverted": 1})",
         [&] { return vm->unletterLine(invoice); }, R"({"line_ids":[1140]})",
         QStringLiteral("Lettrage annulé (2 ligne(s)) — 1 facture(s) repassée(s) en impayée."), ToastType::success},
        {"account", "/api/v1/accounting/lettrage/account/411HOT/unletter",
         R"({"lines_unlettered": 6, "invoices_reverted": 2})", [&] { return vm->unletterAccount("411HOT"); }, "{}",
         QStringLiteral("Compte délettré (6 ligne(s)) — 2 facture(s) repassée(s) en impayée."), ToastType::success},
        {"account, empty answer", "/api/v1/accounting/lettrage/account/411HOT/unletter", "{}",
         [&] { return vm->unletterAccount("411HOT"); }, "{}", QStringLiteral("Compte délettré (0 ligne(s))."),
         ToastType::success},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server->reply("POST", c.path, FakeReply::json(200, c.answer));
        server->clearRequests();
        runTask(c.run());
        const auto requests = server->requests();
        // Exactly two requests: the write, then the reload. One would mean a stale screen, three a
        // needless read.
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[0].method, "POST");
        EXPECT_EQ(requests[0].target, c.path);
        EXPECT_EQ(requests[0].plainBody(), c.body);
        EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
        EXPECT_EQ(requests[1].path, "/api/v1/accounting/ledger"); // the reload, after the write
        EXPECT_EQ(lastToast(), c.toast);
        EXPECT_EQ(lastToastType(), c.type);
        EXPECT_FALSE(vm->isAutoLettering());
        EXPECT_FALSE(vm->isUnlettering());
    }
}

TEST_F(AccountingViewModelTest, AutomaticLetteringOnTheBookLettersTheMatchingPairs)
{
    runTask(vm->loadLedger());
    // Three customer pairs and two supplier pairs of equal amounts are open in the book.
    runTask(vm->runAutoLettering());
    EXPECT_EQ(lastToast(),
              QStringLiteral("Lettrage automatique : 5 paire(s) lettrée(s), 5 facture(s) marquée(s) payée(s)."));
    // Looked up after the run, since the lettering reloaded the ledger and the codes are found in
    // the new lines.
    const auto* garage = account("401MOR");
    ASSERT_NE(garage, nullptr);
    for (const auto& l : garage->lines)
        EXPECT_TRUE(l.isLettered()) << l.line().lineId;
    // The first run lettered the open pairs in the book, so the second finds none and reports it
    // as information, not as an error.
    runTask(vm->runAutoLettering());
    EXPECT_EQ(lastToastType(), ToastType::info);
}

TEST_F(AccountingViewModelTest, ManualLetteringSendsTheSelectionAndEmptiesIt)
{
    runTask(vm->loadLedger());
    select({kPartialInvoice, kFirstInstalment, kSecondInstalment}, "411MAI");
    // Used at once and not kept: letterSelection() reloads the ledger, after which the account has
    // to be looked up again.
    const auto* mairie = account("411MAI");
    // 504000 - 302400 - 201600 = 0 cents, which is the condition under which the server accepts a
    // manual lettering.
    EXPECT_EQ(vm->selectionBalanceCents(*mairie), 0);

    runTask(vm->letterSelection());
    const auto w = writes();
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].target, "/api/v1/accounting/lettrage/manual");
    // The ids go out in ascending order because the selection is a sorted set; the order in which
    // the user clicked the lines does not show in the body.
    EXPECT_EQ(w[0].plainBody(), R"({"line_ids":[1140,1227,1305]})");
    EXPECT_EQ(lastToast(), QStringLiteral("Lignes lettrées (AY) — 1 facture(s) marquée(s) payée(s)."));
    EXPECT_TRUE(vm->selectedLineIds().empty());
    EXPECT_FALSE(vm->selectionAccountNumber().has_value());
    EXPECT_FALSE(vm->isManualLettering());
    // Reloaded: the three lines now carry the code.
    for (const auto id : {kPartialInvoice, kFirstInstalment, kSecondInstalment})
        EXPECT_EQ(line(id).line().letterCode, "AY");
}

TEST_F(AccountingViewModelTest, ManualLetteringToastForms)
{
    runTask(vm->loadLedger());
    // A missing code is shown as a question mark, and the part about paid invoices is left out
    // when the count is 0 or absent.
    const std::vector<std::pair<std::string, QString>> cases {
        {"{}", QStringLiteral("Lignes lettrées (?).")},
        {R"({"letter_code": "AB", "invoices_marked_paid": 0})", QStringLiteral("Lignes lettrées (AB).")},
        {R"({"letter_code": "AB", "invoices_marked_paid": 2})",
         QStringLiteral("Lignes lettrées (AB) — 2 facture(s) marquée(s) payée(s).")},
    };
    for (const auto& [answer, expected] : cases) {
        server->reply("POST", "/api/v1/accounting/lettrage/manual", FakeReply::json(200, answer));
        // Selecting the same two lines in every round works because a successful lettering empties
        // the selection. If it stayed, these toggles would take the lines out again and nothing
        // would be sent. The scripted answers leave the book as it is, so the lines are still open
        // after each reload.
        select({kFirstInstalment, kSecondInstalment}, "411MAI");
        runTask(vm->letterSelection());
        EXPECT_EQ(lastToast(), expected);
    }
}

TEST_F(AccountingViewModelTest, RefusedOrDamagedLetteringKeepsTheSelectionAndReloadsNothing)
{
    runTask(vm->loadLedger());
    struct Case {
        const char* name;
        // Run when the case has its turn. The damaged reply is set up in there, so the first case
        // is still answered by the book itself.
        std::function<void()> prepare;
        QString toast;
    };
    // 5040.00 - 3024.00 leaves the gap of 2016.00 named in the refusal. The view model sends an
    // unbalanced selection and lets the server judge it; it does not block it beforehand.
    const std::vector<Case> cases {
        {"unbalanced, refused by the server", [&] { select({kPartialInvoice, kFirstInstalment}, "411MAI"); },
         QStringLiteral("Lettrage impossible : Les lignes sélectionnées ne sont pas équilibrées (écart 2016.00).")},
        {"damaged answer",
         [&] {
             server->reply("POST", "/api/v1/accounting/lettrage/manual", FakeReply::json(200, "[1, 2]"));
             select({kPartialInvoice, kFirstInstalment}, "411MAI");
         },
         QStringLiteral("Lettrage impossible : Réponse du serveur illisible")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A failure keeps the selection, so it has to be emptied before the next case selects the
        // same lines by toggling.
        vm->clearSelection();
        c.prepare();
        const auto selected = vm->selectedLineIds();
        const auto reads = ledgerReads();
        runTask(vm->letterSelection());
        EXPECT_TRUE(lastToast().startsWith(c.toast)) << lastToast().toStdString();
        EXPECT_EQ(lastToastType(), ToastType::error);
        // The user must be able to correct the selection and try again, so the lines and their
        // account both survive the failure, and no reload takes place that could change them.
        EXPECT_EQ(vm->selectedLineIds(), selected);
        EXPECT_EQ(vm->selectionAccountNumber(), "411MAI");
        EXPECT_EQ(ledgerReads(), reads);
        EXPECT_FALSE(vm->isManualLettering());
    }
    EXPECT_FALSE(line(kPartialInvoice).isLettered());
}

// Lettering needs at least two lines to match. With one selected, the call returns quietly: no
// request, no toast and no flag left raised.
TEST_F(AccountingViewModelTest, FewerThanTwoSelectedLinesSendNothing)
{
    runTask(vm->loadLedger());
    select({kPartialInvoice}, "411MAI");
    runTask(vm->letterSelection());
    EXPECT_TRUE(writes().empty());
    EXPECT_TRUE(toast.toasts().empty());
    EXPECT_FALSE(vm->isManualLettering());
}

TEST_F(AccountingViewModelTest, SecondLetteringWhileTheFirstRunsIsIgnored)
{
    runTask(vm->loadLedger());
    // The delay keeps the first request open long enough for the second call to fall inside it.
    server->reply("POST", "/api/v1/accounting/lettrage/manual",
                  FakeReply::json(200, R"({"letter_code": "ZZ"})").after(std::chrono::milliseconds(300)));
    select({kFirstInstalment, kSecondInstalment}, "411MAI");
    auto first = vm->letterSelection();
    // The flag is already up when the call returns, before any reply. That is what lets the second
    // call see that a lettering is running and give up.
    EXPECT_TRUE(vm->isManualLettering());
    runTask(vm->letterSelection());
    // The first task must be finished before counting, so that the check covers everything both
    // calls have sent.
    runTask(std::move(first));
    EXPECT_EQ(count("POST", "/api/v1/accounting/lettrage/manual"), 1u);
}

TEST_F(AccountingViewModelTest, SelectionFollowsTheAccountRules)
{
    runTask(vm->loadLedger());
    // These references lead into the loaded ledger. They hold for the whole test because nothing
    // in it reloads.
    const auto& hotel = *account("411HOT");
    const auto& supplier = *account("401PEP");
    const auto id = [](const LedgerAccountGroup& a, std::size_t i) { return a.lines[i].line().lineId; };

    vm->toggleLineSelection(hotel.lines[0], "411HOT");
    vm->toggleLineSelection(hotel.lines[1], "411HOT");
    EXPECT_EQ(vm->selectedLineIds(), (std::set<std::int64_t> {id(hotel, 0), id(hotel, 1)}));
    // A line of another account replaces the whole selection.
    vm->toggleLineSelection(supplier.lines[0], "401PEP");
    EXPECT_EQ(vm->selectedLineIds(), (std::set<std::int64_t> {id(supplier, 0)}));
    EXPECT_EQ(vm->selectionAccountNumber(), "401PEP");
    // Toggling the only line empties the selection and clears the account; again selects it.
    vm->toggleLineSelection(supplier.lines[0], "401PEP");
    EXPECT_TRUE(vm->selectedLineIds().empty());
    EXPECT_FALSE(vm->selectionAccountNumber().has_value());
    vm->toggleLineSelection(supplier.lines[0], "401PEP");
    EXPECT_EQ(vm->selectionAccountNumber(), "401PEP");
}

TEST_F(AccountingViewModelTest, SelectionBalanceCountsTheAccountsSelectedLinesInCents)
{
    // These lines do not come from the server and the view model has loaded nothing. The balance
    // is computed from the account passed in and the selected ids, so a ledger grouped here by
    // hand is enough.
    auto lines = std::make_shared<LedgerLines>();
    const auto add = [&](std::int64_t id, double debit, double credit) {
        AccountingLedgerLineDto l;
        l.lineId = id;
        l.accountNumber = "411DUP";
        l.debit = debit;
        l.credit = credit;
        lines->push_back(l);
    };
    add(1, 100, 0);
    add(2, 0, 100);
    add(3, 50, 0);
    add(4, 50.01, 0);
    add(5, 0, 50.00);
    const auto groups = groupLedger(lines);
    // All five lines share one account number, so the grouping yields a single class with a single
    // family and a single account.
    const auto& a = groups[0].families[0].accounts[0];
    struct Case {
        std::vector<std::size_t> positions;
        std::int64_t cents;
    };
    // Positions count from 0 and ids from 1, so position p is line p + 1. {0, 1} is 100 - 100 = 0,
    // {0, 2} is 100 + 50 = 15000 cents, and {3, 4} is 50.01 - 50.00 = 1 cent. The last is the
    // delicate one: the same subtraction in doubles does not give exactly 0.01.
    const std::vector<Case> cases {{{0, 1}, 0}, {{0, 2}, 15000}, {{3, 4}, 1}, {{}, 0}};
    for (const auto& c : cases) {
        vm->clearSelection();
        for (const auto p : c.positions) {
            // Found by id and not by index, so the test does not depend on the order in which the
            // grouping sorts the lines.
            const auto& displayLine = *std::find_if(a.lines.begin(), a.lines.end(),
                                                    [&](const auto& l) { return l.line().lineId == std::int64_t(p + 1); });
            vm->toggleLineSelection(displayLine, "411DUP");
        }
        EXPECT_EQ(vm->selectionBalanceCents(a), c.cents);
        EXPECT_DOUBLE_EQ(vm->selectionBalance(a), double(c.cents) / 100.0);
    }
}

TEST_F(AccountingViewModelTest, ReloadDropsSelectedLinesThatAreGoneOrLettered)
{
    runTask(vm->loadLedger());
    select({kPartialInvoice, kFirstInstalment}, "411MAI");
    // A reload where both lines are still open keeps them.
    server->reply("POST", "/api/v1/accounting/lettrage/auto", FakeReply::json(200, R"({"pairs_lettered": 1})"));
    // Used here as a way to trigger a reload. The reply is scripted, so the book letters nothing
    // and both selected lines come back open.
    runTask(vm->runAutoLettering());
    EXPECT_EQ(vm->selectedLineIds(), (std::set<std::int64_t> {kPartialInvoice, kFirstInstalment}));

    // The invoice line moves to another account on the server: the reload drops it.
    server->reply("GET", "/api/v1/accounting/ledger",
                  FakeReply::json(200, R"({"lines": [
        {"line_id": 1140, "entry_id": 1, "entry_no": 1, "account_number": "411HOT", "debit": 5040, "credit": 0, "running_balance": 0},
        {"line_id": 1227, "entry_id": 2, "entry_no": 2, "account_number": "411MAI", "debit": 0, "credit": 3024,
         "running_balance": 0, "letter_code": "BA"}]})"));
    // Each line fails the check for its own reason: 1140 is now under 411HOT while the selection
    // belongs to 411MAI, and 1227 is still in the account but carries a code. With no line left,
    // the selected account is cleared too.
    runTask(vm->loadLedger());
    EXPECT_TRUE(vm->selectedLineIds().empty());
    EXPECT_FALSE(vm->selectionAccountNumber().has_value());
}

TEST_F(AccountingViewModelTest, UnletteringOneLineKeepsTheSelectionAndTheAccountEmptiesIt)
{
    runTask(vm->loadLedger());
    const auto* hotel = account("411HOT");
    const auto lettered = std::find_if(hotel->lines.begin(), hotel->lines.end(), [](const auto& l) { return l.isLettered(); });
    ASSERT_NE(lettered, hotel->lines.end());
    // The id is copied because the iterator leads into the ledger that the unlettering is about to
    // replace by its reload.
    const auto letteredId = lettered->line().lineId;
    select({kFirstInstalment, kSecondInstalment}, "411MAI");

    // One id is sent, yet two lines are reported: the server undoes the whole lettering that the
    // line belongs to, not just the line itself.
    runTask(vm->unletterLine(*lettered));
    EXPECT_EQ(writes().back().plainBody(), "{\"line_ids\":[" + std::to_string(letteredId) + "]}");
    EXPECT_EQ(lastToast(), QStringLiteral("Lettrage annulé (2 ligne(s)) — 1 facture(s) repassée(s) en impayée."));
    // The selected lines belong to 411MAI and are still open after the reload, so undoing a
    // lettering in 411HOT leaves them selected.
    EXPECT_EQ(vm->selectedLineIds().size(), 2u);
    EXPECT_FALSE(line(letteredId).isLettered());

    runTask(vm->unletterAccount("401PEP"));
    EXPECT_EQ(writes().back().target, "/api/v1/accounting/lettrage/account/401PEP/unletter");
    EXPECT_EQ(lastToast(), QStringLiteral("Compte délettré (4 ligne(s)) — 2 facture(s) repassée(s) en impayée."));
    // Unlettering a whole account empties the selection even when, as here, the selected lines
    // belong to a different account.
    EXPECT_TRUE(vm->selectedLineIds().empty());
    // Checked in the book rather than on screen, to show that the server's own data has changed.
    for (const auto& l : book->accountLines("401PEP"))
        EXPECT_FALSE(l.letterCode.has_value());
}

TEST_F(AccountingViewModelTest, AccountNumberTravelsAsOnePathSegment)
{
    // A space becomes %20 and a slash %2F; left raw, the slash would split the number into two
    // path segments and address another route. The dash U+2014 is sent as its three UTF-8 bytes,
    // E2 80 94.
    const std::vector<std::pair<std::string, std::string>> cases {
        {"411HOT", "/api/v1/accounting/lettrage/account/411HOT/unletter"},
        {"401 DUR/2", "/api/v1/accounting/lettrage/account/401%20DUR%2F2/unletter"},
        {"\u2014", "/api/v1/accounting/lettrage/account/%E2%80%94/unletter"},
    };
    // A route with a placeholder, so that one handler answers whatever account number the cases
    // put in the path.
    server->handle("POST", "/api/v1/accounting/lettrage/account/{account}/unletter",
                   [](const RecordedRequest&) { return FakeReply::json(200, "{}"); });
    for (const auto& [number, target] : cases) {
        server->clearRequests();
        runTask(vm->unletterAccount(number));
        const auto w = writes();
        ASSERT_EQ(w.size(), 1u) << number;
        EXPECT_EQ(w[0].target, target);
    }
    // Dot segments would be resolved into another endpoint: refused before sending.
    for (const char* dots : {".", ".."}) {
        server->clearRequests();
        runTask(vm->unletterAccount(dots));
        // Percent-encoding does not help here, since a dot is an ordinary character in a URL. The
        // number is therefore rejected before a request is built, and the user still gets a toast.
        EXPECT_TRUE(writes().empty()) << dots;
        EXPECT_EQ(lastToast(), QStringLiteral("Délettrage impossible : Numéro de compte invalide."));
        EXPECT_FALSE(vm->isUnlettering());
    }
}

// The selection is emptied on success alone. The server does not know this account, so the two
// selected lines must remain.
TEST_F(AccountingViewModelTest, RefusedUnletteringKeepsTheSelection)
{
    runTask(vm->loadLedger());
    select({kFirstInstalment, kSecondInstalment}, "411MAI");
    runTask(vm->unletterAccount("999ZZZ"));
    EXPECT_EQ(lastToast(), QStringLiteral("Délettrage impossible : Compte introuvable : 999ZZZ."));
    EXPECT_EQ(vm->selectedLineIds().size(), 2u);
    EXPECT_FALSE(vm->isUnlettering());
}

// ---- Account merge --------------------------------------------------------------------------------

TEST_F(AccountingViewModelTest, MergeCandidatesShareTheSourceClassAndFollowTheSearch)
{
    runTask(vm->loadLedger());
    vm->openMergeSheet(*account("401DURSARL"));
    // Lists the account numbers in the order the view model gives them, so the comparisons below
    // check the order as well as the content.
    const auto numbers = [&](const QString& search) {
        std::vector<std::string> out;
        for (const auto* a : vm->mergeCandidates(search))
            out.push_back(a->accountNumber);
        return out;
    };
    // The full list is kept as the expected result for a blank search. It must leave out the
    // source account itself and everything outside its class: 411HOT and 455000 are in, 512000 is
    // not.
    const auto all = numbers(QString());
    EXPECT_EQ(all.front(), "401DUR");
    EXPECT_EQ(std::count(all.begin(), all.end(), "401DURSARL"), 0);
    EXPECT_EQ(std::count(all.begin(), all.end(), "411HOT"), 1);
    EXPECT_EQ(std::count(all.begin(), all.end(), "455000"), 1);
    EXPECT_EQ(std::count(all.begin(), all.end(), "512000"), 0);
    for (const auto& n : all)
        EXPECT_EQ(n.front(), '4');

    struct Case {
        QString search;
        std::vector<std::string> expected;
    };
    // Case is ignored, and a search made of blanks counts as none. Other text is used with its
    // spaces: " Durand" is found inside "Imprimerie Durand", but " 401" finds nothing because no
    // candidate has a space before 401.
    const std::vector<Case> cases {
        {QStringLiteral("IMPRIMERIE"), {"401DUR"}},
        {QStringLiteral("  \t "), all},
        {QStringLiteral(" Durand"), {"401DUR"}},
        {QStringLiteral(" 401"), {}},
        {QStringLiteral("tva"), {"445510", "445660", "445710"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(numbers(c.search), c.expected) << c.search.toStdString();
}

TEST_F(AccountingViewModelTest, MergeSendsKeptAndMergedAccountsAndClosesTheSheet)
{
    runTask(vm->loadLedger());
    vm->openMergeSheet(*account("401DURSARL"));
    // By default the chosen target is the account that stays, and the account the sheet was opened
    // on is merged into it.
    vm->setMergeTargetAccountNumber("401DUR");
    ASSERT_NE(vm->mergeTargetAccount(), nullptr);
    EXPECT_EQ(vm->mergeTargetAccount()->displayName(), "401DUR - Imprimerie Durand");

    runTask(vm->confirmMergeAccounts());
    const auto w = writes();
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].method, "POST");
    EXPECT_EQ(w[0].target, "/api/v1/accounting/accounts/merge");
    EXPECT_EQ(w[0].plainBody(), R"({"keep_account_number":"401DUR","merge_account_number":"401DURSARL"})");
    EXPECT_EQ(lastToast(),
              QStringLiteral("Comptes fusionnés (1 écriture(s) déplacée(s)) — fiches client/fournisseur associées fusionnées aussi."));
    // Success is the one outcome that closes the sheet; the refusals tested below keep it open.
    EXPECT_FALSE(vm->mergeSheetAccount().has_value());
    EXPECT_FALSE(vm->isMergingAccounts());
    EXPECT_EQ(account("401DURSARL"), nullptr); // the reloaded ledger
    EXPECT_EQ(account("401DUR")->lines.size(), 5u);
}

TEST_F(AccountingViewModelTest, SwappedMergeKeepsTheSource)
{
    runTask(vm->loadLedger());
    // An empty answer counts as zero moved entries, and the toast then leaves out the part about
    // the merged customer and supplier records.
    server->reply("POST", "/api/v1/accounting/accounts/merge", FakeReply::json(200, "{}"));
    vm->openMergeSheet(*account("401DURSARL"));
    vm->setMergeTargetAccountNumber("401DUR");
    // With the direction swapped, the source account is kept and the chosen one disappears. The
    // body must have the two numbers exchanged.
    vm->setMergeSwapDirection(true);
    runTask(vm->confirmMergeAccounts());
    EXPECT_EQ(writes().back().plainBody(), R"({"keep_account_number":"401DURSARL","merge_account_number":"401DUR"})");
    EXPECT_EQ(lastToast(), QStringLiteral("Comptes fusionnés (0 écriture(s) déplacée(s))."));

    // Opening again resets the choice, the direction and the error.
    vm->openMergeSheet(*account("401DUR"));
    EXPECT_FALSE(vm->mergeTargetAccountNumber().has_value());
    EXPECT_FALSE(vm->mergeSwapDirection());
}

TEST_F(AccountingViewModelTest, RefusedMergeShowsTheErrorInTheSheetAndTheToast)
{
    runTask(vm->loadLedger());
    struct Case {
        FakeReply reply;
        QString message;
    };
    const std::vector<Case> cases {
        {FakeReply::error(422, "Les deux comptes doivent appartenir à la même classe."),
         QStringLiteral("Les deux comptes doivent appartenir à la même classe.")},
        {FakeReply::json(200, "[]"), QStringLiteral("Réponse du serveur illisible")},
    };
    for (const auto& c : cases) {
        server->reply("POST", "/api/v1/accounting/accounts/merge", c.reply);
        // Opened anew in each round, which clears the error of the round before. The message
        // checked below can then come from this round's reply alone.
        vm->openMergeSheet(*account("411ROU"));
        vm->setMergeTargetAccountNumber("411HOT");
        const auto reads = ledgerReads();
        runTask(vm->confirmMergeAccounts());
        ASSERT_TRUE(vm->mergeErrorMessage().has_value());
        EXPECT_TRUE(vm->mergeErrorMessage()->startsWith(c.message));
        EXPECT_EQ(lastToast(), QStringLiteral("Fusion impossible : ") + *vm->mergeErrorMessage());
        EXPECT_TRUE(vm->mergeSheetAccount().has_value());
        // The chosen target stays, so the user can confirm again or pick another account without
        // starting over, and the ledger is not read again because nothing has changed.
        EXPECT_EQ(vm->mergeTargetAccountNumber(), "411HOT");
        EXPECT_EQ(ledgerReads(), reads);
        EXPECT_FALSE(vm->isMergingAccounts());
    }
    // Back to picking keeps the error until the next confirmation.
    vm->setMergeTargetAccountNumber(std::nullopt);
    EXPECT_TRUE(vm->mergeErrorMessage().has_value());
}

TEST_F(AccountingViewModelTest, MergeWithoutChoiceSendsNothing)
{
    runTask(vm->loadLedger());
    // Two separate cases: here no sheet is open, and after the next line a sheet is open but no
    // target is chosen. Neither sends a request or shows a toast.
    runTask(vm->confirmMergeAccounts());
    vm->openMergeSheet(*account("411ROU"));
    runTask(vm->confirmMergeAccounts());
    EXPECT_TRUE(writes().empty());
    EXPECT_TRUE(toast.toasts().empty());
}

// ---- Line move ------------------------------------------------------------------------------------

TEST_F(AccountingViewModelTest, MovingALinePutsItsNewAccountAndReloads)
{
    runTask(vm->loadLedger());
    // The result tells the caller whether the move went through. The failing cases further down
    // return false and leave their message in the view model.
    const bool moved = runTask(vm->reclassifyLine(line(kBusinessCards), QStringLiteral(" 626000 ")));
    EXPECT_TRUE(moved);
    const auto w = writes();
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].method, "PUT");
    EXPECT_EQ(w[0].target, "/api/v1/accounting/entry-lines/1181/account");
    EXPECT_EQ(w[0].plainBody(), R"({"account_number":" 626000 "})"); // sent as typed
    EXPECT_EQ(lastToast(), QStringLiteral("Ligne reclassée sur le compte 626000."));
    EXPECT_FALSE(vm->isReclassifyingLine());
    EXPECT_FALSE(vm->reclassifyErrorMessage().has_value());
    // The ledger was read again after the write, so the line must now be found under its new
    // account.
    const auto* telecom = account("626000");
    ASSERT_NE(telecom, nullptr);
    EXPECT_TRUE(std::any_of(telecom->lines.begin(), telecom->lines.end(),
                            [](const auto& l) { return l.line().lineId == kBusinessCards; }));
}

TEST_F(AccountingViewModelTest, MoveToastNamesTheAnsweredAccountOrTheTypedOne)
{
    runTask(vm->loadLedger());
    // The toast takes the account number from the answer and falls back to the typed one when the
    // answer has none. The "success" field is not consulted: false still counts as a move, because
    // the request itself succeeded.
    const std::vector<std::pair<std::string, QString>> cases {
        {R"({"success": false})", QStringLiteral("Ligne reclassée sur le compte 607000.")},
        {R"({"account_number": "607100"})", QStringLiteral("Ligne reclassée sur le compte 607100.")},
    };
    for (const auto& [answer, expected] : cases) {
        server->reply("PUT", "/api/v1/accounting/entry-lines/{id}/account", FakeReply::json(200, answer));
        // The line is looked up in every round, since a successful move reloads the ledger and the
        // earlier lines are replaced.
        EXPECT_TRUE(runTask(vm->reclassifyLine(line(kBusinessCards), QStringLiteral("607000"))));
        EXPECT_EQ(lastToast(), expected);
    }
}

TEST_F(AccountingViewModelTest, RefusedOrDamagedMoveKeepsTheLedgerAndShowsTheMessage)
{
    runTask(vm->loadLedger());
    struct Case {
        const char* name;
        std::optional<FakeReply> reply; // none: the book answers
        QString message;
    };
    const std::vector<Case> cases {
        {"unknown account", std::nullopt, QStringLiteral("Le compte « 999999 » n'existe pas dans le plan comptable.")},
        {"damaged answer", FakeReply::json(200, "\"ok\""), QStringLiteral("Réponse du serveur illisible")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Scripted just for the damaged case. The unknown account has to reach the book, because
        // its message comes from the server's chart of accounts.
        if (c.reply)
            server->reply("PUT", "/api/v1/accounting/entry-lines/{id}/account", *c.reply);
        const auto reads = ledgerReads();
        const bool moved = runTask(vm->reclassifyLine(line(kBusinessCards), QStringLiteral("999999")));
        EXPECT_FALSE(moved);
        ASSERT_TRUE(vm->reclassifyErrorMessage().has_value());
        EXPECT_TRUE(vm->reclassifyErrorMessage()->startsWith(c.message));
        // The same message appears in two places, with a prefix in the toast and without one in
        // the view model.
        EXPECT_EQ(lastToast(), QStringLiteral("Reclassification impossible : ") + *vm->reclassifyErrorMessage());
        EXPECT_EQ(ledgerReads(), reads);
        EXPECT_FALSE(vm->isReclassifyingLine());
    }
    // The message does not go away by itself after a failed move; this call removes it.
    vm->clearReclassifyError();
    EXPECT_FALSE(vm->reclassifyErrorMessage().has_value());
}

// ---- Fiscal years -----------------------------------------------------------------------------------

TEST_F(AccountingViewModelTest, CreatingAFiscalYearSendsTrimmedNameAndDays)
{
    runTask(vm->load());
    struct Case {
        QString name;
        std::string body;
    };
    // A name made of blanks is left out of the body entirely instead of being sent as an empty
    // string. The server then names the year, as the last check of this test shows.
    const std::vector<Case> cases {
        {QStringLiteral("  Exercice 2026 "), R"({"name":"Exercice 2026","start_date":"2026-01-01","end_date":"2026-12-31"})"},
        {QStringLiteral(" \t "), R"({"start_date":"2027-01-01","end_date":"2027-12-31"})"},
    };
    // Raised after each case so that the second year follows the first. Two cases with the same
    // dates would overlap, and the server refuses that.
    int year = 2026;
    for (const auto& c : cases) {
        // Needed in each round because a successful creation closes the form.
        vm->setAddFiscalYearOpen(true);
        vm->setNewFiscalYearName(c.name);
        vm->setNewFiscalYearStart(QDate(year, 1, 1));
        vm->setNewFiscalYearEnd(QDate(year, 12, 31));
        server->clearRequests();
        runTask(vm->createFiscalYear());
        const auto requests = server->requests();
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[0].method, "POST");
        EXPECT_EQ(requests[0].target, "/api/v1/fiscal-years");
        EXPECT_EQ(requests[0].plainBody(), c.body);
        EXPECT_EQ(requests[1].target, "/api/v1/fiscal-years"); // the list, read again
        EXPECT_EQ(lastToast(), QStringLiteral("Exercice comptable créé."));
        EXPECT_FALSE(vm->isAddFiscalYearOpen());
        EXPECT_TRUE(vm->newFiscalYearName().isEmpty());
        EXPECT_EQ(vm->newFiscalYearStart(), QDate(year, 1, 1)); // the dates stay
        EXPECT_FALSE(vm->isSavingFiscalYear());
        ++year;
    }
    ASSERT_EQ(vm->fiscalYears().size(), 4u);
    // The two created years join the two of the book, newest first. This one was sent without a
    // name, so "Exercice 2027" was given by the server.
    EXPECT_EQ(vm->fiscalYears().front().name, "Exercice 2027");
}

TEST_F(AccountingViewModelTest, RefusedFiscalYearKeepsTheFormOpen)
{
    runTask(vm->load());
    struct Case {
        QDate start;
        QDate end;
        QString toast;
    };
    // The view model does not check the dates itself. Reversed dates and a period that overlaps
    // the year 2025 are both sent, and the server's reasons are shown to the user.
    const std::vector<Case> cases {
        {QDate(2026, 12, 31), QDate(2026, 1, 1),
         QStringLiteral("Erreur : La date de fin doit être postérieure à la date de début.")},
        {QDate(2025, 6, 1), QDate(2026, 5, 31), QStringLiteral("Erreur : Cet exercice chevauche l'exercice « Exercice 2025 ».")},
        // An answer without the year's id does not read as a fiscal year.
        {QDate(2027, 1, 1), QDate(2027, 12, 31), QStringLiteral("Erreur : Réponse du serveur illisible")},
    };
    for (const auto& c : cases) {
        // Scripted for the last case alone, whose dates are valid. Set up earlier, it would also
        // answer the two cases that the book has to refuse.
        if (c.start.year() == 2027)
            server->reply("POST", "/api/v1/fiscal-years", FakeReply::json(201, R"({"name": "Exercice 2027"})"));
        vm->setAddFiscalYearOpen(true);
        vm->setNewFiscalYearName(QStringLiteral("Exercice décalé"));
        vm->setNewFiscalYearStart(c.start);
        vm->setNewFiscalYearEnd(c.end);
        runTask(vm->createFiscalYear());
        EXPECT_TRUE(lastToast().startsWith(c.toast)) << lastToast().toStdString();
        EXPECT_EQ(lastToastType(), ToastType::error);
        EXPECT_TRUE(vm->isAddFiscalYearOpen());
        // Everything typed must still be there after a refusal, so that the user can correct one
        // field instead of filling in the form again.
        EXPECT_EQ(vm->newFiscalYearName(), QStringLiteral("Exercice décalé"));
        EXPECT_EQ(vm->fiscalYears().size(), 2u);
        EXPECT_FALSE(vm->isSavingFiscalYear());
    }
}

// ---- Opening-balance import -------------------------------------------------------------------------

class AccountingImportTest : public AccountingViewModelTest {
protected:
    // The folder and the files written to it are removed together with the fixture.
    QTemporaryDir dir;

    // The file closes when the function returns, which flushes its bytes to disk before the view
    // model opens the path.
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
};

TEST_F(AccountingImportTest, CsvAndFecFilesAreUploadedAsOneFilePart)
{
    struct Case {
        QString name;
        QByteArray content;
        std::int64_t accounts;
    };
    // The number of accounts is the number of data rows. Both files balance: 36700 = 20000 + 16700
    // in the CSV, and 36700 + 300 = 20000 + 17000 in the FEC. The CSV mixes amounts with and
    // without a decimal comma and has commas inside a label, so it can be split on semicolons
    // alone.
    const std::vector<Case> cases {
        {QStringLiteral("balance-2024.csv"),
         "CompteNum;CompteLib;Debit;Credit\n101300;Capital souscrit, appelé, versé;0;20000\n"
         "512000;Banque du Rhône;36700,00;0\n455000;Associés - Comptes courants;0;16700\n",
         3},
        {QStringLiteral("FEC-2024.txt"),
         "JournalCode\tJournalLib\tEcritureNum\tEcritureDate\tCompteNum\tCompteLib\tCompAuxNum\tCompAuxLib\tPieceRef\t"
         "PieceDate\tEcritureLib\tDebit\tCredit\tEcritureLet\tDateLet\tValidDate\tMontantdevise\tIdevise\n"
         "AN\tA-nouveaux\t1\t20250101\t101300\tCapital\t\t\tAN1\t20250101\tCapital\t0,00\t20000,00\t\t\t20250101\t\t\n"
         "AN\tA-nouveaux\t1\t20250101\t512000\tBanque\t\t\tAN1\t20250101\tBanque\t36700,00\t0,00\t\t\t20250101\t\t\n"
         "AN\tA-nouveaux\t1\t20250101\t411DUP\tBoulangerie Dupont\t\t\tAN1\t20250101\tClient\t300,00\t0,00\t\t\t20250101\t\t\n"
         "AN\tA-nouveaux\t1\t20250101\t455000\tAssociés\t\t\tAN1\t20250101\tCCA\t0,00\t17000,00\t\t\t20250101\t\t\n",
         4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        server->clearRequests();
        const QString path = write(c.name, c.content);
        // Stands in for the file dialog, which a test cannot operate. It also checks the title
        // that the view model passes to it.
        vm->setOpenPanel([&](const QString& title) -> std::optional<QString> {
            EXPECT_EQ(title, QStringLiteral("Sélectionner le fichier de balance (FEC/CSV)"));
            return path;
        });
        // Returns no task to wait on, so the test follows the import through its flag. The flag
        // must already be up when the call returns.
        vm->pickAndImportOpeningBalance();
        EXPECT_TRUE(vm->isImportingBalance());
        ASSERT_TRUE(waitFor([&] { return !vm->isImportingBalance(); }));

        const auto requests = server->requests();
        // One upload and the three reads of load(), in that order. The count must hold before the
        // vector is indexed.
        ASSERT_EQ(requests.size(), 4u);
        const auto& upload = requests[0];
        EXPECT_EQ(upload.method, "POST");
        EXPECT_EQ(upload.target, "/api/v1/accounting/fec/import-opening");
        ASSERT_EQ(upload.parts.size(), 1u);
        EXPECT_EQ(upload.parts[0].name, "file");
        EXPECT_EQ(upload.parts[0].filename, c.name.toStdString());
        // The content must arrive byte for byte: the view model neither decodes nor converts the
        // file, and leaves that to the server.
        EXPECT_EQ(upload.parts[0].content, c.content.toStdString());
        // Then the whole screen is read again.
        EXPECT_EQ(requests[1].path, "/api/v1/accounting/entries");
        EXPECT_EQ(requests[2].path, "/api/v1/accounting/third-parties");
        EXPECT_EQ(requests[3].path, "/api/v1/fiscal-years");
        ASSERT_TRUE(vm->lastImportResult().has_value());
        EXPECT_EQ(vm->lastImportResult()->importedAccounts, c.accounts);
        // The book's newest entry is 131, so the import is recorded as 132. Both files expect this
        // number, the second one included.
        EXPECT_EQ(lastToast(), QStringLiteral("Reprise de balance importée : %1 compte(s), écriture #132.").arg(c.accounts));
        EXPECT_EQ(lastToastType(), ToastType::success);
    }
}

TEST_F(AccountingImportTest, EmptyAnswerReadsAsZeros)
{
    // Missing numbers read as 0 and the optional difference stays unset. An answer without fields
    // still counts as a successful import.
    server->reply("POST", "/api/v1/accounting/fec/import-opening", FakeReply::json(200, "{}"));
    runTask(vm->importOpeningBalance(write(QStringLiteral("b.csv"), "CompteNum;CompteLib;Debit;Credit\n")));
    EXPECT_EQ(lastToast(), QStringLiteral("Reprise de balance importée : 0 compte(s), écriture #0."));
    ASSERT_TRUE(vm->lastImportResult().has_value());
    EXPECT_FALSE(vm->lastImportResult()->difference.has_value());
}

TEST_F(AccountingImportTest, BadFilesAndRefusalsKeepTheEarlierResult)
{
    // A good import first, so that there is an earlier result which the failures below could
    // overwrite.
    runTask(vm->importOpeningBalance(write(QStringLiteral("ok.csv"),
                                           "CompteNum;CompteLib;Debit;Credit\n512000;Banque;100;0\n101300;Capital;0;100\n")));
    ASSERT_TRUE(vm->lastImportResult().has_value());
    const auto earlier = *vm->lastImportResult();

    struct Case {
        const char* name;
        // A function, so that each file is written, and the damaged reply scripted, when the case
        // has its turn. Up to then the book answers.
        std::function<QString()> file;
        QString toast;
        // Tells whether the upload reaches the server. A wrong format is found by the server, so
        // the request is sent; a path that cannot be read as a file stops before any request.
        bool sent;
    };
    // The image bytes are given with their length, 16, because they contain zero bytes and a plain
    // string would end at the first one.
    const std::vector<Case> cases {
        {"an image", [&] { return write(QStringLiteral("photo.png"), QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)); },
         QStringLiteral("Échec de l'import : Fichier non reconnu : importez un FEC ou un CSV avec les colonnes CompteNum, "
                        "CompteLib, Debit, Credit."),
         true},
        {"a text without the columns",
         [&] { return write(QStringLiteral("notes.txt"), "Liste de courses ; terreau ; bulbes\n"); },
         QStringLiteral("Échec de l'import : Fichier non reconnu : importez un FEC ou un CSV avec les colonnes CompteNum, "
                        "CompteLib, Debit, Credit."),
         true},
        {"an unreadable amount",
         [&] { return write(QStringLiteral("b.csv"), "CompteNum;CompteLib;Debit;Credit\n512000;Banque;douze;0\n"); },
         QStringLiteral("Échec de l'import : Montant illisible ligne 2."), true},
        {"a damaged answer",
         [&] {
             // This reply stays in place for the cases after it, which does not matter because
             // neither of them sends a request.
             server->reply("POST", "/api/v1/accounting/fec/import-opening", FakeReply::json(200, "[]"));
             return write(QStringLiteral("ok2.csv"), "CompteNum;CompteLib;Debit;Credit\n512000;Banque;1;0\n");
         },
         QStringLiteral("Échec de l'import : Réponse du serveur illisible"), true},
        {"a missing file", [&] { return dir.filePath(QStringLiteral("absent.csv")); },
         QStringLiteral("Impossible de lire le fichier sélectionné."), false},
        {"a folder", [&] { return dir.path(); }, QStringLiteral("Impossible de lire le fichier sélectionné."), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server->clearRequests();
        runTask(vm->importOpeningBalance(c.file()));
        EXPECT_TRUE(lastToast().startsWith(c.toast)) << lastToast().toStdString();
        EXPECT_EQ(lastToastType(), ToastType::error);
        EXPECT_EQ(server->requests().size(), c.sent ? 1u : 0u); // no reload after a failure
        ASSERT_TRUE(vm->lastImportResult().has_value());
        // The entry number identifies the earlier result. A failed import must neither clear it
        // nor replace it with zeros.
        EXPECT_EQ(vm->lastImportResult()->entryNo, earlier.entryNo);
        EXPECT_FALSE(vm->isImportingBalance());
    }
}

TEST_F(AccountingImportTest, CancelledPanelDoesNothing)
{
    // An empty optional is how the panel reports that the user closed it without choosing a file.
    vm->setOpenPanel([](const QString&) { return std::optional<QString>(); });
    vm->pickAndImportOpeningBalance();
    // Gives the event loop time to run, so that an import started by mistake would show up in the
    // checks below.
    QTest::qWait(50);
    EXPECT_FALSE(vm->isImportingBalance());
    EXPECT_TRUE(server->requests().empty());
    EXPECT_TRUE(toast.toasts().empty());
}

// ---- Lifetime -----------------------------------------------------------------------------------------

TEST_F(AccountingViewModelTest, ClosingTheScreenDuringARequestIsHarmless)
{
    server->reply("POST", "/api/v1/accounting/lettrage/auto",
                  FakeReply::json(200, R"({"pairs_lettered": 1})").after(std::chrono::milliseconds(200)));
    // Both tasks are left suspended on their requests. They are held here and outlive the view
    // model that created them.
    auto pending = vm->runAutoLettering();
    auto read = vm->loadLedger();
    // Destroys the view model while both requests are open. The api, the toast service and the
    // server remain, so what is tested is that the resumed tasks no longer use the view model.
    vm.reset();
    // Runs the late answers to their end. A task that still reached into the destroyed object
    // would do so here.
    runTask(std::move(pending));
    runTask(std::move(read));
    EXPECT_EQ(count("POST", "/api/v1/accounting/lettrage/auto"), 1u);
    EXPECT_EQ(ledgerReads(), 1u); // no reload from a screen that is gone
}

} // namespace
} // namespace vermix
