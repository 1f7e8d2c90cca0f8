// The treasury's pure rules on hand-made tables: the filter query, typed
// amounts, the classification date, booked ids from source references, the
// default fiscal year, and the to-classify list with its card texts.

#include "Models/NumberText.hpp"
#include "ViewModels/Treasury/PendingTransactions.hpp"
#include "ViewModels/Treasury/TransactionFilters.hpp"
#include "ViewModels/TypedAmount.hpp"
#include "support/TypedNumberCases.hpp"

#include <gtest/gtest.h>

namespace vermix {
namespace {

using namespace treasury;

// Feeds tables of inputs to the treasury's free functions and compares the results, without a
// server or a view model. Typed filter texts become a query suffix, entry dates and source
// references are put in one form or rejected, and a list of fiscal years yields a default choice.
// The last two tests thin out month groups by the ids already booked and check the texts shown on
// the cards. The current day is passed in as a value, so no result depends on the clock.
TEST(TransactionFilters, TheQueryEncodesTheSearchAsOneValueAndWritesBoundsInShortestForm)
{
    // The active flag is kept apart from the query because they can differ: "abc" as a minimum
    // adds no parameter but still counts as an active filter, while a search of blanks does
    // neither.
    struct Case {
        QString search, min, max, query;
        bool active;
    };
    // Outer blanks are dropped, including the no-break and ideographic spaces, but a final line
    // feed is kept and sent as %0A. Characters with a meaning in a query, such as & = + # and %,
    // are escaped so that they stay inside the search value. Bounds keep at least one decimal:
    // "100" becomes 100.0 and "12,5" becomes 12.5.
    const Case cases[] = {
        {"", "", "", "", false},
        {"   \t ", "", "", "", false},
        {QStringLiteral("\u00A0\u202F\u3000"), "", "", "", false},
        {QStringLiteral("\u00A0loyer\u202F"), "", "", "&search=loyer", true},
        {"loyer sci", "", "", "&search=loyer%20sci", true},
        {"R&D", "", "", "&search=R%26D", true},
        {"a=b+c#d", "", "", "&search=a%3Db%2Bc%23d", true},
        {"100%", "", "", "&search=100%25", true},
        {"café", "", "", "&search=caf%C3%A9", true},
        {"ligne\n", "", "", "&search=ligne%0A", true},
        {"", "12,5", "", "&minAmount=12.5", true},
        {"", "100", "", "&minAmount=100.0", true},
        {"", "1 000 €", "", "&minAmount=1000.0", true},
        {"", "-50", "", "&minAmount=-50.0", true},
        {"", "abc", "", "", true},
        {"", "", "x", "", true},
        {"Garage", "5", "50", "&search=Garage&minAmount=5.0&maxAmount=50.0", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(filterQueryParams(c.search, c.min, c.max), c.query) << c.search.toStdString() << c.min.toStdString();
        EXPECT_EQ(hasActiveFilters(c.search, c.min, c.max), c.active) << c.search.toStdString();
    }
}

TEST(TransactionFilters, BoundsReadEveryTypedAmountAsTheSharedReaderDoes)
{
    for (const auto& c : testing::typedAmountCases()) {
        // A text without a value, whether empty or unreadable, must leave the parameter out
        // altogether.
        const QString expected = c.value ? QStringLiteral("&minAmount=") + qstr(numtext::shortest(*c.value)) : QString();
        EXPECT_EQ(filterQueryParams({}, c.text, {}), expected) << c.text.toStdString();
    }
}

TEST(TransactionFilters, TheEntryDateIsWrittenInIsoFromEitherFormOrCutToTenCharacters)
{
    const QDate today(2025, 4, 20);
    // A day-first date is turned round, and a missing or empty one becomes today. Text that is no
    // date passes through, cut to ten characters: the timestamp loses its time, "hier" is short
    // enough to stay whole, and 31/02/2025 stays as typed because that day does not exist.
    const std::pair<std::optional<std::string>, QString> cases[] = {
        {"2025-03-14", "2025-03-14"},
        {"14/03/2025", "2025-03-14"},
        {std::nullopt, "2025-04-20"},
        {"", "2025-04-20"},
        {"2025-03-14T10:22:00Z", "2025-03-14"},
        {"hier", "hier"},
        {"31/02/2025", "31/02/2025"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(normalizedDate(text, today), expected) << text.value_or("<none>");
}

TEST(TransactionFilters, BookedIdsAreReadFromBridgeReferencesOnly)
{
    // The prefix may be missing and a sign is accepted, but all the rest must be a number: "12a"
    // and " 12" give nothing. 38920451772 does not fit in 32 bits, so ids need 64. The twenty
    // nines exceed even that and give no id instead of a wrapped one.
    const std::pair<std::optional<std::string>, std::optional<std::int64_t>> cases[] = {
        {"bridge:123", 123},
        {"123", 123},
        {"bridge:+7", 7},
        {"bridge:-3", -3},
        {"bridge:38920451772", 38920451772},
        {"bridge:", std::nullopt},
        {"bridge:12a", std::nullopt},
        {"bridge: 12", std::nullopt},
        {"other:5", std::nullopt},
        {"bridge-tx-38920467509", std::nullopt},
        {"bridge:99999999999999999999", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& [ref, id] : cases)
        EXPECT_EQ(bookedTransactionId(ref), id) << ref.value_or("<none>");
}

TEST(TransactionFilters, TheDefaultYearIsTheLatestOpenOneElseAllYears)
{
    // Without a name the helper makes one from the id: id 7 becomes "Exercice 2007".
    const auto year = [](std::int64_t id, std::optional<std::string> status, std::optional<std::string> start,
                         std::optional<std::string> name = std::nullopt) {
        FiscalYearDto y;
        y.id = id;
        y.name = name ? name : std::optional<std::string>("Exercice " + std::to_string(2000 + id));
        y.status = std::move(status);
        y.startDate = std::move(start);
        return y;
    };
    struct Case {
        std::vector<FiscalYearDto> years;
        std::int64_t expected;
    };
    // Only open years compete, and the latest start wins: in the second case year 5 starts later
    // but is closed, so 4 is chosen. Equal starts keep the first one listed, a missing start loses
    // to a real one, and a missing status does not count as open. Id 0 is the entry for all years.
    const Case cases[] = {
        {{year(2, "closed", "2024-01-01"), year(3, "open", "2025-01-01")}, 3},
        {{year(3, "open", "2024-01-01"), year(4, "open", "2025-01-01"), year(5, "closed", "2026-01-01")}, 4},
        {{year(3, "open", "2025-01-01"), year(4, "open", "2025-01-01")}, 3},
        {{year(3, "open", std::nullopt), year(4, "open", "2019-01-01")}, 4},
        {{year(3, "closed", "2025-01-01"), year(4, std::nullopt, "2026-01-01")}, 0},
        {{}, 0},
    };
    for (const auto& c : cases) {
        const auto options = fiscalYearOptions(c.years);
        EXPECT_EQ(options.front().name, "Tous les exercices");
        EXPECT_EQ(defaultFiscalYear(options, c.years).id, c.expected);
    }
    EXPECT_EQ(fiscalYearOptions({year(7, "open", "2025-01-01", std::nullopt)})[1].name, "Exercice 2007");
    // Built without the helper, so the name is really absent and the option's text falls back to
    // the id.
    FiscalYearDto unnamed;
    unnamed.id = 9;
    EXPECT_EQ(fiscalYearOptions({unnamed})[1].name, "Exercice 9");
}

TEST(PendingTransactions, BookedTransactionsLeaveTheirCardAndEmptyCardsLeaveTheList)
{
    const auto tx = [](std::int64_t bridgeId) {
        BridgeTransactionDto t;
        t.id = bridgeId;
        t.bridgeTransactionId = bridgeId;
        return t;
    };
    MonthGroupDto march;
    march.year = 2025;
    march.month = 3;
    // Deliberately different from the three transactions listed, so a label taken from this figure
    // could not read "2 opérations".
    march.count = 40;
    march.transactions = std::vector {tx(1), tx(2), tx(3)};
    MonthGroupDto february;
    february.year = 2025;
    february.month = 2;
    february.transactions = std::vector {tx(4)};
    MonthGroupDto january; // no list at all
    january.year = 2025;
    january.month = 1;
    const std::vector<MonthGroupDto> groups {march, february, january};

    // March loses 2 and keeps 1 and 3 in order. February loses its only transaction and January
    // never had a list, so both disappear.
    const auto months = pendingMonths(groups, {2, 4});
    ASSERT_EQ(months.size(), 1u);
    EXPECT_EQ(months[0].group->identity(), "2025-3");
    ASSERT_EQ(months[0].pending.size(), 2u);
    EXPECT_EQ(months[0].pending[0]->bridgeTransactionId, 1);
    EXPECT_EQ(months[0].pending[1]->bridgeTransactionId, 3);
    EXPECT_EQ(countLabel(months[0].pending.size()), QStringLiteral("2 opérations"));
    EXPECT_EQ(countLabel(1), QStringLiteral("1 opération"));
    // French uses the singular for zero.
    EXPECT_EQ(countLabel(0), QStringLiteral("0 opération"));
    EXPECT_TRUE(pendingMonths(groups, {1, 2, 3, 4}).empty());
}

TEST(PendingTransactions, CardTextsFollowTheirFormats)
{
    EXPECT_EQ(netText(1250.5), QStringLiteral("+1250.50 €"));
    EXPECT_EQ(netText(-80), QStringLiteral("-80.00 €"));
    EXPECT_EQ(netText(0), QStringLiteral("+0.00 €"));
    // Negative zero must not show a minus sign.
    EXPECT_EQ(netText(-0.0), QStringLiteral("+0.00 €"));
    EXPECT_EQ(netText(-12.5), QStringLiteral("-12.50 €"));
    EXPECT_EQ(endBalanceText(1234.567), QStringLiteral("Solde : 1234.57 €"));
    EXPECT_EQ(titleCased(QStringLiteral("mars 2025")), QStringLiteral("Mars 2025"));
    // Letters after the first of each word are lowered, accented ones included.
    EXPECT_EQ(titleCased(QStringLiteral("ÉTÉ indien")), QStringLiteral("Été Indien"));
    MonthGroupDto unlabelled;
    unlabelled.year = 2025;
    unlabelled.month = 3;
    EXPECT_EQ(titleCased(QString::fromStdString(unlabelled.labelText())), QStringLiteral("3/2025"));
    BridgeTransactionDto none;
    EXPECT_EQ(transactionDescription(none), QStringLiteral("(sans libellé)"));
}

} // namespace
} // namespace vermix
