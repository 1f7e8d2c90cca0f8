/*
 * Checks the flat record of VAT boxes: its written keys, its way back through the reader, and the
 * refusal of a missing or non-finite box. Three of the tests fill the record through
 * numberedBoxes; the fourth writes a default one. The count of 76 appears in two tests, and both
 * have to follow when a box is added or removed.
 */
#include "Models/VatBoxes.hpp"
#include "Models/WireReader.hpp"
#include "Models/WireWriter.hpp"
#include "support/RecordCompare.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace vermix;
using namespace vermix::wire;

namespace {

TvaBoxesDto numberedBoxes()
{
    TvaBoxesDto boxes;
    // The boxes get 0.5, 1001.75, 2003 and so on in field order. All values differ, so two
    // mixed-up boxes would show, and steps of a quarter are exact in binary.
    double v = 0.5;
    forEachField(boxes, [&](double& box, std::string_view) {
        box = v;
        v += 1001.25;
    });
    return boxes;
}

TEST(VatBoxes, AllSeventySixKeysWrittenInSnakeCaseAndReadBack)
{
    const TvaBoxesDto boxes = numberedBoxes();
    const std::string body = writeRecord(boxes);

    simdjson::dom::parser parser;
    simdjson::dom::object object = parser.parse(body).get_object();
    std::vector<std::string> keys;
    for (auto field : object)
        keys.emplace_back(field.key);
    ASSERT_EQ(keys.size(), 76u);
    EXPECT_EQ(keys.front(), "a1_ventes");
    EXPECT_EQ(keys.back(), "acomptes_tva_verses");
    const std::set<std::string> keySet(keys.begin(), keys.end());
    for (const char* key : {"rate_p1_base", "line27_credit_a_reporter", "e3_ventes_a_distance", "rate08_base", "rate9b_tax",
                            "rate_i6_tax", "line5b_sommes_a_ajouter", "line2c_sommes_a_imputer", "line_aa_credit_transfere_groupe",
                            "f5_importations_produits_petroliers_regime_suspensif"})
        EXPECT_TRUE(keySet.count(key)) << key;

    const TvaBoxesDto back = readRecord<TvaBoxesDto>(body);
    EXPECT_TRUE(vermix::testing::sameValue(boxes, back));
    EXPECT_EQ(back.rateP1Base, boxes.rateP1Base);
}

TEST(VatBoxes, ZeroReturnWritesEveryBox)
{
    const std::string body = writeRecord(TvaBoxesDto {});
    std::size_t zeros = 0;
    // Each zero is written right after its colon, so counting ":0" counts the boxes; ++pos steps
    // past the match just found.
    for (std::size_t pos = 0; (pos = body.find(":0", pos)) != std::string::npos; ++pos)
        ++zeros;
    EXPECT_EQ(zeros, 76u);
}

TEST(VatBoxes, OneMissingBoxRejectsTheReturn)
{
    std::string body = writeRecord(numberedBoxes());
    // This is the last key written, so cutting at its comma and closing the brace removes that box
    // and nothing else.
    const auto start = body.find(",\"acomptes_tva_verses\"");
    body = body.substr(0, start) + "}";
    try {
        (void)readRecord<TvaBoxesDto>(body);
        FAIL();
    } catch (const WireReadError& e) {
        EXPECT_EQ(e.kind(), ReadErrorKind::Missing);
        EXPECT_EQ(e.path(), "acomptesTvaVerses");
    }
}

TEST(VatBoxes, NonFiniteBoxFailsTheDraft)
{
    TvaBoxesDto boxes = numberedBoxes();
    // JSON has no spelling for infinity, so writing must throw and name the box.
    boxes.line28TvaNetteDue = INFINITY;
    try {
        (void)writeRecord(boxes);
        FAIL();
    } catch (const WireWriteError& e) {
        EXPECT_EQ(e.path(), "line28TvaNetteDue");
    }
}

} // namespace
