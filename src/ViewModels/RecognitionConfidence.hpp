#pragma once

// How sure the server's reading of an uploaded document is, as every screen
// that shows an analysis presents it: "Confiance 87%", green from 80, orange
// from 50, red below. The tier uses the exact number, the text the rounded one
// (79.6 reads "Confiance 80%" in orange); a value that is not a number is red.

#include <QString>

namespace vermix {

enum class ConfidenceTier { high, medium, low };

ConfidenceTier confidenceTier(double confidence);
// "Confiance 87%" ("%.0f", no space before the sign).
QString confidenceBadgeText(double confidence);

} // namespace vermix
