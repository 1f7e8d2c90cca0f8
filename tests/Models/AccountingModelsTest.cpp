/*
 * Checks how the accounting responses are read into records, and the texts and identities those
 * records derive from their fields. Sample bodies go through readRecord or readOptional, and their
 * amounts are then added up to show that entries, ledger and trial balance agree. The display and
 * identity tests mostly fill the fields by hand from tables of cases, where absent and empty
 * values are kept apart because some rules treat them differently. The last test gives the readers
 * malformed bodies and expects a given kind of error at a given path. No test depends on another.
 */
#include "Models/AccountingModels.hpp"
#include "support/RecordChecks.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <regex>
#include <set>

using namespace vermix;
using namespace vermix::wire;
using vermix::testing::expectReadError;
using vermix::testing::readsWhole;
using vermix::testing::Shape;

namespace {

// Pairs each sample file with the reader for its type. Where the tests below read the same type,
// the shape agrees with the call they use: Record with readRecord, Optional with readOptional.
TEST(AccountingModels, SampleBodiesReadWholeAndRoundTrip)
{
    vermix::testing::checkSampleBodies("accounting", "/api/v1/",
        {
            {"entries.json", readsWhole<AccountingEntriesDto, Shape::Record>},
            {"ledger.json", readsWhole<AccountingLedgerDto, Shape::Record>},
            {"balance.json", readsWhole<AccountingBalanceDto, Shape::Record>},
            {"third-parties.json", readsWhole<AccountingThirdPartyListDto, Shape::Optional>},
            {"accounts.json", readsWhole<AccountingAccountListDto, Shape::Record>},
            {"fiscal-years.json", readsWhole<FiscalYearsFullListDto, Shape::Optional>},
            {"fiscal-year-created.json", readsWhole<FiscalYearFullDto, Shape::Record>},
            {"fec-import.json", readsWhole<FecImportResultDto, Shape::Record>},
            {"bank-suggest.json", readsWhole<AccountingSuggestDto, Shape::Optional>},
            {"bank-classify.json", readsWhole<AccountingClassifyResultDto, Shape::Record>},
        });
}

// Sums are compared in whole cents because doubles do not add up exactly: 0.1 + 0.2 is not 0.3,
// but 10 + 20 is 30. Rounding matters too: 0.29 * 100 falls just below 29, and cutting it off
// would give 28.
long long cents(double amount) { return std::llround(amount * 100); }

TEST(AccountingModels, SampleBooksBalance)
{
    const auto entries = readRecord<AccountingEntriesDto>(vermix::testing::readSampleBody("accounting", "entries.json"));
    // The loop below dereferences this optional, so an absent list must stop the test.
    ASSERT_TRUE(entries.entries);
    EXPECT_EQ(entries.total, std::int64_t(entries.entries->size()));
    for (const AccountingEntryDto& entry : *entries.entries) {
        long long balance = 0;
        // value() throws when an entry has no lines, so such an entry fails the test instead of
        // passing with a balance of 0.
        for (const auto& line : entry.lines.value())
            balance += cents(line.debit) - cents(line.credit);
        EXPECT_EQ(balance, 0) << entry.entryNo;
    }

    // The ledger's running balances follow its lines, account by account, and
    // the trial balance totals them.
    const auto ledger = readRecord<AccountingLedgerDto>(vermix::testing::readSampleBody("accounting", "ledger.json"));
    const auto trial = readRecord<AccountingBalanceDto>(vermix::testing::readSampleBody("accounting", "balance.json"));
    ASSERT_TRUE(ledger.lines && trial.lines);
    // One running sum for each account number. The first line of an account finds no entry, and
    // operator[] starts it at 0.
    std::map<std::string, long long> running;
    std::set<std::int64_t> lineIds;
    for (const auto& line : *ledger.lines) {
        long long& r = running[line.accountNumber.str()];
        // Debit adds and credit subtracts: a debit of 100 followed by a credit of 30 gives 10000,
        // then 7000 cents. The order of the ledger's lines therefore matters, as each one is
        // compared with the sum so far.
        r += cents(line.debit) - cents(line.credit);
        EXPECT_EQ(r, cents(line.runningBalance)) << line.lineId;
        // insert() reports false for an identity already in the set, so two lines sharing one fail
        // here.
        EXPECT_TRUE(lineIds.insert(line.identity()).second) << line.lineId;
    }
    // The counts are compared first because running[] in the loop below would quietly add a zero
    // for an account the ledger does not have.
    ASSERT_EQ(running.size(), trial.lines->size());
    for (const auto& account : *trial.lines)
        EXPECT_EQ(running[account.identity()], cents(account.balance)) << account.accountDisplay();
    EXPECT_EQ(cents(trial.totalDebit.value()), cents(trial.totalCredit.value()));

    // The bank-entry references read the same body as the entries.
    const auto refs = readOptional<AccountingEntryRefListDto>(vermix::testing::readSampleBody("accounting", "entries.json"));
    ASSERT_TRUE(refs && refs->entries);
    // Equal sizes make the shared index below valid for both lists.
    ASSERT_EQ(refs->entries->size(), entries.entries->size());
    // Both sides are optional: two absent references count as equal, an absent and a present one
    // do not.
    for (std::size_t i = 0; i < refs->entries->size(); ++i)
        EXPECT_EQ((*refs->entries)[i].sourceRef, (*entries.entries)[i].sourceRef);
}

TEST(AccountingModels, EntryRefsKeepOnlyTheReference)
{
    // The first entry carries lines, which the reference type must tolerate. The second has no
    // source_ref, which must read as absent and not as an error.
    const auto refs = readOptional<AccountingEntryRefListDto>(
        R"({"entries":[{"id":121,"entry_no":20,"source_ref":"bridge-tx-38920451772","lines":[{"debit":4200,"credit":0}]},
                       {"id":122,"entry_no":21,"description":"Écriture manuelle"}],"total":2})");
    ASSERT_TRUE(refs && refs->entries);
    ASSERT_EQ(refs->entries->size(), 2u);
    // An optional equals a text only if it holds one, so an absent reference fails here as well.
    EXPECT_EQ((*refs->entries)[0].sourceRef, "bridge-tx-38920451772");
    EXPECT_FALSE((*refs->entries)[1].sourceRef);
}

TEST(AccountingModels, EntryLineTexts)
{
    // The account is the number, then " - " and the label if the label is not empty; a missing
    // number still leaves " - Achats". The text joins the line label and the third party with " ·
    // ", and leaves out the separator when either is absent or empty.
    struct Case {
        std::optional<std::string> number;
        std::optional<std::string> label;
        std::optional<std::string> lineLabel;
        std::optional<std::string> party;
        const char* account;
        const char* text;
    };
    const Case cases[] = {
        {"607000", "Achats", "Facture FA-88123", "Imprimerie Durand", "607000 - Achats", "Facture FA-88123 · Imprimerie Durand"},
        {"607000", std::nullopt, "Facture FA-88123", std::nullopt, "607000", "Facture FA-88123"},
        {"607000", "", "Facture FA-88123", "", "607000", "Facture FA-88123"},
        {std::nullopt, "Achats", std::nullopt, "Imprimerie Durand", " - Achats", "Imprimerie Durand"},
        {"", "Achats", "", "Imprimerie Durand", " - Achats", "Imprimerie Durand"},
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt, "", ""},
        {"512000", "Banque du Rhône", "", "", "512000 - Banque du Rhône", ""},
    };
    for (const auto& c : cases) {
        AccountingEntryLineDto line;
        line.accountNumber = c.number;
        line.accountLabel = c.label;
        line.lineLabel = c.lineLabel;
        line.thirdPartyName = c.party;
        EXPECT_EQ(line.accountDisplay(), c.account);
        EXPECT_EQ(line.labelDisplay(), c.text);

        // The trial balance line shows its account the same way.
        AccountingBalanceLineDto balance;
        balance.accountNumber = c.number;
        balance.accountLabel = c.label;
        EXPECT_EQ(balance.accountDisplay(), c.account);
    }
    // " · " is a middle dot between two spaces: 4 bytes in UTF-8.
    AccountingEntryLineDto line;
    line.lineLabel = "a";
    line.thirdPartyName = "b";
    // Written as bytes, the expected text does not depend on the encoding of this source file. The
    // space after xB7 also ends the escape, which would otherwise take in the letter b as another
    // hex digit.
    EXPECT_EQ(line.labelDisplay(), "a \xC2\xB7 b");
}

TEST(AccountingModels, LedgerLineLabel)
{
    // The description replaces the line label only when the label is absent, not when it is empty.
    // With "Loyer" as description and "Bailleur" as party, no label gives "Loyer · Bailleur", but
    // an empty one gives "Bailleur" alone.
    struct Case {
        std::optional<std::string> lineLabel;
        std::optional<std::string> description;
        std::optional<std::string> party;
        const char* text;
    };
    const Case cases[] = {
        {std::nullopt, "Loyer", "Bailleur", "Loyer · Bailleur"},
        {"", "Loyer", "Bailleur", "Bailleur"},
        {"", "Loyer", std::nullopt, ""},
        {"Loyer avril 2025", "LOYER AVRIL 2025 SCI REPUBLIQUE", "SCI République", "Loyer avril 2025 · SCI République"},
        {std::nullopt, "Loyer", std::nullopt, "Loyer"},
        {std::nullopt, "Loyer", "", "Loyer"},
        {std::nullopt, std::nullopt, "Bailleur", "Bailleur"},
        {std::nullopt, std::nullopt, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        AccountingLedgerLineDto line;
        line.lineLabel = c.lineLabel;
        line.description = c.description;
        line.thirdPartyName = c.party;
        EXPECT_EQ(line.labelDisplay(), c.text);
    }
    AccountingLedgerLineDto line;
    line.lineId = 1042;
    EXPECT_EQ(line.identity(), 1042);
}

TEST(AccountingModels, FiscalYearStatusLabel)
{
    // Three exact, lower-case statuses are translated. Any other text is shown as it came, so
    // "Open" stays "Open", and an absent status gives an empty text.
    struct Case {
        std::optional<std::string> status;
        const char* label;
    };
    const Case cases[] = {
        {"open", "Ouvert"},
        {"closed", "Clôturé"},
        {"archived", "Archivé"},
        {std::nullopt, ""},
        {"suspended", "suspended"},
        {"Open", "Open"},
        {"", ""},
    };
    for (const auto& c : cases) {
        FiscalYearFullDto year;
        year.status = c.status;
        EXPECT_EQ(year.statusLabel(), c.label);
    }
}

TEST(AccountingModels, EntryLineIdentity)
{
    // The identity is number, line label, debit and credit joined without a separator, an absent
    // text adding nothing. Amounts keep at least one decimal: "607000", "Achats", "100.0" and
    // "0.0" give "607000Achats100.00.0". Large amounts are written without an exponent, and a
    // negative zero keeps its sign.
    struct Case {
        std::optional<std::string> number;
        std::optional<std::string> lineLabel;
        double debit;
        double credit;
        const char* identity;
    };
    const Case cases[] = {
        {"607000", "Achats", 100, 0, "607000Achats100.00.0"},
        {"607000", "Achats", 0.1, 0, "607000Achats0.10.0"},
        {"706000", "Aménagement terrasse", 0, 3500, "706000Aménagement terrasse0.03500.0"},
        {"445660", "TVA 20 %", 62.48, 0, "445660TVA 20 %62.480.0"},
        {"512000", std::nullopt, 0, 100000, "5120000.0100000.0"},
        {std::nullopt, std::nullopt, 12.5, 0, "12.50.0"},
        {std::nullopt, std::nullopt, -0.0, 0, "-0.00.0"},
    };
    for (const auto& c : cases) {
        AccountingEntryLineDto line;
        line.accountNumber = c.number;
        line.lineLabel = c.lineLabel;
        line.debit = c.debit;
        line.credit = c.credit;
        // Filled in to show that neither the account label nor the third party enters the
        // identity. Two lines that differ only in these have the same one.
        line.accountLabel = "ignored";
        line.thirdPartyName = "ignored";
        EXPECT_EQ(line.identity(), c.identity);
    }
}

TEST(AccountingModels, BalanceLineIdentity)
{
    AccountingBalanceLineDto line;
    line.accountNumber = "411DUP";
    EXPECT_EQ(line.identity(), "411DUP");
    // An empty number is still a number: it is returned as it is, and no identifier is made up for
    // it.
    line.accountNumber = "";
    EXPECT_EQ(line.identity(), "");

    // Without a number: a fresh upper-case identifier at each asking.
    line.accountNumber.reset();
    const std::regex uuid("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}");
    // Each call makes a new identifier, so both are stored before they are checked and compared.
    // Code that needs a stable key for such a line must keep the first answer.
    const std::string first = line.identity();
    const std::string second = line.identity();
    EXPECT_TRUE(std::regex_match(first, uuid)) << first;
    EXPECT_TRUE(std::regex_match(second, uuid)) << second;
    EXPECT_NE(first, second);
}

TEST(AccountingModels, StoredIdentities)
{
    // These identities are the id read from the body. The bodies are kept short: a field left out
    // here must be optional, or the read itself would throw.
    EXPECT_EQ(readRecord<AccountingEntryDto>(R"({"id":121,"entry_no":20})").identity(), 121);
    EXPECT_EQ(readRecord<AccountingThirdPartyItemDto>(R"({"id":6,"party_type":"supplier","name":"Rhône Énergie"})").identity(), 6);
    EXPECT_EQ(readRecord<AccountingAccountItemDto>(R"({"id":19,"account_number":"512000"})").identity(), 19);
    EXPECT_EQ(readRecord<FiscalYearFullDto>(R"({"id":3,"status":"open"})").identity(), 3);
}

TEST(AccountingModels, StrictReading)
{
    // Each read must fail with this kind of error at this path. The path uses the member names and
    // counts from zero: in the first case the second entry has no entry_no, which gives
    // "entries[1].entryNo". An absent key is Missing, a key holding null is Null, and a value of
    // another type is WrongType, such as "true" in quotes for a boolean or 1.5 for a line id.
    struct Case {
        // Wrapped in a function so that the error is thrown inside expectReadError, not while the
        // table is being built.
        std::function<void()> read;
        ReadErrorKind kind;
        const char* path;
    };
    const Case cases[] = {
        {[] { (void)readRecord<AccountingEntriesDto>(R"({"entries":[{"id":1,"entry_no":1},{"id":2}]})"); }, ReadErrorKind::Missing,
         "entries[1].entryNo"},
        {[] { (void)readRecord<AccountingEntriesDto>(R"({"entries":[{"id":1,"entry_no":1,"lines":[{"debit":10,"credit":0},{"debit":0}]}]})"); },
         ReadErrorKind::Missing, "entries[0].lines[1].credit"},
        {[] { (void)readRecord<AccountingEntriesDto>(R"({"entries":[{"id":1,"entry_no":1,"is_reconciled":"true"}]})"); },
         ReadErrorKind::WrongType, "entries[0].isReconciled"},
        {[] { (void)readRecord<AccountingLedgerDto>(R"({"lines":[{"line_id":1,"entry_id":1,"entry_no":1,"debit":1,"credit":0}]})"); },
         ReadErrorKind::Missing, "lines[0].runningBalance"},
        {[] { (void)readRecord<AccountingLedgerDto>(R"({"lines":[{"line_id":1.5,"entry_id":1,"entry_no":1,"debit":1,"credit":0,"running_balance":1}]})"); },
         ReadErrorKind::WrongType, "lines[0].lineId"},
        {[] { (void)readRecord<AccountingBalanceDto>(R"({"lines":[{"account_number":"512000","debit_total":1,"credit_total":0,"balance":null}]})"); },
         ReadErrorKind::Null, "lines[0].balance"},
        {[] { (void)readOptional<AccountingThirdPartyListDto>(R"({"third_parties":[{"name":"Garage Moreau"}]})"); },
         ReadErrorKind::Missing, "thirdParties[0].id"},
        {[] { (void)readRecord<AccountingAccountListDto>(R"({"accounts":[{"id":1,"class_code":"5"}]})"); },
         ReadErrorKind::WrongType, "accounts[0].classCode"},
        {[] { (void)readOptional<FiscalYearsFullListDto>(R"({"fiscal_years":[{"name":"Exercice 2025"}]})"); },
         ReadErrorKind::Missing, "fiscalYears[0].id"},
        {[] { (void)readRecord<AccountingClassifyResultDto>(R"({"entry_id":129,"entry_no":28,"amount":211.8})"); },
         ReadErrorKind::Missing, "alreadyClassified"},
        {[] { (void)readOptional<AccountingSuggestDto>(R"({"suggestion_confidence":"0.92"})"); },
         ReadErrorKind::WrongType, "suggestionConfidence"},
    };
    for (const auto& c : cases)
        expectReadError(c.read, c.kind, c.path);

    // Every list of these responses is optional: absent differs from empty.
    EXPECT_FALSE(readRecord<AccountingLedgerDto>(R"({"total":0})").lines);
    const auto empty = readRecord<AccountingLedgerDto>(R"({"lines":[]})");
    // Keeps the next line from dereferencing an absent list.
    ASSERT_TRUE(empty.lines);
    EXPECT_TRUE(empty.lines->empty());
    // A body that is just null gives readOptional an empty result, not an error.
    EXPECT_FALSE(readOptional<FiscalYearsFullListDto>("null"));
}

} // namespace
