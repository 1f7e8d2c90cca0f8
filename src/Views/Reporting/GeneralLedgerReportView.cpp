/*
 * Lists the general ledger in a table, with a line count below and a notice when the page is cut.
 * The constructor fixes the columns and the layout; refresh() then gives the table model a
 * function that formats a cell when the table asks for it. That function reads the view model's
 * rows in place, so the model must be reset whenever those rows are replaced. The table, count and
 * notice are hidden when there is nothing to list.
 */
#include "Views/Reporting/GeneralLedgerReportView.hpp"

#include "Models/NumberText.hpp"
#include "ViewModels/Reporting/ReportTexts.hpp"
#include "ViewModels/ViewModelSupport.hpp"
#include "Views/DesignSystem/Panel.hpp"
#include "Views/DesignSystem/Theme.hpp"
#include "Views/Reporting/ReportTable.hpp"

#include <QLabel>
#include <QVBoxLayout>

namespace vermix {

using theme::TextStyle;

GeneralLedgerReportView::GeneralLedgerReportView(ReportingViewModel& vm, QWidget* parent)
    : QWidget(parent)
    , m_vm(&vm)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_empty = theme::makeLabel(QStringLiteral("Aucune écriture pour ce filtre."), theme::font(TextStyle::Caption),
                               theme::black(0.4));
    column->addWidget(m_empty);

    const QFont caption = theme::font(TextStyle::Caption);
    const QFont caption2 = theme::font(TextStyle::Caption2);
    const QColor text = theme::black(0.88);
    // The number is the column's text width in pixels. A width of 0 marks the column that
    // stretches over the remaining space, here the wording.
    auto* model = new ReportTableModel({
        {QStringLiteral("Date"), 80, Qt::AlignLeft, caption2, text},
        {QStringLiteral("Compte"), 160, Qt::AlignLeft, caption, text},
        {QStringLiteral("Libellé"), 0, Qt::AlignLeft, caption2, theme::black(0.55)},
        {QStringLiteral("Débit"), 90, Qt::AlignRight, caption, text},
        {QStringLiteral("Crédit"), 90, Qt::AlignRight, caption, text},
        {QStringLiteral("Solde"), 100, Qt::AlignRight, theme::font(TextStyle::Caption, QFont::Bold), text},
    });
    m_table = new ReportTable(model, QStringLiteral("Grand livre"));
    auto* inner = new QWidget;
    auto* innerColumn = new QVBoxLayout(inner);
    innerColumn->setContentsMargins(0, 4, 0, 4);
    innerColumn->addWidget(m_table);
    m_panel = glassPanel(inner, 16, 0);
    column->addWidget(m_panel);
    m_count = theme::makeLabel(QString(), theme::font(TextStyle::Caption2), theme::black(0.4));
    column->addWidget(m_count);
    m_cutNotice = theme::makeLabel(QString(), theme::font(TextStyle::Caption2), theme::black(0.4));
    m_cutNotice->setWordWrap(true);
    column->addWidget(m_cutNotice);
    column->setSpacing(0);
    // The indexes count layout items, and the first insertion shifts the second. Label, panel,
    // count, notice becomes label, panel, 24 px, count, 2 px, notice, so index 4 falls between the
    // count and the notice.
    column->insertSpacing(2, 24);
    column->insertSpacing(4, 2);

    // The model keeps a pointer into the record: it is reset in the same turn as the record.
    connect(&vm, &ReportingViewModel::changed, this, &GeneralLedgerReportView::refresh);
    refresh();
}

void GeneralLedgerReportView::refresh()
{
    // A new set of rows must come with a new revision: with an unchanged one this returns early
    // and the model keeps its old pointer.
    if (!m_vm || m_vm->reportRevision(ReportKind::generalLedger) == m_revision)
        return;
    m_revision = m_vm->reportRevision(ReportKind::generalLedger);
    const auto& record = m_vm->generalLedger();
    // No record, no list and an empty list all count as nothing to show.
    const bool shown = record && record->rows && !record->rows->empty();
    m_empty->setVisible(!shown);
    m_panel->setVisible(shown);
    m_count->setVisible(shown);
    // Hidden first on each fill, so a notice from an earlier cut page does not outlive it.
    m_cutNotice->setVisible(false);
    if (!shown) {
        // Emptying the model also drops the function holding a pointer into the former rows.
        m_table->reportModel()->setRows(0, {});
        return;
    }
    const std::vector<GeneralLedgerRowDto>* rows = &*record->rows;
    // Only the pointer is captured, not the rows, so a long page is not copied. The column numbers
    // follow the order of the list given to the model in the constructor.
    m_table->reportModel()->setRows(rows->size(), [rows](std::size_t row, int column) -> QString {
        const GeneralLedgerRowDto& r = (*rows)[row];
        switch (column) {
        case 0:
            return qstr(r.entryDate.value_or(""));
        case 1:
            return qstr(r.accountNumber);
        case 2:
            return reporttext::ledgerWording(r);
        case 3:
            // A line with debit 120 and credit 0 shows its amount under debit and leaves credit
            // blank. The running balance is written even at zero.
            return r.debit > 0 ? reporttext::amount(r.debit) : QString();
        case 4:
            return r.credit > 0 ? reporttext::amount(r.credit) : QString();
        default:
            return reporttext::amount(r.runningBalance);
        }
    });
    m_count->setText(reporttext::ledgerLineCount(*record));
    // One page only: say so when the server holds more lines than it sent.
    if (record->total && *record->total > std::int64_t(rows->size())) {
        // With 500 rows received and a total of 1200, the text names 500. An absent total, or one
        // equal to the row count, does not lead here.
        m_cutNotice->setText(QStringLiteral("Seules les ") + qstr(numtext::integer(std::int64_t(rows->size())))
                             + QStringLiteral(" premières lignes sont affichées : filtrez par compte pour voir les autres."));
        m_cutNotice->setVisible(true);
    }
}

} // namespace vermix
