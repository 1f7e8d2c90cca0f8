/*
 * Checks the expense records: reports with their lines, vehicles, configuration and mileage
 * preview. Sample bodies must survive a round trip, then single rules are tested on samples and on
 * literal JSON. The main distinctions are between an absent and an empty list, between a null body
 * and an incomplete one, and between identity and full content. Errors are matched by kind and by
 * a path written with the C++ field names.
 */
#include "Models/ExpenseModels.hpp"
#include "support/RecordChecks.hpp"

#include <gtest/gtest.h>

using namespace vermix;
using namespace vermix::wire;
using vermix::testing::expectReadError;
using vermix::testing::readSampleBody;
using vermix::testing::roundTrips;
using vermix::testing::Shape;

namespace {

TEST(ExpenseModels, SampleBodiesReadAndWriteBack)
{
    // The configuration and the mileage preview are Optional because their bodies may be null; the
    // other bodies must hold a record.
    vermix::testing::checkSampleBodies("expenses", "/api/v1/expenses/",
        {
            {"reports.json", roundTrips<ExpenseReportsListDto, Shape::Record>},
            {"report-detail.json", roundTrips<ExpenseReportDto, Shape::Record>},
            {"report-created.json", roundTrips<ExpenseReportDto, Shape::Record>},
            {"line-created.json", roundTrips<ExpenseLineDto, Shape::Record>},
            {"vehicles.json", roundTrips<ExpenseVehiclesListDto, Shape::Record>},
            {"vehicle-created.json", roundTrips<ExpenseVehicleDto, Shape::Record>},
            {"config.json", roundTrips<ExpenseConfigDto, Shape::Optional>},
            {"mileage-preview.json", roundTrips<MileagePreviewDto, Shape::Optional>},
        });
}

TEST(ExpenseModels, StatusLabel)
{
    // A status with no label of its own is returned unchanged, so the match is exact: "Approved"
    // and "draft " come back as they are, and an empty status gives an empty label.
    const std::pair<const char*, const char*> cases[] = {
        {"draft", "Brouillon"},    {"submitted", "Soumise"},  {"approved", "Approuvée"},
        {"rejected", "Rejetée"},   {"SUBMITTED", "SUBMITTED"}, {"Approved", "Approved"},
        {"draft ", "draft "},      {"archived", "archived"},   {"", ""},
    };
    for (const auto& [status, label] : cases) {
        ExpenseReportDto report;
        report.status = status;
        // The quotes around the status make a trailing space or an empty text visible in the
        // failure message.
        EXPECT_EQ(report.statusLabel(), label) << '"' << status << '"';
    }

    const auto list = readRecord<ExpenseReportsListDto>(readSampleBody("expenses", "reports.json"));
    std::vector<std::string> labels;
    for (const ExpenseReportDto& report : list.reports)
        labels.push_back(report.statusLabel());
    // The labels come out in the order of the reports in the sample, so reordering that file
    // breaks this check.
    EXPECT_EQ(labels, (std::vector<std::string> {"Brouillon", "Approuvée", "Soumise", "Rejetée"}));
}

TEST(ExpenseModels, AbsentLinesAreNotAnEmptyList)
{
    const auto list = readRecord<ExpenseReportsListDto>(readSampleBody("expenses", "reports.json"));
    const ExpenseReportDto& draft = list.reports.at(0);     // lines: []
    const ExpenseReportDto& rejected = list.reports.at(3);  // no lines member
    ASSERT_TRUE(draft.lines);
    EXPECT_TRUE(draft.lines->empty());
    EXPECT_FALSE(rejected.lines);
    EXPECT_EQ(rejected.rejectedReason, "Justificatif du péage de Vienne manquant.");
    // The difference survives writing: the empty list is written as [], the absent one leaves no
    // key. The second search looks for the bare word "lines" in the whole text, so no other key or
    // value of that report may contain it.
    EXPECT_NE(writeRecord(draft).find(R"("lines":[])"), std::string::npos);
    EXPECT_EQ(writeRecord(rejected).find("lines"), std::string::npos);

    // A meal line has no vehicle, distance or cumulative count; a mileage line has all three.
    const auto detail = readRecord<ExpenseReportDto>(readSampleBody("expenses", "report-detail.json"));
    // Relies on the sample listing the mileage line first and the meal line second.
    const ExpenseLineDto& mileage = detail.lines->at(0);
    EXPECT_EQ(mileage.category, "mileage");
    // Comparing an optional with a number fails when it is empty, so this checks presence and
    // value at once.
    EXPECT_EQ(mileage.vehicleId, 7);
    EXPECT_EQ(mileage.distanceKm, 120.0);
    EXPECT_EQ(mileage.cumulativeKmBefore, 3450.0);
    const ExpenseLineDto& meal = detail.lines->at(1);
    EXPECT_FALSE(meal.vehicleId);
    EXPECT_FALSE(meal.distanceKm);
    EXPECT_FALSE(meal.cumulativeKmBefore);
    EXPECT_EQ(meal.vatAmount, 4.42);
}

TEST(ExpenseModels, RequiredListsAndMembers)
{
    // The list is required, so an empty object is an error, while an empty array is a valid
    // answer. An explicit null is reported as Null and not as Missing.
    expectReadError([] { (void)readRecord<ExpenseReportsListDto>("{}"); }, ReadErrorKind::Missing, "reports");
    EXPECT_TRUE(readRecord<ExpenseReportsListDto>(R"({"reports":[]})").reports.empty());
    expectReadError([] { (void)readRecord<ExpenseVehiclesListDto>(R"({"vehicles":null})"); }, ReadErrorKind::Null,
                    "vehicles");

    // A complete report, closing brace included, which serves as the valid first element below.
    const std::string report = R"({"id":12,"user_id":1,"user_name":"Claire Martin","period_label":"Octobre 2025",)"
                               R"("status":"draft","total_amount":0})";
    // The first report is good and the second lacks user_name, so the path must carry index 1 and
    // no report is returned.
    expectReadError(
        [&] {
            (void)readRecord<ExpenseReportsListDto>(
                R"({"reports":[)" + report + R"(,{"id":13,"user_id":2,"period_label":"Octobre 2025","status":"submitted","total_amount":12.5}]})");
        },
        ReadErrorKind::Missing, "reports[1].userName");
    // A fault in a nested line rejects the whole list, and the path shows both indexes.
    expectReadError(
        [] {
            (void)readRecord<ExpenseReportsListDto>(
                R"({"reports":[{"id":12,"user_id":1,"user_name":"Claire Martin","period_label":"Octobre 2025",)"
                R"("status":"draft","total_amount":48.6,"lines":[{"id":122,"report_id":12,"category":"meal",)"
                R"("expense_date":"2025-10-07"}]}]})");
        },
        ReadErrorKind::Missing, "reports[0].lines[0].amount");
    // The fiscal power is given as the text "5" and is not converted to a number.
    expectReadError(
        [] {
            (void)readRecord<ExpenseVehicleDto>(R"({"id":7,"user_id":1,"label":"Peugeot 308","fiscal_power":"5",)"
                                                R"("fuel_type":"diesel","vehicle_type":"car","is_active":true})");
        },
        ReadErrorKind::WrongType, "fiscalPower");
    // Optional applies to the whole body only: an object without its amount is an error, not an
    // absent preview.
    expectReadError(
        [] { (void)readOptional<MileagePreviewDto>(R"({"cumulative_km_before":3570,"cumulative_km_after":3655})"); },
        ReadErrorKind::Missing, "amount");
}

TEST(ExpenseModels, ConfigurationIsOptionalButWhole)
{
    EXPECT_FALSE(readOptional<ExpenseConfigDto>("null"));
    EXPECT_FALSE(readOptional<MileagePreviewDto>("null"));

    const auto config = readOptional<ExpenseConfigDto>(readSampleBody("expenses", "config.json"));
    ASSERT_TRUE(config);
    // Options are identified by their value and not by the label shown to the user.
    EXPECT_EQ(config->categories.at(0).identity(), "mileage");
    EXPECT_EQ(config->vehicleTypes.at(1).identity(), "moto");
    EXPECT_EQ(config->baremeYear, 2025);

    // An empty categories list is accepted; it is the missing vehicle_types key that fails.
    expectReadError(
        [] {
            (void)readOptional<ExpenseConfigDto>(
                R"({"categories":[],"fuel_types":[{"value":"diesel","label":"Diesel"}],"bareme_year":2025,"bareme_note":"Barème 2025"})");
        },
        ReadErrorKind::Missing, "vehicleTypes");
    // A category needs a default account besides its value and label, unlike the fuel type option
    // in the case above.
    expectReadError(
        [] {
            (void)readOptional<ExpenseConfigDto>(
                R"({"categories":[{"value":"meal","label":"Repas"}],"fuel_types":[],"vehicle_types":[],"bareme_year":2025,"bareme_note":""})");
        },
        ReadErrorKind::Missing, "categories[0].defaultAccount");
}

TEST(ExpenseModels, OptionsWithTheSameValueShareOneIdentity)
{
    const ExpenseOptionDto a {"diesel", "Diesel"};
    // Only the label differs, which the identity ignores; code that must notice a changed label
    // has to compare the records themselves.
    const ExpenseOptionDto b {"diesel", "Gazole"};
    EXPECT_EQ(a.identity(), b.identity());
    const ExpenseCategoryOptionDto c {"meal", "Repas", "625100"};
    // The default account is left out of the identity too.
    const ExpenseCategoryOptionDto d {"meal", "Restaurant", "625700"};
    EXPECT_EQ(c.identity(), d.identity());

    const auto vehicles = readRecord<ExpenseVehiclesListDto>(readSampleBody("expenses", "vehicles.json"));
    // The third vehicle has id 9, so the identity comes from the record and not from its position
    // in the list.
    EXPECT_EQ(vehicles.vehicles.at(2).identity(), 9);
    EXPECT_EQ(vehicles.vehicles.at(2).vehicleType, "moto");
    // Inactive vehicles stay in the list after reading, so a caller that wants only active ones
    // has to filter.
    EXPECT_FALSE(vehicles.vehicles.at(3).isActive);
}

} // namespace
