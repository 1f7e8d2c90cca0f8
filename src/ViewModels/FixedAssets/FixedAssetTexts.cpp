/*
 * Computes the fixed-asset texts from one record or from typed field text, holding no state of its
 * own. Amounts go through the numtext helpers, and typed input goes through the shared readers, so
 * a preview or hint is simply absent while its field cannot be read. yearsHint() builds on
 * durationMonths(), which the asset form also uses for its own check.
 */
#include "ViewModels/FixedAssets/FixedAssetTexts.hpp"

#include "Models/NumberText.hpp"
#include "ViewModels/TypedAmount.hpp"
#include "ViewModels/ViewModelSupport.hpp"

#include <cmath>

namespace vermix::fixedassettext {

QString iconName(const QString& categoryKey)
{
    static const std::pair<const char*, const char*> icons[] {
        {"informatique", "desktopcomputer"}, {"mobilier", "chair"},        {"vehicules", "car"},
        {"agencements", "hammer"},           {"industriel", "gearshape.2"}, {"installations", "wrench.and.screwdriver"},
        {"logiciels", "cpu"},                {"constructions", "building.2"}, {"brevets", "doc.badge.gearshape"},
    };
    for (const auto& [key, icon] : icons)
        if (categoryKey == QLatin1String(key))
            return QString::fromLatin1(icon);
    return QStringLiteral("shippingbox");
}

QString wholeEuros(double value)
{
    return QString::fromStdString(numtext::noDecimals(value)) + QStringLiteral(" €");
}

QString euros(double value)
{
    return QString::fromStdString(numtext::twoDecimals(value)) + QStringLiteral(" €");
}

RowStatus rowStatus(const FixedAssetDto& asset)
{
    // The order decides when several conditions hold: a disposed asset that is also fully
    // depreciated reads "Cédée", because the status is tested before the depreciation flag.
    if (asset.status == "disposed")
        return {QStringLiteral("Cédée"), StatusTone::grey};
    if (asset.status == "in_progress")
        return {QStringLiteral("En cours"), StatusTone::purple};
    // An asset that is not depreciable can carry this flag too; it then reads "En service", since
    // "Totalement amortie" would make no sense for it.
    if (asset.isFullyDepreciated)
        return {asset.isDepreciable ? QStringLiteral("Totalement amortie") : QStringLiteral("En service"),
                StatusTone::orange};
    return {QStringLiteral("En service"), StatusTone::accent};
}

QString summaryLine(const FixedAssetDto& asset)
{
    const QString label = qstr(asset.categoryLabel);
    if (!asset.isDepreciable)
        return label + QStringLiteral(" · Non amortissable");
    // Only "declining" gives "Dégressif"; any other method value reads "Linéaire".
    return label + QStringLiteral(" · ")
        + (asset.method == "declining" ? QStringLiteral("Dégressif") : QStringLiteral("Linéaire")) + QStringLiteral(" · ")
        + QString::fromStdString(numtext::integer(asset.durationMonths)) + QStringLiteral(" mois");
}

double progressFraction(double progressPercent)
{
    const double fraction = progressPercent / 100;
    // Written as a negated comparison so that NaN also ends here as 0, since every comparison with
    // NaN is false. Otherwise 42.5 gives 0.425 and 150 is capped to 1.
    if (!(fraction > 0))
        return 0;
    return std::min(1.0, fraction);
}

std::optional<std::int64_t> durationMonths(const QString& durationText)
{
    const TypedNumber typed = readTypedWhole(durationText);
    if (!typed.value || *typed.value <= 0)
        return std::nullopt;
    return std::int64_t(*typed.value);
}

std::optional<QString> yearsHint(const QString& durationText)
{
    const auto months = durationMonths(durationText);
    if (!months)
        return std::nullopt;
    // The cast to double keeps the fraction: 18 months give 1.5, where integer division would give
    // 1.
    return QStringLiteral("≈ ") + QString::fromStdString(numtext::fixed(double(*months) / 12, 1)) + QStringLiteral(" ans");
}

std::optional<QString> disposePreview(const QString& valueText, const QString& rateText)
{
    const TypedNumber value = readTypedAmount(valueText);
    const TypedNumber rate = readTypedAmount(rateText);
    if (!value.value || !rate.value)
        return std::nullopt;
    const double v = *value.value;
    const double r = *rate.value;
    // The typed value is the amount before tax. With 1000 and 20, the total is 1000 × (0.2 + 1) =
    // 1200.00 and the tax part is 1000 × 20 / 100 = 200.00.
    return QStringLiteral("Soit ") + QString::fromStdString(numtext::twoDecimals(v * (r / 100 + 1)))
        + QStringLiteral(" € TTC (dont ") + QString::fromStdString(numtext::twoDecimals(v * r / 100))
        + QStringLiteral(" € de TVA collectée)");
}

QString unpostedLabel(int year)
{
    return QStringLiteral("À comptabiliser (") + QString::fromStdString(numtext::integer(year)) + QLatin1Char(')');
}

} // namespace vermix::fixedassettext
