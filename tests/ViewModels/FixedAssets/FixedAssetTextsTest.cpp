// The texts the fixed-assets screens compute, on hand-computed cases.

#include "ViewModels/FixedAssets/FixedAssetTexts.hpp"
#include "ViewModels/FixedAssets/FixedAssetsViewModel.hpp"

#include <gtest/gtest.h>

namespace vermix {
namespace {

using namespace fixedassettext;

// Keys and statuses are matched case by case: "Vehicules" with a capital misses the car and gets
// the shippingbox icon, just as "Declining" further down reads as Linéaire.
TEST(FixedAssetTexts, IconsAmountsAndStatus)
{
    EXPECT_EQ(iconName(QStringLiteral("vehicules")), QStringLiteral("car"));
    EXPECT_EQ(iconName(QStringLiteral("constructions")), QStringLiteral("building.2"));
    EXPECT_EQ(iconName(QStringLiteral("Vehicules")), QStringLiteral("shippingbox"));
    // wholeEuros rounds to the nearest euro and prints no decimals or grouping: 12500.4 drops to
    // 12500, while 999999.6 carries over to 1000000.
    EXPECT_EQ(wholeEuros(12500.4), QStringLiteral("12500 €"));
    EXPECT_EQ(wholeEuros(999999.6), QStringLiteral("1000000 €"));
    EXPECT_EQ(euros(1500), QStringLiteral("1500.00 €"));

    // One record is changed step by step, so an expectation depends on the fields set above it.
    // With isDepreciable false the row reads "En service", although isFullyDepreciated is still
    // true.
    FixedAssetDto a;
    a.status = "in_service";
    a.isDepreciable = true;
    a.isFullyDepreciated = true;
    EXPECT_EQ(rowStatus(a).text, QStringLiteral("Totalement amortie"));
    a.isDepreciable = false;
    EXPECT_EQ(rowStatus(a).text, QStringLiteral("En service"));
    EXPECT_EQ(rowStatus(a).tone, StatusTone::orange);
    a.status = "in_progress";
    EXPECT_EQ(rowStatus(a).text, QStringLiteral("En cours"));
    a.status = "disposed";
    EXPECT_EQ(rowStatus(a).tone, StatusTone::grey);

    // For an asset that isn't depreciable the line stops after that mention; method and duration
    // appear once the flag is set back.
    a.categoryLabel = "Matériel informatique";
    EXPECT_EQ(summaryLine(a), QStringLiteral("Matériel informatique · Non amortissable"));
    a.isDepreciable = true;
    a.method = "Declining";
    a.durationMonths = 36;
    EXPECT_EQ(summaryLine(a), QStringLiteral("Matériel informatique · Linéaire · 36 mois"));
    a.method = "declining";
    EXPECT_EQ(summaryLine(a), QStringLiteral("Matériel informatique · Dégressif · 36 mois"));

    // The input is a percentage and the result is held between 0 and 1: 150 gives 1.0, -5 gives
    // 0.0, and 29.72 gives 0.2972.
    EXPECT_EQ(progressFraction(150), 1.0);
    EXPECT_EQ(progressFraction(-5), 0.0);
    EXPECT_DOUBLE_EQ(progressFraction(29.72), 0.2972);
}

// Hint and save must agree on what counts as a duration, so a text without a hint must also be
// refused by readAssetForm.
TEST(FixedAssetTexts, TheYearsHintShowsExactlyWhatTheSaveAccepts)
{
    // Each duration as typed: the hint shown, or none; the save reads the same
    // texts and refuses the others with its duration message.
    struct Case {
        const char* typed;
        const char* hint; // none: no hint, and the save refuses the text
        // Read for accepted texts alone; the 0 in the refused rows is a filler.
        std::int64_t months;
    };
    // The hint is months divided by 12, to one decimal: 7 / 12 = 0.583 shows 0.6, and 1 / 12 =
    // 0.083 shows 0.1. A plus sign, outer blanks and a grouping space are accepted; decimals,
    // exponents, units, zero and negatives are not.
    const Case cases[] {
        {"60", "≈ 5.0 ans", 60},   {"+12", "≈ 1.0 ans", 12},        {"1", "≈ 0.1 ans", 1},
        {"18", "≈ 1.5 ans", 18},   {"7", "≈ 0.6 ans", 7},           {"1 200", "≈ 100.0 ans", 1200},
        {" 60 ", "≈ 5.0 ans", 60}, {"60 €", nullptr, 0},            {"60,5", nullptr, 0},
        {"12.5", nullptr, 0},      {"1e2", nullptr, 0},             {"0", nullptr, 0},
        {"-6", nullptr, 0},        {"", nullptr, 0},                {"six", nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const QString text = QString::fromUtf8(c.typed);
        const auto shown = yearsHint(text);
        if (c.hint)
            EXPECT_EQ(shown.value_or(QString()), QString::fromUtf8(c.hint));
        else
            EXPECT_FALSE(shown);

        // Name and value are valid here, so the duration is the one text that can make the reading
        // fail.
        AssetFormFields form;
        form.name = QStringLiteral("Poste de travail");
        form.acquisitionValueHt = QStringLiteral("1500");
        form.durationMonths = text;
        const AssetFormReading reading = readAssetForm(form);
        ASSERT_EQ(reading.body.has_value(), c.hint != nullptr) << reading.error.toStdString();
        if (reading.body)
            EXPECT_EQ(reading.body->durationMonths, std::optional<std::int64_t>(c.months));
        else
            EXPECT_EQ(reading.error, QStringLiteral("La durée d'amortissement doit être un nombre entier positif de mois."));
    }
}

TEST(FixedAssetTexts, DisposePreview)
{
    // The tax is value × rate / 100: 1000 at 20 gives 200 and a total of 1200; 200 at 5.5 gives 11
    // and 211.
    EXPECT_EQ(disposePreview(QStringLiteral("1000"), QStringLiteral("20")).value_or(QString()),
              QStringLiteral("Soit 1200.00 € TTC (dont 200.00 € de TVA collectée)"));
    EXPECT_EQ(disposePreview(QStringLiteral("200"), QStringLiteral("5.5")).value_or(QString()),
              QStringLiteral("Soit 211.00 € TTC (dont 11.00 € de TVA collectée)"));
    // A decimal comma is read like a point, and a zero rate still gives a preview.
    EXPECT_EQ(disposePreview(QStringLiteral("1234,5"), QStringLiteral("0")).value_or(QString()),
              QStringLiteral("Soit 1234.50 € TTC (dont 0.00 € de TVA collectée)"));
    EXPECT_FALSE(disposePreview(QString(), QStringLiteral("20")));
    EXPECT_FALSE(disposePreview(QStringLiteral("abc"), QStringLiteral("20")));
    EXPECT_EQ(unpostedLabel(2025), QStringLiteral("À comptabiliser (2025)"));
}

} // namespace
} // namespace vermix
