// The accounting view model's lettering against the fake server's book:
// automatic and manual lettering, unlettering a line or a whole account, the
// selection rules, and each answer's toast and reload.

#include "ViewModels/Accounting/AccountingRig.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace vermix::testing {
namespace {

// ---- Lettering --------------------------------------------------------------------------------------

TEST_F(AccountingViewModelTest, LetteringAnswersBecomeTheirToastsAndReloadTheLedger)
{
    // The account and the invoice line below are looked up in the loaded ledger; before this they
    // would not be found.
    runTask(vm->loadLedger());
    struct Case {
        const char* name;
        const char* path;
        std::string answer;
        // A function, since a QCoro task starts as soon as it is called: the call has to wait
        // until the loop has set the canned answer and emptied the request log.
        std::function<QCoro::Task<>()> run;
        std::string body;
        QString toast;
        ToastType type;
    };
    // A copy: each case reloads the ledger, and the copy keeps its lines alive.
    const LedgerAccountGroup mairie = *account("411MAI");
    const LedgerDisplayLine invoice = *std::find_if(mairie.lines.begin(), mairie.lines.end(),
                                                    [](const auto& l) { return l.line().lineId == kPartialInvoice; });
    // The pair count alone chooses the toast of automatic lettering: 0 pairs with 4 paid invoices
    // still reads as nothing to do, and 5 pairs count as a success even beside "success": false.
    // Counts missing from an answer read as 0, and for unlettering the part about reverted
    // invoices appears just when their count is above 0.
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
        // Fixes the answer to the write, while the ledger is still read from the book. The path
        // serves twice: here to place the answer, and below as the expected target.
        server->reply("POST", c.path, FakeReply::json(200, c.answer));
        server->clearRequests();
        runTask(c.run());
        const auto requests = server->requests();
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
    // The three customer pairs and the two supplier pairs make 5, and each pair settles one
    // invoice, hence 5 invoices as well.
    EXPECT_EQ(lastToast(),
              QStringLiteral("Lettrage automatique : 5 paire(s) lettrée(s), 5 facture(s) marquée(s) payée(s)."));
    // Looked up after the lettering, because the reload replaces the ledger's groups; a pointer
    // taken before it would belong to the earlier ones.
    const auto* garage = account("401MOR");
    ASSERT_NE(garage, nullptr);
    for (const auto& l : garage->lines)
        EXPECT_TRUE(l.isLettered()) << l.line().lineId;
    runTask(vm->runAutoLettering());
    // Nothing is left to match after the first run, so the same call now ends with the information
    // toast instead of the success one.
    EXPECT_EQ(lastToastType(), ToastType::info);
}

TEST_F(AccountingViewModelTest, ManualLetteringSendsTheSelectionAndEmptiesIt)
{
    runTask(vm->loadLedger());
    // One invoice and its two instalments: 5040.00 debit less 3024.00 and 2016.00 credit leaves 0,
    // so the server accepts the selection.
    select({kPartialInvoice, kFirstInstalment, kSecondInstalment}, "411MAI");
    const auto* mairie = account("411MAI");
    EXPECT_EQ(vm->selectionBalanceCents(*mairie), 0);

    runTask(vm->letterSelection());
    const auto w = writes();
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].target, "/api/v1/accounting/lettrage/manual");
    // The selection is a set, so the ids go out in ascending order whatever order they were
    // selected in.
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
    // An answer without a code shows "?" in its place, and the part about invoices is left out
    // both when the count is missing and when it is 0.
    const std::vector<std::pair<std::string, QString>> cases {
        {"{}", QStringLiteral("Lignes lettrées (?).")},
        {R"({"letter_code": "AB", "invoices_marked_paid": 0})", QStringLiteral("Lignes lettrées (AB).")},
        {R"({"letter_code": "AB", "invoices_marked_paid": 2})",
         QStringLiteral("Lignes lettrées (AB) — 2 facture(s) marquée(s) payée(s).")},
    };
    for (const auto& [answer, expected] : cases) {
        server->reply("POST", "/api/v1/accounting/lettrage/manual", FakeReply::json(200, answer));
        // Selecting toggles, so this works in each pass because the lettering before it emptied
        // the selection; left in place, the two lines would be toggled off. The canned answers do
        // not touch the book either, so the reload brings both lines back open.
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
        // Run when its case is reached, so the canned damaged answer is not yet there while the
        // first case waits for the book's own refusal.
        std::function<void()> prepare;
        QString toast;
    };
    // Without the second instalment the selection is off by 5040.00 - 3024.00 = 2016.00, the gap
    // named in the refusal. The request is sent all the same: the balance is judged by the server.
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
        // A failed lettering keeps its selection, so without this the second case would toggle the
        // same two lines off and have nothing to send.
        vm->clearSelection();
        c.prepare();
        const auto selected = vm->selectedLineIds();
        // Counted before the attempt, so the first load is left out and just a reload caused by
        // the failure would show up.
        const auto reads = ledgerReads();
        runTask(vm->letterSelection());
        EXPECT_TRUE(lastToast().startsWith(c.toast)) << lastToast().toStdString();
        EXPECT_EQ(lastToastType(), ToastType::error);
        EXPECT_EQ(vm->selectedLineIds(), selected);
        EXPECT_EQ(vm->selectionAccountNumber(), "411MAI");
        EXPECT_EQ(ledgerReads(), reads);
        EXPECT_FALSE(vm->isManualLettering());
    }
    EXPECT_FALSE(line(kPartialInvoice).isLettered());
}

TEST_F(AccountingViewModelTest, FewerThanTwoSelectedLinesSendNothing)
{
    runTask(vm->loadLedger());
    select({kPartialInvoice}, "411MAI");
    runTask(vm->letterSelection());
    // Lettering needs at least two lines. With one, the call ends before any request and without a
    // toast, so nothing tells the user why.
    EXPECT_TRUE(writes().empty());
    EXPECT_TRUE(toast.toasts().empty());
    EXPECT_FALSE(vm->isManualLettering());
}

TEST_F(AccountingViewModelTest, SecondLetteringWhileTheFirstRunsIsIgnored)
{
    runTask(vm->loadLedger());
    // The delay keeps the first lettering waiting for its answer while the second one is started.
    server->reply("POST", "/api/v1/accounting/lettrage/manual",
                  FakeReply::json(200, R"({"letter_code": "ZZ"})").after(std::chrono::milliseconds(300)));
    select({kFirstInstalment, kSecondInstalment}, "411MAI");
    auto first = vm->letterSelection();
    EXPECT_TRUE(vm->isManualLettering());
    // Returns without sending, because the busy flag is already up. The first task is then run to
    // its end before the requests are counted.
    runTask(vm->letterSelection());
    runTask(std::move(first));
    EXPECT_EQ(count("POST", "/api/v1/accounting/lettrage/manual"), 1u);
}

TEST_F(AccountingViewModelTest, SelectionFollowsTheAccountRules)
{
    runTask(vm->loadLedger());
    const auto& hotel = *account("411HOT");
    const auto& supplier = *account("401PEP");
    const auto id = [](const LedgerAccountGroup& a, std::size_t i) { return a.lines[i].line().lineId; };

    // These references into the ledger stay usable through the test because nothing here reloads
    // it; selecting is purely local.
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
    // The lines are built by hand and grouped directly, with no server involved, so the amounts
    // can be chosen to test the arithmetic.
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
    // The lines share one account number, so the grouping gives a single account, which sits first
    // at each level.
    const auto& a = groups[0].families[0].accounts[0];
    struct Case {
        std::vector<std::size_t> positions;
        std::int64_t cents;
    };
    // Positions 0 and 2 are debits of 100 and 50, hence 15000 cents. Positions 3 and 4 are 50.01
    // debit and 50.00 credit; as doubles their difference falls just short of 0.01, so cutting it
    // off instead of rounding would give 0 cents and not 1. An empty selection gives 0.
    const std::vector<Case> cases {{{0, 1}, 0}, {{0, 2}, 15000}, {{3, 4}, 1}, {{}, 0}};
    for (const auto& c : cases) {
        vm->clearSelection();
        for (const auto p : c.positions) {
            // Found by id, which is the position plus one, so the test does not depend on the
            // order in which the grouping puts the lines.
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
    runTask(vm->runAutoLettering());
    EXPECT_EQ(vm->selectedLineIds(), (std::set<std::int64_t> {kPartialInvoice, kFirstInstalment}));

    // The invoice line moves to another account on the server: the reload drops it.
    server->reply("GET", "/api/v1/accounting/ledger",
                  FakeReply::json(200, R"({"lines": [
        {"line_id": 1140, "entry_id": 1, "entry_no": 1, "account_number": "411HOT", "debit": 5040, "credit": 0, "running_balance": 0},
        {"line_id": 1227, "entry_id": 2, "entry_no": 2, "account_number": "411MAI", "debit": 0, "credit": 3024,
         "running_balance": 0, "letter_code": "BA"}]})"));
    // Each selected line is lost for its own reason: 1140 now belongs to 411HOT, outside the
    // selection's account, and 1227 is still in 411MAI but carries a letter code. With both gone,
    // the selection's account is cleared too.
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
    // Noted before the call, since the unlettering reloads the ledger and the line has to be found
    // again by its id.
    const auto letteredId = lettered->line().lineId;
    select({kFirstInstalment, kSecondInstalment}, "411MAI");

    runTask(vm->unletterLine(*lettered));
    EXPECT_EQ(writes().back().plainBody(), "{\"line_ids\":[" + std::to_string(letteredId) + "]}");
    // One id is sent but two lines are reported: the server opens the whole lettered pair, not
    // just the line asked for.
    EXPECT_EQ(lastToast(), QStringLiteral("Lettrage annulé (2 ligne(s)) — 1 facture(s) repassée(s) en impayée."));
    EXPECT_EQ(vm->selectedLineIds().size(), 2u);
    EXPECT_FALSE(line(letteredId).isLettered());

    // The selection is in 411MAI, yet unlettering another account empties it all the same, unlike
    // the unlettering of a single line above.
    runTask(vm->unletterAccount("401PEP"));
    EXPECT_EQ(writes().back().target, "/api/v1/accounting/lettrage/account/401PEP/unletter");
    EXPECT_EQ(lastToast(), QStringLiteral("Compte délettré (2 ligne(s)) — 1 facture(s) repassée(s) en impayée."));
    EXPECT_TRUE(vm->selectedLineIds().empty());
    // Read from the server's book rather than from the view model, so it shows that the write
    // itself took effect.
    for (const auto& l : book->accountLines("401PEP"))
        EXPECT_FALSE(l.letterCode.has_value());
}

TEST_F(AccountingViewModelTest, AccountNumberTravelsAsOnePathSegment)
{
    // The space becomes %20 and the slash %2F, so the slash cannot split the number into two
    // segments. The dash goes out as the three bytes of its UTF-8 form.
    const std::vector<std::pair<std::string, std::string>> cases {
        {"411HOT", "/api/v1/accounting/lettrage/account/411HOT/unletter"},
        {"401 DUR/2", "/api/v1/accounting/lettrage/account/401%20DUR%2F2/unletter"},
        {"\u2014", "/api/v1/accounting/lettrage/account/%E2%80%94/unletter"},
    };
    // Answers for whatever account stands in the path, since the book would refuse numbers it does
    // not hold.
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
        // Percent-encoding leaves dots as they are, so encoding alone would not keep these two
        // apart from path navigation; the number itself has to be refused.
        server->clearRequests();
        runTask(vm->unletterAccount(dots));
        EXPECT_TRUE(writes().empty()) << dots;
        EXPECT_EQ(lastToast(), QStringLiteral("Délettrage impossible : Numéro de compte invalide."));
        EXPECT_FALSE(vm->isUnlettering());
    }
}

TEST_F(AccountingViewModelTest, RefusedUnletteringKeepsTheSelection)
{
    runTask(vm->loadLedger());
    select({kFirstInstalment, kSecondInstalment}, "411MAI");
    // The book has no such account, so the refusal comes from the server and its message ends up
    // in the toast. A successful call would have emptied the selection.
    runTask(vm->unletterAccount("999ZZZ"));
    EXPECT_EQ(lastToast(), QStringLiteral("Délettrage impossible : Compte introuvable : 999ZZZ."));
    EXPECT_EQ(vm->selectedLineIds().size(), 2u);
    EXPECT_FALSE(vm->isUnlettering());
}


TEST_F(AccountingViewModelTest, AFailedReloadAfterALetteringReportsItselfAfterTheSuccess)
{
    runTask(vm->loadLedger());
    server->reply("POST", "/api/v1/accounting/lettrage/auto", FakeReply::json(200, R"({"pairs_lettered": 1})"));
    // Set after the first load, so it is the reload following the write that fails.
    server->reply("GET", "/api/v1/accounting/ledger", FakeReply::error(503, "Grand livre indisponible"));
    runTask(vm->runAutoLettering());
    // The write did succeed, so its toast stays and the failed reload adds a second one instead of
    // replacing it.
    ASSERT_EQ(toast.toasts().size(), 2u);
    // Newest first: the reload's failure came after the write's success.
    EXPECT_EQ(toast.toasts()[0].message, QStringLiteral("Impossible de charger le grand livre : Grand livre indisponible"));
    EXPECT_EQ(toast.toasts()[1].message,
              QStringLiteral("Lettrage automatique : 1 paire(s) lettrée(s), 0 facture(s) marquée(s) payée(s)."));
    // The busy flag must come down even when the reload fails, or automatic lettering could not be
    // started again.
    EXPECT_FALSE(vm->isAutoLettering());
}


} // namespace
} // namespace vermix::testing
