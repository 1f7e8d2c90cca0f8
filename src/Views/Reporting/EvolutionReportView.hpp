#pragma once

// The monthly evolution ("Évolution"): the revenue of each month as bars, the
// expenses by category, and each month's net treasury movement as bars green
// when not negative and red when negative. A section shows only when its list
// holds something.

#include "ViewModels/Reporting/ReportingViewModel.hpp"

#include <QPointer>
#include <QWidget>

class QChartView;
class QLabel;
class QVBoxLayout;

namespace vermix {

class EvolutionReportView : public QWidget {
    Q_OBJECT

public:
    explicit EvolutionReportView(ReportingViewModel& vm, QWidget* parent = nullptr);

    void refresh();

    QLabel* emptyLabel() const { return m_empty; }
    QWidget* revenueSection() const { return m_revenueSection; }
    QWidget* categorySection() const { return m_categorySection; }
    QWidget* treasurySection() const { return m_treasurySection; }
    QChartView* revenueChart() const { return m_revenueChart; }
    QChartView* treasuryChart() const { return m_treasuryChart; }
    // Per category: its name and its amount as shown.
    const std::vector<std::pair<QString, QString>>& categoryTexts() const { return m_categoryTexts; }

private:
    QWidget* section(const QString& title, QWidget* body, QVBoxLayout** column = nullptr);

    QPointer<ReportingViewModel> m_vm;
    std::uint64_t m_revision = ~std::uint64_t(0);
    QLabel* m_empty = nullptr;
    QWidget* m_content = nullptr;
    QWidget* m_revenueSection = nullptr;
    QWidget* m_categorySection = nullptr;
    QWidget* m_treasurySection = nullptr;
    QChartView* m_revenueChart = nullptr;
    QChartView* m_treasuryChart = nullptr;
    QVBoxLayout* m_categoryRows = nullptr;
    std::vector<std::pair<QString, QString>> m_categoryTexts;
};

} // namespace vermix
