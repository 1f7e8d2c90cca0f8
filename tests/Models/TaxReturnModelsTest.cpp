/*
 * Reads tax-return bodies into typed records, writes them back, and checks that damaged bodies
 * fail with the expected error kind and field path. Most tests start from a sample body; the
 * damaged ones are made by small text edits or written inline. readOptional serves bodies that may
 * be null, readRecord those that must hold a record. Error paths use the C++ member names, such as
 * boxes.acomptesTvaVerses, although the bodies themselves spell their keys in snake case.
 */
#include "Models/TaxReturnModels.hpp"
#include "support/RecordChecks.hpp"

#include <gtest/gtest.h>

using namespace vermix;
using namespace vermix::wire;
using vermix::testing::expectReadError;
using vermix::testing::readSampleBody;
using vermix::testing::roundTrips;
using vermix::testing::Shape;

namespace {

// Changes the first occurrence and records a test failure when there is none, so an edit that
// misses its target cannot go unnoticed. EXPECT is needed here because ASSERT expands to a bare
// return, which does not compile in a function returning a string.
std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    // std::string::replace throws for a start of npos, so a missed edit hands the text back
    // unchanged.
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// The part must take one neighbouring comma with it, or the text left over is no longer valid JSON
// and fails for a different reason.
std::string without(const std::string& text, const std::string& part) { return replaced(text, part, ""); }

TEST(TaxReturnModels, SampleBodiesReadAndWriteBack)
{
    // The entries marked Optional are the same five types that NullAndEmptyBodies reads from null;
    // a type that changes shape has to change in both places.
    vermix::testing::checkSampleBodies("tax-returns", "/api/v1/edi/",
        {
            {"status.json", roundTrips<EdiStatusDto, Shape::Optional>},
            {"config.json", roundTrips<EdiConfigDto, Shape::Optional>},
            {"tva-period.json", roundTrips<TvaPeriodDto, Shape::Record>},
            {"tva-ledger-values.json", roundTrips<TvaLedgerValuesDto, Shape::Record>},
            {"tva-credit-history.json", roundTrips<TvaCreditHistoryDto, Shape::Optional>},
            {"tva-acomptes.json", roundTrips<TvaAcomptesDto, Shape::Optional>},
            {"is-estimate.json", roundTrips<IsEstimateDto, Shape::Record>},
            {"submissions.json", roundTrips<EdiSubmissionsListDto, Shape::Optional>},
        });
}

TEST(TaxReturnModels, SamplePeriodCarriesItsReturn)
{
    const auto period = readRecord<TvaPeriodDto>(readSampleBody("tax-returns", "tva-period.json"));
    EXPECT_EQ(period.id, 27);
    EXPECT_EQ(period.periodStart, "2025-10-01");
    EXPECT_EQ(period.boxes.rate08Base, 19840.0);
    // The tax is 20 % of the base (19840 × 0.20 = 3968), so reading either box into the other
    // would show here.
    EXPECT_EQ(period.boxes.rate08Tax, 3968.0);
    EXPECT_EQ(period.boxes.line28TvaNetteDue, 3355.6);
    EXPECT_EQ(period.boxes.rateP1Base, 0.0);
    // The draft body is the boxes alone, every one of them.
    EXPECT_NE(writeRecord(period.boxes).find(R"("line28_tva_nette_due":3355.6)"), std::string::npos);
}

// Status, configuration, credit history, instalments and history may be `null`;
// `{}` reads where every field is optional and fails where a list is required.
TEST(TaxReturnModels, NullAndEmptyBodies)
{
    // A null body gives an empty optional and no error, which keeps it apart from the {} bodies
    // below.
    EXPECT_FALSE(readOptional<EdiStatusDto>("null"));
    EXPECT_FALSE(readOptional<EdiConfigDto>("null"));
    EXPECT_FALSE(readOptional<TvaCreditHistoryDto>("null"));
    EXPECT_FALSE(readOptional<TvaAcomptesDto>("null"));
    EXPECT_FALSE(readOptional<EdiSubmissionsListDto>("null"));

    const auto status = readOptional<EdiStatusDto>("{}");
    ASSERT_TRUE(status);
    EXPECT_TRUE(vermix::testing::sameValue(*status, EdiStatusDto {}));
    const auto config = readOptional<EdiConfigDto>("{}");
    ASSERT_TRUE(config);
    EXPECT_FALSE(config->isActive);
    // Fields that were absent are left out on writing, not written as null or false.
    EXPECT_EQ(writeRecord(*config), "{}");
    const auto history = readOptional<EdiSubmissionsListDto>("{}");
    ASSERT_TRUE(history);
    // The list of submissions is itself optional, unlike points and acomptes, whose absence is an
    // error.
    EXPECT_FALSE(history->submissions);

    expectReadError([] { (void)readOptional<TvaCreditHistoryDto>("{}"); }, ReadErrorKind::Missing, "points");
    // The other members are supplied so that the list is what the reader reports as missing.
    expectReadError([] { (void)readOptional<TvaAcomptesDto>(R"({"year":2025,"base_amount":8420})"); },
                    ReadErrorKind::Missing, "acomptes");

    const auto noPoints = readOptional<TvaCreditHistoryDto>(R"({"points":[]})");
    ASSERT_TRUE(noPoints);
    EXPECT_TRUE(noPoints->points.empty());
    EXPECT_EQ(writeRecord(*noPoints), R"({"points":[]})");
}

TEST(TaxReturnModels, PeriodWithoutStoredDeclarationReadsButNotWithoutDeadlineOrBoxes)
{
    // The sample is read and written once so that the text has the writer's own spacing and number
    // format, which the fragments searched for below must match exactly.
    const std::string full = writeRecord(readRecord<TvaPeriodDto>(readSampleBody("tax-returns", "tva-period.json")));

    const auto booked = readRecord<TvaPeriodDto>(
        replaced(full, R"("status":"draft",)", R"("status":"validated","accounting_entry_id":902,"paid_at":"2025-11-21",)"));
    // An optional equals a plain value only when it is set, so this checks presence as well as
    // content.
    EXPECT_EQ(booked.accountingEntryId, 902);
    EXPECT_EQ(booked.paidAt, "2025-11-21");

    // A period with no stored declaration yet.
    const auto period = readRecord<TvaPeriodDto>(without(full, R"("id":27,)"));
    EXPECT_FALSE(period.id);
    EXPECT_FALSE(period.accountingEntryId);
    EXPECT_FALSE(period.paidAt);
    // The quotes are part of the search, so a key such as accounting_entry_id does not count as a
    // match.
    EXPECT_EQ(writeRecord(period).find("\"id\""), std::string::npos);

    expectReadError([&] { (void)readRecord<TvaPeriodDto>(without(full, R"("deadline":"2025-11-19",)")); },
                    ReadErrorKind::Missing, "deadline");
    // Cuts from the comma before boxes to the end and closes the outer object again. This relies
    // on boxes being written last: a member placed after it would be cut too.
    const std::string noBoxes = full.substr(0, full.find(",\"boxes\":")) + "}";
    expectReadError([&] { (void)readRecord<TvaPeriodDto>(noBoxes); }, ReadErrorKind::Missing, "boxes");
    expectReadError([&] { (void)readRecord<TvaPeriodDto>(without(full, R"(,"acomptes_tva_verses":0)")); },
                    ReadErrorKind::Missing, "boxes.acomptesTvaVerses");
    // A number in quotes is not converted, even when its text would parse.
    const std::string textBox = replaced(full, R"("line28_tva_nette_due":3355.6)", R"("line28_tva_nette_due":"3355.6")");
    expectReadError([&] { (void)readRecord<TvaPeriodDto>(textBox); }, ReadErrorKind::WrongType,
                    "boxes.line28TvaNetteDue");
}

TEST(TaxReturnModels, SubmissionNeedsOnlyItsId)
{
    const auto history = readOptional<EdiSubmissionsListDto>(readSampleBody("tax-returns", "submissions.json"));
    ASSERT_TRUE(history && history->submissions);
    // A reference into history, which therefore has to stay alive until the end of the test.
    const EdiSubmissionSummaryDto& bare = history->submissions->back();
    EXPECT_EQ(bare.identity(), 18);
    EdiSubmissionSummaryDto idOnly;
    idOnly.id = 18;
    // Comparing with a record that has nothing but its id set shows that all the other fields kept
    // their defaults.
    EXPECT_TRUE(vermix::testing::sameValue(bare, idOnly));
    EXPECT_EQ(writeRecord(bare), R"({"id":18})");

    expectReadError(
        [] {
            (void)readOptional<EdiSubmissionsListDto>(
                R"({"submissions":[{"id":27,"status":"draft"},{"declaration_type":"tva","status":"validated"}]})");
        },
        ReadErrorKind::Missing, "submissions[1].id");
}

TEST(TaxReturnModels, ListIdentities)
{
    // The two points share just their date; labels and amounts differ, so the date alone must make
    // the identity.
    const TvaCreditHistoryPointDto a {"Octobre 2025", "2025-10-31", 0, 3355.6};
    const TvaCreditHistoryPointDto b {"Oct. 2025", "2025-10-31", 120, 0};
    EXPECT_EQ(a.identity(), b.identity());
    // Here the number 1 is the one value in common, so dates, amounts, status and entry id must
    // stay out of the identity.
    const TvaAcompteDto first {1, "2025-07-15", 4631, 4631, "validated", 812};
    const TvaAcompteDto again {1, "2025-07-31", 0, 10, "pending", std::nullopt};
    EXPECT_EQ(first.identity(), again.identity());

    const auto acomptes = readOptional<TvaAcomptesDto>(readSampleBody("tax-returns", "tva-acomptes.json"));
    ASSERT_TRUE(acomptes);
    // Instalment numbers start at 1 and list positions at 0, so position 1 holds number 2.
    EXPECT_EQ(acomptes->acomptes.at(1).identity(), 2);
    EXPECT_FALSE(acomptes->acomptes.at(1).accountingEntryId);
    const auto history = readOptional<TvaCreditHistoryDto>(readSampleBody("tax-returns", "tva-credit-history.json"));
    ASSERT_TRUE(history);
    EXPECT_EQ(history->points.back().identity(), "2025-10-31");
}

TEST(TaxReturnModels, EstimateNumbersAndIntegersAreStrict)
{
    const std::string body = writeRecord(readRecord<IsEstimateDto>(readSampleBody("tax-returns", "is-estimate.json")));
    // 3.5 is a valid JSON number, but an integer field refuses it and does not cut it down to 3.
    const std::string fractionalYear = replaced(body, R"("fiscal_year_id":3,)", R"("fiscal_year_id":3.5,)");
    expectReadError([&] { (void)readRecord<IsEstimateDto>(fractionalYear); }, ReadErrorKind::WrongType, "fiscalYearId");
    const std::string textAmount = replaced(body, R"("validated_amount":9581.05)", R"("validated_amount":"9581,05")");
    expectReadError([&] { (void)readRecord<IsEstimateDto>(textAmount); }, ReadErrorKind::WrongType, "validatedAmount");
}

} // namespace
