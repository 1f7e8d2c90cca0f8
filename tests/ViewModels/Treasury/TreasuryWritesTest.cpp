// The treasury's writes against the fake server over loopback: reassignment
// and reconciliation of booked entries, the bank connection, the
// synchronisation, the low-balance threshold and the CSV export. Each checks
// the exact request, what is read again, the toast, and that a refusal or a
// damaged answer keeps the previous state.

#include "ViewModels/Treasury/TreasuryViewModel.hpp"

#include "Models/NumberText.hpp"
#include "Models/WireWriter.hpp"
#include "ViewModels/Treasury/BookedEntryRows.hpp"
#include "support/FakeServerAccounting.hpp"
#include "support/FakeServerTreasury.hpp"
#include "support/ModuleRig.hpp"
#include "support/RecordCompare.hpp"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "support/TypedNumberCases.hpp"
#include "ViewModels/TypedAmount.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

namespace vermix {
namespace {

using testing::FakeReply;
using testing::FakeServer;
using testing::FakeTreasuryBank;
using testing::RecordedRequest;
using testing::runTask;

// Route of the booked list. Tests count GETs on it to tell whether the list was read again after a
// write.
constexpr const char* kEntries = "/api/v1/accounting/entries";

// Builds one entry line for the sheet cases. Pass std::nullopt as the account for a line that has
// none. The amounts can stay 0 there, because the expected prefill depends on account and party
// alone.
AccountingEntryLineDto line(std::optional<std::string> account, std::optional<std::string> party = std::nullopt,
                            double debit = 0, double credit = 0)
{
    AccountingEntryLineDto l;
    l.accountNumber = std::move(account);
    l.thirdPartyName = std::move(party);
    l.debit = debit;
    l.credit = credit;
    return l;
}

// Shared fixture. Member order matters: bank comes before rig, so a pointer stored while rig is
// being constructed is not reset by bank's own initialisation, and vm can only bind once rig
// exists. The tests check both sides of a write: vm for what is shown, bank for what the server
// holds.
class TreasuryWritesTest : public ::testing::Test {
protected:
    std::shared_ptr<FakeTreasuryBank> bank;
    testing::ModuleRig<TreasuryViewModel> rig {[this](FakeServer& server) {
        testing::installAccounting(server);
        bank = testing::installTreasury(server);
    }};
    TreasuryViewModel& vm = *rig.vm;
    std::vector<QUrl> opened;

    void SetUp() override
    {
        // A fixed day keeps date-dependent results stable; it reappears as 2025-04-20 in the
        // suggested export name.
        vm.setToday([] { return QDate(2025, 4, 20); });
        // Addresses are recorded instead of being handed to a browser, so a test can check what
        // would have been opened, or that nothing was.
        vm.setUrlOpener([this](const QUrl& url) { opened.push_back(url); });
    }

    // Loads the screen and waits for the parts that may still be arriving when load() returns. The
    // sample data must therefore yield at least one month group and one anomaly, or the wait
    // fails.
    void loadAll()
    {
        runTask(vm.load());
        ASSERT_TRUE(rig.waitFor([&] { return !vm.isLoadingTransactions() && !vm.monthGroups().empty()
                                             && !vm.anomalies().empty(); }));
    }

    // Brings up the booked entries. The load comes first, then the tab change, and the wait ends
    // only when the list is both finished and non-empty, so entryWhere() has something to search.
    void showBooked()
    {
        loadAll();
        vm.setSelectedTab(TreasuryTab::classified);
        ASSERT_TRUE(rig.waitFor([&] { return !vm.isLoadingClassified() && !vm.classifiedEntries().empty(); }));
    }

    // The first listed entry whose mark and assignment match.
    AccountingEntryDto entryWhere(bool reconciled, const char* accountPrefix) const
    {
        // An absent mark is treated as not reconciled, and an entry without an assigned line is
        // skipped. An empty prefix matches whatever account the assigned line has, even a missing
        // one. The result is a copy, so it keeps the state from before the action under test.
        for (const auto& entry : vm.classifiedEntries()) {
            const auto* assigned = treasury::assignedLine(entry);
            if (entry.isReconciled.value_or(false) == reconciled && assigned
                && assigned->accountNumber.value_or("").starts_with(accountPrefix))
                return entry;
        }
        // Throwing fails the test at once. Returning a default entry instead would let the test go
        // on with an id that belongs to nothing.
        throw std::runtime_error("no such entry");
    }

    // Returns a pointer into the view model's list, or null when the id is not listed. Look the
    // entry up again after each action rather than keeping the pointer, since a reload may replace
    // the list.
    const AccountingEntryDto* listed(std::int64_t id) const
    {
        for (const auto& entry : vm.classifiedEntries())
            if (entry.id == id)
                return &entry;
        return nullptr;
    }

    std::vector<RecordedRequest> puts(const std::string& path) const { return rig.server->requests("PUT", path.c_str()); }
};

// --- Reassignment ------------------------------------------------------------------------------

TEST_F(TreasuryWritesTest, TheSheetStartsFromThePartyLine)
{
    // The last three fields are what the sheet must be prefilled with. An empty account means that
    // no account is proposed.
    struct Case {
        const char* name;
        std::vector<AccountingEntryLineDto> lines;
        const char* partyType;
        const char* party;
        const char* account;
    };
    // The rows fix the order of choice. A 401 or 411 line wins wherever it stands and gives
    // supplier or customer with no account. Failing that, the first line outside the 512 accounts
    // gives "other" with its own account. In the last row that line has no account, so the account
    // stays empty and the later 627000 is not used instead.
    const std::vector<Case> cases {
        {"bank and supplier", {line("512000"), line("401PEP", "Pépinières du Lyonnais")}, "supplier", "Pépinières du Lyonnais", ""},
        {"customer first", {line("411HOT", "Hôtel des Alpes"), line("512000")}, "customer", "Hôtel des Alpes", ""},
        {"party line wins over an earlier charge", {line("512000"), line("626000"), line("401SFR", "SFR Business")}, "supplier", "SFR Business", ""},
        {"a charge", {line("512000"), line("627000", "Banque du Rhône")}, "other", "Banque du Rhône", "627000"},
        {"bank lines only", {line("512000"), line("512100")}, "other", "", ""},
        {"no lines", {}, "other", "", ""},
        {"a line without account", {line("512000"), line(std::nullopt), line("627000")}, "other", "", ""},
    };
    // Each case gets its own id, from 9001 up. The sheet is not closed between cases, so the
    // identity check is what shows that it was rebuilt for this entry and is not left over from
    // the previous case.
    std::int64_t id = 9000;
    for (const auto& c : cases) {
        AccountingEntryDto entry;
        entry.id = ++id;
        entry.lines = c.lines;
        // Nothing was loaded beforehand, so the third parties and accounts checked below must have
        // been fetched by startReclassify() itself.
        runTask(vm.booked().startReclassify(entry));
        ASSERT_TRUE(vm.booked().reclassifySheet().has_value()) << c.name;
        const auto& sheet = *vm.booked().reclassifySheet();
        EXPECT_EQ(sheet.identity(), id) << c.name;
        EXPECT_EQ(sheet.partyType, c.partyType) << c.name;
        EXPECT_EQ(sheet.thirdPartyName, c.party) << c.name;
        EXPECT_EQ(sheet.accountNumber, c.account) << c.name;
        EXPECT_TRUE(sheet.createThirdParty);
        EXPECT_FALSE(sheet.thirdParties.empty());
        EXPECT_FALSE(sheet.accounts.empty());
        EXPECT_TRUE(vm.booked().reclassifyingIds().empty());
    }
    // Opening sheets only reads; nothing may be written before a confirmation.
    EXPECT_TRUE(rig.writes().empty());
}

// Follows one reassignment from start to finish: open the sheet, apply the edits, confirm, then
// check the request, the toast, the reloaded list and the rule kept by the fake bank.
TEST_F(TreasuryWritesTest, AReassignmentSendsTheExactBodyClosesTheSheetAndReadsTheListAgain)
{
    showBooked();
    // The entry must be unreconciled, because a reconciled one is refused, as the next test shows.
    // Starting from a supplier makes the change to a customer visible in the label.
    const AccountingEntryDto entry = entryWhere(false, "401");
    // Two quick starts: one pair of reads, one sheet.
    auto first = vm.booked().startReclassify(entry);
    // QCoro tasks start running when they are called, so the first start is already under way here
    // and its id is marked before either task is awaited. The second start must notice that and
    // not read the third parties again.
    auto second = vm.booked().startReclassify(entry);
    EXPECT_TRUE(vm.booked().reclassifyingIds().contains(entry.id));
    runTask(std::move(first));
    runTask(std::move(second));
    EXPECT_EQ(rig.count("GET", "/api/v1/accounting/third-parties"), 1u);

    ReclassifyEdits edits;
    edits.partyType = QStringLiteral("customer");
    edits.thirdPartyName = QStringLiteral("Hôtel des Alpes");
    edits.createThirdParty = false;
    edits.accountNumber = QStringLiteral("627000"); // hidden for a customer, still sent
    vm.booked().applyReclassifyEdits(edits);
    // Taken before the log is cleared. It shows that the list had already been read once, so the
    // single GET counted after the confirmation is a genuine second read.
    const std::size_t listReads = rig.count("GET", kEntries);
    rig.server->clearRequests();
    runTask(vm.booked().confirmReclassify());

    ReclassifyBody expected;
    expected.partyType = "customer";
    expected.thirdPartyName = "Hôtel des Alpes";
    expected.createThirdParty = false;
    expected.accountNumber = "627000";
    const auto writes = rig.writes();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].method, "PUT");
    EXPECT_EQ(writes[0].target, "/api/v1/accounting/bank/entries/" + std::to_string(entry.id) + "/reclassify");
    EXPECT_EQ(writes[0].plainBody(), wire::writeRecord(expected));
    // The same body is compared with literal text as well. The check above uses the application's
    // own writer on the expected side, so a renamed or reordered field in that writer would go
    // unnoticed there.
    EXPECT_EQ(writes[0].plainBody(),
              R"({"party_type":"customer","third_party_name":"Hôtel des Alpes","create_third_party":false,"account_number":"627000"})");
    EXPECT_FALSE(vm.booked().reclassifySheet().has_value());
    EXPECT_EQ(rig.lastToast(), QStringLiteral("Affectation mise à jour."));
    EXPECT_EQ(rig.lastToastType(), ToastType::success);
    EXPECT_EQ(rig.count("GET", kEntries), 1u);
    EXPECT_GT(listReads, 0u);
    // Guards the dereference on the next line: the entry must still be listed after the reload.
    ASSERT_NE(listed(entry.id), nullptr);
    EXPECT_EQ(treasury::assignedLabel(*listed(entry.id)), QStringLiteral("Client · Hôtel des Alpes"));
    // The service learned it.
    const auto rules = bank->rules();
    EXPECT_TRUE(std::any_of(rules.begin(), rules.end(), [](const BankRuleDto& r) {
        return r.thirdPartyName == std::optional<std::string>("Hôtel des Alpes") && r.thirdPartyType == std::optional<std::string>("customer");
    }));
}

// A refusal must leave everything as the user had it: the sheet open with the edits, the
// confirming flag down, the list not read again and the listed entry unchanged.
TEST_F(TreasuryWritesTest, ARefusedReassignmentKeepsTheSheetWithWhatWasChosen)
{
    showBooked();
    // Two different reasons for refusal. The first entry is switched to "other" with no account in
    // the edits; the second is already reconciled, so even a valid supplier is turned down.
    const std::vector<std::tuple<AccountingEntryDto, const char*, QString>> cases {
        {entryWhere(false, "401"), "other", QStringLiteral("Modification impossible : Choisissez un compte comptable.")},
        {entryWhere(true, "401"), "supplier",
         QStringLiteral("Modification impossible : Cette écriture est pointée : retirez le pointage avant de la modifier.")},
    };
    for (const auto& [entry, partyType, message] : cases) {
        runTask(vm.booked().startReclassify(entry));
        ReclassifyEdits edits;
        edits.partyType = QString::fromUtf8(partyType);
        edits.thirdPartyName = QStringLiteral("Garage Moreau");
        vm.booked().applyReclassifyEdits(edits);
        // The log is not cleared in this loop, so the count before confirming is the reference for
        // "no further read".
        const std::size_t listReads = rig.count("GET", kEntries);
        runTask(vm.booked().confirmReclassify());
        EXPECT_EQ(rig.lastToast(), message);
        EXPECT_EQ(rig.lastToastType(), ToastType::error);
        ASSERT_TRUE(vm.booked().reclassifySheet().has_value());
        EXPECT_EQ(vm.booked().reclassifySheet()->partyType, partyType);
        EXPECT_EQ(vm.booked().reclassifySheet()->thirdPartyName, "Garage Moreau");
        EXPECT_FALSE(vm.booked().isConfirmingReclassify());
        EXPECT_EQ(rig.count("GET", kEntries), listReads);
        // Comparing the written records covers all the fields that the writer puts out, not just
        // the party and the account.
        EXPECT_EQ(wire::writeRecord(*listed(entry.id)), wire::writeRecord(entry));
        // The refused sheet is still open at this point and has to be closed so that the next case
        // starts without one.
        vm.booked().closeReclassifySheet();
    }
}

// --- Reconciliation ------------------------------------------------------------------------------

TEST_F(TreasuryWritesTest, AToggleSendsTheNewMarkAndChangesOnlyThatEntry)
{
    showBooked();
    // Runs both directions. Starting from false the body must carry true, and starting from true
    // it must carry false.
    for (const bool before : {false, true}) {
        const AccountingEntryDto entry = entryWhere(before, "");
        // A copy of the whole list taken before the toggle, used below to show that the other rows
        // did not move or change.
        const auto others = vm.classifiedEntries();
        rig.server->clearRequests();
        // A successful toggle is silent, so the number of toasts must stay the same.
        const std::size_t toasts = rig.toast.toasts().size();
        runTask(vm.booked().toggleReconciled(entry));
        const auto writes = puts("/api/v1/accounting/entries/" + std::to_string(entry.id) + "/reconciled");
        ASSERT_EQ(writes.size(), 1u);
        EXPECT_EQ(writes[0].plainBody(), before ? R"({"reconciled":false})" : R"({"reconciled":true})");
        EXPECT_EQ(rig.server->requests().size(), 1u); // nothing read again
        EXPECT_EQ(rig.toast.toasts().size(), toasts);
        // The mark must change in the displayed list and on the server. As nothing is read again,
        // the displayed one has to be updated in place.
        EXPECT_EQ(listed(entry.id)->isReconciled, std::optional<bool>(!before));
        EXPECT_EQ(bank->isReconciled(entry.id), std::optional<bool>(!before));
        // Rows are compared by position, which also requires that a toggle does not reorder the
        // list.
        for (std::size_t i = 0; i < others.size(); ++i)
            if (others[i].id != entry.id)
                EXPECT_EQ(wire::writeRecord(vm.classifiedEntries()[i]), wire::writeRecord(others[i]));
    }
    // An absent mark counts as not reconciled.
    AccountingEntryDto unmarked = entryWhere(false, "");
    // Only the copy passed in loses its mark. The toggle must read the absent value as false and
    // so send true.
    unmarked.isReconciled.reset();
    runTask(vm.booked().toggleReconciled(unmarked));
    EXPECT_EQ(bank->isReconciled(unmarked.id), std::optional<bool>(true));
}

// Clicks made while a request is running are not sent at once. Only the latest wish is kept, and
// it is compared with the mark just saved when the answer arrives.
TEST_F(TreasuryWritesTest, QuickTogglesOfOneEntryEndInTheStateOfTheLastClick)
{
    showBooked();
    struct Case {
        int clicks;
        std::vector<std::string> bodies; // sent one after the other, never two at once
        bool finalMark;
    };
    // With three clicks the wishes are true, false, true. The first goes out, and when its answer
    // arrives the last wish is already met, so one request is enough. With two or four clicks the
    // last wish is false, which differs from the true just saved, so a second request follows.
    const Case cases[] = {
        {2, {R"({"reconciled":true})", R"({"reconciled":false})"}, false},
        {3, {R"({"reconciled":true})"}, true},
        {4, {R"({"reconciled":true})", R"({"reconciled":false})"}, false},
    };
    for (const auto& c : cases) {
        // Picked afresh for each case, because the three-click case leaves its entry reconciled
        // and the next one needs an unreconciled entry to start from.
        const AccountingEntryDto entry = entryWhere(false, "");
        rig.server->clearRequests();
        // The tasks are created in a row without running the event loop in between, so no answer
        // can be handled before the last click. They are kept here to be awaited afterwards.
        std::vector<QCoro::Task<>> clicks;
        // Every click passes the row as drawn before any answer.
        for (int i = 0; i < c.clicks; ++i)
            clicks.push_back(vm.booked().toggleReconciled(entry));
        EXPECT_TRUE(vm.booked().isReconciling(entry.id));
        // From an unreconciled entry, an odd number of clicks wishes for true and an even number
        // for false: three give true, four give false.
        EXPECT_EQ(vm.booked().pendingMark(entry.id), std::optional<bool>(c.clicks % 2 == 1));
        for (auto& click : clicks)
            runTask(std::move(click));
        ASSERT_TRUE(rig.waitFor([&] { return !vm.booked().isReconciling(entry.id); }));
        std::vector<std::string> bodies;
        for (const auto& r : rig.writes())
            bodies.push_back(r.plainBody());
        // Comparing the full sequence checks the number of requests, their order and their content
        // together.
        EXPECT_EQ(bodies, c.bodies) << c.clicks;
        EXPECT_EQ(listed(entry.id)->isReconciled, std::optional<bool>(c.finalMark)) << c.clicks;
        EXPECT_EQ(bank->isReconciled(entry.id), std::optional<bool>(c.finalMark)) << c.clicks;
        EXPECT_FALSE(vm.booked().pendingMark(entry.id).has_value());
    }
}

// When the first request fails, the wish queued behind it is dropped, and both the pending mark
// and the busy state are cleared.
TEST_F(TreasuryWritesTest, ARefusedToggleKeepsTheMarkAndSaysSo)
{
    showBooked();
    const AccountingEntryDto entry = entryWhere(false, "");
    rig.server->reply("PUT", "/api/v1/accounting/entries/{id}/reconciled", FakeReply::error(503, "Rapprochement indisponible."));
    auto first = vm.booked().toggleReconciled(entry);
    auto second = vm.booked().toggleReconciled(entry);
    runTask(std::move(first));
    runTask(std::move(second));
    EXPECT_EQ(rig.count("PUT", "/api/v1/accounting/entries/{id}/reconciled"), 1u); // the queued wish is dropped
    EXPECT_EQ(rig.lastToast(), QStringLiteral("Impossible de mettre à jour le pointage : Rapprochement indisponible."));
    // False is both the old mark and what the second click asked for, so this line alone does not
    // show that the queue was dropped; the count of one PUT does.
    EXPECT_EQ(listed(entry.id)->isReconciled, std::optional<bool>(false));
    EXPECT_FALSE(vm.booked().pendingMark(entry.id).has_value());
    EXPECT_FALSE(vm.booked().isReconciling(entry.id));
}

// --- Connection ------------------------------------------------------------------------------------

TEST_F(TreasuryWritesTest, OnlyAnAbsoluteHttpsAddressIsOpened)
{
    // Without a value in opens, no address may be opened and the error banner must begin with the
    // given text.
    struct Case {
        FakeReply reply;
        std::optional<const char*> opens;
        QString banner; // empty: none
    };
    const QString noUrl = QStringLiteral("Impossible d'obtenir l'URL de connexion Bridge.");
    // Refusals come from a scheme other than https, a missing host, a relative address, a space in
    // the host or no url field at all. An array instead of an object counts as an unreadable
    // answer, and a server error passes on its own message. The javascript row uses the raw string
    // delimiter j because its text contains a parenthesis followed by a quote, which would end a
    // plain raw string early.
    const std::vector<Case> cases {
        {FakeReply::json(200, R"({"url": "https://connect.bridgeapi.io/session/5d2e"})"), "https://connect.bridgeapi.io/session/5d2e", {}},
        {FakeReply::json(200, R"({"url": "http://connect.bridgeapi.io/session/5d2e"})"), std::nullopt, noUrl},
        {FakeReply::json(200, R"({"url": "file:///home/claire/.ssh/id_rsa"})"), std::nullopt, noUrl},
        {FakeReply::json(200, R"j({"url": "javascript:alert(1)"})j"), std::nullopt, noUrl},
        {FakeReply::json(200, R"({"url": "smb://serveur/partage"})"), std::nullopt, noUrl},
        {FakeReply::json(200, R"({"url": "https:///sans-hote"})"), std::nullopt, noUrl},
        {FakeReply::json(200, R"({"url": "/session/relative"})"), std::nullopt, noUrl},
        {FakeReply::json(200, R"({"url": "https://exa mple.com/"})"), std::nullopt, noUrl},
        {FakeReply::json(200, R"({})"), std::nullopt, noUrl},
        {FakeReply::json(200, R"([1, 2])"), std::nullopt, QStringLiteral("Erreur : Réponse du serveur illisible")},
        {FakeReply::error(502, "Bridge ne répond pas."), std::nullopt, QStringLiteral("Erreur : Bridge ne répond pas.")},
    };
    for (const auto& c : cases) {
        rig.server->reply("GET", "/api/v1/treasury/connect-url", c.reply);
        opened.clear();
        // A refused address is reported in the banner only, so the number of toasts must not
        // change in that branch.
        const std::size_t toasts = rig.toast.toasts().size();
        runTask(vm.connectBank());
        EXPECT_FALSE(vm.isBusy());
        if (c.opens) {
            ASSERT_EQ(opened.size(), 1u);
            EXPECT_EQ(opened[0].toString(), QString::fromUtf8(*c.opens));
            EXPECT_FALSE(vm.errorMessage().has_value());
            EXPECT_EQ(rig.lastToast(), QStringLiteral("Bridge ouvert dans votre navigateur. Connectez votre banque puis revenez ici."));
            EXPECT_EQ(rig.lastToastType(), ToastType::info);
        } else {
            EXPECT_TRUE(opened.empty()) << c.reply.body;
            ASSERT_TRUE(vm.errorMessage().has_value()) << c.reply.body;
            // Only the beginning is compared, which leaves room for further detail after the
            // message.
            EXPECT_TRUE(vm.errorMessage()->startsWith(c.banner)) << vm.errorMessage()->toStdString();
            EXPECT_EQ(rig.toast.toasts().size(), toasts);
        }
    }
    // The scheme is matched whatever its case, so upper-case HTTPS is accepted too.
    EXPECT_TRUE(TreasuryViewModel::isOpenableUrl(QStringLiteral("HTTPS://connect.bridgeapi.io/x")));
}

// --- Synchronisation and threshold ---------------------------------------------------------------

TEST_F(TreasuryWritesTest, AfterSynchronisingTheSelectedAccountShowsItsFreshBalanceAndTheAlertUsesIt)
{
    loadAll();
    // 48000 lies between the two balances of the sample. Before the synchronisation 48250.37 is
    // above it and there is no alert; afterwards 47771.98 is below it and there is one. An alert
    // still using the old balance would fail the later check.
    runTask(vm.setThreshold(48000));
    EXPECT_EQ(rig.lastToast(), QStringLiteral("Seuil d'alerte mis à jour."));
    ASSERT_EQ(vm.selectedAccount()->lowBalanceThreshold, std::optional<double>(48000));
    EXPECT_FALSE(*vm.selectedAccount()->balance < 48000); // 48250.37: no alert yet

    // Removes the threshold's PUT from the log, so that the synchronisation's POST is the only
    // write counted below.
    rig.server->clearRequests();
    auto running = vm.sync();
    // The flag must be up as soon as the call returns, before any answer has been handled.
    EXPECT_TRUE(vm.isSyncing());
    runTask(std::move(running));
    EXPECT_FALSE(vm.isSyncing());
    const auto writes = rig.writes();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].method, "POST");
    EXPECT_EQ(writes[0].target, "/api/v1/treasury/sync");
    EXPECT_EQ(writes[0].plainBody(), "{}");
    // The accounts before the transactions; the toast once every read is in.
    std::vector<std::string> reads;
    for (const auto& r : rig.server->requests())
        if (r.method == "GET")
            reads.push_back(r.path);
    // Gives the position of the first read of a path, or the number of reads when the path is
    // absent.
    const auto at = [&reads](const char* path) { return std::find(reads.begin(), reads.end(), path) - reads.begin(); };
    EXPECT_LT(at("/api/v1/treasury/accounts"), at("/api/v1/treasury/transactions-grouped"));
    // Proves that the transactions were read at all. Had they been missing, their position would
    // equal the number of reads and the comparison above could still pass.
    EXPECT_LT(at("/api/v1/treasury/transactions-grouped"), std::ptrdiff_t(reads.size()));
    EXPECT_EQ(rig.lastToast(), QStringLiteral("Synchronisation terminée."));
    EXPECT_EQ(rig.lastToastType(), ToastType::success);

    EXPECT_EQ(vm.selectedAccount()->balance, std::optional<double>(47771.98));
    // The accounts were read again, and the threshold set earlier must come back with them.
    EXPECT_EQ(vm.selectedAccount()->lowBalanceThreshold, std::optional<double>(48000));
    EXPECT_TRUE(*vm.selectedAccount()->balance < *vm.selectedAccount()->lowBalanceThreshold);
    EXPECT_EQ(vm.currentBalanceLabel(), QStringLiteral("47771.98 EUR"));
    EXPECT_EQ(vm.monthGroups().front().transactions->front().description, std::optional<std::string>("PRLV SFR BUSINESS"));
}

// New operations move the balances and every figure computed from them: once
// the synchronisation is done, the screen shows what a fresh load shows.
TEST_F(TreasuryWritesTest, AfterSynchronisingEveryFigureIsWhatAFreshLoadShows)
{
    loadAll();
    ASSERT_TRUE(vm.healthRatios() && vm.forecast());
    // Copies rather than references, because the synchronisation replaces these figures and the
    // old ones are needed for comparison.
    const TreasuryHealthRatiosDto ratiosBefore = *vm.healthRatios();
    const TreasuryForecastDto forecastBefore = *vm.forecast();
    const std::vector<RecurringSeriesDto> recurringBefore = vm.recurringSeries();
    const std::size_t anomaliesBefore = vm.anomalies().size();

    runTask(vm.sync());
    ASSERT_EQ(rig.lastToast(), QStringLiteral("Synchronisation terminée."));

    // A second view model on the same server, loaded from scratch after the synchronisation. It
    // serves as the reference for what the first one should now show.
    const std::unique_ptr<TreasuryViewModel> fresh = rig.makeViewModel();
    runTask(fresh->load());
    ASSERT_TRUE(rig.waitFor([&] { return !fresh->isLoadingTransactions() && !fresh->anomalies().empty(); }));
    ASSERT_TRUE(fresh->healthRatios() && fresh->forecast());
    // The sample's figures move with the two new operations (47 771,98 € against 48 250,37 €).
    EXPECT_NE(fresh->healthRatios()->netTreasury, ratiosBefore.netTreasury);
    // These inequalities give the comparison its force. If the synchronisation moved no figure, a
    // view model that had refreshed nothing would also match the fresh one.
    EXPECT_NE(fresh->healthRatios()->monthlyBurn, ratiosBefore.monthlyBurn);
    EXPECT_NE(fresh->forecast()->projected30, forecastBefore.projected30);
    EXPECT_FALSE(testing::sameValue(fresh->recurringSeries(), recurringBefore));
    EXPECT_NE(fresh->anomalies().size(), anomaliesBefore);

    EXPECT_TRUE(testing::sameValue(*vm.healthRatios(), *fresh->healthRatios()));
    EXPECT_TRUE(testing::sameValue(*vm.forecast(), *fresh->forecast()));
    EXPECT_TRUE(testing::sameValue(vm.recurringSeries(), fresh->recurringSeries()));
    EXPECT_TRUE(testing::sameValue(vm.anomalies(), fresh->anomalies()));
    EXPECT_EQ(vm.currentBalanceLabel(), fresh->currentBalanceLabel());
}

// A failed synchronisation stops after its POST: no accounts or transactions are read, the flag
// goes down and the balance label stays as it was.
TEST_F(TreasuryWritesTest, AFailedSynchronisationReadsNothingAgain)
{
    loadAll();
    const auto balance = vm.currentBalanceLabel();
    rig.server->reply("POST", "/api/v1/treasury/sync", FakeReply::error(503, "Bridge indisponible."));
    rig.server->clearRequests();
    runTask(vm.sync());
    EXPECT_EQ(rig.writes().size(), 1u);
    EXPECT_EQ(rig.count("GET", "/api/v1/treasury/accounts"), 0u);
    EXPECT_EQ(rig.count("GET", "/api/v1/treasury/transactions-grouped"), 0u);
    EXPECT_EQ(rig.lastToast(), QStringLiteral("Erreur de synchronisation : Bridge indisponible."));
    EXPECT_EQ(rig.lastToastType(), ToastType::error);
    EXPECT_FALSE(vm.isSyncing());
    EXPECT_EQ(vm.currentBalanceLabel(), balance);
}

// Runs the shared typed-amount cases through the threshold field. A number is sent, an empty text
// removes the threshold, and anything else is refused before a request is made.
TEST_F(TreasuryWritesTest, TheThresholdIsReadAsTypedAndAnUnreadableOneIsRefused)
{
    loadAll();
    std::optional<double> held = -50; // the fixture's threshold of account 1
    for (const auto& c : testing::typedAmountCases()) {
        SCOPED_TRACE(c.text.toStdString());
        rig.server->clearRequests();
        runTask(vm.submitThreshold(c.text));
        const auto writes = rig.writes();
        // Both a number and an empty text lead to a PUT. The empty one sends an object without the
        // field, which clears the threshold.
        if (c.value || c.empty) {
            std::string body = "{}";
            if (c.value) {
                body = R"({"threshold":)";
                // Writes the number with the application's own helper, so the expected text
                // follows the same formatting rules for each case.
                numtext::appendJsonNumber(body, *c.value);
                body += "}";
            }
            ASSERT_EQ(writes.size(), 1u);
            EXPECT_EQ(writes[0].method, "PUT");
            EXPECT_EQ(writes[0].target, "/api/v1/treasury/accounts/1/threshold");
            EXPECT_EQ(writes[0].plainBody(), body);
            EXPECT_EQ(rig.lastToastType(), ToastType::success);
            EXPECT_EQ(rig.lastToast(), c.value ? QStringLiteral("Seuil d'alerte mis à jour.") : QStringLiteral("Seuil d'alerte supprimé."));
            // For an empty text c.value holds nothing, so the expected threshold becomes absent. A
            // refused text skips this line, and the checks below then require the previous value.
            held = c.value;
        } else {
            EXPECT_TRUE(writes.empty());
            EXPECT_EQ(rig.lastToastType(), ToastType::error);
            // The expected wording is taken from the parser itself, so the cases need not repeat
            // each message.
            EXPECT_EQ(rig.lastToast(), readTypedAmount(c.text).refusal);
        }
        EXPECT_EQ(vm.selectedAccount()->lowBalanceThreshold, held);
        // The threshold is visible through the selected account and through the account list; both
        // must agree with the server's copy checked next.
        EXPECT_EQ(vm.accounts()[0].lowBalanceThreshold, held);
        EXPECT_EQ(bank->account(1)->lowBalanceThreshold, held);
    }
    // No reload followed any of them.
    EXPECT_EQ(rig.count("GET", "/api/v1/treasury/accounts"), 0u);
}

TEST_F(TreasuryWritesTest, ARefusedThresholdKeepsTheOldOne)
{
    loadAll();
    // Here the amount is readable and the refusal comes from the server, so the message in the
    // toast is the server's own, after the view model's prefix.
    rig.server->reply("PUT", "/api/v1/treasury/accounts/{id}/threshold", FakeReply::error(422, "Seuil hors limites."));
    runTask(vm.setThreshold(5));
    EXPECT_EQ(rig.lastToast(), QStringLiteral("Impossible de mettre à jour le seuil : Seuil hors limites."));
    EXPECT_EQ(vm.selectedAccount()->lowBalanceThreshold, std::optional<double>(10000));
    EXPECT_EQ(vm.accounts()[0].lowBalanceThreshold, std::optional<double>(10000));
}

// --- CSV export -------------------------------------------------------------------------------------

class TreasuryExportTest : public TreasuryWritesTest {
protected:
    QTemporaryDir dir;
    std::vector<QString> suggested;
    std::optional<QString> answer; // where the user saves; none: cancelled
    // Guards servedBytes, which the server's handler writes and the test reads.
    std::mutex served;
    std::string servedBytes;

    void SetUp() override
    {
        // The base SetUp has to run as well, since the expected file name relies on its fixed
        // date.
        TreasuryWritesTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        answer = dir.filePath(QStringLiteral("export.csv"));
        // Stands in for the save panel: it records the proposed name and returns the current
        // answer. The answer is read at each call, so a test can change the path or cancel after
        // SetUp.
        vm.setSaveLocationPicker([this](QString name) -> QCoro::Task<std::optional<QString>> {
            suggested.push_back(name);
            const std::optional<QString> chosen = answer; // a copy: the test keeps its answer
            co_return chosen;
        });
        // Fetched before the route is replaced, so the wrapper below calls the previous handler
        // and not itself. It is captured by value because this local ends with SetUp.
        auto handler = rig.server->handlerFor("GET", "/api/v1/treasury/export");
        rig.server->handle("GET", "/api/v1/treasury/export", [this, handler](const RecordedRequest& request) {
            FakeReply reply = handler(request);
            std::lock_guard lock(served);
            servedBytes = reply.body;
            return reply;
        });
    }

    // A file that cannot be opened reads as empty bytes, so a comparison means something only when
    // the expected bytes are known not to be empty.
    QByteArray saved(const QString& path) const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

TEST_F(TreasuryExportTest, TheFileHoldsExactlyTheServersBytesUnderASafeName)
{
    loadAll();
    // A longer file already there is replaced whole.
    {
        // The inner scope closes the file, and so flushes it, before the export begins. Its 100000
        // bytes would leave a tail of x behind if the export wrote over the start without
        // truncating.
        QFile old(*answer);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(100000, 'x'));
    }
    auto running = vm.exportCsv();
    EXPECT_TRUE(vm.isExporting());
    runTask(std::move(running));
    EXPECT_FALSE(vm.isExporting());
    const auto requests = rig.server->requests("GET", "/api/v1/treasury/export");
    ASSERT_EQ(requests.size(), 1u);
    // With no filter set, the address carries only the account and the tab.
    EXPECT_EQ(requests[0].target, "/api/v1/treasury/export?accountId=1&tab=unclassified");
    ASSERT_EQ(suggested.size(), 1u);
    EXPECT_EQ(suggested[0], QStringLiteral("tresorerie-Compte courant professionnel-2025-04-20.csv"));
    {
        std::lock_guard lock(served);
        // Rules out an empty or trivial answer, which saved() could match even if no file had been
        // written.
        ASSERT_GT(servedBytes.size(), 100u);
        EXPECT_EQ(saved(*answer), QByteArray::fromStdString(servedBytes)); // BOM, CRLF and accents untouched
        EXPECT_TRUE(servedBytes.starts_with("\xEF\xBB\xBF"));
    }
    EXPECT_EQ(rig.lastToast(), QStringLiteral("Export CSV enregistré."));
    EXPECT_EQ(rig.lastToastType(), ToastType::success);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList {QStringLiteral("export.csv")}); // no temporary left
}

// The export must send the same tab and filters as the screen shows, with the typed amount turned
// into a plain number.
TEST_F(TreasuryExportTest, TheExportFollowsTheTabAndTheFilters)
{
    loadAll();
    vm.setSelectedTab(TreasuryTab::classified);
    vm.setSearchText(QStringLiteral("R&D loyer"));
    vm.setMinAmountText(QStringLiteral("1 000,5"));
    runTask(vm.exportCsv());
    const auto requests = rig.server->requests("GET", "/api/v1/treasury/export");
    ASSERT_EQ(requests.size(), 1u);
    // The ampersand in "R&D loyer" becomes %26, since left as it is it would end the search value
    // after R; the space becomes %20. The typed "1 000,5" loses its grouping space and its comma
    // becomes a point, giving 1000.5.
    EXPECT_EQ(requests[0].target, "/api/v1/treasury/export?accountId=1&tab=classified&search=R%26D%20loyer&minAmount=1000.5");

    // A bound that is no number is refused, as for the lists.
    vm.setMaxAmountText(QStringLiteral("beaucoup"));
    runTask(vm.exportCsv());
    // The log still holds the first export, so a count of 1 means that the second was stopped
    // before any request.
    EXPECT_EQ(rig.count("GET", "/api/v1/treasury/export"), 1u);
    EXPECT_EQ(rig.lastToast(), QStringLiteral("Max € — Saisie invalide : « beaucoup » n'est pas un nombre."));
}

TEST_F(TreasuryExportTest, ACancelledPanelAFailedDownloadOrAnUnwritablePlaceLeaveNoFile)
{
    loadAll();
    // No answer means that the panel was cancelled. That is not an error, so neither a toast nor a
    // file may appear.
    answer.reset();
    const std::size_t toasts = rig.toast.toasts().size();
    runTask(vm.exportCsv());
    EXPECT_EQ(rig.toast.toasts().size(), toasts);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    EXPECT_FALSE(vm.isExporting());

    // The parent folders of this path do not exist, so the download succeeds but saving fails.
    answer = dir.filePath(QStringLiteral("absent/sous-dossier/export.csv"));
    runTask(vm.exportCsv());
    EXPECT_TRUE(rig.lastToast().startsWith(QStringLiteral("Export impossible : "))) << rig.lastToast().toStdString();
    EXPECT_EQ(rig.lastToastType(), ToastType::error);

    // The two exports above have already recorded names; without this the check for an unused
    // panel would fail.
    suggested.clear();
    rig.server->reply("GET", "/api/v1/treasury/export", FakeReply::error(500, "Export indisponible."));
    runTask(vm.exportCsv());
    EXPECT_EQ(rig.lastToast(), QStringLiteral("Export impossible : Export indisponible."));
    EXPECT_TRUE(suggested.empty()); // no panel without bytes
    EXPECT_FALSE(vm.isExporting());
}

TEST(TreasuryExportName, TheAccountsNameCannotLeaveTheChosenFolder)
{
    const QDate day(2025, 4, 20);
    // Slashes and backslashes become hyphens and control characters are dropped, while dots and
    // colons stay. For example "../../.ssh/authorized_keys" turns into
    // "..-..-.ssh-authorized_keys", which is one file name and no longer a path. A missing account
    // name falls back to "Compte".
    const std::vector<std::pair<std::optional<std::string>, QString>> cases {
        {std::nullopt, QStringLiteral("tresorerie-Compte-2025-04-20.csv")},
        {std::string("Compte courant"), QStringLiteral("tresorerie-Compte courant-2025-04-20.csv")},
        {std::string("../../.ssh/authorized_keys"), QStringLiteral("tresorerie-..-..-.ssh-authorized_keys-2025-04-20.csv")},
        {std::string("C:\\Windows\\Pro"), QStringLiteral("tresorerie-C:-Windows-Pro-2025-04-20.csv")},
        {std::string("Pro\nfrais\x01"), QStringLiteral("tresorerie-Profrais-2025-04-20.csv")},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(TreasuryViewModel::exportFileName(name, day), expected);
}

// No load runs here, so no account is selected. Both calls must then return quietly, with no
// request, no toast and no export left running.
TEST_F(TreasuryWritesTest, WithoutASelectedAccountNeitherTheThresholdNorTheExportSendsAnything)
{
    runTask(vm.setThreshold(100));
    runTask(vm.exportCsv());
    EXPECT_TRUE(rig.server->requests().empty());
    EXPECT_FALSE(vm.isExporting());
    EXPECT_TRUE(rig.toast.toasts().empty());
}

} // namespace
} // namespace vermix
