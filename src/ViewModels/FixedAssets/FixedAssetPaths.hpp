#pragma once

// The fixed-assets endpoints, shared by the fixed-assets screen and by the
// purchases screen (categories, asset made from an invoice).

#include <QString>

namespace vermix::fixedassetpaths {

inline const QString kRegister = QStringLiteral("/api/v1/fixed-assets");
inline const QString kCategories = QStringLiteral("/api/v1/fixed-assets/categories");
inline const QString kSummary = QStringLiteral("/api/v1/fixed-assets/summary");
inline const QString kInventory = QStringLiteral("/api/v1/fixed-assets/inventory");
inline const QString kTaxAnnex = QStringLiteral("/api/v1/fixed-assets/tax-annex");
inline const QString kSimulate = QStringLiteral("/api/v1/fixed-assets/simulate");
inline const QString kPostYear = QStringLiteral("/api/v1/fixed-assets/post-year/");
inline const QString kFromInvoice = QStringLiteral("/api/v1/fixed-assets/from-invoice/");
// "/api/v1/fixed-assets/" followed by an asset id and, for its writes, a sub-path.
inline const QString kAsset = QStringLiteral("/api/v1/fixed-assets/");

} // namespace vermix::fixedassetpaths
