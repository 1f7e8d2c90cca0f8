// The texts the fixed-assets screens compute, on hand-computed cases.

#include "ViewModels/FixedAssets/FixedAssetTexts.hpp"

#include <gtest/gtest.h>

namespace vermix {
namespace {

using namespace fixedassettext;

TEST(FixedAssetTexts, IconsAmountsAndStatus)
{
    EXPECT_EQ(iconName(QStringLiteral("vehicules")), QStringLiteral("car"));
    EXPECT_EQ(iconName(QStringLiteral("constructions")), QStringLiteral("building.2"));
    EXPECT_EQ(iconName(QStringLiteral("Vehicules")), QStringLiteral("shippingbox"));
    EXPECT_EQ(wholeEuros(12500.4), QStringLiteral("12500 €"));
    EXPECT_EQ(wholeEuros(999999.6), QStringLiteral("1000000 €"));
    EXPECT_EQ(euros(1500), QStringLiteral("1500.00 €"));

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

    a.categoryLabel = "Matériel informatique";
    EXPECT_EQ(summaryLine(a), QStringLiteral("Matériel informatique · Non amortissable"));
    a.isDepreciable = true;
    a.method = "Declining";
    a.durationMonths = 36;
    EXPECT_EQ(summaryLine(a), QStringLiteral("Matériel informatique · Linéaire · 36 mois"));
    a.method = "declining";
    EXPECT_EQ(summaryLine(a), QStringLiteral("Matériel informatique · Dégressif · 36 mois"));

    EXPECT_EQ(progressFraction(150), 1.0);
    EXPECT_EQ(progressFraction(-5), 0.0);
    EXPECT_DOUBLE_EQ(progressFraction(29.72), 0.2972);
}

TEST(FixedAssetTexts, YearsHintAndDisposePreview)
{
    const std::pair<const char*, const char*> hints[] {
        {"60", "≈ 5.0 ans"}, {"+12", "≈ 1.0 ans"}, {"1", "≈ 0.1 ans"}, {"18", "≈ 1.5 ans"},
        {"0", nullptr},       {"-6", nullptr},      {"12.5", nullptr}, {" 60", nullptr}, {"", nullptr},
    };
    for (const auto& [typed, hint] : hints) {
        const auto shown = yearsHint(QString::fromUtf8(typed));
        if (hint)
            EXPECT_EQ(shown.value_or(QString()), QString::fromUtf8(hint)) << typed;
        else
            EXPECT_FALSE(shown) << typed;
    }
    EXPECT_EQ(disposePreview(QStringLiteral("1000"), QStringLiteral("20")).value_or(QString()),
              QStringLiteral("Soit 1200.00 € TTC (dont 200.00 € de TVA collectée)"));
    EXPECT_EQ(disposePreview(QStringLiteral("200"), QStringLiteral("5.5")).value_or(QString()),
              QStringLiteral("Soit 211.00 € TTC (dont 11.00 € de TVA collectée)"));
    EXPECT_EQ(disposePreview(QStringLiteral("1234,5"), QStringLiteral("0")).value_or(QString()),
              QStringLiteral("Soit 1234.50 € TTC (dont 0.00 € de TVA collectée)"));
    EXPECT_FALSE(disposePreview(QString(), QStringLiteral("20")));
    EXPECT_FALSE(disposePreview(QStringLiteral("abc"), QStringLiteral("20")));
    EXPECT_EQ(unpostedLabel(2025), QStringLiteral("À comptabiliser (2025)"));
}

} // namespace
} // namespace vermix
