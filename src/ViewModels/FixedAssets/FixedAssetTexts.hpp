#pragma once

// The texts the fixed-assets screens compute from the records: category
// icons, the row's status and summary line, whole-euro amounts, the years
// hint of the duration field and the disposal sheet's tax-inclusive preview.
// Pure functions, no widgets.

#include "Models/FixedAssetModels.hpp"

#include <QString>

#include <cstdint>
#include <optional>

namespace vermix::fixedassettext {

// The symbol of a category key; unknown keys get "shippingbox".
QString iconName(const QString& categoryKey);

// "%.0f €": 12500.4 → "12500 €", no grouping.
QString wholeEuros(double value);
// "%.2f €": 1500 → "1500.00 €".
QString euros(double value);

enum class StatusTone { grey, purple, orange, accent };
struct RowStatus {
    QString text;
    StatusTone tone;
};
RowStatus rowStatus(const FixedAssetDto& asset);

// "Matériel informatique · Linéaire · 36 mois", or "… · Non amortissable".
QString summaryLine(const FixedAssetDto& asset);

// The fill of the progress bar, clamped to 0…1.
double progressFraction(double progressPercent);

// The months a typed duration means: a positive whole number read by the
// shared reader ("60", "1 200"); none otherwise ("60 €", "12.5", "0"). The
// save and the years hint both read the field so, so they never disagree.
std::optional<std::int64_t> durationMonths(const QString& durationText);

// "≈ 5.0 ans" for "60"; none where durationMonths() reads nothing.
std::optional<QString> yearsHint(const QString& durationText);

// "Soit 1200.00 € TTC (dont 200.00 € de TVA collectée)"; none unless both read.
std::optional<QString> disposePreview(const QString& valueText, const QString& rateText);

// "À comptabiliser (2025)".
QString unpostedLabel(int year);

} // namespace vermix::fixedassettext
