/*
 * Exercises the strict JSON reader on two small described structs, one nested in the other. Each
 * body goes through readRecord, readList or readOptional, which return a filled value or throw a
 * WireReadError with a kind and a path. The tests compare that kind and path, so a fault deep
 * inside a list has to be reported at its exact place. The key mode decides how member names are
 * matched: snake spellings by default, the names as they stand in Plain mode.
 */
#include "Models/WireReader.hpp"
#include "Models/RecordSupport.hpp"
#include "support/RecordChecks.hpp"

#include <gtest/gtest.h>

#include <cstring>

using namespace vermix::wire;

namespace wiretest {

// The field type decides what a body must hold: lineNo and runningBalance have to be there, while
// label, a std::optional, may be left out or null.
struct Line {
    std::int64_t lineNo = 0;
    double runningBalance = 0;
    std::optional<std::string> label;
};
// The reader learns the fields from this list, so a field added to the struct must be added here
// too. Error paths use these same names.
BOOST_DESCRIBE_STRUCT(Line, (), (lineNo, runningBalance, label))

struct Doc {
    std::int64_t id = 0;
    std::string entryNo;
    double amount = 0;
    // The digit between two letters gives this name more than one snake form: uploaded_via_e2e and
    // uploaded_via_e2_e both reach it.
    bool uploadedViaE2E = false;
    std::optional<double> vatRate;
    std::optional<std::vector<std::string>> tags;
    std::vector<Line> lines;
    // May be absent as a whole, but once present it must be complete: {"line_no":1} fails at
    // firstLine.runningBalance.
    std::optional<Line> firstLine;
};
BOOST_DESCRIBE_STRUCT(Doc, (), (id, entryNo, amount, uploadedViaE2E, vatRate, tags, lines, firstLine))

} // namespace wiretest

using wiretest::Doc;
using wiretest::Line;

namespace {

// Leaves out vat_rate, tags, first_line and the first line's label, so one good body covers
// optional fields both present and absent.
const std::string kValid = R"({"id":7,"entry_no":"VE-001","amount":1250,"uploaded_via_e2e":true,
  "lines":[{"line_no":1,"running_balance":-12.5},{"line_no":2,"running_balance":0.1,"label":"Caisse"}]})";

void expectReadError(const std::string& body, ReadErrorKind kind, const std::string& path)
{
    // Puts the body into the failure message, since the check itself sits in a helper shared by
    // many cases.
    SCOPED_TRACE(body);
    vermix::testing::expectReadError([&] { (void)readRecord<Doc>(body); }, kind, path);
}

TEST(WireRead, ReadsAWholeRecordWithSnakeKeys)
{
    const Doc doc = readRecord<Doc>(kValid);
    EXPECT_EQ(doc.id, 7);
    EXPECT_EQ(doc.entryNo, "VE-001");
    // A number without a fraction is accepted for a double field; the reverse, 7.0 for an integer
    // field, is refused below.
    EXPECT_EQ(doc.amount, 1250.0);
    EXPECT_TRUE(doc.uploadedViaE2E);
    EXPECT_FALSE(doc.vatRate);
    EXPECT_FALSE(doc.tags);
    ASSERT_EQ(doc.lines.size(), 2u);
    EXPECT_EQ(doc.lines[0].runningBalance, -12.5);
    EXPECT_FALSE(doc.lines[0].label);
    EXPECT_EQ(doc.lines[1].label, "Caisse");
}

TEST(WireRead, StrictFailuresCarryKindAndPath)
{
    struct Case {
        const char* what;
        std::string body;
        ReadErrorKind kind;
        const char* path;
    };
    // Each body has a single fault, so the reported path can only mean that one. Nothing is
    // converted: "12.5" is not a number, 1 is not true, and 7.0 is not an integer.
    // 9223372036854775808 is 2^63, one more than a signed 64-bit integer can hold. Indexes count
    // from zero, so the 3 in ["a",3] is tags[1].
    const Case cases[] = {
        {"missing", R"({"id":7,"amount":1,"uploaded_via_e2e":true,"lines":[]})", ReadErrorKind::Missing, "entryNo"},
        {"null", R"({"id":7,"entry_no":null,"amount":1,"uploaded_via_e2e":true,"lines":[]})", ReadErrorKind::Null, "entryNo"},
        {"text for number", R"({"id":7,"entry_no":"a","amount":"12.5","uploaded_via_e2e":true,"lines":[]})", ReadErrorKind::WrongType, "amount"},
        {"number for text", R"({"id":7,"entry_no":12,"amount":1,"uploaded_via_e2e":true,"lines":[]})", ReadErrorKind::WrongType, "entryNo"},
        {"1 for boolean", R"({"id":7,"entry_no":"a","amount":1,"uploaded_via_e2e":1,"lines":[]})", ReadErrorKind::WrongType, "uploadedViaE2E"},
        {"optional of wrong form", R"({"id":7,"entry_no":"a","amount":1,"uploaded_via_e2e":true,"vat_rate":"12.5","lines":[]})", ReadErrorKind::WrongType, "vatRate"},
        {"object for list", R"({"id":7,"entry_no":"a","amount":1,"uploaded_via_e2e":true,"lines":{}})", ReadErrorKind::WrongType, "lines"},
        {"fraction for integer", R"({"id":7.5,"entry_no":"a","amount":1,"uploaded_via_e2e":true,"lines":[]})", ReadErrorKind::WrongType, "id"},
        {"zero fraction for integer", R"({"id":7.0,"entry_no":"a","amount":1,"uploaded_via_e2e":true,"lines":[]})", ReadErrorKind::WrongType, "id"},
        {"integer past 64 bits", R"({"id":9223372036854775808,"entry_no":"a","amount":1,"uploaded_via_e2e":true,"lines":[]})", ReadErrorKind::WrongType, "id"},
        {"text in list of text", R"({"id":7,"entry_no":"a","amount":1,"uploaded_via_e2e":true,"tags":["a",3],"lines":[]})", ReadErrorKind::WrongType, "tags[1]"},
        {"null element", R"({"id":7,"entry_no":"a","amount":1,"uploaded_via_e2e":true,"lines":[null]})", ReadErrorKind::Null, "lines[0]"},
        {"nested optional record", R"({"id":7,"entry_no":"a","amount":1,"uploaded_via_e2e":true,"lines":[],"first_line":{"line_no":1}})", ReadErrorKind::Missing, "firstLine.runningBalance"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        expectReadError(c.body, c.kind, c.path);
    }
}

TEST(WireRead, ABadElementDeepInAListFailsTheWholeBody)
{
    std::string body = R"({"id":1,"entry_no":"a","amount":1,"uploaded_via_e2e":false,"lines":[)";
    for (int i = 0; i < 50; ++i) {
        if (i)
            body += ',';
        // Elements 0 to 48 are complete and only number 49 lacks its balance, so 49 good elements
        // are read before the failure and must not save the body.
        body += i == 49 ? R"({"line_no":49})" : R"({"line_no":)" + std::to_string(i) + R"(,"running_balance":1})";
    }
    body += "]}";
    expectReadError(body, ReadErrorKind::Missing, "lines[49].runningBalance");

    // The same as a bare list body: no partial list reaches the caller.
    const std::string list = R"([{"line_no":1,"running_balance":1},{"line_no":"2","running_balance":1}])";
    try {
        (void)readList<Line>(list);
        FAIL();
    } catch (const WireReadError& e) {
        // A bare list has no field name to start from, so the path begins with the index.
        EXPECT_EQ(e.path(), "[1].lineNo");
    }
}

TEST(WireRead, UnknownMembersAreIgnoredAndOptionalsMayBeNull)
{
    // Unknown members are skipped whatever their shape, nested objects and nulls included. For an
    // optional field, null reads the same as leaving it out.
    const Doc doc = readRecord<Doc>(R"({"extra_field":1,"id":7,"entry_no":"a","amount":1,"uploaded_via_e2e":false,
        "vat_rate":null,"tags":null,"first_line":null,"lines":[],"nested":{"deep":[1,2,{"x":null}]}})");
    EXPECT_FALSE(doc.vatRate);
    EXPECT_FALSE(doc.tags);
    EXPECT_FALSE(doc.firstLine);
}

TEST(WireRead, NamesOfOneFieldInEveryAcceptedSpelling)
{
    for (const char* name : {"uploaded_via_e2e", "uploadedViaE2E", "uploaded_via_e2_e", "UPLOADED_VIA_E2E"}) {
        const std::string body = std::string(R"({"id":1,"entry_no":"a","amount":1,"lines":[],")") + name + R"(":true})";
        EXPECT_TRUE(readRecord<Doc>(body).uploadedViaE2E) << name;
    }
    // These spellings count as unknown members, so the error is Missing for the real field and not
    // a complaint about the key.
    for (const char* name : {"_uploaded_via_e2e", "uploadedviae2e", "UploadedViaE2E"}) {
        const std::string body = std::string(R"({"id":1,"entry_no":"a","amount":1,"lines":[],")") + name + R"(":true})";
        expectReadError(body, ReadErrorKind::Missing, "uploadedViaE2E");
    }
}

TEST(WireRead, NumbersReadExactly)
{
    // Whole numbers read into number fields; 17 significant digits come back bit-identical.
    const char* texts[] = {"12", "0.1", "1234567.8912345678", "-9876543.2109876543", "0.30000000000000004",
                           "2.2250738585072014e-308", "18446744073709551615"};
    for (const char* text : texts) {
        const std::string body = std::string(R"({"line_no":1,"running_balance":)") + text + "}";
        const double got = readRecord<Line>(body).runningBalance;
        // strtod gives the reference value. The last text, 2^64 - 1, has no exact double, so both
        // sides must round it to 2^64.
        const double expected = std::strtod(text, nullptr);
        // Compares the bytes, because == would accept a zero of the wrong sign.
        EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << text;
    }
}

TEST(WireRead, DamagedBodiesFailWithoutCrashing)
{
    // The 300 brackets are balanced, so only the depth can make this text Damaged. Without a limit
    // on nesting it would be a well-formed array where a record is due, which is a WrongType
    // failure.
    std::string deep(300, '[');
    deep += std::string(300, ']');
    // 1e400 is beyond the range of a double, NaN and Infinity are not JSON, and the byte 0xFF
    // cannot occur in UTF-8.
    const std::string bodies[] = {
        "", "not json", "{\"id\":", R"({"line_no":1,"running_balance":1e400})", R"({"line_no":1,"running_balance":NaN})",
        R"({"line_no":1,"running_balance":-Infinity})", deep, "{\"a\":\"\xff\"}",
    };
    for (const auto& body : bodies) {
        try {
            (void)readRecord<Line>(body);
            FAIL() << body;
        } catch (const WireReadError& e) {
            EXPECT_EQ(e.kind(), ReadErrorKind::Damaged);
            // Text that cannot be parsed has no field to blame, so the path stays empty.
            EXPECT_TRUE(e.path().empty());
        }
    }
}

TEST(WireRead, ThreeResponseShapes)
{
    // Only readOptional takes null as an answer. An empty object is not absence: it still throws,
    // because lineNo is missing.
    EXPECT_FALSE(readOptional<Line>("null").has_value());
    EXPECT_EQ(readOptional<Line>(R"({"line_no":3,"running_balance":1})")->lineNo, 3);
    EXPECT_THROW((void)readOptional<Line>("{}"), WireReadError);
    EXPECT_THROW((void)readRecord<Line>("null"), WireReadError);
    EXPECT_THROW((void)readRecord<Line>("[]"), WireReadError);
    EXPECT_THROW((void)readList<Line>("{}"), WireReadError);
    EXPECT_TRUE(readList<Line>("[]").empty());
}

TEST(WireRead, ErrorsNeverCarryValues)
{
    // The wrong type falls on a field whose text must not reach a log. The message has to name the
    // field and leave the text out.
    try {
        (void)readRecord<Doc>(R"({"id":1,"entry_no":"a","amount":"SECRET-IBAN-FR76","uploaded_via_e2e":true,"lines":[]})");
        FAIL();
    } catch (const WireReadError& e) {
        EXPECT_EQ(std::string(e.what()).find("SECRET"), std::string::npos);
        EXPECT_NE(std::string(e.what()).find("amount"), std::string::npos);
    }
}

TEST(WireRead, PlainModeMatchesKeysAsTheyStand)
{
    EXPECT_EQ(readRecord<Line>(R"({"lineNo":4,"runningBalance":2})", KeyMode::Plain).lineNo, 4);
    // In Plain mode a snake key is just an unknown member, so the first declared field, lineNo, is
    // the one reported missing.
    try {
        (void)readRecord<Line>(R"({"line_no":4,"running_balance":2})", KeyMode::Plain);
        FAIL();
    } catch (const WireReadError& e) {
        EXPECT_EQ(e.kind(), ReadErrorKind::Missing);
        EXPECT_EQ(e.path(), "lineNo");
    }
    // A byte-order mark left by an editor in the settings file is skipped.
    EXPECT_EQ(readRecord<Line>("\xEF\xBB\xBF{\"lineNo\":4,\"runningBalance\":2}", KeyMode::Plain).lineNo, 4);
}

} // namespace
