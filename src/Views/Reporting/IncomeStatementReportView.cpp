/*
 * Shows the income statement as two columns, income and expense, above a card with the net result.
 * Unlike the outer layout, which is built once, these blocks are thrown away and built again by
 * refresh() each time the report's revision changes. The pointers behind the getters therefore
 * change with each rebuild, and are null while there is no record.
 */
#include "Views/Reporting/IncomeStatementReportView.hpp"

#include "ViewModels/Reporting/ReportTexts.hpp"
#include "Views/DesignSystem/Theme.hpp"
#include "Views/Reporting/ReportBlocks.hpp"
#include "Views/Support/ClearLayout.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace vermix {

using theme::NamedColor;
using theme::TextStyle;

// The lines are read only during construction, so the caller may pass a temporary list. The total
// is taken as given and not summed from the lines: lines of 100 and 50 with a total of 0 show 0.
ReportColumn::ReportColumn(const QString& title, const std::vector<IncomeStatementLineDto>& lines, double total,
                           const QColor& tint, QWidget* parent)
    : QWidget(parent)
{
    QVBoxLayout* column = nullptr;
    QWidget* panel = reportui::card(16, 16, 10, &column);
    column->addWidget(theme::makeLabel(title, theme::font(TextStyle::Headline), theme::black(0.7)));
    auto* rows = new QVBoxLayout;
    rows->setSpacing(6);
    for (const auto& line : lines) {
        const QString text = reporttext::accountLine(line.accountNumber, line.label);
        // Kept in display order so that lineTexts() can answer without searching the widgets.
        m_lines << text;
        rows->addWidget(reportui::amountRow(text, theme::font(TextStyle::Caption), reporttext::euros(line.amount),
                                            theme::font(TextStyle::Caption, QFont::Bold), theme::black(0.88)));
    }
    if (lines.empty())
        rows->addWidget(theme::makeLabel(QStringLiteral("Aucune ligne"), theme::font(TextStyle::Caption2), theme::black(0.35)));
    column->addLayout(rows);
    column->addWidget(reportui::divider());
    // amountRow() hands its value label back through m_total, which totalLabel() returns.
    column->addWidget(reportui::amountRow(QStringLiteral("Total"), theme::font(TextStyle::Callout, QFont::Bold),
                                          reporttext::euros(total), theme::font(TextStyle::Callout, QFont::Bold), tint,
                                          &m_total));
    // Takes up spare height below the total, so the rows stay packed at the top.
    column->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel);
}

IncomeStatementReportView::IncomeStatementReportView(ReportingViewModel& vm, QWidget* parent)
    : QWidget(parent)
    , m_vm(&vm)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_empty = theme::makeLabel(QStringLiteral("Aucune écriture pour cet exercice."), theme::font(TextStyle::Caption),
                               theme::black(0.4));
    column->addWidget(m_empty);
    m_content = new QWidget;
    m_column = new QVBoxLayout(m_content);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(24);
    column->addWidget(m_content);
    connect(&vm, &ReportingViewModel::changed, this, &IncomeStatementReportView::refresh);
    refresh();
}

void IncomeStatementReportView::refresh()
{
    // Skips signals that did not touch this report, which would otherwise rebuild the same
    // widgets.
    if (!m_vm || m_vm->reportRevision(ReportKind::incomeStatement) == m_revision)
        return;
    m_revision = m_vm->reportRevision(ReportKind::incomeStatement);
    const auto& record = m_vm->incomeStatement();
    m_empty->setVisible(!record);
    m_content->setVisible(record.has_value());
    // The old blocks go before the record is tested, so none remain when it has disappeared. The
    // three pointers referred to widgets in that layout, hence the reset to null; callers of the
    // getters must allow for it.
    clearLayout(m_column);
    m_income = m_expense = nullptr;
    m_net = nullptr;
    if (!record)
        return;

    auto* columns = new QWidget;
    auto* row = new QHBoxLayout(columns);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    const std::vector<IncomeStatementLineDto> none;
    // A missing list becomes an empty one, which the column shows as "Aucune ligne", and a missing
    // total becomes 0.
    m_income = new ReportColumn(QStringLiteral("Produits"), record->income.value_or(none), record->totalIncome.value_or(0),
                                theme::named(NamedColor::Green));
    m_expense = new ReportColumn(QStringLiteral("Charges"), record->expense.value_or(none),
                                 record->totalExpense.value_or(0), theme::named(NamedColor::Red));
    // The equal stretch shares the width between the two columns. Top alignment lets each keep its
    // own height when one has fewer lines.
    row->addWidget(m_income, 1, Qt::AlignTop);
    row->addWidget(m_expense, 1, Qt::AlignTop);
    m_column->addWidget(columns);

    // A missing result counts as 0, and 0 takes the green side of the test below; -250 would be
    // red.
    const double net = record->netResult.value_or(0);
    const QFont title3 = theme::font(TextStyle::Title3, QFont::Bold);
    QVBoxLayout* netColumn = nullptr;
    QWidget* netCard = reportui::card(16, 18, 0, &netColumn);
    netColumn->addWidget(reportui::amountRow(QStringLiteral("Résultat net"), title3, reporttext::signedEuros(net), title3,
                                             theme::named(net >= 0 ? NamedColor::Green : NamedColor::Red), &m_net));
    m_column->addWidget(netCard);
}

} // namespace vermix
