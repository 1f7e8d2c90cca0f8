/*
 * Tests how fixed-asset bodies are read into records, written back and rejected. Sample files
 * cover whole bodies, while small JSON texts built here cover the edge cases. nestedAsset produces
 * assets nested to a chosen depth, and several tests cut or replace a piece of its text to get
 * exactly one fault. Failures are checked by kind and by path, and the path uses the C++ field
 * names with list indexes, not the JSON keys.
 */
#include "Models/FixedAssetModels.hpp"
#include "Models/WireReader.hpp"
#include "Models/WireWriter.hpp"
#include "support/RecordChecks.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <unordered_set>

using namespace vermix;
using namespace vermix::wire;
using vermix::testing::expectReadError;
using vermix::testing::readsWhole;
using vermix::testing::Shape;

namespace {

TEST(FixedAssetModels, SampleBodiesReadWriteBackAndReadAgain)
{
    // The annex and the simulation are checked as optional because a null body is a valid answer
    // for them; the other bodies must hold a record.
    vermix::testing::checkSampleBodies("fixed-assets", "/api/v1/fixed-assets",
        {
            {"assets.json", readsWhole<std::vector<FixedAssetDto>, Shape::Record>},
            {"asset-detail.json", readsWhole<FixedAssetDetailDto, Shape::Record>},
            {"categories.json", readsWhole<std::vector<FixedAssetCategoryDto>, Shape::Record>},
            {"summary.json", readsWhole<FixedAssetSummaryDto, Shape::Record>},
            {"dispose-result.json", readsWhole<FixedAssetDisposeResultDto, Shape::Record>},
            {"inventory.json", readsWhole<std::vector<FixedAssetInventoryItemDto>, Shape::Record>},
            {"tax-annex.json", readsWhole<FixedAssetTaxAnnexDto, Shape::Optional>},
            {"simulate.json", readsWhole<FixedAssetSimulateResponseDto, Shape::Optional>},
        });
}

TEST(FixedAssetModels, IdentitiesAreTheNamedFields)
{
    const auto summary = readRecord<FixedAssetSummaryDto>(R"({"asset_count":2,"in_service_count":2,"disposed_count":0,
        "fully_depreciated_count":0,"total_acquisition_value":1,"total_accumulated_depreciation":0,"total_net_book_value":1,
        "current_year_unposted_depreciation":0,
        "by_category":[{"category":"informatique","category_label":"Matériel informatique","count":2,"acquisition_value":1,"net_book_value":1}],
        "by_year":[{"year":2025,"amount":10,"posted":0},{"year":2025,"amount":3,"posted":3}],
        "alerts":[{"type":"unposted_depreciation","severity":"warning","message":"A"},{"type":"unposted_depreciation","severity":"info","message":"B"}]})");
    EXPECT_EQ(summary.byCategory[0].identity(), "informatique");
    // Two entries of one kind share their identity.
    EXPECT_EQ(summary.byYear[0].identity(), 2025);
    // The amounts differ (10 and 3) but the year is the same, so identity alone cannot tell these
    // two entries apart.
    EXPECT_EQ(summary.byYear[1].identity(), summary.byYear[0].identity());
    EXPECT_EQ(summary.alerts[0].identity(), "unposted_depreciation");
    EXPECT_EQ(summary.alerts[1].identity(), summary.alerts[0].identity());

    const auto annex = readRecord<FixedAssetTaxAnnexRowDto>(R"({"category":"mobilier","category_label":"Mobilier de bureau",
        "gross_value_start":0,"increases":0,"decreases":0,"gross_value_end":0,"depreciation_start":0,"dotations":0,
        "depreciation_decreases":0,"depreciation_end":0,"net_value_end":0})");
    EXPECT_EQ(annex.identity(), "mobilier");

    const auto detail = readRecord<FixedAssetDetailDto>(vermix::testing::readSampleBody("fixed-assets", "asset-detail.json"));
    EXPECT_EQ(detail.asset.identity(), detail.asset.id);
    // back() on an empty vector is undefined, so the test has to stop here if the sample has no
    // schedule.
    ASSERT_FALSE(detail.schedule.empty());
    EXPECT_EQ(detail.schedule.back().identity(), detail.schedule.back().id);
    const auto simulation = readOptional<FixedAssetSimulateResponseDto>(vermix::testing::readSampleBody("fixed-assets", "simulate.json"));
    ASSERT_TRUE(simulation);
    // at(1) throws if the simulated schedule has fewer than two lines, which fails the test
    // instead of reading out of range.
    EXPECT_EQ(simulation->declining.schedule.at(1).identity(), simulation->declining.schedule.at(1).year);
}

TEST(FixedAssetModels, CategoryEqualityAndHashingCoverEveryField)
{
    // The values are matched to members by position, so reordering the struct's fields changes
    // what this line sets.
    const FixedAssetCategoryDto base {"informatique", "Matériel informatique", "218300", "281830", 36, "linear", true};
    const RecordHash<FixedAssetCategoryDto> hash;
    FixedAssetCategoryDto same = base;
    EXPECT_EQ(same, base);
    EXPECT_EQ(hash(same), hash(base));

    // One entry for each field set in base. Nothing ties this table to the struct, so a field
    // added there needs its own entry here, with a value that differs from base.
    const std::pair<const char*, std::function<void(FixedAssetCategoryDto&)>> changes[] = {
        {"key", [](auto& c) { c.key = "logiciels"; }},
        {"label", [](auto& c) { c.label = "Matériel de bureau"; }},
        {"assetAccount", [](auto& c) { c.assetAccount = "218400"; }},
        {"depreciationAccount", [](auto& c) { c.depreciationAccount = "281840"; }},
        {"defaultDurationMonths", [](auto& c) { c.defaultDurationMonths = 60; }},
        {"defaultMethod", [](auto& c) { c.defaultMethod = "declining"; }},
        {"defaultIsDepreciable", [](auto& c) { c.defaultIsDepreciable = false; }},
    };
    for (const auto& [field, change] : changes) {
        // Starts from a fresh copy each time, so exactly one field differs and a failure points to
        // that field.
        FixedAssetCategoryDto other = base;
        change(other);
        EXPECT_NE(other, base) << field;
        // Unequal records may in principle share a hash; this check holds for the particular
        // values chosen in the table.
        EXPECT_NE(hash(other), hash(base)) << field;
    }

    const auto read = readList<FixedAssetCategoryDto>(vermix::testing::readSampleBody("fixed-assets", "categories.json"));
    std::unordered_set<FixedAssetCategoryDto, RecordHash<FixedAssetCategoryDto>> set(read.begin(), read.end());
    // Inserting the same records again must add nothing. The size check also needs the sample
    // categories to differ from one another, since equal ones would merge.
    set.insert(read.begin(), read.end());
    EXPECT_EQ(set.size(), read.size());
}

// An asset whose components nest `depth` levels deep; ids count down from the top.
std::string nestedAsset(int depth)
{
    std::string body;
    // Opens one asset per level and leaves its components list open, so the next level lands
    // inside it. Depth 1 gives asset 1000 holding asset 1001, whose parent_asset_id is 1000.
    for (int level = 0; level <= depth; ++level) {
        body += R"({"id":)" + std::to_string(1000 + level) + R"(,"name":"Composant )" + std::to_string(level) + R"(",
            "category":"informatique","category_label":"Matériel informatique","asset_account":"218300",
            "depreciation_account":"281830","expense_account":"681120","acquisition_date":"2025-02-10",
            "put_in_service_date":"2025-02-10","acquisition_value_ht":100.5,"residual_value":0,"duration_months":36,
            "method":"linear","is_depreciable":true,"status":"in_service","accumulated_depreciation":0,"net_book_value":100.5,
            "is_fully_depreciated":false,"progress_percent":0,"inventory_status":"located",)";
        // The top asset has no parent, so the key is left out there.
        if (level > 0)
            body += R"("parent_asset_id":)" + std::to_string(1000 + level - 1) + ",";
        // This key comes last, so only the deepest asset contains the exact text "components":[]
        // with nothing inside. The tests that edit the body search for that text.
        body += R"("components":[)";
    }
    // Closes as many levels as were opened, depth + 1 in all.
    for (int level = 0; level <= depth; ++level)
        body += "]}";
    return body;
}

TEST(FixedAssetModels, ComponentsNestToAnyDepth)
{
    const int depth = 100;
    const std::string body = nestedAsset(depth);
    const auto asset = readRecord<FixedAssetDto>(body);

    const FixedAssetDto* node = &asset;
    int levels = 0;
    while (!node->components.empty()) {
        // Must stop the test on failure, because the walk follows only the first component.
        ASSERT_EQ(node->components.size(), 1u);
        EXPECT_EQ(node->components[0].parentAssetId, node->id);
        node = &node->components[0];
        ++levels;
    }
    EXPECT_EQ(levels, depth);
    EXPECT_EQ(node->id, 1000 + depth);
    EXPECT_EQ(node->name, "Composant 100");

    const std::string written = writeRecord(asset);
    // First compares the JSON with what was sent, then reads the written text again and compares
    // the records, so a loss in either direction shows.
    EXPECT_TRUE(vermix::testing::jsonMatches(body, written));
    EXPECT_TRUE(vermix::testing::sameValue(readRecord<FixedAssetDto>(written), asset));
}

TEST(FixedAssetModels, NestingBeyondTheReaderLimitIsDamagedData)
{
    // Depth 100 reads in the test above, while 300 must fail. The kind matters: too much nesting
    // counts as a damaged body, not as a missing or mistyped field.
    try {
        (void)readRecord<FixedAssetDto>(nestedAsset(300));
        FAIL() << "a 300-level body was read";
    } catch (const WireReadError& e) {
        EXPECT_EQ(e.kind(), ReadErrorKind::Damaged);
    }
}

TEST(FixedAssetModels, EveryComponentMustCarryItsComponents)
{
    std::string withoutComponents = nestedAsset(0);
    // The leading comma is cut along with the key, so the text stays valid JSON and only the
    // missing key can cause the error.
    withoutComponents.replace(withoutComponents.find(R"(,"components":[])"), std::string(R"(,"components":[])").size(), "");

    // A component missing its list, one level down and two levels down.
    std::string badChild = nestedAsset(1);
    // The outer list is not empty, so the search finds the child's key and the top asset stays
    // whole.
    badChild.replace(badChild.rfind(R"(,"components":[])"), std::string(R"(,"components":[])").size(), "");
    std::string badGrandChild = nestedAsset(2);
    badGrandChild.replace(badGrandChild.rfind(R"(,"components":[])"), std::string(R"(,"components":[])").size(), "");
    std::string nullComponents = nestedAsset(1);
    // Here the comma is not part of the search text and stays, because the key remains and only
    // its value changes.
    nullComponents.replace(nullComponents.rfind(R"("components":[])"), std::string(R"("components":[])").size(),
                           R"("components":null)");

    const struct {
        std::string body;
        ReadErrorKind kind;
        const char* path;
    } cases[] = {
        {withoutComponents, ReadErrorKind::Missing, "components"},
        {badChild, ReadErrorKind::Missing, "components[0].components"},
        {badGrandChild, ReadErrorKind::Missing, "components[0].components[0].components"},
        {nullComponents, ReadErrorKind::Null, "components[0].components"},
    };
    // The path leads to the asset at fault: with two levels of nesting, the grandchild's missing
    // list is reported at components[0].components[0].components.
    for (const auto& c : cases)
        expectReadError([&] { (void)readRecord<FixedAssetDto>(c.body); }, c.kind, c.path);

    // In a register list, one bad component rejects the whole list.
    const std::string list = "[" + nestedAsset(0) + "," + badChild + "]";
    try {
        (void)readList<FixedAssetDto>(list);
        ADD_FAILURE() << "list read";
    } catch (const WireReadError& e) {
        EXPECT_EQ(e.path(), "[1].components[0].components");
    }

    const auto leaf = readRecord<FixedAssetDto>(nestedAsset(0));
    EXPECT_TRUE(leaf.components.empty());
    // An empty list is still written as [], since a reader would reject the asset without that
    // key.
    EXPECT_NE(writeRecord(leaf).find(R"("components":[])"), std::string::npos);
}

TEST(FixedAssetModels, AnnexAndSimulationReadNullAsNoRecord)
{
    EXPECT_FALSE(readOptional<FixedAssetTaxAnnexDto>("null"));
    EXPECT_FALSE(readOptional<FixedAssetSimulateResponseDto>(" null "));
    // An empty object is not null: it counts as a record whose required keys are missing, so it
    // throws instead of giving no record.
    EXPECT_THROW((void)readOptional<FixedAssetTaxAnnexDto>("{}"), WireReadError);
    EXPECT_THROW((void)readOptional<FixedAssetSimulateResponseDto>("{}"), WireReadError);

    // The totals line is a whole record: one amount missing fails the annex.
    expectReadError(
        [] {
            (void)readOptional<FixedAssetTaxAnnexDto>(R"({"year":2025,"rows":[],"totals":{"gross_value_start":0,"increases":0,
                "decreases":0,"gross_value_end":0,"depreciation_start":0,"dotations":0,"depreciation_decreases":0,"depreciation_end":0}})");
        },
        ReadErrorKind::Missing, "totals.netValueEnd");
}

TEST(FixedAssetModels, DetailWithAnUnreadableScheduleLineFails)
{
    // An asset write answered with a body that is not a whole detail is a failure.
    const std::string sample = vermix::testing::readSampleBody("fixed-assets", "asset-detail.json");
    const auto detail = readRecord<FixedAssetDetailDto>(sample);
    // With at least two lines, the broken one at the end comes after a line that reads correctly.
    ASSERT_GE(detail.schedule.size(), 2u);
    std::string broken = sample;
    // Matches the sample's exact spacing, one blank after the colon. The last match must lie in
    // the last schedule line, because the expected path is built from the schedule's size: five
    // lines would give schedule[4].isPosted.
    const auto pos = broken.rfind(R"("is_posted": false)");
    ASSERT_NE(pos, std::string::npos);
    // The number 0 is not accepted in place of false, so the read fails with a wrong type.
    broken.replace(pos, std::string(R"("is_posted": false)").size(), R"("is_posted": 0)");
    expectReadError([&] { (void)readRecord<FixedAssetDetailDto>(broken); }, ReadErrorKind::WrongType,
                    "schedule[" + std::to_string(detail.schedule.size() - 1) + "].isPosted");
}

} // namespace
