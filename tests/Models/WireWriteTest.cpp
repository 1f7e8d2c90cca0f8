/*
 * Checks the JSON writer, mostly by reading its text back with the reader and comparing the two
 * records. The exact text is pinned where layout matters: declaration order, key spelling, and
 * what is left out. Numbers get the most care, because a double must come back unchanged and its
 * text must be a literal that the reader accepts. Values that JSON cannot express make the write
 * throw with the path of the field.
 */
#include "Models/WireReader.hpp"
#include "Models/WireWriter.hpp"
#include "Models/RecordSupport.hpp"
#include "support/RecordCompare.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vermix::wire;

namespace writetest {

struct Inner {
    std::string thirdPartyName;
};
BOOST_DESCRIBE_STRUCT(Inner, (), (thirdPartyName))

struct Outer {
    std::int64_t entryNo = 0;
    double amount = 0;
    std::optional<std::string> note;
    std::vector<Inner> parties;
    std::optional<std::vector<std::int64_t>> lineIds;
    // The keys of this map are data and not field names, so the snake mode leaves them alone:
    // fiscalYearId is written as it stands.
    std::map<std::string, std::string> filters;
    bool isReconciled = false;
};
BOOST_DESCRIBE_STRUCT(Outer, (), (entryNo, amount, note, parties, lineIds, filters, isReconciled))

} // namespace writetest

using writetest::Inner;
using writetest::Outer;

namespace {

TEST(WireWrite, CompactDeclarationOrderAndSnakeKeys)
{
    // note and lineIds stay unset and so do not appear in the text. The whole amount 1250 is
    // written without a fraction.
    Outer o;
    o.entryNo = 12;
    o.amount = 1250;
    o.parties = {{"Dupont SARL"}};
    o.filters = {{"fiscalYearId", "3"}};
    EXPECT_EQ(writeRecord(o),
              R"({"entry_no":12,"amount":1250,"parties":[{"third_party_name":"Dupont SARL"}],"filters":{"fiscalYearId":"3"},"is_reconciled":false})");
    EXPECT_EQ(writeRecord(o, KeyMode::Plain),
              R"({"entryNo":12,"amount":1250,"parties":[{"thirdPartyName":"Dupont SARL"}],"filters":{"fiscalYearId":"3"},"isReconciled":false})");
}

TEST(WireWrite, AbsentOptionalsAreLeftOutAndEmptyListsWritten)
{
    Outer o;
    const std::string absent = writeRecord(o);
    EXPECT_EQ(absent.find("note"), std::string::npos);
    EXPECT_EQ(absent.find("line_ids"), std::string::npos);
    EXPECT_EQ(absent.find("null"), std::string::npos);
    EXPECT_NE(absent.find(R"("parties":[])"), std::string::npos);

    // An optional holding an empty text or an empty list counts as present, which lets a receiver
    // tell "cleared" from "not sent".
    o.note = "";
    o.lineIds = std::vector<std::int64_t> {};
    const std::string present = writeRecord(o);
    EXPECT_NE(present.find(R"("note":"")"), std::string::npos);
    EXPECT_NE(present.find(R"("line_ids":[])"), std::string::npos);
}

TEST(WireWrite, NonFiniteNumbersFailTheWrite)
{
    // JSON has no notation for NaN or the infinities, so the writer throws instead of producing
    // text that the reader would call Damaged.
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
        Outer o;
        o.amount = bad;
        try {
            (void)writeRecord(o);
            FAIL();
        } catch (const WireWriteError& e) {
            EXPECT_EQ(e.path(), "amount");
        }
    }
}

TEST(WireWrite, TextsAreEscapedAndReadBackUnchanged)
{
    Outer o;
    // Covers a quote, a backslash, named control characters, one without a short escape, and
    // multi-byte UTF-8. The space after \x01 also ends the hex escape.
    o.note = std::string("Guillemet \" barre \\ ligne\nfin\t\x01 é — €/");
    o.parties = {{"L'Atelier « Vert »"}};
    const Outer back = readRecord<Outer>(writeRecord(o));
    EXPECT_TRUE(vermix::testing::sameValue(o, back));
}

TEST(WireWrite, NumbersReadBackBitIdentical)
{
    // The literal 9007199254740993.0 is 2^53 + 1, which a double cannot hold, so the value under
    // test is already 9007199254740992.
    for (double v : {0.1, -0.0, 1e-7, 123456789.12345678, 1e300, -2.5e-300, 9007199254740993.0, 0.30000000000000004}) {
        Outer o;
        o.amount = v;
        const Outer back = readRecord<Outer>(writeRecord(o));
        EXPECT_TRUE(vermix::testing::sameValue(o.amount, back.amount)) << v;
    }
}

// Whole doubles around and beyond the 64-bit integers: the reader refuses an
// integer literal outside them, so the writer must never produce one.
TEST(WireWrite, WholeNumbersBeyondTheIntegersReadBack)
{
    // Both powers are exact doubles and lie one past the largest signed and unsigned 64-bit
    // integers. nextafter adds their neighbours: just below 2^64 the step is 2048, just above it
    // 4096.
    const double twoTo63 = 9223372036854775808.0;
    const double twoTo64 = 2 * twoTo63;
    const double cases[] = {
        twoTo64, std::nextafter(twoTo64, 0.0), std::nextafter(twoTo64, 1e300), twoTo63, std::nextafter(twoTo63, 0.0),
        -twoTo63, std::nextafter(-twoTo63, 0.0), std::nextafter(-twoTo63, -1e300), 1e19, 1e20, 123456789e15,
        -1e19, std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest(), 9007199254740992.0, 1e16,
    };
    for (double v : cases) {
        Outer o;
        o.amount = v;
        const std::string text = writeRecord(o);
        try {
            const Outer back = readRecord<Outer>(text);
            EXPECT_TRUE(vermix::testing::sameValue(o.amount, back.amount)) << text;
        } catch (const WireReadError& e) {
            // Catching the error here keeps the loop going, so one run shows each value whose text
            // the reader refuses.
            ADD_FAILURE() << text << ": " << e.what();
        }
    }
    Outer o;
    o.amount = twoTo64;
    // Written out as 18446744073709551616 this would be an integer literal one past the unsigned
    // range. The fraction and exponent make it a floating-point literal, and the comma in the
    // pattern pins where the number ends.
    EXPECT_NE(writeRecord(o).find("\"amount\":1.8446744073709552e+19,"), std::string::npos) << writeRecord(o);
}

} // namespace
