// The learned bank rules against the fake server: the list, the exact update
// body (absent fields left out), the local replace and remove, and refusals
// or damaged answers that keep the list. Also the texts of a booked entry's row.

#include "ViewModels/Treasury/TreasuryViewModel.hpp"

#include "Models/WireWriter.hpp"
#include "ViewModels/Treasury/BookedEntryRows.hpp"
#include "support/FakeServerAccounting.hpp"
#include "support/FakeServerTreasury.hpp"
#include "support/ModuleRig.hpp"

#include <gtest/gtest.h>

namespace vermix {
namespace {

using testing::FakeReply;
using testing::FakeServer;
using testing::FakeTreasuryBank;
using testing::runTask;

// Checks that loading, changing and deleting learned bank rules keeps three things in step: the
// requests sent, the view model's own list and the fake bank's rules. Building the rig installs
// the accounting routes and then the treasury, whose bank is kept so a test can look at the
// server's side. Each fixture test starts with load(), because the cases pick rules by their
// position among the five seeded ones. The last test needs no server: it builds booked entries by
// hand and compares the texts and counts derived from them.
class BankRulesViewModelTest : public ::testing::Test {
protected:
    // Declared before the rig, whose callback assigns it: members are built in declaration order,
    // so the pointer must exist before the callback can run.
    std::shared_ptr<FakeTreasuryBank> bank;
    testing::ModuleRig<TreasuryViewModel> rig {[this](FakeServer& server) {
        testing::installAccounting(server);
        bank = testing::installTreasury(server);
    }};
    // Bound to the rig's view model, so it must stay declared after the rig and is valid only as
    // long as that view model lives.
    BankRulesViewModel& rules = rig.vm->rules();

    // Returns void because ASSERT_EQ can only be used in a function without a result.
    void load()
    {
        runTask(rules.load());
        ASSERT_EQ(rules.rules().size(), 5u);
    }
};

TEST_F(BankRulesViewModelTest, TheListIsTheServersInItsOrderAndADamagedOrFailedReadEmptiesItQuietly)
{
    load();
    EXPECT_EQ(rules.rules()[0].keyword, std::optional<std::string>("RHONE ENERGIE"));
    EXPECT_EQ(rules.rules()[4].isActive, std::optional<bool>(false));
    EXPECT_FALSE(rules.isLoading());
    // Three ways to fail: valid JSON whose rule has only a keyword, a server error, and a bare
    // JSON null. All three must end the same way.
    for (const FakeReply& reply : {FakeReply::json(200, R"({"rules": [{"keyword": "X"}]})"), FakeReply::error(500, "Panne."),
                                   FakeReply::json(200, "null")}) {
        // Fills the list before the bad answer is scripted. Without it the second and third turns
        // would start from an empty list and prove nothing.
        load();
        rig.server->reply("GET", "/api/v1/accounting/bank-rules", reply);
        runTask(rules.load());
        EXPECT_TRUE(rules.rules().empty()) << reply.body;
        EXPECT_FALSE(rules.isLoading());
        EXPECT_TRUE(rig.toast.toasts().empty());
        // Removes the scripted answer, then installs the routes again so that the next turn's
        // load() finds five rules. The bank pointer is taken again to follow the new installation.
        rig.server->clearScripts();
        testing::installAccounting(*rig.server);
        bank = testing::installTreasury(*rig.server);
    }
}

TEST_F(BankRulesViewModelTest, AnUpdateSendsTheRulesFourChangeableFieldsAndReplacesItsEntry)
{
    load();
    // One edit: the position of the rule in the list, the change made to a copy of it, and the
    // exact JSON the PUT must carry.
    struct Case {
        std::size_t index;
        std::function<void(BankRuleDto&)> change;
        std::string body;
    };
    const std::vector<Case> cases {
        // The switch: the stored texts go with the new flag.
        {0, [](BankRuleDto& r) { r.isActive = false; },
         R"({"account_number":"606100","third_party_name":"Rhône Énergie","third_party_type":"supplier","is_active":false})"},
        // The editor: both fields emptied are sent as empty texts.
        {1, [](BankRuleDto& r) { r.accountNumber = ""; r.thirdPartyName = ""; },
         R"({"account_number":"","third_party_name":"","third_party_type":"other","is_active":true})"},
        // A rule without counterparty name or active flag leaves them out.
        {4, [](BankRuleDto& r) { r.isActive.reset(); r.accountNumber = "626000"; },
         R"({"account_number":"626000","third_party_type":"supplier"})"},
    };
    for (const auto& c : cases) {
        // A copy is edited, so the list can show the change only if updateRule() stores it there.
        BankRuleDto rule = rules.rules()[c.index];
        c.change(rule);
        // Drops the earlier reads, so the single request counted at the end of the turn is the PUT
        // itself.
        rig.server->clearRequests();
        runTask(rules.updateRule(rule));
        const auto writes = rig.writes();
        ASSERT_EQ(writes.size(), 1u);
        EXPECT_EQ(writes[0].method, "PUT");
        EXPECT_EQ(writes[0].target, "/api/v1/accounting/bank-rules/" + std::to_string(rule.id));
        EXPECT_EQ(writes[0].plainBody(), c.body);
        // Compares the two rules in their written form, which covers every field that is written
        // in one check.
        EXPECT_EQ(wire::writeRecord(rules.rules()[c.index]), wire::writeRecord(rule));
        EXPECT_EQ(rig.lastToast(), QStringLiteral("Règle mise à jour."));
        EXPECT_EQ(rig.lastToastType(), ToastType::success);
        EXPECT_EQ(rig.server->requests().size(), 1u); // nothing read again
    }
    // The first case switched rule 0 off; this confirms that the change also reached the server's
    // own list.
    EXPECT_EQ(bank->rules()[0].isActive, std::optional<bool>(false));
}

TEST_F(BankRulesViewModelTest, ADeletionRemovesTheRuleAndARefusalKeepsTheList)
{
    load();
    // Copied because the entry leaves the list with the deletion, and the same rule is deleted a
    // second time below.
    const BankRuleDto gone = rules.rules()[2];
    rig.server->clearRequests();
    runTask(rules.deleteRule(gone));
    ASSERT_EQ(rig.writes().size(), 1u);
    EXPECT_EQ(rig.writes()[0].method, "DELETE");
    EXPECT_EQ(rig.writes()[0].target, "/api/v1/accounting/bank-rules/3");
    EXPECT_EQ(rules.rules().size(), 4u);
    // The rule with id 4 has moved up from position 3 to position 2, so the order of the others is
    // kept.
    EXPECT_EQ(rules.rules()[2].id, 4);
    EXPECT_EQ(rig.lastToast(), QStringLiteral("Règle supprimée."));
    EXPECT_EQ(bank->rules().size(), 4u);

    // Gone already on the server; an unknown account refused.
    runTask(rules.deleteRule(gone));
    // The server's own reason is appended to the fixed start of the message.
    EXPECT_EQ(rig.lastToast(), QStringLiteral("Suppression impossible : Règle introuvable."));
    EXPECT_EQ(rig.lastToastType(), ToastType::error);
    EXPECT_EQ(rules.rules().size(), 4u);
    BankRuleDto wrong = rules.rules()[0];
    wrong.accountNumber = "999999";
    runTask(rules.updateRule(wrong));
    EXPECT_EQ(rig.lastToast(), QStringLiteral("Modification impossible : Compte comptable inconnu : 999999."));
    // The edit was made on a copy and refused, so the list still holds 606100 and not 999999.
    EXPECT_EQ(rules.rules()[0].accountNumber, std::optional<std::string>("606100"));
}

TEST_F(BankRulesViewModelTest, ASecondUpdateOfOneRuleWhileTheFirstRunsIsIgnored)
{
    load();
    // The delay keeps the first update unanswered while the second one is started.
    rig.server->reply("PUT", "/api/v1/accounting/bank-rules/{id}", FakeReply::json(200, "{}").after(std::chrono::milliseconds(100)));
    BankRuleDto rule = rules.rules()[0];
    rule.isActive = false;
    // Both updates are started before either is awaited. The flag is already set when the first
    // call returns, which is what lets the second one be ignored.
    auto first = rules.updateRule(rule);
    EXPECT_TRUE(rules.isUpdating(rule.id));
    auto second = rules.updateRule(rule);
    runTask(std::move(first));
    runTask(std::move(second));
    EXPECT_EQ(rig.count("PUT", "/api/v1/accounting/bank-rules/{id}"), 1u);
    EXPECT_FALSE(rules.isUpdating(rule.id));
}

// --- A booked entry's row ------------------------------------------------------------------------

AccountingEntryLineDto line(std::optional<std::string> account, std::optional<std::string> label,
                            std::optional<std::string> party, double debit, double credit)
{
    AccountingEntryLineDto l;
    l.accountNumber = std::move(account);
    l.accountLabel = std::move(label);
    l.thirdPartyName = std::move(party);
    l.debit = debit;
    l.credit = credit;
    return l;
}

TEST(BookedEntryRows, TheBankLineTheAssignmentAndTheSignedAmount)
{
    // The label comes from a line with a named party, else from an account that is not a bank one,
    // else it is a dash. The amount is debit minus credit on the bank line: a credit of 35.5 on
    // 512000 gives -35.50. Without a 512 line it is zero, as in the case of the party line after a
    // charge.
    struct Case {
        const char* name;
        std::optional<std::vector<AccountingEntryLineDto>> lines;
        QString assigned;
        QString amount;
    };
    const std::vector<Case> cases {
        {"supplier", std::vector {line("512000", "Banque", {}, 120, 0), line("401ALP", {}, "Alpha", 0, 120)},
         QStringLiteral("Fournisseur · Alpha"), QStringLiteral("+120.00 €")},
        {"customer", std::vector {line("512000", {}, {}, 0, 35.5), line("411BET", {}, "Beta", 35.5, 0)},
         QStringLiteral("Client · Beta"), QStringLiteral("-35.50 €")},
        {"charge", std::vector {line("512000", {}, {}, 0, 4.2), line("626000", "Frais postaux", {}, 4.2, 0)},
         QStringLiteral("626000 · Frais postaux"), QStringLiteral("-4.20 €")},
        {"party on another class", std::vector {line("512000", {}, {}, 10, 0), line("445660", {}, "Gamma", 0, 10)},
         QStringLiteral("Client · Gamma"), QStringLiteral("+10.00 €")},
        {"party line after a charge", std::vector {line("626000", "Frais", {}, 1, 0), line("401ALP", {}, "Alpha", 0, 1)},
         QStringLiteral("Fournisseur · Alpha"), QStringLiteral("+0.00 €")},
        {"empty party name", std::vector {line("512000", {}, {}, 5, 0), line("758000", {}, "", 0, 5)},
         QStringLiteral("758000 · "), QStringLiteral("+5.00 €")},
        {"bank lines only", std::vector {line("512000", {}, {}, 0, 0), line("512100", {}, {}, 0, 0)},
         QStringLiteral("—"), QStringLiteral("+0.00 €")},
        {"no lines", std::nullopt, QStringLiteral("—"), QStringLiteral("+0.00 €")},
    };
    for (const auto& c : cases) {
        AccountingEntryDto entry;
        entry.lines = c.lines;
        EXPECT_EQ(treasury::assignedLabel(entry), c.assigned) << c.name;
        EXPECT_EQ(treasury::bankAmountText(treasury::bankAmount(entry)), c.amount) << c.name;
    }
    // The flags are true, false, absent and true. The absent one does not count as reconciled,
    // which leaves 2.
    std::vector<AccountingEntryDto> entries(4);
    entries[0].isReconciled = true;
    entries[1].isReconciled = false;
    entries[3].isReconciled = true;
    EXPECT_EQ(treasury::reconciledCount(entries), 2u);
    EXPECT_EQ(treasury::entryDescription(entries[0]), QStringLiteral("(sans libellé)"));
}

} // namespace
} // namespace vermix
