// The general-ledger grouping: classes, class-4 families, accounts, line
// order, running balances and totals.

#include "ViewModels/Accounting/LedgerGrouping.hpp"

#include <gtest/gtest.h>

#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <future>
#include <string>
#include <vector>

namespace vermix {
namespace {

// One ledger line in short form. The field order is the order of the braced rows below. A missing
// account or date is nullopt, which is not the same input as an empty text, and the label may be
// left out.
struct L {
    std::int64_t id;
    std::optional<std::string> account;
    std::optional<std::string> date;
    std::int64_t entryNo;
    double debit;
    double credit;
    std::optional<std::string> label = std::nullopt;
};

// Turns the rows into the shared list that groupLedger() takes, in the same order, which matters
// because list order settles ties. The server's running balance is not filled in, so the balances
// checked here come from the grouping.
SharedLedgerLines ledger(const std::vector<L>& rows)
{
    auto lines = std::make_shared<LedgerLines>();
    for (const L& r : rows) {
        AccountingLedgerLineDto line;
        line.lineId = r.id;
        // Differs from the line id, so a mix-up of the two would show in the ids that the tests
        // compare.
        line.entryId = r.id * 10;
        line.accountNumber = r.account;
        line.entryDate = r.date;
        line.entryNo = r.entryNo;
        line.debit = r.debit;
        line.credit = r.credit;
        line.accountLabel = r.label;
        lines->push_back(line);
    }
    return lines;
}

std::vector<std::int64_t> classCodes(const std::vector<LedgerClassGroup>& groups)
{
    std::vector<std::int64_t> out;
    for (const auto& g : groups)
        out.push_back(g.classCode);
    return out;
}

std::vector<std::string> accountNumbers(const std::vector<const LedgerAccountGroup*>& accounts)
{
    std::vector<std::string> out;
    for (const auto* a : accounts)
        out.push_back(a->accountNumber);
    return out;
}

std::vector<std::int64_t> lineIds(const LedgerAccountGroup& account)
{
    std::vector<std::int64_t> out;
    for (const auto& l : account.lines)
        out.push_back(l.line().lineId);
    return out;
}

// Returns a reference into groups, so the caller must keep them in a variable for as long as it is
// used. An unknown number throws, which fails the test with that number in the message.
const LedgerAccountGroup& account(const std::vector<LedgerClassGroup>& groups, const std::string& number)
{
    // The list of pointers is a temporary, but the accounts it points to belong to groups, so the
    // returned reference outlives the loop.
    for (const auto* a : allLedgerAccounts(groups))
        if (a->accountNumber == number)
            return *a;
    throw std::runtime_error("no account " + number);
}

// Everything the groups show, in order, as text: two groupings are the same
// when their dumps are.
std::string dump(const std::vector<LedgerClassGroup>& groups)
{
    std::string out;
    for (const LedgerClassGroup& group : groups) {
        out += "class " + std::to_string(group.classCode) + " " + std::to_string(group.debitCents) + "/"
            + std::to_string(group.creditCents) + "\n";
        for (const LedgerFamilyGroup& family : group.families) {
            out += " family " + family.key + " " + family.label.value_or("-") + " " + std::to_string(family.debitCents) + "/"
                + std::to_string(family.creditCents) + "\n";
            for (const LedgerAccountGroup& a : family.accounts) {
                // The ending balance is written apart from the line balances, so a wrong total
                // shows even when each line is right.
                out += "  account " + a.accountNumber + " " + a.accountLabel + " " + std::to_string(a.debitCents) + "/"
                    + std::to_string(a.creditCents) + " = " + std::to_string(a.endingCents) + ":";
                // Each line is written as id@balance, so a change in either the line order or the
                // running sums changes the text. Reading the lines here also makes each account
                // sort them.
                for (const LedgerDisplayLine& l : a.lines)
                    out += " " + std::to_string(l.line().lineId) + "@" + std::to_string(l.balanceCents);
                out += "\n";
            }
        }
    }
    return out;
}

// Large ledgers are read in stretches, one per thread, and their accounts
// built on several threads: whatever the order of the lines and wherever the
// stretches end, the groups are those of one thread.
TEST(LedgerGroupingTest, ThreadsShareTheWorkWithoutChangingTheGroups)
{
    constexpr int kLines = 24'000;
    // A fixed seed makes the data the same on each run, so a failure can be repeated.
    std::uint64_t seed = 11;
    const auto next = [&seed](std::size_t bound) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        // Uses the upper bits, because the low bits of such a generator repeat after a short
        // cycle. The result lies between 0 and bound - 1.
        return std::size_t(seed >> 33) % bound;
    };
    const std::vector<std::string> numbers {"101300", "401DUR", "411DUP", "411HOT", "445660", "512000", "606100", "706000"};
    const auto line = [&](std::int64_t id, const std::string& number, bool isoDates) {
        // ISO dates fall on the 10th to 19th of March or November. The other form has no leading
        // zero, so as text 10/03/2025 comes before 2/03/2025.
        const std::string date = isoDates ? "2025-" + std::string(next(2) ? "03" : "11") + "-1" + std::to_string(next(10))
                                          : std::to_string(1 + next(28)) + "/03/2025";
        // Only 400 entry numbers for 24,000 lines, so ties are common and list order matters.
        // Amounts are multiples of 0.25, which doubles hold exactly.
        return L {id, number, date, std::int64_t(next(400)), double(next(90'000)) / 4.0, double(next(50'000)) / 4.0,
                  "Compte " + number};
    };
    struct Case {
        const char* name;
        // The account of line i of kLines.
        std::function<std::string(int)> accountOf;
        bool isoDates = true;
    };
    const std::vector<Case> cases {
        {"account by account, runs across the stretches", [&](int i) { return numbers[std::size_t(i) * numbers.size() / kLines]; }},
        {"in no order", [&](int) { return numbers[next(numbers.size())]; }},
        {"in no order, dates the sort reads as text", [&](int) { return numbers[next(numbers.size())]; }, false},
        // Account by account in each half, the first account again at the start of the second half.
        {"an account back at a stretch's start",
         [&](int i) { return i < kLines / 2 ? (i < 100 ? numbers[0] : numbers[1]) : (i < kLines / 2 + 100 ? numbers[0] : numbers[2]); }},
        // One account in a few short runs, the others long.
        {"short runs of one account", [&](int i) { return i % 5000 < 20 ? numbers[7] : numbers[std::size_t(i / 5000) % 7]; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<L> rows;
        for (int i = 0; i < kLines; ++i)
            rows.push_back(line(i + 1, c.accountOf(i), c.isoDates));
        const SharedLedgerLines lines = ledger(rows);
        // The grouping on one thread is the reference for all the thread counts below.
        const std::string alone = dump(groupLedger(lines, 1));
        // Two empty dumps would also be equal. Each case uses 101300, so finding it proves there
        // is something to compare.
        ASSERT_NE(alone.find("account 101300"), std::string::npos);
        // 24,000 lines divide evenly by 2, 3 and 4 but not by 7, which leaves stretches of unequal
        // length.
        for (const unsigned threads : {2U, 3U, 4U, 7U}) {
            SCOPED_TRACE(threads);
            EXPECT_EQ(dump(groupLedger(lines, threads)), alone);
        }
        // Without a thread count the grouping picks its own, and the result must not depend on
        // that choice either.
        EXPECT_EQ(dump(groupLedger(lines)), alone);
    }
}

// An account's label is that of its first line shown, found without sorting
// its lines: whichever stretch that line lies in, and the first in list order
// among lines with the same date and entry number.
TEST(LedgerGroupingTest, LabelIsThatOfTheFirstLineShownWhateverTheThreads)
{
    constexpr int kLines = 40'000;
    struct Case {
        const char* name;
        std::function<std::string(int)> dateOf; // of the other lines
        const char* first;                      // the date that comes first
    };
    // The other lines fall on days 10 to 28 of March, so the date in first precedes them as text
    // in both forms: 2025-01-01 before 2025-03-10, and 01/01/2025 before 10/03/2025.
    const std::vector<Case> cases {
        {"ISO dates", [](int i) { return "2025-03-" + std::to_string(10 + i % 19); }, "2025-01-01"},
        {"dates the sort reads as text", [](int i) { return std::to_string(10 + i % 19) + "/03/2025"; }, "01/01/2025"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<L> rows;
        for (int i = 0; i < kLines; ++i) {
            // Two lines out of three go to 512000. The three rows replaced below are at indices
            // where this is true, so both accounts keep their number of lines.
            const bool bank = i % 3 != 0;
            rows.push_back({i + 1, bank ? "512000" : "606100", c.dateOf(i), 5 + i % 7, 1, 0, "Ligne " + std::to_string(i + 1)});
        }
        // All three rows carry the earliest date. The one at 5,000 comes first in the list but
        // loses on entry number, 3 against 2. The one at 35,000 ties on both keys and loses on
        // list order. With four even stretches they lie in the first, third and fourth.
        rows[25'000] = {25'001, "512000", c.first, 2, 1, 0, "Premier"};
        rows[35'000] = {35'001, "512000", c.first, 2, 1, 0, "Même rang, plus loin"};
        rows[5'000] = {5'001, "512000", c.first, 3, 1, 0, "Numéro plus grand"};
        const SharedLedgerLines lines = ledger(rows);
        for (const unsigned threads : {1U, 2U, 4U}) {
            SCOPED_TRACE(threads);
            const auto groups = groupLedger(lines, threads);
            const auto& bank = account(groups, "512000");
            // The label is read before the lines, and the next check compares it with the line
            // that actually sorts first.
            EXPECT_EQ(bank.accountLabel, "Premier");
            EXPECT_EQ(bank.lines.front().line().accountLabel, "Premier");
            // Row 0 has the earliest date, the 10th, and the lowest entry number, 5. Later rows
            // that match both, such as row 399, lose on list order.
            EXPECT_EQ(account(groups, "606100").accountLabel, "Ligne 1");
        }
    }
}

// Accounts are sorted when first read: threads reading the same accounts at
// once, in different orders, all see the lines and balances of one thread.
TEST(LedgerGroupingTest, LinesReadFromSeveralThreadsAtOnceAreTheSame)
{
    constexpr int kLines = 30'000;
    const std::vector<std::string> numbers {"101300", "401DUR", "411DUP", "445660", "512000", "606100", "706000"};
    std::uint64_t seed = 7;
    std::vector<L> rows;
    for (int i = 0; i < kLines; ++i) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        // Some 4,300 lines per account share 19 dates and 500 entry numbers, so the sort meets
        // ties as well.
        rows.push_back({i + 1, numbers[(seed >> 33) % numbers.size()], "2025-04-" + std::to_string(10 + (seed >> 40) % 19),
                        std::int64_t((seed >> 20) % 500), double((seed >> 45) % 9000) / 4.0, 0});
    }
    const SharedLedgerLines lines = ledger(rows);
    // Comes from a grouping of its own, because dump() reads the lines and would leave the
    // accounts already sorted.
    const std::string expected = dump(groupLedger(lines, 1));
    // Left unread until the readers start, so that they are the ones to trigger the sorting.
    const auto groups = groupLedger(lines, 1);
    const std::vector<const LedgerAccountGroup*> accounts = allLedgerAccounts(groups);
    using Seen = std::vector<std::vector<std::pair<std::int64_t, std::int64_t>>>;
    // Each reader starts at another account and wraps round: from 2 of 7 it goes 2, 3, 4, 5, 6, 0,
    // 1. Results are filed under the account's index, so they compare equal whatever the reading
    // order.
    const auto readAll = [&](std::size_t start) {
        Seen seen(accounts.size());
        for (std::size_t k = 0; k < accounts.size(); ++k) {
            const std::size_t a = (start + k) % accounts.size();
            for (const LedgerDisplayLine& l : accounts[a]->lines)
                seen[a].emplace_back(l.line().lineId, l.balanceCents);
        }
        return seen;
    };
    std::vector<std::future<Seen>> readers;
    // The async policy forces real threads. Under the default one a reader could be deferred until
    // get(), and the reads would follow one another.
    for (std::size_t t = 0; t < 6; ++t)
        readers.push_back(std::async(std::launch::async, readAll, t));
    const Seen first = readers.front().get();
    for (std::size_t t = 1; t < readers.size(); ++t)
        EXPECT_EQ(readers[t].get(), first);
    // Agreement among the readers is not enough, since they could share the same wrong order. This
    // compares the accounts they sorted with the separate one-thread result.
    EXPECT_EQ(dump(groups), expected);
}

// Account numbers of every length, alike but for one character anywhere,
// in no order: each keeps exactly its own lines and totals.
TEST(LedgerGroupingTest, AccountNumbersAlikeButForOneCharacterStayApart)
{
    std::vector<std::string> numbers {""};
    for (std::size_t length = 1; length <= 24; ++length)
        for (std::size_t at = 0; at < length; ++at) {
            // For length 3 this gives 744, 474 and 447, plus 444 from the line below. Numbers of
            // equal length thus differ in one or two places, at the start, in the middle or at the
            // end.
            std::string number(length, '4');
            number[at] = '7';
            numbers.push_back(number);
            numbers.push_back(std::string(length, '4'));
        }
    // The number made only of 4s is added once per position, so it repeats. Sorting brings the
    // copies together, as std::unique drops only neighbours, and 325 numbers remain, the empty one
    // included.
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    std::vector<L> rows;
    std::map<std::string, std::pair<std::size_t, double>> expected;
    for (int round = 0; round < 3; ++round)
        for (std::size_t k = 0; k < numbers.size(); ++k) {
            // 7919 shares no factor with 325, so each round visits each number once in scattered
            // order. The second term shifts the start, to 0, 79 and 158. Each account ends up with
            // three lines.
            const std::size_t pick = (k * 7919 + std::size_t(round) * 104729) % numbers.size();
            // Multiples of 0.25 add up exactly in a double, so the totals can be compared with
            // plain equality below. For pick 5 the three rounds give 5 + 5.25 + 5.5 = 15.75.
            const double debit = double(pick % 97) + 0.25 * round;
            rows.push_back({std::int64_t(rows.size() + 1), numbers[pick], "2025-02-01", std::int64_t(k), debit, 0});
            expected[numbers[pick]].first += 1;
            expected[numbers[pick]].second += debit;
        }
    const SharedLedgerLines lines = ledger(rows);
    for (const unsigned threads : {1U, 3U}) {
        SCOPED_TRACE(threads);
        std::map<std::string, std::pair<std::size_t, double>> found;
        const auto groups = groupLedger(lines, threads);
        for (const LedgerAccountGroup* account : allLedgerAccounts(groups)) {
            // An account split in two would come up twice under the same number, and the
            // assignment below would hide the first half.
            EXPECT_EQ(found.count(account->accountNumber), 0u) << account->accountNumber;
            found[account->accountNumber] = {account->lines.size(), account->debitTotal()};
            for (const LedgerDisplayLine& line : account->lines)
                EXPECT_EQ(line.line().accountNumber.value_or(std::string(kNoAccountNumber)), account->accountNumber);
        }
        // Equal maps also mean that no account is missing and none was invented.
        EXPECT_EQ(found, expected);
    }
}

// The helpers come from the application's pool: with every pool thread taken
// (the grouping itself may run on one), the calling thread does every share.
TEST(LedgerGroupingTest, ABusyPoolLeavesEveryShareToTheCallingThread)
{
    std::vector<L> rows;
    for (int i = 0; i < 40'000; ++i)
        rows.push_back({i + 1, i % 3 ? "411DUP" : "512000", "2025-03-" + std::to_string(10 + (i * 7) % 19), i / 2, 12.5, 0});
    const SharedLedgerLines lines = ledger(rows);
    // Computed before the pool is blocked, as the reference for the shared run.
    const std::string alone = dump(groupLedger(lines, 1));

    QThreadPool* pool = QThreadPool::globalInstance();
    // The pool belongs to the whole process, so its size is saved here and put back at the end for
    // the tests that follow.
    const int threads = pool->maxThreadCount();
    // With a limit of one thread, a single waiting task is enough to take the whole pool.
    pool->setMaxThreadCount(1);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> taken;
    pool->start([&taken, released] {
        taken.set_value();
        released.wait();
    });
    // Waits until the blocking task is really running. Without this, a helper of the grouping
    // could get the one thread first.
    taken.get_future().wait();
    // The pool is freed only after this call returns, so a grouping that waited for a helper to
    // start would hang here.
    const std::string shared = dump(groupLedger(lines, 4));
    release.set_value();
    // The blocking task refers to a local promise, so it must be over before this function
    // returns.
    pool->waitForDone();
    pool->setMaxThreadCount(threads);
    EXPECT_EQ(shared, alone);
}

TEST(LedgerGroupingTest, ClassesComeInOrderWithTheirLabels)
{
    // The first character decides the class: "31" goes to 3 and "8010" to 8. A number that does
    // not start with a digit from 1 to 9, or that is empty or missing, goes to class 0.
    const auto groups = groupLedger(ledger({
        {1, "706000", "2025-01-02", 1, 0, 100},
        {2, "9000", "2025-01-02", 1, 5, 0},
        {3, "101300", "2025-01-02", 1, 0, 20},
        {4, "A12", "2025-01-02", 1, 1, 0},
        {5, std::nullopt, "2025-01-02", 1, 2, 0},
        {6, "512000", "2025-01-02", 1, 100, 0},
        {7, "411DUP", "2025-01-02", 1, 40, 0},
        {8, "606100", "2025-01-02", 1, 3, 0},
        {9, "218300", "2025-01-02", 1, 7, 0},
        {10, "31", "2025-01-02", 1, 1, 0},
        {11, "8010", "2025-01-02", 1, 1, 0},
        {12, "", "2025-01-02", 1, 1, 0},
        {13, "-5", "2025-01-02", 1, 1, 0},
    }));
    ASSERT_EQ(classCodes(groups), (std::vector<std::int64_t> {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // Listed by position, which works because the check above fixed the codes as 0 to 9. Classes 0
    // and 9 are separate groups that show the same label.
    const std::vector<std::string> labels {
        "Autres comptes",
        "Classe 1 — Comptes de capitaux",
        "Classe 2 — Comptes d'immobilisations",
        "Classe 3 — Comptes de stocks et en-cours",
        "Classe 4 — Comptes de tiers",
        "Classe 5 — Comptes financiers",
        "Classe 6 — Comptes de charges",
        "Classe 7 — Comptes de produits",
        "Classe 8 — Comptes spéciaux",
        "Autres comptes",
    };
    for (std::size_t i = 0; i < groups.size(); ++i)
        EXPECT_EQ(groups[i].label(), labels[i]) << groups[i].classCode;
    // Class 0 holds the empty number, the sign, the letter and the em-dash account, in text order.
    EXPECT_EQ(accountNumbers(groups[0].accounts()), (std::vector<std::string> {"", "-5", "A12", "\u2014"}));
    // Class 0 is not divided: its accounts sit in one family with an empty key and no label.
    ASSERT_EQ(groups[0].families.size(), 1u);
    EXPECT_EQ(groups[0].families[0].key, "");
    EXPECT_FALSE(groups[0].families[0].label.has_value());
}

TEST(LedgerGroupingTest, ClassFourSplitsIntoTheThirdPartyFamilies)
{
    // The first three characters choose the family. 408100 and 445660 match none of the named
    // ones, and "4" and "40" are too short to match, so these four share the 4xx family.
    const auto groups = groupLedger(ledger({
        {1, "455000", "2025-01-01", 1, 0, 5000},
        {2, "411DUP", "2025-01-01", 1, 4200, 0},
        {3, "401000", "2025-01-01", 1, 0, 10},
        {4, "4010", "2025-01-01", 1, 0, 20},
        {5, "445660", "2025-01-01", 1, 11, 0},
        {6, "408100", "2025-01-01", 1, 0, 30},
        {7, "4", "2025-01-01", 1, 1, 0},
        {8, "40", "2025-01-01", 1, 2, 0},
        {9, "411HOT", "2025-01-01", 1, 2820, 0},
        {10, "4550", "2025-01-01", 1, 0, 1},
    }));
    ASSERT_EQ(classCodes(groups), (std::vector<std::int64_t> {4}));
    const auto& families = groups[0].families;
    struct Expected {
        std::string key;
        std::string label;
        std::vector<std::string> accounts;
        double debit;
        double credit;
    };
    // Traced from the rows: 4xx has debits 11 + 1 + 2 = 14 and a credit of 30, and 411 has debits
    // 4200 + 2820 = 7020. The named families come first and 4xx last.
    const std::vector<Expected> expected {
        {"401", "Fournisseurs (401)", {"4010", "401000"}, 0, 30},
        {"411", "Clients (411)", {"411DUP", "411HOT"}, 7020, 0},
        {"455", "Comptes courants d'associés (455)", {"4550", "455000"}, 0, 5001},
        {"4xx", "Autres comptes de tiers", {"4", "40", "408100", "445660"}, 14, 30},
    };
    ASSERT_EQ(families.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].key);
        EXPECT_EQ(families[i].key, expected[i].key);
        EXPECT_EQ(families[i].label, expected[i].label);
        std::vector<const LedgerAccountGroup*> accounts;
        for (const auto& a : families[i].accounts)
            accounts.push_back(&a);
        EXPECT_EQ(accountNumbers(accounts), expected[i].accounts);
        EXPECT_DOUBLE_EQ(families[i].debitTotal(), expected[i].debit);
        EXPECT_DOUBLE_EQ(families[i].creditTotal(), expected[i].credit);
    }
    // The class totals are the sums over its families: 7020 + 14 = 7034 in debit, and 30 + 5001 +
    // 30 = 5061 in credit.
    EXPECT_DOUBLE_EQ(groups[0].debitTotal(), 7034);
    EXPECT_DOUBLE_EQ(groups[0].creditTotal(), 5061);
    EXPECT_EQ(groups[0].accountCount(), 10u);
}

TEST(LedgerGroupingTest, FamilyLabelsExistOnlyInClassFour)
{
    EXPECT_EQ(ledgerFamilyLabel("401", 4), "Fournisseurs (401)");
    // Within class 4 a key that is not known gets the general label. Outside it even a known key
    // such as 401 gets none.
    EXPECT_EQ(ledgerFamilyLabel("zz", 4), "Autres comptes de tiers");
    for (std::int64_t code : {0, 1, 5, 9})
        EXPECT_FALSE(ledgerFamilyLabel("401", code).has_value()) << code;
}

TEST(LedgerGroupingTest, AccountNumbersSortAsText)
{
    const auto groups = groupLedger(ledger({
        {1, "41", "2025-01-01", 1, 1, 0},
        {2, "401000", "2025-01-01", 1, 1, 0},
        {3, "4010", "2025-01-01", 1, 1, 0},
        {4, "512", "2025-01-01", 1, 1, 0},
        {5, "5", "2025-01-01", 1, 1, 0},
    }));
    // Numeric order would start with 5 and 41. As text, 4010 comes before 401000 because it is its
    // beginning, and both come before 41 because 0 sorts before 1.
    EXPECT_EQ(accountNumbers(allLedgerAccounts(groups)), (std::vector<std::string> {"4010", "401000", "41", "5", "512"}));
}

TEST(LedgerGroupingTest, LinesSortByDateThenEntryNumberAndKeepServerOrderOnTies)
{
    const auto groups = groupLedger(ledger({
        {1, "512000", "2025-03-02", 9, 10, 0, "Banque du Rhône"},
        {2, "512000", "2025-03-01", 7, 0, 4, "Banque"},
        {3, "512000", std::nullopt, 50, 1, 0},
        {4, "512000", "2025-03-01", 3, 2.5, 0},
        {5, "512000", "2025-03-02", 9, 0, 1},
        {6, "512000", "2025-03-01", 3, 0, 0.5},
    }));
    const auto& bank = account(groups, "512000");
    EXPECT_EQ(lineIds(bank), (std::vector<std::int64_t> {3, 4, 6, 2, 1, 5}));
    std::vector<double> balances;
    for (const auto& l : bank.lines)
        balances.push_back(l.balance());
    // In display order the amounts are +1, +2.5, -0.5, -4, +10 and -1. The values are halves or
    // whole numbers, so plain equality is exact.
    EXPECT_EQ(balances, (std::vector<double> {1, 3.5, 3, -1, 9, 8}));
    EXPECT_DOUBLE_EQ(bank.debitTotal(), 13.5);
    EXPECT_DOUBLE_EQ(bank.creditTotal(), 5.5);
    EXPECT_DOUBLE_EQ(bank.endingBalance(), 8);
    // The label is the first line's in display order: the undated line has none.
    EXPECT_EQ(bank.accountLabel, "");
    EXPECT_EQ(bank.displayName(), "512000");
}

// Whatever form the dates take, each account's lines come in (date text,
// entry number) order with list order on ties, and balances run in that
// order: interleaved accounts, day-first texts, timestamps, empty and missing
// dates, entry numbers below zero or past 32 bits.
TEST(LedgerGroupingTest, LineOrderFollowsDateTextForAnyDateForm)
{
    // The dates and entry numbers are pools from which each row draws at random. Small pools make
    // ties frequent.
    struct Case {
        const char* name;
        std::vector<std::optional<std::string>> dates;
        std::vector<std::int64_t> entryNumbers;
        std::int64_t lines = 60;
    };
    // Large accounts: dates over years, entry numbers over three bytes, ties.
    std::vector<std::optional<std::string>> manyDates;
    // Three years, months 1, 6 and 11, and days 1, 10, 19 and 28 make 36 dates, padded with zeros
    // so that text order is date order.
    for (int year : {1999, 2024, 2025})
        for (int month = 1; month <= 12; month += 5)
            for (int day = 1; day <= 28; day += 9)
                manyDates.push_back(std::to_string(year) + (month < 10 ? "-0" : "-") + std::to_string(month) + (day < 10 ? "-0" : "-")
                                    + std::to_string(day));
    std::vector<std::int64_t> manyEntries;
    for (std::int64_t e = 0; e < 40; ++e)
        manyEntries.push_back(e * e * e + e % 3);
    std::vector<std::int64_t> widestEntries = manyEntries;
    // Adds the largest unsigned 32-bit value and the powers 2^16 and 2^24 to numbers that
    // otherwise stop at 59,319, while all of them still fit in 32 bits.
    widestEntries.insert(widestEntries.end(), {0, 4'294'967'295, 65'536, 16'777'216});
    // The order is that of the text, not the calendar: 2025-3-1 comes after 2025-03-01T08:00
    // because 3 sorts after 0, and 31/12/2024 comes after both. A text that begins another comes
    // before it.
    const std::vector<Case> cases {
        {"large accounts", manyDates, manyEntries, 3000},
        {"larger accounts, keys over the widest spans", manyDates, widestEntries, 15000},
        {"large accounts, one missing date", [&] {
             auto dates = manyDates;
             dates.push_back(std::nullopt);
             return dates;
         }(), manyEntries, 3000},
        {"iso dates", {"2025-03-02", "2025-03-01", "2024-12-31", "2025-10-01", "2025-01-10"}, {3, 1, 2, 1}},
        {"iso, missing and empty", {"2025-03-02", std::nullopt, "", "2025-03-01"}, {2, 1, 2}},
        {"short and long texts", {"2025-03-01", "2025-3-1", "2025-03-01T08:00", "2025-03-0", "31/12/2024", "2025-03-01 "}, {1, 2}},
        {"non-digits in place", {"2025-03-01", "2025-0a-01", "20250-3-01", "2025/03/01"}, {1, 2, 3}},
        {"entry numbers out of 32 bits", {"2025-03-01", "2025-03-02"}, {-1, 5, 4'294'967'296, 4'294'967'295, 0}},
        {"bytes above ascii", {"2025-03-01", "2025-03-\xc3\xa9", "\xc3\xa9t\xc3\xa9"}, {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<L> rows;
        std::uint64_t seed = 7;
        const auto next = [&seed](std::size_t bound) {
            seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
            return std::size_t(seed >> 33) % bound;
        };
        // Each account gets about a third of the rows, mixed together, so its lines have to be
        // collected from all over the list.
        for (std::int64_t id = 1; id <= c.lines; ++id)
            rows.push_back({id, next(3) == 0 ? "401000" : (next(2) ? "512000" : "606100"), c.dates[next(c.dates.size())],
                            c.entryNumbers[next(c.entryNumbers.size())], double(next(500)) / 4.0, double(next(300)) / 4.0});
        const auto groups = groupLedger(ledger(rows));
        for (const char* number : {"401000", "512000", "606100"}) {
            SCOPED_TRACE(number);
            std::vector<L> expected;
            for (const L& r : rows)
                if (r.account == number)
                    expected.push_back(r);
            // The expected order is worked out independently, with the plain rule. The sort must
            // be stable, since that is what keeps list order on ties.
            std::stable_sort(expected.begin(), expected.end(), [](const L& a, const L& b) {
                // A missing date and an empty one become the same key. std::string compares bytes
                // as unsigned, so the accented texts come after the ASCII ones.
                const std::string da = a.date.value_or(""), db = b.date.value_or("");
                return da != db ? da < db : a.entryNo < b.entryNo;
            });
            const LedgerAccountGroup& a = account(groups, number);
            std::vector<std::int64_t> ids;
            std::vector<std::int64_t> balances;
            std::int64_t running = 0;
            for (const L& r : expected) {
                ids.push_back(r.id);
                // Each amount is turned into cents before it is added, so the running sum is an
                // integer and gathers no rounding error.
                running += toCents(r.debit) - toCents(r.credit);
                balances.push_back(running);
            }
            std::vector<std::int64_t> shownBalances;
            for (const auto& l : a.lines)
                shownBalances.push_back(l.balanceCents);
            EXPECT_EQ(lineIds(a), ids);
            EXPECT_EQ(shownBalances, balances);
        }
    }
}

TEST(LedgerGroupingTest, RunningBalancesAndTotalsAreExactToTheCent)
{
    struct Case {
        const char* name;
        std::vector<std::pair<double, double>> amounts; // debit, credit in order
        std::int64_t ending;
        std::int64_t debit;
        std::int64_t credit;
    };
    // In doubles, 0.1 + 0.2 - 0.3 leaves a tiny residue, while in cents 10 + 20 - 30 is 0. A
    // negative debit stays in the debit total and does not become a credit. The large case gives
    // 3,000,000,001 - 2,147,483,648 - 2,500,000,000 + 2,147,483,647 = 500,000,000.
    const std::vector<Case> cases {
        {"single line", {{100, 40}}, 6000, 10000, 4000},
        {"one cent apart", {{50.01, 0}, {0, 50.00}}, 1, 5001, 5000},
        {"float residue is zero", {{0.1, 0}, {0.2, 0}, {0, 0.3}}, 0, 30, 30},
        {"long sums", {{0.1, 0}, {0.1, 0}, {0.1, 0}, {0.1, 0}, {0.1, 0}, {0.1, 0}, {0.1, 0}, {0.1, 0}, {0.1, 0}, {0.1, 0},
                       {0, 1}},
         0, 100, 100},
        {"negative amounts", {{-12.5, 0}}, -1250, -1250, 0},
        // Lines of more than 2^31 cents either way, and one of exactly -2^31.
        {"lines beyond 21 million euros", {{30'000'000.01, 0}, {0, 21'474'836.48}, {-25'000'000, 0}, {21'474'836.47, 0}},
         500'000'000, 2'647'483'648, 2'147'483'648},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<L> rows;
        // Serves as both line id and entry number. The dates are all the same, so the rising
        // number keeps the amounts in the order written.
        std::int64_t id = 1;
        for (const auto& [d, cr] : c.amounts)
            rows.push_back({id, "411DUP", "2025-01-01", id, d, cr}), ++id;
        const auto groups = groupLedger(ledger(rows));
        const auto& a = account(groups, "411DUP");
        EXPECT_EQ(a.endingCents, c.ending);
        EXPECT_EQ(a.debitCents, c.debit);
        EXPECT_EQ(a.creditCents, c.credit);
        EXPECT_EQ(a.lines.back().balanceCents, c.ending);
        // The case has one account, so the class and family totals must equal the account's own.
        EXPECT_EQ(groups[0].debitCents, c.debit);
        EXPECT_EQ(groups[0].families[0].creditCents, c.credit);
    }
}

TEST(LedgerGroupingTest, DisplayNameJoinsNumberAndLabel)
{
    LedgerAccountGroup bank;
    bank.accountNumber = "512000";
    bank.accountLabel = "Banque";
    EXPECT_EQ(bank.displayName(), "512000 - Banque");
    // Without a label the separator goes too, so the name does not end in a dangling dash.
    bank.accountLabel.clear();
    EXPECT_EQ(bank.displayName(), "512000");
}

TEST(LedgerGroupingTest, LinesWithoutNumberFormTheEmDashAccount)
{
    const auto groups = groupLedger(ledger({
        {1, std::nullopt, "2025-02-01", 2, 0, 30, "Attente"},
        {2, std::nullopt, "2025-01-01", 1, 30, 0},
    }));
    ASSERT_EQ(classCodes(groups), (std::vector<std::int64_t> {0}));
    const auto& pending = account(groups, "\u2014");
    // The first line in date order has no label, so the account has none.
    EXPECT_EQ(pending.accountLabel, "");
    EXPECT_EQ(lineIds(pending), (std::vector<std::int64_t> {2, 1}));
    EXPECT_EQ(pending.endingCents, 0);
}

TEST(LedgerGroupingTest, EmptyLedgerGivesNoClass)
{
    // An empty list and a null pointer are both accepted and give no groups.
    EXPECT_TRUE(groupLedger(ledger({})).empty());
    EXPECT_TRUE(groupLedger(nullptr).empty());
}

TEST(LedgerGroupingTest, CopiedAccountOutlivesTheGroupingItCameFrom)
{
    std::optional<LedgerAccountGroup> kept;
    {
        // The list is a temporary, so nothing in the test holds it once groups is gone. The copied
        // account must keep the lines it shows alive by itself.
        auto groups = groupLedger(ledger({{7, "606100", "2025-01-01", 1, 176.5, 0, "Énergie"}}));
        kept = account(groups, "606100");
    }
    // The first read of the lines in this test, made after the grouping is gone, so any sorting
    // left for later has to work from the copy alone.
    ASSERT_EQ(kept->lines.size(), 1u);
    EXPECT_EQ(kept->lines[0].line().lineId, 7);
    EXPECT_EQ(kept->lines[0].line().accountLabel, "Énergie");
}

// A ledger large enough to be grouped on several threads.
TEST(LedgerGroupingTest, CopiedAccountOfALargeLedgerOutlivesItsGrouping)
{
    constexpr int kLines = 70'000;
    std::optional<LedgerAccountGroup> kept;
    {
        std::vector<L> rows;
        rows.reserve(kLines);
        // The day falls as i rises, in cycles of 19, so the list is not in date order and the
        // copied account has real sorting to do.
        for (int i = 0; i < kLines; ++i)
            rows.push_back({i + 1, i % 2 ? "512000" : "606100", "2025-02-" + std::to_string(10 + (kLines - i) % 19), i, 1.25, 0});
        auto groups = groupLedger(ledger(rows), 2);
        kept = account(groups, "512000");
    }
    ASSERT_EQ(kept->lines.size(), std::size_t(kLines / 2));
    // 35,000 lines of 125 cents give 4,375,000. The amounts are equal, so this proves the number
    // of lines summed, and the loop below checks their order.
    EXPECT_EQ(kept->lines.back().balanceCents, std::int64_t(kLines / 2) * 125);
    for (std::size_t i = 1; i < kept->lines.size(); ++i)
        ASSERT_LE(kept->lines[i - 1].line().entryDate.value_or(""), kept->lines[i].line().entryDate.value_or(""));
}

TEST(LedgerGroupingTest, CentsRoundHalfAwayFromZero)
{
    // 2500.125 is held exactly and gives 250012.5 cents, a true half, which goes up to 250013. 0.1
    // + 0.2 is slightly over 0.3 and still gives 30.
    const std::vector<std::pair<double, std::int64_t>> cases {
        {0.0, 0}, {0.01, 1}, {-0.01, -1}, {1250.0, 125000}, {2500.125, 250013}, {-12.5, -1250}, {0.004, 0}, {0.1 + 0.2, 30},
    };
    for (const auto& [euros, cents] : cases)
        EXPECT_EQ(toCents(euros), cents) << euros;
    // Halves, the doubles on either side of them and large amounts round as llround does.
    for (std::int64_t k = -5000; k <= 5000; ++k) {
        // Covers halves near zero and halves in the trillions. The last form reaches 1.65e16
        // cents, where a double can no longer hold the fraction, yet it stays under the limit
        // checked at the end.
        for (const double cents : {double(k) + 0.5, double(k) * 1e9 + 0.5, double(k) * 3.3e12 + 0.25}) {
            for (const double near : {std::nextafter(cents, -1e300), cents, std::nextafter(cents, 1e300)}) {
                const double euros = near / 100.0;
                // The expected value starts from euros, not from near, because dividing by 100 and
                // multiplying again may land on a neighbouring double. Hexfloat prints the exact
                // value on a failure.
                ASSERT_EQ(toCents(euros), std::llround(euros * 100.0)) << std::hexfloat << euros;
            }
        }
    }
    // Amounts too large for the range are held at 9.0e16 cents with their sign. This fits in 64
    // bits, whereas llround has no defined result for values this large.
    EXPECT_EQ(toCents(1e300), std::int64_t(9.0e16));
    EXPECT_EQ(toCents(-1e300), -std::int64_t(9.0e16));
}

} // namespace
} // namespace vermix
