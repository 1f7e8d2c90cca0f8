#pragma once

// The indicators report ("Tableau de bord"): seven cards in an adaptive grid,
// each an amount in whole euros or a dash when the server gave none.

#include "ViewModels/Reporting/ReportingViewModel.hpp"

#include <QPointer>
#include <QWidget>

class QLabel;

namespace vermix {

class AdaptiveGrid;

// One indicator: its icon in the tint, its title, its value.
class ReportKpiCard : public QWidget {
    Q_OBJECT

public:
    ReportKpiCard(const QString& title, std::optional<double> value, const QColor& tint, const QString& icon,
                  QWidget* parent = nullptr);

    QString title() const { return m_title; }
    QString valueText() const;
    QColor tint() const { return m_tint; }

private:
    QString m_title;
    QColor m_tint;
    QLabel* m_value = nullptr;
};

class DashboardReportView : public QWidget {
    Q_OBJECT

public:
    explicit DashboardReportView(ReportingViewModel& vm, QWidget* parent = nullptr);

    void refresh();

    QLabel* emptyLabel() const { return m_empty; }
    std::vector<ReportKpiCard*> cards() const;

private:
    QPointer<ReportingViewModel> m_vm;
    std::uint64_t m_revision = ~std::uint64_t(0);
    QLabel* m_empty = nullptr;
    QWidget* m_gridHolder = nullptr;
    AdaptiveGrid* m_grid = nullptr;
};

} // namespace vermix
