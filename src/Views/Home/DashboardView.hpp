#pragma once

// The home dashboard: draws a view model's state (greeting, fiscal-year picker
// and refresh button, offline banner, error line, indicator cards and the
// monthly chart). The shell hosts it with hostDashboard(), which makes the view
// model from the application's services and the signed-in user's first name
// the first time the screen is shown and starts its first load.

#include "Models/CoreModels.hpp"
#include "ViewModels/Home/DashboardViewModel.hpp"

#include <QPointer>
#include <QWidget>

#include <vector>

class QComboBox;
class QLabel;
class QToolButton;

namespace vermix {

class ActivityIndicator;
class AdaptiveGrid;
class AppState;
class MonthlyRevenueExpensesChart;

class DashboardView : public QWidget {
    Q_OBJECT

public:
    explicit DashboardView(DashboardViewModel& vm, QWidget* parent = nullptr);

    DashboardViewModel& viewModel() const { return *m_vm; }

    // The pieces, for tests.
    QComboBox* fiscalYearPicker() const { return m_picker; }
    QToolButton* refreshButton() const { return m_refresh; }
    QWidget* offlineBanner() const { return m_banner; }
    QLabel* offlineLabel() const { return m_bannerText; }
    QWidget* errorLine() const { return m_error; }
    QLabel* errorLabel() const { return m_errorText; }
    ActivityIndicator* progress() const { return m_progress; }
    AdaptiveGrid* cardGrid() const { return m_grid; }
    MonthlyRevenueExpensesChart* chart() const { return m_chart; }

private:
    void refresh();
    void syncPicker();

    QPointer<DashboardViewModel> m_vm;
    QLabel* m_greeting = nullptr;
    QWidget* m_pickerBox = nullptr;
    QComboBox* m_picker = nullptr;
    QToolButton* m_refresh = nullptr;
    QWidget* m_banner = nullptr;
    QLabel* m_bannerText = nullptr;
    QWidget* m_error = nullptr;
    QLabel* m_errorText = nullptr;
    ActivityIndicator* m_progress = nullptr;
    AdaptiveGrid* m_grid = nullptr;
    MonthlyRevenueExpensesChart* m_chart = nullptr;
    std::vector<FiscalYearOption> m_shownYears;
    std::vector<KpiCard> m_shownCards;
};

// The shell's screen-table entry of the dashboard.
QWidget* hostDashboard(AppState& state, QWidget* parent);

} // namespace vermix
