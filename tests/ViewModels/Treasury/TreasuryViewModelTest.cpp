// The treasury view model against the fake server over loopback: the first
// load, the filters' exact queries, the classification's exact request per
// party type with its reloads and toasts, latest-wins, refusals, damaged
// answers and typed amounts.

#include "ViewModels/Treasury/TreasuryViewModel.hpp"

#include "Models/WireWriter.hpp"
#include "support/FakeServerAccounting.hpp"
#include "support/FakeServerTreasury.hpp"
#include "support/ModuleRig.hpp"

#include "ViewModels/TypedAmount.hpp"
#include "support/TypedNumberCases.hpp"

#include <gtest/gtest.h>

#include <future>
#include <utility>

#include <atomic>
#include <thread>

namespace vermix {
namespace {

using testing::FakeReply;
using testing::FakeServer;
using testing::FakeTreasuryBank;
using testing::RecordedRequest;
using testing::runTask;

// Plays the treasury screen's whole course against the fake server: first load, filters, changes
// of year and account, then classifying a transaction into a booked entry. A test changes the view
// model, runs or waits for the reads this starts, then compares the recorded requests with the
// view model's state, the toasts and the bank's own records. Clearing the requests just before the
// step under test is what makes the exact counts meaningful. Classification has a fixed order:
// startClassify() opens the sheet, applyClassifyEdits() stores the typed values in it, and
// confirmClassify() sends them.
constexpr const char* kGrouped = "/api/v1/treasury/transactions-grouped";
constexpr const char* kEntries = "/api/v1/accounting/entries";
constexpr const char* kClassify = "/api/v1/accounting/bank/classify";
constexpr const char* kSuggest = "/api/v1/accounting/bank/suggest";

class TreasuryViewModelTest : public ::testing::Test {
protected:
    // Has to precede the rig, whose callback stores the installed bank here.
    std::shared_ptr<FakeTreasuryBank> bank;
    testing::ModuleRig<TreasuryViewModel> rig {[this](FakeServer& server) {
        testing::installAccounting(server);
        bank = testing::installTreasury(server);
    }};
    // Refers to the object owned by the rig, so it must follow the rig and may not be used once
    // rig.vm has been reset.
    TreasuryViewModel& vm = *rig.vm;

    // Fixes the current day, which becomes the entry date of a transaction that has none.
    void SetUp() override { vm.setToday([] { return QDate(2025, 4, 20); }); }

    // The first load and the transaction read it leads to, both finished.
    void loadAll()
    {
        runTask(vm.load());
        // The end of load() is not the end of the reads it starts. The loading flag alone could
        // also be down before they begin, so the wait asks for months and anomalies to be present
        // as well.
        ASSERT_TRUE(rig.waitFor([&] { return !vm.isLoadingTransactions() && !vm.monthGroups().empty()
                                             && !vm.anomalies().empty(); }));
    }

    // GET requests recorded for one path since the requests were last cleared.
    std::vector<RecordedRequest> reads(const char* path) const { return rig.server->requests("GET", path); }

    // Finds a transaction that is not booked yet, after passing over the given number of such
    // ones. The result refers into the view model's own list, so a caller that needs it after a
    // later read takes a copy.
    const BridgeTransactionDto& pendingTransaction(std::size_t skip = 0) const
    {
        for (const auto& group : vm.monthGroups())
            for (const auto& tx : *group.transactions)
                if (!vm.classifiedBridgeIds().contains(tx.bridgeTransactionId) && skip-- == 0)
                    return tx;
        // Ends the test with an error, since there is no transaction to refer to.
        throw std::runtime_error("no pending transaction");
    }

    // Runs the whole preparation, so the sheet is open and filled when this returns.
    void openSheetFor(const BridgeTransactionDto& tx)
    {
        runTask(vm.startClassify(tx));
        ASSERT_TRUE(vm.classifySheet().has_value());
    }
};

TEST_F(TreasuryViewModelTest, FirstLoadReadsStatusYearsAccountsAndFiguresThenTheAccountsTransactions)
{
    loadAll();
    std::vector<std::string> paths;
    for (const auto& r : rig.server->requests())
        paths.push_back(r.path);
    // Must hold before the first path is read and the rest are split off.
    ASSERT_GE(paths.size(), 9u);
    EXPECT_EQ(paths[0], "/api/v1/treasury/status");
    // Then the years, the accounts and the three figures side by side, and the selected account's lists.
    const std::set<std::string> rest(paths.begin() + 1, paths.end());
    EXPECT_EQ(rest, (std::set<std::string> {"/api/v1/fiscal-years", "/api/v1/treasury/accounts",
                                            "/api/v1/treasury/forecast", "/api/v1/treasury/recurring",
                                            "/api/v1/treasury/health-ratios", "/api/v1/treasury/transactions-grouped",
                                            "/api/v1/accounting/entries", "/api/v1/treasury/anomalies"}));
    // A set hides repeats; the total proves that none of the eight paths after the status was read
    // twice.
    EXPECT_EQ(paths.size(), 9u);
    const auto grouped = reads(kGrouped);
    ASSERT_EQ(grouped.size(), 1u);
    EXPECT_EQ(grouped[0].target, "/api/v1/treasury/transactions-grouped?accountId=1&fiscalYearId=3");
    const auto refs = reads(kEntries);
    ASSERT_EQ(refs.size(), 1u);
    // This read collects the source references of the booked entries, from which the classified
    // ids are taken. It is separate from the list of the booked tab, which asks for 200 per page.
    EXPECT_EQ(refs[0].target, "/api/v1/accounting/entries?page=1&perPage=500&sourceType=bank");
    EXPECT_EQ(reads("/api/v1/treasury/anomalies")[0].target, "/api/v1/treasury/anomalies?accountId=1");

    EXPECT_FALSE(vm.isBusy());
    EXPECT_TRUE(vm.isConnected());
    EXPECT_EQ(vm.connectedEmail(), QStringLiteral("claire.martin@atelier-vert.fr"));
    EXPECT_EQ(vm.accountCount(), 2);
    ASSERT_EQ(vm.fiscalYears().size(), 3u);
    EXPECT_EQ(vm.fiscalYears()[0].name, "Tous les exercices");
    // Year 3 was chosen by default, not the entry for all years that stands first in the list.
    EXPECT_EQ(vm.selectedFiscalYear()->id, 3);
    EXPECT_EQ(vm.selectedAccount()->id, 1);
    EXPECT_EQ(vm.currentBalanceLabel(), QStringLiteral("48250.37 EUR"));
    // Only the newest month starts unfolded.
    EXPECT_EQ(vm.expandedMonths(), (std::set<std::string> {"2025-6"}));
    EXPECT_EQ(vm.monthGroups().front().identity(), "2025-6");
    // Ties the ids taken from the references to the number of entries the bank really holds.
    EXPECT_EQ(vm.classifiedBridgeIds().size(), bank->bookedCount());
    EXPECT_EQ(vm.anomaliesByTransactionId().size(), 2u);
    EXPECT_TRUE(vm.forecast().has_value());
    EXPECT_FALSE(vm.recurringSeries().empty());
    EXPECT_TRUE(vm.healthRatios().has_value());
}

TEST_F(TreasuryViewModelTest, WithoutABankTheFirstLoadStopsAfterTheStatus)
{
    bank->setConnected(false);
    runTask(vm.load());
    // The status is the only request: without a connection, the years and accounts are not asked
    // for.
    EXPECT_EQ(rig.server->requests().size(), 1u);
    EXPECT_FALSE(vm.isBusy());
    EXPECT_FALSE(vm.isConnected());
    // Having no bank connected is a normal state, so no error banner appears.
    EXPECT_FALSE(vm.errorMessage().has_value());
    EXPECT_TRUE(vm.accounts().empty());
    EXPECT_TRUE(vm.fiscalYears().empty());
}

TEST_F(TreasuryViewModelTest, AFailedOrDamagedStatusShowsTheBannerAndReadsNothingElse)
{
    // The second answer is a success by its code but lacks the connected field, so it cannot be
    // read and must be reported like a failure.
    const std::vector<std::pair<FakeReply, QString>> cases {
        {FakeReply::error(503, "Service bancaire indisponible."), QStringLiteral("Erreur lors du chargement : Service bancaire indisponible.")},
        {FakeReply::json(200, R"({"bridge_email": "x@y.fr"})"), QStringLiteral("Erreur lors du chargement : Réponse du serveur illisible")},
    };
    for (const auto& [reply, message] : cases) {
        rig.server->reply("GET", "/api/v1/treasury/status", reply);
        rig.server->clearRequests();
        runTask(vm.load());
        ASSERT_TRUE(vm.errorMessage().has_value());
        // Only the start is compared, as more detail may follow the fixed text.
        EXPECT_TRUE(vm.errorMessage()->startsWith(message)) << vm.errorMessage()->toStdString();
        EXPECT_FALSE(vm.isBusy());
        EXPECT_EQ(rig.server->requests().size(), 1u);
    }
}

TEST_F(TreasuryViewModelTest, EachFilterGoesOutAsItsOwnEncodedParameter)
{
    loadAll();
    struct Case {
        // The three texts as typed into the filter fields, before blanks and currency signs are
        // removed.
        QString search, min, max;
        std::string query; // after accountId and fiscalYearId
        // What the server gets back after decoding. It shows that a search containing & or #
        // arrives as one value, without its outer blanks.
        std::optional<std::string> decodedSearch;
    };
    const std::vector<Case> cases {
        {"", "", "", "", std::nullopt},
        {"R&D = +#1", "", "", "&search=R%26D%20%3D%20%2B%231", "R&D = +#1"},
        {"  loyer sci\t", "", "", "&search=loyer%20sci", "loyer sci"},
        {"", "1 000,50 €", "", "&minAmount=1000.5", std::nullopt},
        {"", "100", "2500", "&minAmount=100.0&maxAmount=2500.0", std::nullopt},
        {"Garage", "50", "800", "&search=Garage&minAmount=50.0&maxAmount=800.0", "Garage"},
    };
    // All three fields are set on each turn because the view model keeps them between turns. The
    // last case leaves the Garage filter in place for the check after the loop.
    for (const auto& c : cases) {
        vm.setSearchText(c.search);
        vm.setMinAmountText(c.min);
        vm.setMaxAmountText(c.max);
        rig.server->clearRequests();
        runTask(vm.applyFilters());
        const auto grouped = reads(kGrouped);
        ASSERT_EQ(grouped.size(), 1u) << c.query;
        EXPECT_EQ(grouped[0].target, "/api/v1/treasury/transactions-grouped?accountId=1&fiscalYearId=3" + c.query);
        EXPECT_EQ(grouped[0].queryParam("search"), c.decodedSearch);
        // The booked entries are not held yet: only the transactions are read again.
        EXPECT_TRUE(reads(kEntries).size() <= 1u);
        // Whatever entries are read here must be the page of 500 used for the booked ids, not the
        // list of the booked tab.
        for (const auto& r : reads(kEntries))
            EXPECT_EQ(r.queryParam("perPage"), std::optional<std::string>("500"));
    }
    // The "Garage" search narrows the list to the garage's transactions.
    for (const auto& group : vm.monthGroups())
        for (const auto& tx : *group.transactions)
            EXPECT_NE(tx.description->find("GARAGE"), std::string::npos);
}

TEST_F(TreasuryViewModelTest, OnTheBookedTabTheFiltersApplyToBothLists)
{
    loadAll();
    // Selecting the tab starts the first read of the booked entries. The wait that follows makes
    // sure they are held before the filters change.
    vm.setSelectedTab(TreasuryTab::classified);
    ASSERT_TRUE(rig.waitFor([&] { return !vm.isLoadingClassified() && !vm.classifiedEntries().empty(); }));
    vm.setSearchText(QStringLiteral("URSSAF"));
    rig.server->clearRequests();
    runTask(vm.applyFilters());
    const auto entries = reads(kEntries);
    // The order matters for the index below: the page of references comes first, the filtered list
    // second.
    ASSERT_EQ(entries.size(), 2u); // the booked ids of the new transactions, then the booked entries
    EXPECT_EQ(entries[1].target, "/api/v1/accounting/entries?sourceType=bank&perPage=200&search=URSSAF");
    for (const auto& entry : vm.classifiedEntries())
        EXPECT_NE(entry.description->find("URSSAF"), std::string::npos);

    runTask(vm.resetFilters());
    EXPECT_TRUE(vm.searchText().isEmpty());
    EXPECT_FALSE(vm.hasActiveFilters());
    // The requests were not cleared after the filtered read, so the last one is examined; it no
    // longer has a search parameter.
    EXPECT_EQ(reads(kEntries).back().target, "/api/v1/accounting/entries?sourceType=bank&perPage=200");
}

TEST_F(TreasuryViewModelTest, ABoundThatIsNotANumberIsRefusedNamingItsFieldAndNothingIsRead)
{
    loadAll();
    // The bound is stored as typed and is only judged when the filters are applied.
    vm.setMaxAmountText(QStringLiteral("douze"));
    rig.server->clearRequests();
    runTask(vm.applyFilters());
    // The check comes before any read, so the list on screen stays as it was.
    EXPECT_TRUE(rig.server->requests().empty());
    EXPECT_EQ(rig.lastToast(), QStringLiteral("Max € — Saisie invalide : « douze » n'est pas un nombre."));
    EXPECT_EQ(rig.lastToastType(), ToastType::error);
}

TEST_F(TreasuryViewModelTest, AnotherFiscalYearReadsTheTransactionsOnceAndNotTheAnomalies)
{
    loadAll();
    rig.server->clearRequests();
    // Position 0 is the entry for all years, so position 2 is the older of the two real years.
    vm.setSelectedFiscalYear(vm.fiscalYears()[2]); // Exercice 2024
    // Waits for the references as well as the transactions, so that both reads of this change are
    // over before the next one starts.
    ASSERT_TRUE(rig.waitFor([&] { return !vm.isLoadingTransactions() && rig.count("GET", kEntries) == 1; }));
    EXPECT_EQ(reads(kGrouped).at(0).target, "/api/v1/treasury/transactions-grouped?accountId=1&fiscalYearId=2");
    EXPECT_EQ(vm.monthGroups().front().identity(), "2024-12");
    vm.setSelectedFiscalYear(vm.fiscalYears()[0]);
    ASSERT_TRUE(rig.waitFor([&] { return rig.count("GET", kGrouped) == 2 && !vm.isLoadingTransactions(); }));
    // The entry for all years leaves the fiscal year parameter out altogether.
    EXPECT_EQ(reads(kGrouped).at(1).target, "/api/v1/treasury/transactions-grouped?accountId=1");
    // The anomalies are asked for by account only, so a change of year does not make them out of
    // date.
    EXPECT_EQ(rig.count("GET", "/api/v1/treasury/anomalies"), 0u);
}

TEST_F(TreasuryViewModelTest, AQuickChangeOfAccountKeepsOnlyTheNewestAnswer)
{
    loadAll();
    // The first account's answers come late, the second account's at once.
    auto grouped = rig.server->handlerFor("GET", kGrouped);
    // Atomic because the handler raises it on the server's side while the test polls it.
    std::atomic<int> slowDone {0};
    // The first account's answer is held until the second one has been shown.
    struct Gate {
        std::promise<void> open;
        // A shared future can be copied into the handler, and several requests can wait on it.
        std::shared_future<void> opened = open.get_future().share();
        // Remembers that the promise was kept, since setting its value twice would throw.
        bool released = false;
        // May be called more than once: the test opens the gate itself and the destructor calls
        // this again.
        void release()
        {
            if (!std::exchange(released, true))
                open.set_value();
        }
        // Opens the gate even when an assertion leaves the test early; otherwise the waiting
        // handler would never return.
        ~Gate() { release(); }
    } gate;
    // Wraps the handler installed before, so the data stay the usual ones and only the moment of
    // the answer changes.
    rig.server->handle("GET", kGrouped, [grouped, &slowDone, opened = gate.opened](const RecordedRequest& request) {
        FakeReply reply = grouped(request);
        // Only account 1 is held back. The answer for account 2 passes straight through and
        // overtakes it.
        if (request.queryParam("accountId") == std::optional<std::string>("1")) {
            opened.wait();
            ++slowDone;
        }
        return reply;
    });
    vm.setSelectedFiscalYear(vm.fiscalYears()[2]); // account 1, slow
    // Copied, so that the argument does not refer into the list of the view model being changed.
    const BridgeAccountDto second = vm.accounts()[1];
    vm.setSelectedAccount(second);                 // account 2, fast
    // The flag goes down while the first answer is still held, which shows that it follows the
    // newest request and not the older one.
    ASSERT_TRUE(rig.waitFor([&] { return !vm.isLoadingTransactions(); }));
    gate.release();
    // The counter says only that the handler is about to return, not that its answer has reached
    // the view model.
    ASSERT_TRUE(rig.waitFor([&] { return slowDone == 1; }));
    runTask(vm.loadAnomalies()); // a later round trip: the slow answer has arrived before it
    // The balance of the second account; the late answer for account 1 must not have replaced it.
    EXPECT_EQ(vm.currentBalance(), 3412.6);
    ASSERT_FALSE(vm.monthGroups().empty());
    // Only the second account's rows: the rent is paid from the first one.
    for (const auto& group : vm.monthGroups())
        for (const auto& tx : *group.transactions)
            EXPECT_EQ(tx.description.value_or("").find("LOYER"), std::string::npos);
    // The year chosen for the first account still applies to the second.
    EXPECT_EQ(vm.monthGroups().front().identity(), "2024-12");
    EXPECT_FALSE(vm.isLoadingTransactions());
    // The first account has two anomalies and the second has one, so the anomalies changed with
    // the account too.
    EXPECT_EQ(vm.anomaliesByTransactionId().size(), 1u);
}

TEST_F(TreasuryViewModelTest, ClassificationSendsTheExactBodyForEachPartyTypeAndSaysSo)
{
    loadAll();
    // The texts typed into the sheet, followed by the fee and gross values that must come out of
    // them.
    struct Case {
        const char* partyType;
        const char* name;
        bool create;
        const char* family;
        const char* account;
        const char* fee;
        const char* gross;
        double feeValue;
        double grossValue;
    };
    // Covers an existing customer, a supplier to be created and a plain charge without a party.
    // The typed forms differ on purpose: "8 400,00 €" gives 8400, "1,50" gives 1.5 and an empty
    // fee gives 0.
    const Case cases[] = {
        {"customer", "Hôtel des Alpes", false, "Ventes", "411HOT", "0", "8 400,00 €", 0, 8400},
        {"supplier", "Imprimerie Durand", true, "Fournitures", "", "1,50", "288.00", 1.5, 288},
        {"other", "", true, "Frais bancaires", "627000", "", "18.5", 0, 18.5},
    };
    std::size_t skip = 0;
    for (const auto& c : cases) {
        // Each confirmed transaction leaves the pending ones while the number to skip grows. With
        // A, B, C, D and E pending, the turns take A, then C from B to E, then E from B, D and E.
        const BridgeTransactionDto tx = pendingTransaction(skip++);
        openSheetFor(tx);
        ClassifyEdits edits;
        edits.partyType = QString::fromUtf8(c.partyType);
        edits.thirdPartyName = QString::fromUtf8(c.name);
        edits.createThirdParty = c.create;
        edits.chargeFamily = QString::fromUtf8(c.family);
        edits.accountNumber = QString::fromUtf8(c.account);
        edits.feeText = QString::fromUtf8(c.fee);
        edits.grossText = QString::fromUtf8(c.gross);
        // No value means that both amounts could be read and the sheet has been updated.
        ASSERT_FALSE(vm.applyClassifyEdits(edits).has_value());
        // Forgets the suggestion and the other preparation requests, so the only write left to
        // count is the classification.
        rig.server->clearRequests();
        runTask(vm.confirmClassify());

        // Written with the same record writer as the request, so the comparison covers every field
        // of the body.
        ClassifyBody expected;
        // A transaction without a description is sent under the placeholder label.
        expected.label = tx.description.value_or("(sans libellé)");
        expected.amount = tx.amount;
        expected.entryDate = *tx.transactionDate;
        expected.bridgeTransactionId = tx.bridgeTransactionId;
        // The form from which the booked ids are later read back, so it must keep this prefix.
        expected.sourceRef = "bridge:" + std::to_string(tx.bridgeTransactionId);
        expected.partyType = c.partyType;
        expected.thirdPartyName = c.name;
        expected.createThirdParty = c.create;
        expected.chargeFamily = c.family;
        expected.accountNumber = c.account;
        expected.feeAmount = c.feeValue;
        expected.grossAmount = c.grossValue;
        const auto writes = rig.writes();
        ASSERT_EQ(writes.size(), 1u) << c.partyType;
        EXPECT_EQ(writes[0].method, "POST");
        EXPECT_EQ(writes[0].target, kClassify);
        EXPECT_EQ(writes[0].plainBody(), wire::writeRecord(expected)) << c.partyType;
        EXPECT_FALSE(vm.classifySheet().has_value());
        // The view model marks the transaction itself, since no read of the entries follows.
        EXPECT_TRUE(vm.classifiedBridgeIds().contains(tx.bridgeTransactionId));
        EXPECT_TRUE(bank->isBooked(tx.bridgeTransactionId));
        // The number after the sign is given by the server, so only the text before it is
        // compared.
        EXPECT_TRUE(rig.lastToast().startsWith(QStringLiteral("Écriture comptable créée (#"))) << rig.lastToast().toStdString();
        EXPECT_EQ(rig.lastToastType(), ToastType::success);
        // The booked entries are not held: nothing is read again.
        EXPECT_EQ(rig.count("GET", kEntries), 0u);
    }
    EXPECT_EQ(rig.count("POST", "/api/v1/accounting/bootstrap-phase1"), 0u); // sent once, before the first sheet
    // The bank's own log is not emptied with the recorded requests. It therefore covers all three
    // sheets and shows that the bootstrap went out just once.
    const auto log = bank->writes();
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& w) { return w.find("bootstrap-phase1") != std::string::npos; }), 1);
}

TEST_F(TreasuryViewModelTest, TheSheetStartsFromTheSuggestionAndASecondStartForTheSameTransactionSendsNothing)
{
    loadAll();
    // Looks for a pending transaction whose description matches a learned rule, so that the server
    // has something to suggest.
    const BridgeTransactionDto* energy = nullptr;
    for (const auto& group : vm.monthGroups())
        for (const auto& tx : *group.transactions)
            if (!energy && tx.description && tx.description->find("RHONE ENERGIE") != std::string::npos
                && !vm.classifiedBridgeIds().contains(tx.bridgeTransactionId))
                energy = &tx;
    ASSERT_NE(energy, nullptr);
    // Copied so that the later comparisons do not depend on the view model keeping its list in
    // place.
    const BridgeTransactionDto tx = *energy;
    // Both starts are made before either is awaited. The second must find the id already marked as
    // being classified and send nothing.
    auto first = vm.startClassify(tx);
    auto second = vm.startClassify(tx);
    EXPECT_TRUE(vm.classifyingIds().contains(tx.bridgeTransactionId));
    runTask(std::move(first));
    runTask(std::move(second));
    EXPECT_EQ(rig.count("POST", kSuggest), 1u);
    // The mark is removed at the end, so the same transaction can be started again later.
    EXPECT_TRUE(vm.classifyingIds().empty());
    const auto& sheet = *vm.classifySheet();
    EXPECT_EQ(sheet.partyType, "supplier");
    EXPECT_EQ(sheet.thirdPartyName, "Rhône Énergie");
    EXPECT_EQ(sheet.chargeFamily, "Énergie");
    EXPECT_EQ(sheet.suggestionConfidence, 0.92);
    EXPECT_EQ(sheet.suggestionSource, std::optional<std::string>("rule"));
    // The amount is an outgoing one and therefore negative; the sheet shows it as a positive
    // gross.
    EXPECT_EQ(sheet.grossAmount, -tx.amount);
    EXPECT_EQ(sheet.entryDate, *tx.transactionDate);
    EXPECT_TRUE(sheet.createThirdParty);
    EXPECT_FALSE(sheet.thirdParties.empty());
    EXPECT_FALSE(sheet.accounts.empty());
    const auto suggest = rig.server->requests("POST", kSuggest).at(0);
    // The suggestion request carries just the label, the amount and the date.
    SuggestBody body;
    body.label = *tx.description;
    body.amount = tx.amount;
    body.entryDate = *tx.transactionDate;
    EXPECT_EQ(suggest.plainBody(), wire::writeRecord(body));
}

TEST_F(TreasuryViewModelTest, WithEveryPreparationReadFailingTheSheetStillOpensWithDefaults)
{
    loadAll();
    // These two fail outright, as do the third parties below. The accounts answer is valid JSON,
    // but its numbers are not account records.
    for (const char* path : {kSuggest, "/api/v1/accounting/bootstrap-phase1"})
        rig.server->reply("POST", path, FakeReply::error(500, "Erreur interne."));
    rig.server->reply("GET", "/api/v1/accounting/third-parties", FakeReply::error(500, "Erreur interne."));
    rig.server->reply("GET", "/api/v1/accounting/accounts", FakeReply::json(200, "[1, 2]"));
    // A copy is changed, so the view model's own transaction keeps its description and date.
    BridgeTransactionDto tx = pendingTransaction();
    tx.description.reset();
    tx.amount = -120.5;
    tx.transactionDate.reset();
    runTask(vm.startClassify(tx));
    ASSERT_TRUE(vm.classifySheet().has_value());
    const auto& sheet = *vm.classifySheet();
    EXPECT_EQ(sheet.partyType, "other");
    EXPECT_TRUE(sheet.thirdPartyName.empty());
    EXPECT_TRUE(sheet.chargeFamily.empty());
    EXPECT_TRUE(sheet.accountNumber.empty());
    EXPECT_TRUE(sheet.createThirdParty);
    EXPECT_EQ(sheet.feeAmount, 0);
    // The size of -120.5 without its sign, used because no suggestion supplies other figures.
    EXPECT_EQ(sheet.grossAmount, 120.5);
    EXPECT_EQ(sheet.entryDate, "2025-04-20"); // no date: today
    EXPECT_TRUE(sheet.thirdParties.empty());
    EXPECT_TRUE(sheet.accounts.empty());
    EXPECT_FALSE(sheet.suggestionConfidence.has_value());
    // Failed preparation is not reported: the user can still fill in the sheet by hand.
    EXPECT_TRUE(rig.toast.toasts().empty());
    const auto suggest = rig.server->requests("POST", kSuggest).at(0);
    // The request uses the placeholder too, so the label is never empty even when the bank gave no
    // text.
    EXPECT_NE(suggest.plainBody().find(R"j("label":"(sans libellé)")j"), std::string::npos);
    EXPECT_NE(suggest.plainBody().find(R"("amount":-120.5)"), std::string::npos);

    // The bootstrap was attempted: the next preparation does not send it again.
    runTask(vm.startClassify(pendingTransaction(1)));
    // One attempt counts as done whatever its result, so a failing bootstrap is not repeated for
    // each sheet.
    EXPECT_EQ(rig.count("POST", "/api/v1/accounting/bootstrap-phase1"), 1u);
}

TEST_F(TreasuryViewModelTest, ARefusalOrADamagedAnswerKeepsTheSheetWithWhatWasTyped)
{
    loadAll();
    // One refusal by the server, and one success whose body has an entry number but no entry id.
    // The second must not be taken for a booking.
    const std::vector<std::pair<FakeReply, QString>> cases {
        {FakeReply::error(422, "Compte comptable inconnu : 999999."), QStringLiteral("Classement impossible : Compte comptable inconnu : 999999.")},
        {FakeReply::json(200, R"({"entry_no": 4})"), QStringLiteral("Classement impossible : Réponse du serveur illisible")},
    };
    const BridgeTransactionDto tx = pendingTransaction();
    // Opened once for both cases: the second turn works on the sheet that survived the first
    // failure.
    openSheetFor(tx);
    for (const auto& [reply, message] : cases) {
        rig.server->reply("POST", kClassify, reply);
        ClassifyEdits edits;
        edits.partyType = QStringLiteral("supplier");
        edits.thirdPartyName = QStringLiteral("Garage Moreau");
        edits.accountNumber = QStringLiteral("999999");
        edits.feeText = QStringLiteral("2");
        edits.grossText = QStringLiteral("120,40");
        ASSERT_FALSE(vm.applyClassifyEdits(edits).has_value());
        runTask(vm.confirmClassify());
        ASSERT_TRUE(vm.classifySheet().has_value());
        EXPECT_EQ(vm.classifySheet()->thirdPartyName, "Garage Moreau");
        EXPECT_EQ(vm.classifySheet()->accountNumber, "999999");
        // The typed "120,40" is still held as a number, so the user can correct the account
        // without typing the rest again.
        EXPECT_EQ(vm.classifySheet()->grossAmount, 120.4);
        EXPECT_TRUE(rig.lastToast().startsWith(message)) << rig.lastToast().toStdString();
        EXPECT_EQ(rig.lastToastType(), ToastType::error);
        EXPECT_FALSE(vm.classifiedBridgeIds().contains(tx.bridgeTransactionId));
        // The confirming flag must go down after a failure, or the next attempt would be blocked.
        EXPECT_FALSE(vm.isConfirmingClassify());
    }
}

TEST_F(TreasuryViewModelTest, AnAlreadyBookedTransactionClosesTheSheetWithTheExistingEntryNumber)
{
    loadAll();
    // Opening this tab makes the view model hold the booked entries, which is the condition for
    // reading them again after a booking.
    vm.setSelectedTab(TreasuryTab::classified);
    ASSERT_TRUE(rig.waitFor([&] { return !vm.classifiedEntries().empty(); }));
    // A success that reports an existing entry: number 42 must appear in the message, not the id
    // 77.
    rig.server->reply("POST", kClassify, FakeReply::json(200, R"({"entry_id": 77, "entry_no": 42, "amount": 12, "already_classified": true})"));
    openSheetFor(pendingTransaction());
    // Counted after the sheet is open, so the difference of one belongs to the confirmation alone.
    const std::size_t before = rig.count("GET", kEntries);
    runTask(vm.confirmClassify());
    EXPECT_EQ(rig.lastToast(), QStringLiteral("Cette opération est déjà classée (#42)."));
    // Neither a success nor an error: nothing new was booked, but the transaction is dealt with
    // and its sheet closes.
    EXPECT_EQ(rig.lastToastType(), ToastType::info);
    EXPECT_FALSE(vm.classifySheet().has_value());
    // The booked entries are held: they are read again.
    EXPECT_EQ(rig.count("GET", kEntries), before + 1);
}

TEST_F(TreasuryViewModelTest, TypedAmountsAreReadAsMeantOrRefusedNamingTheField)
{
    loadAll();
    openSheetFor(pendingTransaction());
    struct Case {
        // A null error means that the pair is accepted and both values are filled in. Otherwise
        // the values are absent and the message names the field at fault.
        const char* gross;
        const char* fee;
        std::optional<double> grossValue;
        std::optional<double> feeValue;
        const char* error;
    };
    // The currency sign may stand before or after the number, and a comma works as the decimal
    // mark. In the last case the gross of 10 is valid, but the fee with two commas still refuses
    // the whole edit.
    const Case cases[] = {
        {"125,40", "0,60", 125.4, 0.6, nullptr},
        {"1 250 €", "", 1250, 0, nullptr},
        {" 12.5 ", "€3", 12.5, 3, nullptr},
        {"12abc", "0", std::nullopt, std::nullopt, "Montant brut — Saisie invalide : « 12abc » n'est pas un nombre."},
        {"10", "1,2,3", std::nullopt, std::nullopt, "Frais — Saisie invalide : « 1,2,3 » n'est pas un nombre."},
    };
    // The fee reads every typed text as the shared reader does: "1 2,5" is no 12.5.
    for (const auto& c : testing::typedAmountCases()) {
        ClassifyEdits edits;
        edits.partyType = QStringLiteral("other");
        edits.grossText = QStringLiteral("10");
        edits.feeText = c.text;
        const auto error = vm.applyClassifyEdits(edits);
        // An error is expected only for text that is neither readable nor empty, because an empty
        // fee means zero.
        EXPECT_EQ(error.has_value(), !c.value && !c.empty) << c.text.toStdString();
        if (error) {
            EXPECT_EQ(*error, invalidFieldMessage(QStringLiteral("Frais"), readTypedAmount(c.text)));
        } else {
            EXPECT_EQ(vm.classifySheet()->feeAmount, c.value.value_or(0)) << c.text.toStdString();
        }
    }
    for (const auto& c : cases) {
        // Taken before the edit to show that a refused amount does not raise a toast as well.
        const std::size_t toastsBefore = rig.toast.toasts().size();
        ClassifyEdits edits;
        edits.partyType = QStringLiteral("other");
        edits.grossText = QString::fromUtf8(c.gross);
        edits.feeText = QString::fromUtf8(c.fee);
        // Compared after a refusal: an edit is stored as a whole or not at all, even when only the
        // fee is wrong.
        const double grossBefore = vm.classifySheet()->grossAmount;
        const auto error = vm.applyClassifyEdits(edits);
        if (c.error) {
            ASSERT_TRUE(error.has_value()) << c.gross;
            EXPECT_EQ(*error, QString::fromUtf8(c.error));
            // Said once, on the sheet's own line; the keyboard goes to the amount at fault.
            EXPECT_EQ(rig.toast.toasts().size(), toastsBefore);
            // The expected field follows from the start of the message: "Frais" leads to the fee,
            // the other case to the gross.
            EXPECT_EQ(vm.fieldFocus().field,
                      QString::fromUtf8(c.error).startsWith(QStringLiteral("Frais")) ? QStringLiteral("fee") : QStringLiteral("gross"));
            EXPECT_EQ(vm.classifySheet()->grossAmount, grossBefore);
        } else {
            ASSERT_FALSE(error.has_value()) << c.gross;
            EXPECT_EQ(rig.toast.toasts().size(), toastsBefore);
            EXPECT_EQ(vm.classifySheet()->grossAmount, *c.grossValue);
            EXPECT_EQ(vm.classifySheet()->feeAmount, *c.feeValue);
        }
    }
    // Applying edits only changes the sheet; nothing is sent until it is confirmed.
    EXPECT_EQ(rig.count("POST", kClassify), 0u);
}

TEST_F(TreasuryViewModelTest, ConfirmingWithoutASheetSendsNothing)
{
    runTask(vm.confirmClassify());
    // The test loads nothing beforehand, so the list of requests must be completely empty.
    EXPECT_TRUE(rig.server->requests().empty());
    EXPECT_TRUE(rig.toast.toasts().empty());
}

TEST_F(TreasuryViewModelTest, ADamagedTransactionAnswerKeepsTheListAndSaysSo)
{
    loadAll();
    const auto before = vm.monthGroups().size();
    // The year is a text where a number is expected, which makes the whole answer unreadable.
    rig.server->reply("GET", kGrouped, FakeReply::json(200, R"({"months": [{"year": "2025"}]})"));
    runTask(vm.loadGroupedTransactions());
    EXPECT_TRUE(rig.lastToast().startsWith(QStringLiteral("Erreur transactions : Réponse du serveur illisible")));
    // Old months are better than none here: a damaged answer leaves the list alone, unlike the
    // bank rules, which are emptied.
    EXPECT_EQ(vm.monthGroups().size(), before);
    EXPECT_FALSE(vm.isLoadingTransactions());
}

TEST_F(TreasuryViewModelTest, LeavingTheScreenDuringALoadEndsQuietly)
{
    // The delay makes sure that the status is still awaited when the view model is destroyed.
    rig.server->reply("GET", "/api/v1/treasury/status",
                      FakeReply::json(200, R"({"connected": true})").after(std::chrono::milliseconds(200)));
    auto load = rig.vm->load();
    // Destroys the view model in the middle of its load. From here on the fixture's reference to
    // it must not be used.
    rig.vm.reset();
    // The task outlives its view model and must still finish, without touching the destroyed
    // object.
    runTask(std::move(load));
    // There is no state left to check; getting this far without a crash or an endless wait is the
    // result.
    SUCCEED();
}

} // namespace
} // namespace vermix
