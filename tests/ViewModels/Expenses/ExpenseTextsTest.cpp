// The expense screens' texts, hand-computed: amounts with two decimals and a
// point, kilometres rounded to whole numbers, configured labels with the raw
// value as fallback, and the look of each status (exact comparison).

#include "ViewModels/Expenses/ExpenseTexts.hpp"

#include <gtest/gtest.h>

namespace vermix {
namespace {

using namespace expensetext;

TEST(ExpenseTexts, AmountsAndKilometres)
{
    EXPECT_EQ(euros(1234.5), "1234.50 €");
    EXPECT_EQ(euros(0), "0.00 €");
    EXPECT_EQ(euros(76.325), "76.33 €"); // the nearest binary value lies above the tie

    ExpenseLineDto mileage;
    mileage.category = "mileage";
    mileage.distanceKm = 120;
    mileage.cumulativeKmBefore = 3450;
    EXPECT_EQ(mileageCaption(mileage), "120 km · cumul annuel avant : 3450 km");
    mileage.cumulativeKmBefore.reset();
    mileage.distanceKm = 12.5;
    EXPECT_EQ(mileageCaption(mileage), "12 km · cumul annuel avant : 0 km");
    mileage.distanceKm.reset();
    EXPECT_EQ(mileageCaption(mileage), "");
    ExpenseLineDto meal;
    meal.category = "meal";
    meal.distanceKm = 10;
    EXPECT_EQ(mileageCaption(meal), "");
}

TEST(ExpenseTexts, ConfiguredLabelsFallBackToTheValue)
{
    ExpenseConfigDto config;
    config.categories = {{"mileage", "Indemnités kilométriques", "625100"}};
    config.fuelTypes = {{"diesel", "Diesel"}};
    EXPECT_EQ(categoryLabel(config, "mileage"), "Indemnités kilométriques");
    EXPECT_EQ(categoryLabel(config, "Mileage"), "Mileage");
    EXPECT_EQ(categoryLabel(std::nullopt, "meal"), "meal");
    ExpenseVehicleDto vehicle;
    vehicle.fiscalPower = 5;
    vehicle.fuelType = "diesel";
    EXPECT_EQ(vehicleCaption(config, vehicle), "5 CV · Diesel");
    vehicle.fuelType = "gpl";
    EXPECT_EQ(vehicleCaption(config, vehicle), "5 CV · gpl");
    EXPECT_EQ(vehicleSymbol("moto"), "bicycle");
    EXPECT_EQ(vehicleSymbol("Moto"), "car.side");
}

TEST(ExpenseTexts, StatusLooks)
{
    EXPECT_EQ(statusTone("approved"), Tone::green);
    EXPECT_EQ(statusTone("rejected"), Tone::red);
    EXPECT_EQ(statusTone("submitted"), Tone::orange);
    EXPECT_EQ(statusTone("Draft"), Tone::grey);
    EXPECT_EQ(statusBanner("approved").text, "Approuvée et comptabilisée");
    EXPECT_EQ(statusBanner("submitted").symbol, "hourglass");
    EXPECT_EQ(statusBanner("archived").text, "Brouillon");
}

} // namespace
} // namespace vermix
