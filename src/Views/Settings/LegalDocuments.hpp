#pragma once

// The three legal documents of the settings window: fixed French texts in the
// program, nothing fetched, stored or sent.

#include <QString>

#include <optional>
#include <vector>

namespace vermix {

enum class LegalDoc { mentions, cgu, confidentialite };

const std::vector<LegalDoc>& allLegalDocs();
// "mentions", "cgu", "confidentialite": the documents' identities.
QString legalDocRawValue(LegalDoc doc);
// The document of exactly that raw value (case and accents included), if any.
std::optional<LegalDoc> legalDocFromRawValue(const QString& raw);
QString legalDocTitle(LegalDoc doc);
QString legalDocText(LegalDoc doc);

} // namespace vermix
