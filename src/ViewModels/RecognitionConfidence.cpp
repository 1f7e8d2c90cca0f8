#include "ViewModels/RecognitionConfidence.hpp"

#include "Models/NumberText.hpp"

namespace vermix {

ConfidenceTier confidenceTier(double confidence)
{
    // NaN fails both comparisons and falls to the lowest tier.
    if (confidence >= 80)
        return ConfidenceTier::high;
    if (confidence >= 50)
        return ConfidenceTier::medium;
    return ConfidenceTier::low;
}

QString confidenceBadgeText(double confidence)
{
    return QStringLiteral("Confiance ") + QString::fromStdString(numtext::noDecimals(confidence)) + QStringLiteral("%");
}

} // namespace vermix
