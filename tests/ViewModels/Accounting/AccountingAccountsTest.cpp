// The accounting view model's account merge and line move against the fake
// server's book: the request, the sheet's and popover's state, the toast and
// the reload, and the refusals that keep everything in place.

#include "ViewModels/Accounting/AccountingRig.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace vermix::testing {
namespace {

// ---- Account merge --------------------------------------------------------------------------------

TEST_F(AccountingViewModelTest, MergeCandidatesShareTheSourceClassAndFollowTheSearch)
{
    // The ledger has to be loaded first: account() gives a null pointer for a number it does not
    // find, and the next line dereferences it.
    runTask(vm->loadLedger());
    vm->openMergeSheet(*account("401DURSARL"));
    // Keeps the order in which the candidates are returned, so the comparisons below check the
    // order as well as the content.
    const auto numbers = [&](const QString& search) {
        std::vector<std::string> out;
        for (const auto* a : vm->mergeCandidates(search))
            out.push_back(a->accountNumber);
        return out;
    };
    // An empty search lists every candidate. The class is the first digit: from 401DURSARL,
    // accounts 411 and 455 qualify and 512 does not. The source itself is left out, since an
    // account cannot be merged into itself.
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
    // Case is ignored, and a search made of blanks alone filters nothing. Otherwise blanks count:
    // " Durand" is found inside "401DUR - Imprimerie Durand", where a space comes before the name,
    // but " 401" is not, because the number stands at the very start.
    const std::vector<Case> cases {
        {QStringLiteral("IMPRIMERIE"), {"401DUR"}},
        {QStringLiteral("  \t "), all},
        {QStringLiteral(" Durand"), {"401DUR"}},
        {QStringLiteral(" 401"), {}},
        {QStringLiteral("tva"), {"445510", "445620", "445660", "445670", "445710"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(numbers(c.search), c.expected) << c.search.toStdString();
}

// Without a swap, the account picked in the sheet is kept and the one the sheet was opened on is
// merged into it. The merge is the only write; the sheet then closes and the ledger is read again,
// which is why the lookups at the end see the merged book.
TEST_F(AccountingViewModelTest, MergeSendsKeptAndMergedAccountsAndClosesTheSheet)
{
    runTask(vm->loadLedger());
    vm->openMergeSheet(*account("401DURSARL"));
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
    EXPECT_FALSE(vm->mergeSheetAccount().has_value());
    EXPECT_FALSE(vm->isMergingAccounts());
    EXPECT_EQ(account("401DURSARL"), nullptr); // the reloaded ledger
    EXPECT_EQ(account("401DUR")->lines.size(), 3u);
}

TEST_F(AccountingViewModelTest, SwappedMergeKeepsTheSource)
{
    runTask(vm->loadLedger());
    // Replaces the book's own answer with an empty object. The missing count then reads as 0 in
    // the toast, and the part about the associated client and supplier records is dropped.
    server->reply("POST", "/api/v1/accounting/accounts/merge", FakeReply::json(200, "{}"));
    vm->openMergeSheet(*account("401DURSARL"));
    vm->setMergeTargetAccountNumber("401DUR");
    // The swap exchanges the two numbers in the request: the sheet's account, 401DURSARL, is now
    // the one kept.
    vm->setMergeSwapDirection(true);
    runTask(vm->confirmMergeAccounts());
    EXPECT_EQ(writes().back().plainBody(), R"({"keep_account_number":"401DURSARL","merge_account_number":"401DUR"})");
    EXPECT_EQ(lastToast(), QStringLiteral("Comptes fusionnés (0 écriture(s) déplacée(s))."));

    // Opening again resets the choice, the direction and the error.
    vm->openMergeSheet(*account("401DUR"));
    EXPECT_FALSE(vm->mergeTargetAccountNumber().has_value());
    EXPECT_FALSE(vm->mergeSwapDirection());
}

// One case is a refusal by the server, the other a success whose body is an array where an object
// is expected. Both must end alike: the sheet stays open with its choice, the same message stands
// in the sheet and in the toast, the ledger is not read again and the busy flag is down.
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
        vm->openMergeSheet(*account("411ROU"));
        vm->setMergeTargetAccountNumber("411HOT");
        // Counted just before the confirmation, so an unchanged number afterwards proves that the
        // failure caused no reload.
        const auto reads = ledgerReads();
        runTask(vm->confirmMergeAccounts());
        ASSERT_TRUE(vm->mergeErrorMessage().has_value());
        // Only the beginning is fixed here; the toast is then compared with the whole message the
        // sheet shows.
        EXPECT_TRUE(vm->mergeErrorMessage()->startsWith(c.message));
        EXPECT_EQ(lastToast(), QStringLiteral("Fusion impossible : ") + *vm->mergeErrorMessage());
        EXPECT_TRUE(vm->mergeSheetAccount().has_value());
        EXPECT_EQ(vm->mergeTargetAccountNumber(), "411HOT");
        EXPECT_EQ(ledgerReads(), reads);
        EXPECT_FALSE(vm->isMergingAccounts());
    }
    // Back to picking keeps the error until the next confirmation.
    vm->setMergeTargetAccountNumber(std::nullopt);
    EXPECT_TRUE(vm->mergeErrorMessage().has_value());
}

// Confirms twice, first with no sheet open and then with a sheet but no target picked. Neither
// sends a request or shows a toast.
TEST_F(AccountingViewModelTest, MergeWithoutChoiceSendsNothing)
{
    runTask(vm->loadLedger());
    runTask(vm->confirmMergeAccounts());
    vm->openMergeSheet(*account("411ROU"));
    runTask(vm->confirmMergeAccounts());
    EXPECT_TRUE(writes().empty());
    EXPECT_TRUE(toast.toasts().empty());
}

// ---- Line move ------------------------------------------------------------------------------------

TEST_F(AccountingViewModelTest, MovingALinePutsItsNewAccountAndReloads)
{
    // Follows a move from the typed number to the reloaded ledger. The blanks around 626000 go to
    // the server untouched but do not appear in the toast, and the line must then be found under
    // its new account.
    runTask(vm->loadLedger());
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
    const auto* telecom = account("626000");
    ASSERT_NE(telecom, nullptr);
    EXPECT_TRUE(std::any_of(telecom->lines.begin(), telecom->lines.end(),
                            [](const auto& l) { return l.line().lineId == kBusinessCards; }));
}

// A 200 with a JSON object counts as a move whatever its success field says. The toast takes the
// account number from the answer, as with 607100, and falls back to the typed 607000 when the
// answer has none.
TEST_F(AccountingViewModelTest, MoveToastNamesTheAnsweredAccountOrTheTypedOne)
{
    runTask(vm->loadLedger());
    const std::vector<std::pair<std::string, QString>> cases {
        {R"({"success": false})", QStringLiteral("Ligne reclassée sur le compte 607000.")},
        {R"({"account_number": "607100"})", QStringLiteral("Ligne reclassée sur le compte 607100.")},
    };
    for (const auto& [answer, expected] : cases) {
        server->reply("PUT", "/api/v1/accounting/entry-lines/{id}/account", FakeReply::json(200, answer));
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
    // The book's own refusal comes first, before a reply is scripted for this route. The second
    // body is valid JSON, but a bare string where an object is expected, so it counts as
    // unreadable in spite of its 200.
    const std::vector<Case> cases {
        {"unknown account", std::nullopt, QStringLiteral("Le compte « 999999 » n'existe pas dans le plan comptable.")},
        {"damaged answer", FakeReply::json(200, "\"ok\""), QStringLiteral("Réponse du serveur illisible")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.reply)
            server->reply("PUT", "/api/v1/accounting/entry-lines/{id}/account", *c.reply);
        // As with a refused merge, the count is taken before the call to show that a failed move
        // leaves the loaded ledger alone.
        const auto reads = ledgerReads();
        const bool moved = runTask(vm->reclassifyLine(line(kBusinessCards), QStringLiteral("999999")));
        EXPECT_FALSE(moved);
        ASSERT_TRUE(vm->reclassifyErrorMessage().has_value());
        EXPECT_TRUE(vm->reclassifyErrorMessage()->startsWith(c.message));
        EXPECT_EQ(lastToast(), QStringLiteral("Reclassification impossible : ") + *vm->reclassifyErrorMessage());
        EXPECT_EQ(ledgerReads(), reads);
        EXPECT_FALSE(vm->isReclassifyingLine());
    }
    // The message outlasts the failed move, and this call is what removes it.
    vm->clearReclassifyError();
    EXPECT_FALSE(vm->reclassifyErrorMessage().has_value());
}


} // namespace
} // namespace vermix::testing
