// Long lists (their result buffers set up in one go): the result and the
// reported failure must be exactly those of each item read on its own.

#include "Models/WireReader.hpp"
#include "Models/WireWriter.hpp"
#include "support/RecordCompare.hpp"

#include <gtest/gtest.h>

#include <map>

using namespace vermix::wire;

namespace largelist {

struct Tag {
    std::string code;
    std::optional<double> weight;
};
BOOST_DESCRIBE_STRUCT(Tag, (), (code, weight))

struct Row {
    std::int64_t rowId = 0;
    std::optional<std::string> label;
    double amount = 0;
    bool settled = false;
    std::vector<Tag> tags;
    std::optional<std::map<std::string, std::string>> extras;
};
// Boost.Describe finds this list by argument-dependent lookup, so the macro must stand in the
// struct's own namespace. Members appear in bodies in snake case: rowId is row_id.
BOOST_DESCRIBE_STRUCT(Row, (), (rowId, label, amount, settled, tags, extras))

struct Page {
    std::optional<std::int64_t> total;
    std::vector<Row> rows;
};
// total may be left out; the failure test sends a page with rows alone.
BOOST_DESCRIBE_STRUCT(Page, (), (total, rows))

// A page whose list is followed by other members.
struct NotedPage {
    std::vector<Row> rows;
    std::optional<std::string> note;
    std::vector<Tag> tags;
};
BOOST_DESCRIBE_STRUCT(NotedPage, (), (rows, note, tags))

} // namespace largelist

using largelist::NotedPage;
using largelist::Page;
using largelist::Row;
using largelist::Tag;

namespace {

// The failure cases name fixed positions up to 19'999 and one page body spells out 20000, so a
// change here has to reach those too.
constexpr std::size_t kRows = 20'000;

// Builds a row from its index alone, so expected rows and their texts can be made again at will.
// Row 5, for example, has id -2965, the label "Règlement n° 5", the amount -104.05, the tags T5
// without weight and T6 with 0.5, and extras.
Row makeRow(std::size_t i)
{
    Row row;
    row.rowId = std::int64_t(i) * 7 - 3000;
    switch (i % 4) {
    case 0: break; // no label
    case 1: row.label = "Règlement n° " + std::to_string(i); break; // past the small-string size
    case 2: row.label = "VE"; break;
    default: row.label = "ligne \"" + std::to_string(i) + "\"\n\ttabulée"; break;
    }
    // Gives cents from -500.00 to 500.02. The cast to a signed type must come before the
    // subtraction, as an unsigned value below 50'000 would wrap around.
    row.amount = double(std::int64_t(i * 7919 % 100'003) - 50'000) / 100.0;
    // Settled rows are those without tags, since both follow i % 3; a case that damages a tag
    // needs an index not divisible by 3.
    row.settled = i % 3 == 0;
    for (std::size_t t = 0; t < i % 3; ++t)
        row.tags.push_back({"T" + std::to_string(i + t), t == 0 ? std::optional<double>() : 0.5 * double(t)});
    if (i % 5 == 0)
        row.extras = std::map<std::string, std::string> {{"source", "import"}, {"n", std::to_string(i)}};
    return row;
}

std::vector<Row> makeRows()
{
    std::vector<Row> rows;
    rows.reserve(kRows);
    for (std::size_t i = 0; i < kRows; ++i)
        rows.push_back(makeRow(i));
    return rows;
}

// The body of a list whose items are the given texts.
std::string listBody(const std::vector<std::string>& items)
{
    // Joined by hand so that damaged and null items go in exactly as given. No items give [].
    std::string body = "[";
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i)
            body += ',';
        body += items[i];
    }
    body += ']';
    return body;
}

std::vector<std::string> itemTexts(const std::vector<Row>& rows)
{
    // One text for each row, so a test can alter a single item before the list is joined.
    std::vector<std::string> texts;
    texts.reserve(rows.size());
    for (const Row& row : rows)
        texts.push_back(writeRecord(row));
    return texts;
}

void replaceFirst(std::string& text, std::string_view from, std::string_view to)
{
    const auto at = text.find(from);
    // A failed ASSERT leaves this function but not the calling test, which goes on with the text
    // unchanged.
    ASSERT_NE(at, std::string::npos) << text;
    text.replace(at, from.size(), to);
}

TEST(WireLargeList, ReadsWhatEachItemReadsAlone)
{
    std::vector<Row> expected = makeRows();
    std::vector<std::string> texts = itemTexts(expected);
    // Some items name a member twice (the last one wins) or spell a name another way.
    for (std::size_t i = 0; i < kRows; i += 97) {
        // The extra members go in front, so the row's own amount follows and wins over -1. The
        // label gets one more copy before the closing brace, which makes "dernier" the last even
        // for rows that had no label.
        replaceFirst(texts[i], "{", R"({"amount":-1,"label":"premier",)");
        texts[i].insert(texts[i].size() - 1, R"(,"label":"dernier")");
        expected[i].label = "dernier";
    }
    for (std::size_t i = 5; i < kRows; i += 101)
        replaceFirst(texts[i], R"("row_id")", R"("rowId")");

    const std::string body = listBody(texts);
    for (int round = 0; round < 3; ++round) {
        const std::vector<Row> rows = readList<Row>(body);
        ASSERT_EQ(rows.size(), kRows);
        for (std::size_t i = 0; i < kRows; ++i) {
            // ASSERT stops at the first difference, which avoids thousands of messages when the
            // whole list is off.
            ASSERT_TRUE(vermix::testing::sameValue(rows[i], expected[i])) << "item " << i;
            // Reading each item alone in all three rounds would cost a lot, so about one in 211 is
            // taken.
            if (i % 211 == 0) { // the item read on its own, as the sequential read does
                ASSERT_TRUE(vermix::testing::sameValue(rows[i], readRecord<Row>(texts[i]))) << "item " << i;
            }
        }
    }

    // The same list inside a record.
    const Page page = readRecord<Page>(R"({"total":20000,"rows":)" + body + "}");
    ASSERT_EQ(page.rows.size(), kRows);
    EXPECT_TRUE(vermix::testing::sameValue(page.rows, expected));
}

// Outer lists are sized from the bytes of their first item and the bytes
// left in the body, which can be far off either way; the items must not be.
TEST(WireLargeList, ReadsEveryItemWhateverTheFirstOneSuggests)
{
    struct Case {
        const char* name;
        std::size_t rows;
        std::size_t firstLabel; // the first row's label length
        std::size_t noteBytes;  // what follows the list in the page
    };
    // A long first item makes the list look shorter than it is, and a long note makes it look
    // longer. If a first item took 100 bytes with 4'000'000 bytes left, the guess would be 40'000
    // items where there are 3.
    const Case cases[] = {
        {"a long first item", 5000, 20'000, 0},
        {"a short first item, a long note after", 3, 0, 4'000'000},
        {"many items, a long note after", 20'000, 0, 4'000'000},
        {"one item", 1, 10, 100},
        {"no item", 0, 0, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Row> rows;
        for (std::size_t i = 0; i < c.rows; ++i)
            rows.push_back(makeRow(i));
        // front() is undefined on an empty vector, which the last case has.
        if (!rows.empty())
            rows.front().label = std::string(c.firstLabel, 'x');
        NotedPage page;
        page.rows = rows;
        page.note = std::string(c.noteBytes, 'n');
        page.tags = {{"fin", 1.0}};
        const std::string body = writeRecord(page);

        const NotedPage read = readRecord<NotedPage>(body);
        ASSERT_EQ(read.rows.size(), rows.size());
        EXPECT_TRUE(vermix::testing::sameValue(read.rows, rows));
        EXPECT_EQ(read.note, page.note);
        EXPECT_TRUE(vermix::testing::sameValue(read.tags, page.tags));
        // An estimate far above the count is given back.
        EXPECT_LE(read.rows.capacity(), rows.size() + rows.size() / 2 + 64);

        // Without the page there is no note behind the list, so the guess rests on the rows alone.
        const std::vector<Row> list = readList<Row>(writeRecord(rows));
        EXPECT_TRUE(vermix::testing::sameValue(list, rows));
        EXPECT_LE(list.capacity(), rows.size() + rows.size() / 2 + 64);
    }
}

TEST(WireLargeList, ReportsTheLowestFailingIndexWithItsPath)
{
    // One edit to the text of one item; a from of "*" replaces the whole item.
    struct Damage {
        std::size_t index;
        std::string from;
        std::string to;
    };
    struct Case {
        const char* what;
        std::vector<Damage> damages;
        ReadErrorKind kind;
        std::string path;
    };
    // The edits put a bad value under the real key and move the old one to a key that no field
    // takes: "amount":-104.05 becomes "amount":"12","x":-104.05. With two damaged items the lower
    // index must be reported, in whichever order they are listed.
    const Case cases[] = {
        {"two bad items far apart",
         {{15'000, R"("amount":)", R"("amount":"12",)" R"("x":)"}, {2'600, R"("row_id":)", R"("row_ident":)"}},
         ReadErrorKind::Missing, "[2600].rowId"},
        {"a null item before a bad one", {{12'000, R"("settled":)", R"("settled":1,"y":)"}, {9'000, "*", "null"}},
         ReadErrorKind::Null, "[9000]"},
        {"deep in a nested list", {{7'001, R"("code":)", R"("code":5,"z":)"}, {19'999, R"("row_id":)", R"("r":)"}},
         ReadErrorKind::WrongType, "[7001].tags[0].code"},
        {"the first and the last item", {{kRows - 1, R"("row_id":)", R"("r":)"}, {0, R"("amount":)", R"("amount":null,"w":)"}},
         ReadErrorKind::Null, "[0].amount"},
        {"only the last item", {{kRows - 1, R"("settled":)", R"("settled":"oui","v":)"}}, ReadErrorKind::WrongType,
         "[19999].settled"},
        {"neighbours in one run", {{4'101, R"("row_id":)", R"("r":)"}, {4'100, R"("amount":)", R"("amount":[],"u":)"}},
         ReadErrorKind::WrongType, "[4100].amount"},
    };
    const std::vector<std::string> clean = itemTexts(makeRows());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Works on a copy, so damage from one case does not reach the next.
        std::vector<std::string> texts = clean;
        for (const Damage& d : c.damages) {
            if (d.from == "*")
                texts[d.index] = d.to;
            else
                replaceFirst(texts[d.index], d.from, d.to);
        }
        const std::string body = listBody(texts);
        for (int round = 0; round < 2; ++round) { // the second read reuses the parser
            try {
                (void)readList<Row>(body);
                FAIL() << "read succeeded";
            } catch (const WireReadError& e) {
                EXPECT_EQ(e.kind(), c.kind);
                EXPECT_EQ(e.path(), c.path);
            }
        }
        try {
            (void)readRecord<Page>(R"({"rows":)" + body + "}");
            FAIL() << "read succeeded";
        } catch (const WireReadError& e) {
            EXPECT_EQ(e.kind(), c.kind);
            // Inside a record the same failure carries the member's name in front, as in
            // rows[2600].rowId.
            EXPECT_EQ(e.path(), "rows" + c.path);
        }
    }
}

} // namespace
