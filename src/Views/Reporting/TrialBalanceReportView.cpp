/*
 * Shows the trial balance as a table in a glass panel, or a short notice when there are no rows.
 * The table's model copies no row: it reads them through a function that points into the view
 * model's record. refresh() therefore has to replace that function whenever the record changes,
 * and it runs directly on the changed signal.
 */
#include "Views/Reporting/TrialBalanceReportView.hpp"

#include "ViewModels/Reporting/ReportTexts.hpp"
#include "Views/DesignSystem/Panel.hpp"
#include "Views/DesignSystem/Theme.hpp"
#include "Views/Reporting/ReportTable.hpp"

#include <QLabel>
#include <QVBoxLayout>

namespace vermix {

using theme::TextStyle;

TrialBalanceReportView::TrialBalanceReportView(ReportingViewModel& vm, QWidget* parent)
    : QWidget(parent)
    , m_vm(&vm)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_empty = theme::makeLabel(QStringLiteral("Aucun mouvement pour cet exercice."), theme::font(TextStyle::Caption),
                               theme::black(0.4));
    column->addWidget(m_empty);

    const QFont caption = theme::font(TextStyle::Caption);
    const QColor text = theme::black(0.88);
    // The widths add up to 600 pixels, and no column takes the room left. The order must match the
    // cases of the cell function in refresh() and the five texts of the total row.
    auto* model = new ReportTableModel({
        {QStringLiteral("Compte"), 200, Qt::AlignLeft, caption, text},
        {QStringLiteral("Ouverture"), 100, Qt::AlignRight, caption, text},
        {QStringLiteral("Débit"), 100, Qt::AlignRight, caption, text},
        {QStringLiteral("Crédit"), 100, Qt::AlignRight, caption, text},
        {QStringLiteral("Clôture"), 100, Qt::AlignRight, theme::font(TextStyle::Caption, QFont::Bold), text},
    });
    m_table = new ReportTable(model, QStringLiteral("Balance générale"));
    auto* inner = new QWidget;
    auto* innerColumn = new QVBoxLayout(inner);
    innerColumn->setContentsMargins(0, 4, 0, 4);
    innerColumn->addWidget(m_table);
    m_panel = glassPanel(inner, 16, 0);
    column->addWidget(m_panel, 0, Qt::AlignLeft);

    // The model keeps a pointer into the record: it is reset in the same turn as the record.
    connect(&vm, &ReportingViewModel::changed, this, &TrialBalanceReportView::refresh);
    refresh();
}

void TrialBalanceReportView::refresh()
{
    // The changed signal also covers other state, so the table is reset only when this report's
    // revision moved. The initial revision is the largest 64-bit value, which lets the first call
    // through.
    if (!m_vm || m_vm->reportRevision(ReportKind::trialBalance) == m_revision)
        return;
    m_revision = m_vm->reportRevision(ReportKind::trialBalance);
    const auto& record = m_vm->trialBalance();
    // A record not loaded, a record without rows and an empty list all show the notice.
    const bool shown = record && record->rows && !record->rows->empty();
    m_empty->setVisible(!shown);
    m_panel->setVisible(shown);
    if (!shown) {
        // Replaces the old cell function too, which would still point at the previous rows.
        m_table->reportModel()->setRows(0, {});
        return;
    }
    const std::vector<TrialBalanceRowDto>* rows = &*record->rows;
    m_table->reportModel()->setRows(
        rows->size(),
        [rows](std::size_t row, int column) -> QString {
            const TrialBalanceRowDto& r = (*rows)[row];
            // The default case is the last column, the closing balance.
            switch (column) {
            case 0:
                return reporttext::accountLine(r.accountNumber, r.label);
            case 1:
                return reporttext::amount(r.openingBalance);
            case 2:
                return reporttext::amount(r.debit);
            case 3:
                return reporttext::amount(r.credit);
            default:
                return reporttext::amount(r.closingBalance);
            }
        },
        std::vector<QString> {QStringLiteral("Total"), QString(), reporttext::amount(record->totalDebit.value_or(0)),
                              reporttext::amount(record->totalCredit.value_or(0)), QString()},
        theme::font(TextStyle::Callout, QFont::Bold));
}

} // namespace vermix
