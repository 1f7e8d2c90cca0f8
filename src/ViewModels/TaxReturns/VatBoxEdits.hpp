#pragma once

// The VAT form's boxes as the user leaves them: amounts typed in, rate lines
// that fill their tax, the computed boxes kept in step, and the boxes whose
// typed text does not read (while any is left, nothing may be sent). Every
// change bumps the revision, so the form redraws only when the boxes moved.

#include "Models/TaxReturnModels.hpp"
#include "ViewModels/TaxReturns/VatBoxTable.hpp"

#include <QMap>
#include <QString>

#include <cstdint>
#include <optional>
#include <utility>

namespace vermix {

class VatBoxEdits {
public:
    const TvaBoxesDto& boxes() const { return m_boxes; }
    std::uint64_t revision() const { return m_revision; }

    // The boxes of a return just read; texts that did not read are forgotten.
    void reset(const TvaBoxesDto& boxes);

    // Each says whether the boxes changed (a row of another kind changes nothing).
    bool editAmount(const VatBoxRow& row, double value);
    bool editRateBase(const VatBoxRow& row, double base);
    bool editRateTax(const VatBoxRow& row, double tax);
    // The four boxes the ledger gives, then the computed ones.
    void fillFromLedger(const TvaLedgerValuesDto& ledger);
    void recomputeTotals();

    void noteUnreadable(const VatBoxRow& row, bool tax, const QString& typed);
    // Whether the box held unreadable text.
    bool clearUnreadable(const VatBoxRow& row, bool tax);
    bool hasUnreadable() const { return !m_unreadable.isEmpty(); }
    bool isUnreadable(const VatBoxRow& row, bool tax) const;
    // The first box holding unreadable text: its key and what was typed.
    std::optional<std::pair<QString, QString>> firstUnreadable() const;

private:
    TvaBoxesDto m_boxes {};
    std::uint64_t m_revision = 0;
    QMap<QString, QString> m_unreadable; // box key → typed text
};

} // namespace vermix
