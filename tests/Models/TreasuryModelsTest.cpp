/*
 * Checks the treasury records from three sides: sample bodies must read and agree with one
 * another, labels and identities must have exact spellings, and malformed bodies must fail at a
 * precise path. The label and identity tests set fields directly on default records and compare
 * them with tables of cases. The strict reading test wraps one transaction in a fixed month, so a
 * reported path runs through both list indexes down to the field.
 */
#include "Models/TreasuryModels.hpp"
#include "support/RecordChecks.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace vermix;
using namespace vermix::wire;
using vermix::testing::expectReadError;
using vermix::testing::readsWhole;
using vermix::testing::Shape;

namespace {

TEST(TreasuryModels, SampleBodiesReadWholeAndRoundTrip)
{
    // The shape matches the call used for the same type further down: Record goes with readRecord,
    // Optional with readOptional.
    vermix::testing::checkSampleBodies("treasury", "/api/v1/",
        {
            {"status.json", readsWhole<TreasuryStatusDto, Shape::Record>},
            {"connect-url.json", readsWhole<TreasuryConnectUrlDto, Shape::Record>},
            {"accounts.json", readsWhole<TreasuryAccountsDto, Shape::Optional>},
            {"transactions-grouped.json", readsWhole<TreasuryGroupedDto, Shape::Record>},
            {"forecast.json", readsWhole<TreasuryForecastDto, Shape::Optional>},
            {"recurring.json", readsWhole<TreasuryRecurringDto, Shape::Optional>},
            {"health-ratios.json", readsWhole<TreasuryHealthRatiosDto, Shape::Optional>},
            {"anomalies.json", readsWhole<TreasuryAnomaliesDto, Shape::Record>},
            {"bank-rules.json", readsWhole<BankRulesListDto, Shape::Optional>},
        });
}

TEST(TreasuryModels, SamplesAgreeWithEachOther)
{
    const auto grouped = readRecord<TreasuryGroupedDto>(vermix::testing::readSampleBody("treasury", "transactions-grouped.json"));
    // ASSERT ends the test here, which the lines below depend on because they dereference these
    // optionals.
    ASSERT_TRUE(grouped.months);
    ASSERT_TRUE(grouped.fiscalYear);
    EXPECT_EQ(grouped.fiscalYear->id, 3);
    // Month totals add up, and the last month ends on the account's balance.
    for (const MonthGroupDto& month : *grouped.months) {
        ASSERT_TRUE(month.transactions);
        EXPECT_EQ(month.count, std::int64_t(month.transactions->size())) << month.identity();
        double net = 0;
        for (const auto& t : *month.transactions)
            net += t.amount;
        // Both sides are rounded to whole cents because sums of doubles drift: 0.1 + 0.2 gives
        // 0.30000000000000004, which still rounds to 30 cents.
        EXPECT_EQ(std::llround(net * 100), std::llround(month.net * 100)) << month.identity();
        // Debits are held as a positive figure, so credits of 0 and debits of 10 make a net of
        // -10.
        EXPECT_EQ(std::llround((month.credits - month.debits) * 100), std::llround(month.net * 100)) << month.identity();
    }
    // Relies on the sample holding at least one month, with the latest one last. Nothing is added
    // up here, so the two doubles can be compared exactly.
    EXPECT_EQ(grouped.months->back().endBalance, grouped.currentBalance);
    // 2^53 + 101: kept exactly.
    EXPECT_EQ(grouped.months->back().transactions->at(3).bridgeTransactionId, 9007199254741093);

    const auto anomalies = readRecord<TreasuryAnomaliesDto>(vermix::testing::readSampleBody("treasury", "anomalies.json"));
    ASSERT_TRUE(anomalies.anomalies);
    for (const AnomalyDto& anomaly : *anomalies.anomalies) {
        // The id and the amount must match on the same transaction; the right id with another
        // amount does not count.
        bool found = false;
        // The transaction lists are dereferenced without a check because the loop above has
        // already ended the test if one was absent.
        for (const auto& month : *grouped.months)
            for (const auto& t : *month.transactions)
                found = found || (t.identity() == anomaly.identity() && t.amount == anomaly.amount);
        EXPECT_TRUE(found) << anomaly.transactionId;
    }

    const auto accounts = readOptional<TreasuryAccountsDto>(vermix::testing::readSampleBody("treasury", "accounts.json"));
    ASSERT_TRUE(accounts && accounts->accounts);
    EXPECT_EQ(accounts->accounts->at(0).balanceLabel(), "48250.37 EUR");
}

TEST(TreasuryModels, BalanceLabel)
{
    struct Case {
        std::optional<double> balance;
        std::optional<std::string> currency;
        const char* label;
    };
    // Balances show two decimals with a point and no thousands separator. A missing currency falls
    // back to the euro sign, while a missing balance gives the dash alone, even when a currency is
    // known.
    const Case cases[] = {
        {1234.5, "EUR", "1234.50 EUR"},
        {1234.5, std::nullopt, "1234.50 €"},
        {-80.1, std::nullopt, "-80.10 €"},
        {0.0, std::nullopt, "0.00 €"},
        {48250.37, "EUR", "48250.37 EUR"},
        {1000000, "EUR", "1000000.00 EUR"},
        {12.5, "", "12.50 "},
        {std::nullopt, "EUR", "—"},
        {std::nullopt, std::nullopt, "—"},
    };
    for (const auto& c : cases) {
        BridgeAccountDto account;
        account.balance = c.balance;
        account.currency = c.currency;
        EXPECT_EQ(account.balanceLabel(), c.label);
    }
}

TEST(TreasuryModels, AmountLabel)
{
    struct Case {
        double amount;
        std::optional<std::string> currency;
        const char* label;
    };
    // Zero and positive amounts get a plus sign. The two awkward cases differ under a comparison
    // with zero: -0.0 < 0 is false and -0.004 < 0 is true, whereas the sign bit is set in both.
    // Printing -0.0 directly would bring its own minus along.
    const Case cases[] = {
        {42, "EUR", "+42.00 EUR"},
        {-15.5, std::nullopt, "-15.50 €"},
        {-15.5, "EUR", "-15.50 EUR"},
        {0, std::nullopt, "+0.00 €"},
        // A negative zero is zero: not "+-0.00 €".
        {-0.0, std::nullopt, "+0.00 €"},
        // A tiny debit keeps its minus, as the number itself carries it.
        {-0.004, std::nullopt, "-0.00 €"},
        {4200, "EUR", "+4200.00 EUR"},
        {-2980.55, "EUR", "-2980.55 EUR"},
    };
    for (const auto& c : cases) {
        BridgeTransactionDto transaction;
        transaction.amount = c.amount;
        transaction.currency = c.currency;
        EXPECT_EQ(transaction.amountLabel(), c.label) << c.amount;
    }
}

TEST(TreasuryModels, MonthTitleAndIdentity)
{
    struct Case {
        std::int64_t year;
        std::int64_t month;
        std::optional<std::string> label;
        const char* title;
        const char* identity;
    };
    // A label that is present wins over the month/year fallback. The identity ignores the label
    // and puts the year first, without padding the month, so it is no sort key: as text, 2025-12
    // comes before 2025-3.
    const Case cases[] = {
        {2025, 3, "Mars 2025", "Mars 2025", "2025-3"},
        {2025, 3, "", "", "2025-3"},
        {2025, 3, std::nullopt, "3/2025", "2025-3"},
        {2025, 12, std::nullopt, "12/2025", "2025-12"},
    };
    for (const auto& c : cases) {
        MonthGroupDto month;
        month.year = c.year;
        month.month = c.month;
        month.label = c.label;
        EXPECT_EQ(month.labelText(), c.title);
        EXPECT_EQ(month.identity(), c.identity);
    }
}

TEST(TreasuryModels, ComputedIdentities)
{
    struct ForecastCase {
        std::optional<std::string> date;
        std::optional<std::string> label;
        double amount;
        const char* identity;
    };
    // Date, label and amount are joined without a separator, and a missing part adds nothing. The
    // amount keeps at least one decimal (-1200 becomes -1200.0) and as many as it needs (8400.25).
    // Unlike in amountLabel, negative zero keeps its sign here.
    const ForecastCase forecasts[] = {
        {"2025-04-10", "Loyer", -1200, "2025-04-10Loyer-1200.0"},
        {"2025-04-25", "Salaires avril 2025", -9870, "2025-04-25Salaires avril 2025-9870.0"},
        {"2025-05-12", "Hôtel des Alpes", 8400.25, "2025-05-12Hôtel des Alpes8400.25"},
        {std::nullopt, "Loyer", 0.1, "Loyer0.1"},
        {std::nullopt, std::nullopt, 0, "0.0"},
        {std::nullopt, std::nullopt, -0.0, "-0.0"},
    };
    for (const auto& c : forecasts) {
        ForecastEventDto event;
        event.date = c.date;
        event.label = c.label;
        event.amount = c.amount;
        // Set to show that the kind does not enter the identity.
        event.kind = "recurring";
        EXPECT_EQ(event.identity(), c.identity);
    }

    struct SeriesCase {
        std::optional<std::string> label;
        std::optional<std::string> next;
        const char* identity;
    };
    // The label comes first, then the next expected date, again with no separator.
    const SeriesCase series[] = {
        {"Loyer", "2025-05-01", "Loyer2025-05-01"},
        {"Loyer", std::nullopt, "Loyer"},
        {std::nullopt, "2025-05-01", "2025-05-01"},
        {std::nullopt, std::nullopt, ""},
    };
    for (const auto& c : series) {
        RecurringSeriesDto s;
        s.label = c.label;
        s.nextExpectedDate = c.next;
        // The average is filled in but must not appear in the identity, so a changed average
        // leaves the series the same item.
        s.averageAmount = -1850;
        EXPECT_EQ(s.identity(), c.identity);
    }

    // Stored identities.
    EXPECT_EQ(readRecord<AnomalyDto>(R"({"transaction_id":50215,"amount":-374.88})").identity(), 50215);
    EXPECT_EQ(readRecord<BankRuleDto>(R"({"id":4})").identity(), 4);
    // The identity is the record's own id and not bridge_account_id, which here is also too large
    // for 32 bits.
    EXPECT_EQ(readRecord<BridgeAccountDto>(R"({"id":1,"bridge_account_id":38492017563})").identity(), 1);
}

TEST(TreasuryModels, StrictReading)
{
    // TX marks the place of the transaction. The search is case sensitive, so the key transactions
    // is not taken for it.
    const std::string month = R"({"year":2025,"month":3,"net":-10,"credits":0,"debits":10,"end_balance":48250.37,"count":1,"transactions":[TX]})";
    const auto groupedWith = [&](const std::string& transaction) {
        // Edits a copy, so that each call starts again from the untouched month.
        std::string m = month;
        m.replace(m.find("TX"), 2, transaction);
        return R"({"account_id":1,"months":[)" + m + "]}";
    };

    // 2^53 + 1 is kept exactly; beyond the signed 64-bit range fails.
    const auto exact = readRecord<TreasuryGroupedDto>(groupedWith(R"({"id":1,"bridge_transaction_id":9007199254740993,"amount":-10})"));
    EXPECT_EQ(exact.months->at(0).transactions->at(0).bridgeTransactionId, 9007199254740993);

    struct Case {
        std::string body;
        ReadErrorKind kind;
        const char* path;
    };
    // The first id is 2^63, one more than the largest signed 64-bit value. The number 1 is not
    // taken as true for is_future. The last body shows that fiscal_year may be left out
    // altogether, as in groupedWith, but must have an id once it is there.
    const Case cases[] = {
        {groupedWith(R"({"id":1,"bridge_transaction_id":9223372036854775808,"amount":-10})"), ReadErrorKind::WrongType,
         "months[0].transactions[0].bridgeTransactionId"},
        {groupedWith(R"({"id":1,"bridge_transaction_id":7})"), ReadErrorKind::Missing, "months[0].transactions[0].amount"},
        {groupedWith(R"({"id":1,"bridge_transaction_id":7,"amount":-10,"is_future":1})"), ReadErrorKind::WrongType,
         "months[0].transactions[0].isFuture"},
        {R"({"months":[{"year":2025,"month":3,"net":0,"credits":0,"debits":0,"count":0}]})", ReadErrorKind::Missing, "months[0].endBalance"},
        {R"({"fiscal_year":{"name":"Exercice 2025","status":"open"}})", ReadErrorKind::Missing, "fiscalYear.id"},
    };
    for (const auto& c : cases)
        expectReadError([&] { (void)readRecord<TreasuryGroupedDto>(c.body); }, c.kind, c.path);

    // An id in quotes is refused too, although its digits would fit the field.
    expectReadError([] { (void)readRecord<TreasuryAnomaliesDto>(R"({"anomalies":[{"type":"duplicate","transaction_id":"50215","amount":-374.88}]})"); },
                    ReadErrorKind::WrongType, "anomalies[0].transactionId");
    expectReadError([] { (void)readOptional<TreasuryForecastDto>(R"({"days":90,"events":[{"date":"2025-04-25","label":"Salaires"}]})"); },
                    ReadErrorKind::Missing, "events[0].amount");
    expectReadError([] { (void)readRecord<TreasuryStatusDto>(R"({"bridge_uuid":"3f9c2a7e","account_count":1})"); },
                    ReadErrorKind::Missing, "connected");

    // connected alone is enough for a status; the other three fields stay unset.
    const auto onlyConnected = readRecord<TreasuryStatusDto>(R"({"connected":false})");
    EXPECT_FALSE(onlyConnected.connected);
    EXPECT_FALSE(onlyConnected.bridgeUuid);
    EXPECT_FALSE(onlyConnected.bridgeEmail);
    EXPECT_FALSE(onlyConnected.accountCount);

    // Absent lists stay apart from empty ones, and both write back as they came.
    const auto absent = readOptional<TreasuryAccountsDto>("{}");
    ASSERT_TRUE(absent);
    EXPECT_FALSE(absent->accounts);
    EXPECT_EQ(writeRecord(*absent), "{}");
    const auto empty = readOptional<TreasuryAccountsDto>(R"({"accounts":[]})");
    ASSERT_TRUE(empty && empty->accounts);
    EXPECT_EQ(writeRecord(*empty), R"({"accounts":[]})");
    EXPECT_FALSE(readOptional<BankRulesListDto>("null"));
}

} // namespace
