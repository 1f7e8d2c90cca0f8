/*
 * Builds the balance sheet page from the view model's record. The view listens to the view model's
 * changed signal, and refresh() rebuilds the whole content only when the balance sheet's revision
 * differs from the one last drawn. Without a record it shows a text instead. With one, it stacks
 * an optional status row above two cards, both filled through BalanceColumn. The label and column
 * pointers are valid for one build only and are replaced at the next.
 */
#include "Views/Reporting/BalanceSheetReportView.hpp"

#include "ViewModels/Reporting/ReportTexts.hpp"
#include "Views/DesignSystem/Panel.hpp"
#include "Views/DesignSystem/Theme.hpp"
#include "Views/Reporting/ReportBlocks.hpp"
#include "Views/Support/ClearLayout.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace vermix {

using theme::NamedColor;
using theme::TextStyle;

namespace {

// The lines and optional total of a balance column, into `column`.
void fillBalanceLines(QVBoxLayout* column, const QString& title, const std::vector<BalanceSheetLineDto>& lines,
                      std::optional<double> total, QStringList& texts, QLabel** totalLabel)
{
    // The title goes in first, then the rows in a layout of their own, which gives them a tighter
    // spacing (6) than the column around them.
    column->addWidget(theme::makeLabel(title, theme::font(TextStyle::Headline), theme::black(0.7)));
    auto* rows = new QVBoxLayout;
    rows->setSpacing(6);
    for (const auto& line : lines) {
        const QString text = reporttext::accountLine(line.accountNumber, line.label);
        // The same text is kept for lineTexts(), without the amount and in row order.
        texts << text;
        rows->addWidget(reportui::amountRow(text, theme::font(TextStyle::Caption), reporttext::euros(line.amount),
                                            theme::font(TextStyle::Caption, QFont::Bold), theme::black(0.88)));
    }
    // The placeholder is not added to `texts`, so lineTexts() stays empty for a column without
    // lines.
    if (lines.empty())
        rows->addWidget(theme::makeLabel(QStringLiteral("Aucune ligne"), theme::font(TextStyle::Caption2), theme::black(0.35)));
    column->addLayout(rows);
    // The test is on presence, not value: a total of 0 still draws its row, while nullopt leaves
    // *totalLabel untouched, so totalLabel() stays null.
    if (total) {
        column->addWidget(reportui::divider());
        column->addWidget(reportui::amountRow(QStringLiteral("Total"), theme::font(TextStyle::Callout, QFont::Bold),
                                              reporttext::euros(*total), theme::font(TextStyle::Callout, QFont::Bold),
                                              theme::black(0.88), totalLabel));
    }
}

} // namespace

BalanceColumn::BalanceColumn(const QString& title, const std::vector<BalanceSheetLineDto>& lines,
                             std::optional<double> total, QWidget* parent)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);
    // The lines are read only during this call and turned into labels, so the caller may pass a
    // temporary vector.
    fillBalanceLines(column, title, lines, total, m_lines, &m_total);
}

BalanceSheetReportView::BalanceSheetReportView(ReportingViewModel& vm, QWidget* parent)
    : QWidget(parent)
    , m_vm(&vm)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_empty = theme::makeLabel(QStringLiteral("Aucune donnée pour cet exercice."), theme::font(TextStyle::Caption),
                               theme::black(0.4));
    column->addWidget(m_empty);
    m_content = new QWidget;
    m_column = new QVBoxLayout(m_content);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(24);
    column->addWidget(m_content);
    connect(&vm, &ReportingViewModel::changed, this, &BalanceSheetReportView::refresh);
    // The signal reports later changes only; this call draws what the view model already holds.
    // m_revision starts with all bits set, so that an ordinary first revision counts as new.
    refresh();
}

void BalanceSheetReportView::refresh()
{
    // The signal is not specific to this report, so an equal revision means there is nothing to
    // redraw. The QPointer turns null if the view model is destroyed first.
    if (!m_vm || m_vm->reportRevision(ReportKind::balanceSheet) == m_revision)
        return;
    m_revision = m_vm->reportRevision(ReportKind::balanceSheet);
    const auto& record = m_vm->balanceSheet();
    m_empty->setVisible(!record);
    m_content->setVisible(record.has_value());
    // Old widgets go before the early return below, so a record that disappears leaves no figures
    // behind.
    clearLayout(m_column);
    // These point into the content just cleared. Resetting them makes the accessors return null
    // when no new widget is built, as for the status when isBalanced has no value.
    m_status = nullptr;
    m_assets = m_liabilities = nullptr;
    m_result = m_totalLiabilities = nullptr;
    if (!record)
        return;

    // Three cases: no value draws no status row, true a green one, false an orange one. The flag
    // is taken as given, so the totals shown below play no part in it.
    if (record->isBalanced) {
        const bool balanced = *record->isBalanced;
        const QColor colour = theme::named(balanced ? NamedColor::Green : NamedColor::Orange);
        auto* status = new QWidget;
        auto* row = new QHBoxLayout(status);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        row->addWidget(theme::makeSymbolLabel(
            balanced ? QStringLiteral("checkmark.seal.fill") : QStringLiteral("exclamationmark.triangle.fill"), colour, 14));
        m_status = theme::makeLabel(balanced ? QStringLiteral("Bilan équilibré")
                                             : QStringLiteral("Écart détecté entre actif et passif"),
                                    theme::font(TextStyle::Caption, QFont::Bold), colour);
        row->addWidget(m_status);
        row->addStretch(1);
        m_column->addWidget(status);
    }

    auto* columns = new QWidget;
    auto* row = new QHBoxLayout(columns);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    const std::vector<BalanceSheetLineDto> none;
    // An absent list becomes an empty one and shows "Aucune ligne"; an absent total becomes 0, so
    // the assets column has a total row in either case.
    m_assets = new BalanceColumn(QStringLiteral("Actif"), record->assets.value_or(none), record->totalAssets.value_or(0));
    // Equal stretch shares the width between the two cards, and AlignTop lets the shorter one keep
    // its own height.
    row->addWidget(glassPanel(m_assets, 16, 0), 1, Qt::AlignTop);

    auto* liabilities = new QWidget;
    auto* card = new QVBoxLayout(liabilities);
    // BalanceColumn brings its own margins of 16, so the card adds only the bottom one, below the
    // totals.
    card->setContentsMargins(0, 0, 0, 16);
    card->setSpacing(10);
    // No total is passed here because the year's result has to come between the lines and the
    // total, which are added below.
    m_liabilities = new BalanceColumn(QStringLiteral("Passif"), record->liabilitiesAndEquity.value_or(none), std::nullopt);
    card->addWidget(m_liabilities);
    auto* totals = new QVBoxLayout;
    // Side margins of 16 line these rows up with those inside BalanceColumn.
    totals->setContentsMargins(16, 0, 16, 0);
    totals->setSpacing(10);
    // Shown as its own row beside the server's total, not added to it here. An absent result or
    // total reads as 0.
    totals->addWidget(reportui::amountRow(QStringLiteral("Résultat de l'exercice"), theme::font(TextStyle::Caption, QFont::Bold),
                                          reporttext::euros(record->netResult.value_or(0)),
                                          theme::font(TextStyle::Caption, QFont::Bold), theme::black(0.88), &m_result));
    totals->addWidget(reportui::divider());
    totals->addWidget(reportui::amountRow(QStringLiteral("Total Passif"), theme::font(TextStyle::Callout, QFont::Bold),
                                          reporttext::euros(record->totalLiabilitiesAndEquity.value_or(0)),
                                          theme::font(TextStyle::Callout, QFont::Bold), theme::black(0.88),
                                          &m_totalLiabilities));
    card->addLayout(totals);
    row->addWidget(glassPanel(liabilities, 16, 0), 1, Qt::AlignTop);
    m_column->addWidget(columns);
}

} // namespace vermix
