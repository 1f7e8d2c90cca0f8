// OptionalText keeps short texts in place and longer ones on the heap; the
// faults it could have sit at that boundary, in copies and moves between the
// two forms, and in telling an absent text from an empty one.

#include "Models/OptionalText.hpp"
#include "Models/WireReader.hpp"
#include "Models/WireWriter.hpp"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using vermix::OptionalText;

namespace optionaltexttest {

struct Note {
    std::int64_t id = 0;
    OptionalText label;
};
BOOST_DESCRIBE_STRUCT(Note, (), (id, label))

} // namespace optionaltexttest

using optionaltexttest::Note;

namespace {

// Every length in place (short texts are copied in overlapping pieces, so a
// byte out of place shows), lengths either side of the in-place limit, and
// bytes that are not ASCII.
std::vector<std::string> sampleTexts()
{
    std::vector<std::string> texts = {"", "é", "TVA collectée", "Prestations de services",
                                      "TVA déductible sur autres biens et services"};
    for (std::size_t n = 1; n <= 23; ++n) {
        std::string text;
        for (std::size_t i = 0; i < n; ++i)
            text += char('a' + i % 26);
        texts.push_back(text);
    }
    for (std::size_t n : {21, 22, 23, 24, 200})
        texts.push_back(std::string(n, 'x'));
    return texts;
}

TEST(OptionalText, KeepsEveryTextAndTellsAbsentFromEmpty)
{
    const OptionalText absent;
    EXPECT_FALSE(absent.has_value());
    EXPECT_FALSE(absent);
    EXPECT_EQ(absent, std::nullopt);
    EXPECT_EQ(absent.value_or("—"), "—");
    EXPECT_THROW((void)absent.value(), std::bad_optional_access);

    for (const std::string& text : sampleTexts()) {
        SCOPED_TRACE(text.size());
        const OptionalText t(text);
        ASSERT_TRUE(t.has_value());
        EXPECT_EQ(*t, text);
        EXPECT_EQ(t.value_or("—"), text);
        EXPECT_EQ(t.str(), text);
        EXPECT_EQ(t, text);
        EXPECT_EQ(t, std::optional<std::string>(text));
        EXPECT_NE(t, std::nullopt);
        EXPECT_NE(t, absent);
        EXPECT_NE(t, text + "!");
    }
    EXPECT_NE(OptionalText(""), OptionalText());
    EXPECT_EQ(OptionalText(std::optional<std::string>()), OptionalText());
}

TEST(OptionalText, CopiesMovesAndAssignmentsBetweenEveryForm)
{
    std::vector<OptionalText> forms = {OptionalText()};
    for (const std::string& text : sampleTexts())
        forms.emplace_back(text);
    for (const OptionalText& from : forms) {
        for (const OptionalText& to : forms) {
            SCOPED_TRACE(std::string(from.value_or("(absent)")) + " -> " + std::string(to.value_or("(absent)")));
            OptionalText copied(from);
            EXPECT_EQ(copied, from);
            OptionalText assigned(to);
            assigned = from;
            EXPECT_EQ(assigned, from);
            OptionalText moved(to);
            OptionalText source(from);
            moved = std::move(source);
            EXPECT_EQ(moved, from);
            EXPECT_FALSE(source.has_value()); // NOLINT: the moved-from text is left absent
            OptionalText constructed(std::move(moved));
            EXPECT_EQ(constructed, from);
            OptionalText emplaced(to);
            if (from)
                emplaced.emplace(*from);
            else
                emplaced.reset();
            EXPECT_EQ(emplaced, from);
        }
    }
}

TEST(OptionalText, SurvivesBeingGivenItsOwnText)
{
    for (const std::string& text : sampleTexts()) {
        SCOPED_TRACE(text.size());
        OptionalText t(text);
        t = t;
        EXPECT_EQ(t, text);
        t.emplace(*t);
        EXPECT_EQ(t, text);
        if (!text.empty()) {
            t.emplace((*t).substr(1));
            EXPECT_EQ(t, text.substr(1));
        }
    }
}

TEST(OptionalText, ReadAndWrittenAsAnOptionalText)
{
    using namespace vermix::wire;
    for (const std::string& text : sampleTexts()) {
        SCOPED_TRACE(text.size());
        Note note;
        note.id = 7;
        note.label = text;
        const std::string body = writeRecord(note);
        EXPECT_EQ(readRecord<Note>(body).label, text);
        // The strict reader gives the same (it names failures; here, none).
        EXPECT_EQ(detail::readStrict<Note>(body, KeyMode::Server).label, text);
    }
    EXPECT_EQ(writeRecord(Note {}), R"({"id":0})"); // an absent text is left out
    for (const char* body : {R"({"id":1})", R"({"id":1,"label":null})"}) {
        EXPECT_EQ(readRecord<Note>(body).label, std::nullopt) << body;
        EXPECT_EQ(detail::readStrict<Note>(body, KeyMode::Server).label, std::nullopt) << body;
    }
    EXPECT_EQ(readRecord<Note>(R"({"id":1,"label":"a\"b\u00e9"})").label, "a\"bé");
    try {
        (void)readRecord<Note>(R"({"id":1,"label":12})");
        FAIL() << "read";
    } catch (const WireReadError& e) {
        EXPECT_EQ(e.kind(), ReadErrorKind::WrongType);
        EXPECT_EQ(e.path(), "label");
    }
}

} // namespace
