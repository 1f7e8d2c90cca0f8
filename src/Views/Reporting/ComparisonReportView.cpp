/*
 * Builds the comparison of two years from the view model's record. refresh() runs on the view
 * model's changed signal and rebuilds everything when the comparison's revision is new: three
 * ComparisonFigure cards in a row, then one ComparisonTable for income and one for expenses.
 * Figures and tables take their values in the constructor and are not updated later; a new record
 * means new widgets. Without a record, the page shows a prompt to choose two different years.
 */
#include "Views/Reporting/ComparisonReportView.hpp"

#include "ViewModels/Reporting/ReportTexts.hpp"
#include "Views/DesignSystem/Theme.hpp"
#include "Views/Reporting/ReportBlocks.hpp"
#include "Views/DesignSystem/ElidedLabel.hpp"
#include "Views/Support/ClearLayout.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace vermix {

using theme::NamedColor;
using theme::TextStyle;

ComparisonFigure::ComparisonFigure(const QString& title, std::optional<double> current, std::optional<double> delta,
                                   QWidget* parent)
    : QWidget(parent)
    , m_down(delta && *delta < 0)
{
    // card() hands back the panel and, through the pointer, the layout to fill; the panel is
    // placed in this widget at the end.
    QVBoxLayout* column = nullptr;
    QWidget* panel = reportui::card(14, 14, 4, &column);
    column->addWidget(theme::makeLabel(title, theme::font(TextStyle::Caption), theme::black(0.5)));
    // An absent amount is shown as 0, while the difference below is passed on as an optional for
    // signedWholeEuros() to word.
    m_amount = theme::makeLabel(reporttext::wholeEuros(current.value_or(0)), theme::font(TextStyle::Title3, QFont::Bold),
                                theme::black(0.88));
    column->addWidget(m_amount);
    // The direction follows the sign alone, whatever the title: for "Charges" too, a rise is green
    // and a fall red.
    const QColor colour = theme::named(m_down ? NamedColor::Red : NamedColor::Green);
    auto* line = new QHBoxLayout;
    line->setSpacing(4);
    line->addWidget(theme::makeSymbolLabel(m_down ? QStringLiteral("arrow.down.right") : QStringLiteral("arrow.up.right"),
                                           colour, 12));
    m_delta = theme::makeLabel(reporttext::signedWholeEuros(delta), theme::font(TextStyle::Caption, QFont::Bold), colour);
    line->addWidget(m_delta);
    line->addStretch(1);
    column->addLayout(line);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel);
    // Built from the finished labels, so the spoken text matches the one on screen.
    setAccessibleName(title + QStringLiteral(" : ") + m_amount->text() + QStringLiteral(", ") + m_delta->text());
}

ComparisonTable::ComparisonTable(const QString& title, const std::vector<ComparisonLineDto>& lines, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // An explicit hide() keeps the table hidden when its parent is shown later. rowTexts() and
    // percentColours() then stay empty.
    if (lines.empty()) {
        hide();
        return;
    }
    QVBoxLayout* column = nullptr;
    QWidget* panel = reportui::card(16, 16, 8, &column);
    column->addWidget(theme::makeLabel(title, theme::font(TextStyle::Headline), theme::black(0.7)));
    for (const auto& line : lines) {
        // The previous year comes before the current one, the reverse of the order in which a
        // reader of the figures might expect them.
        const QStringList cells {reporttext::accountLine(line.accountNumber, line.label),
                                 reporttext::wholeEuros(line.previousAmount), reporttext::wholeEuros(line.currentAmount),
                                 reporttext::signedPercent(line.deltaPercent)};
        // The colour comes from the difference in amount, the text from the percentage. A delta of
        // -50 gives red; 0 gives green.
        const QColor colour = theme::named(line.delta < 0 ? NamedColor::Red : NamedColor::Green);
        // Both vectors grow together, so index i is the same line in each.
        m_rows.push_back(cells);
        m_colours.push_back(colour);

        auto* row = new QHBoxLayout;
        auto* account = new ElidedLabel;
        account->setText(cells[0]);
        account->setFont(theme::font(TextStyle::Caption));
        account->setColour(theme::black(0.88));
        // The label may shorten its text on screen; the accessible name keeps it whole.
        account->setAccessibleName(cells[0]);
        row->addWidget(account, 1);
        // Each line has its own layout, so only fixed widths keep the figures in columns from line
        // to line: 80, 80 and 60, with the account text taking the rest. Capturing `row` by
        // reference is fine as the lambda is used within this iteration only.
        const auto cell = [&row](const QString& text, const QFont& font, const QColor& c, int width) {
            QLabel* label = theme::makeLabel(text, font, c);
            label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            label->setFixedWidth(width);
            row->addWidget(label);
        };
        cell(cells[1], theme::font(TextStyle::Caption2), theme::black(0.4), 80);
        cell(cells[2], theme::font(TextStyle::Caption, QFont::Bold), theme::black(0.88), 80);
        cell(cells[3], theme::font(TextStyle::Caption2, QFont::Bold), colour, 60);
        column->addLayout(row);
    }
    layout->addWidget(panel);
}

ComparisonReportView::ComparisonReportView(ReportingViewModel& vm, QWidget* parent)
    : QWidget(parent)
    , m_vm(&vm)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_empty = theme::makeLabel(QStringLiteral("Choisissez deux exercices différents pour comparer."),
                               theme::font(TextStyle::Caption), theme::black(0.4));
    column->addWidget(m_empty);
    m_content = new QWidget;
    m_column = new QVBoxLayout(m_content);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(16);
    column->addWidget(m_content);
    connect(&vm, &ReportingViewModel::changed, this, &ComparisonReportView::refresh);
    // Draws the current state at once, as the signal tells only of later changes.
    refresh();
}

void ComparisonReportView::refresh()
{
    // Skips changes that concern other reports, and does nothing once the view model is gone.
    if (!m_vm || m_vm->reportRevision(ReportKind::comparison) == m_revision)
        return;
    m_revision = m_vm->reportRevision(ReportKind::comparison);
    const auto& record = m_vm->comparison();
    m_empty->setVisible(!record);
    m_content->setVisible(record.has_value());
    clearLayout(m_column);
    // The vectors hold plain pointers to widgets of the cleared column, so they are emptied with
    // it, before the early return.
    m_figures.clear();
    m_tables.clear();
    if (!record)
        return;

    auto* figures = new QWidget;
    auto* row = new QHBoxLayout(figures);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(18);
    // Created without a parent; adding them to the row's layout makes them children of `figures`.
    m_figures = {new ComparisonFigure(QStringLiteral("Produits"), record->totalIncomeCurrent, record->totalIncomeDelta),
                 new ComparisonFigure(QStringLiteral("Charges"), record->totalExpenseCurrent, record->totalExpenseDelta),
                 new ComparisonFigure(QStringLiteral("Résultat net"), record->netResultCurrent, record->netResultDelta)};
    for (ComparisonFigure* figure : m_figures)
        row->addWidget(figure, 1);
    m_column->addWidget(figures);
    const std::vector<ComparisonLineDto> none;
    // Both tables are created whenever there is a record, so tables() has two entries even if one
    // of them is empty and hidden.
    m_tables = {new ComparisonTable(QStringLiteral("Produits"), record->incomeLines.value_or(none)),
                new ComparisonTable(QStringLiteral("Charges"), record->expenseLines.value_or(none))};
    for (ComparisonTable* table : m_tables)
        m_column->addWidget(table);
}

} // namespace vermix
