#include "ViewModels/TaxReturns/VatBoxEdits.hpp"

#include "ViewModels/TaxReturns/VatArithmetic.hpp"

namespace vermix {

void VatBoxEdits::reset(const TvaBoxesDto& boxes)
{
    m_boxes = boxes;
    m_unreadable.clear();
    ++m_revision;
}

bool VatBoxEdits::editAmount(const VatBoxRow& row, double value)
{
    if (!row.field || row.kind == VatRowKind::figure)
        return false;
    m_boxes.*row.field = value;
    if (row.recomputes)
        vat::recomputeLocalTotals(m_boxes);
    ++m_revision;
    return true;
}

bool VatBoxEdits::editRateBase(const VatBoxRow& row, double base)
{
    if (row.kind != VatRowKind::rate)
        return false;
    m_boxes.*row.field = base;
    if (row.rate) {
        m_boxes.*row.taxField = vat::taxFromBase(base, *row.rate);
        vat::recomputeLocalTotals(m_boxes);
    }
    ++m_revision;
    return true;
}

bool VatBoxEdits::editRateTax(const VatBoxRow& row, double tax)
{
    if (row.kind != VatRowKind::rate)
        return false;
    m_boxes.*row.taxField = tax;
    recomputeTotals();
    return true;
}

void VatBoxEdits::fillFromLedger(const TvaLedgerValuesDto& ledger)
{
    m_boxes.rate08Base = ledger.collectedVatBase20;
    m_boxes.rate08Tax = ledger.collectedVatTotal;
    m_boxes.line20AutresBiensServices = ledger.deductibleOther;
    m_boxes.line19Immobilisations = ledger.deductibleFixedAssets;
    recomputeTotals();
}

void VatBoxEdits::recomputeTotals()
{
    vat::recomputeLocalTotals(m_boxes);
    ++m_revision;
}

void VatBoxEdits::noteUnreadable(const VatBoxRow& row, bool tax, const QString& typed)
{
    m_unreadable.insert(vatBoxKey(row, tax), typed);
}

bool VatBoxEdits::clearUnreadable(const VatBoxRow& row, bool tax)
{
    return m_unreadable.remove(vatBoxKey(row, tax)) > 0;
}

bool VatBoxEdits::isUnreadable(const VatBoxRow& row, bool tax) const
{
    return m_unreadable.contains(vatBoxKey(row, tax));
}

std::optional<std::pair<QString, QString>> VatBoxEdits::firstUnreadable() const
{
    if (m_unreadable.isEmpty())
        return std::nullopt;
    return std::pair {m_unreadable.firstKey(), m_unreadable.first()};
}

} // namespace vermix
