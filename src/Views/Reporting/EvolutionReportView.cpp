/*
 * Shows the monthly evolution report as three stacked sections: revenue bars, rows of expenses by
 * category, and treasury bars. The constructor builds the fixed widgets once, then refresh() fills
 * them, first directly and afterwards on the view model's changed signal. The revision kept from
 * the last fill lets refresh() ignore signals that leave this report as it was. Without a record,
 * the empty label takes the place of the sections.
 */
#include "Views/Reporting/EvolutionReportView.hpp"

#include "ViewModels/Reporting/ReportTexts.hpp"
#include "ViewModels/ViewModelSupport.hpp"
#include "Views/DesignSystem/Charts.hpp"
#include "Views/DesignSystem/Theme.hpp"
#include "Views/Reporting/ReportBlocks.hpp"
#include "Views/Support/ClearLayout.hpp"

#include <QChartView>
#include <QLabel>
#include <QVBoxLayout>

namespace vermix {

using theme::NamedColor;
using theme::TextStyle;

namespace {

// The view is returned without a parent; section() puts it in a card's layout, which adopts it. It
// then stays for the life of the report while refresh() swaps the chart inside it.
QChartView* makeChart(const QString& name)
{
    auto* view = new QChartView;
    charts::styleChartView(view);
    view->setFixedHeight(180);
    view->setAccessibleName(name);
    view->setFocusPolicy(Qt::NoFocus);
    return view;
}

} // namespace

EvolutionReportView::EvolutionReportView(ReportingViewModel& vm, QWidget* parent)
    : QWidget(parent)
    , m_vm(&vm)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_empty = theme::makeLabel(QStringLiteral("Aucune donnée pour cet exercice."), theme::font(TextStyle::Caption),
                               theme::black(0.4));
    column->addWidget(m_empty);
    m_content = new QWidget;
    auto* sections = new QVBoxLayout(m_content);
    sections->setContentsMargins(0, 0, 0, 0);
    sections->setSpacing(20);
    m_revenueChart = makeChart(QStringLiteral("Chiffre d'affaires mensuel"));
    m_revenueSection = section(QStringLiteral("Chiffre d'affaires mensuel"), m_revenueChart);
    auto* rows = new QWidget;
    m_categoryRows = new QVBoxLayout(rows);
    m_categoryRows->setContentsMargins(0, 0, 0, 0);
    m_categoryRows->setSpacing(10);
    m_categorySection = section(QStringLiteral("Charges par catégorie"), rows);
    m_treasuryChart = makeChart(QStringLiteral("Mouvements de trésorerie mensuels"));
    m_treasurySection = section(QStringLiteral("Mouvements de trésorerie mensuels"), m_treasuryChart);
    sections->addWidget(m_revenueSection);
    sections->addWidget(m_categorySection);
    sections->addWidget(m_treasurySection);
    column->addWidget(m_content);
    connect(&vm, &ReportingViewModel::changed, this, &EvolutionReportView::refresh);
    // refresh() dereferences the labels, sections and charts, so it can run only once they all
    // exist. They also sit in their layouts by now: setVisible(true) on a widget without a parent
    // would open it as a window of its own.
    refresh();
}

// Wraps the body in a card under a headline. A caller that wants to add more below the body can
// ask for the card's layout through column.
QWidget* EvolutionReportView::section(const QString& title, QWidget* body, QVBoxLayout** column)
{
    QVBoxLayout* inner = nullptr;
    QWidget* panel = reportui::card(16, 16, 10, &inner);
    inner->addWidget(theme::makeLabel(title, theme::font(TextStyle::Headline), theme::black(0.7)));
    inner->addWidget(body);
    if (column)
        *column = inner;
    return panel;
}

void EvolutionReportView::refresh()
{
    // The pointer turns null if the view model is destroyed first. m_revision starts with all bits
    // set, so the first call gets through for any ordinary revision number.
    if (!m_vm || m_vm->reportRevision(ReportKind::evolution) == m_revision)
        return;
    m_revision = m_vm->reportRevision(ReportKind::evolution);
    const auto& record = m_vm->evolution();
    m_empty->setVisible(!record);
    m_content->setVisible(record.has_value());

    // A missing record and a missing list both become an empty list, so the loop needs no further
    // checks. The chosen value is a temporary copy, which the const reference keeps alive until
    // the function ends.
    const std::vector<MonthlyAmountDto> noRevenue;
    const auto& revenue = record ? record->monthlyRevenue.value_or(noRevenue) : noRevenue;
    QStringList months;
    std::vector<double> amounts;
    for (const auto& month : revenue) {
        months << reporttext::monthCategory(month.year, month.month);
        amounts.push_back(month.amount);
    }
    // The chart is replaced even when the list is empty, so a hidden section does not hold on to
    // the previous bars.
    charts::replaceChart(m_revenueChart, charts::barChart(months, amounts, QStringLiteral("CA"), QStringLiteral("Mois"),
                                                          QStringLiteral("CA")));
    m_revenueSection->setVisible(!revenue.empty());

    const std::vector<ExpenseCategoryDto> noCategories;
    const auto& categories = record ? record->expenseByCategory.value_or(noCategories) : noCategories;
    // The rows and their recorded texts are emptied together and refilled in one loop, which keeps
    // categoryTexts() in step with the screen.
    clearLayout(m_categoryRows);
    m_categoryTexts.clear();
    for (const auto& category : categories) {
        // A category without a label is shown under its prefix.
        const QString name = qstr(category.categoryLabel.value_or(category.categoryPrefix));
        const QString value = reporttext::wholeEuros(category.amount);
        m_categoryTexts.emplace_back(name, value);
        m_categoryRows->addWidget(reportui::amountRow(name, theme::font(TextStyle::Caption), value,
                                                      theme::font(TextStyle::Caption, QFont::Bold), theme::black(0.88)));
    }
    m_categorySection->setVisible(!categories.empty());

    const std::vector<MonthlyTreasuryDto> noTreasury;
    const auto& treasury = record ? record->monthlyTreasury.value_or(noTreasury) : noTreasury;
    QStringList treasuryMonths;
    std::vector<double> nets;
    for (const auto& month : treasury) {
        treasuryMonths << reporttext::monthCategory(month.year, month.month);
        nets.push_back(month.net);
    }
    // Nets can fall below zero, so this chart is given a colour pair where the revenue chart has
    // none.
    charts::replaceChart(m_treasuryChart,
                         charts::barChart(treasuryMonths, nets, QStringLiteral("Net"), QStringLiteral("Mois"),
                                          QStringLiteral("Net"),
                                          charts::SignColours {theme::named(NamedColor::Green), theme::named(NamedColor::Red)}));
    m_treasurySection->setVisible(!treasury.empty());
}

} // namespace vermix
