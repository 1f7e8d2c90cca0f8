#pragma once

// The home dashboard. `DashboardView` is the entry view the shell shows: it
// owns the view model's holder, creates the view model from the application's
// services the first time it is shown and starts its first load.
// `DashboardContent` draws a view model's state: greeting, fiscal-year picker
// and refresh button, offline banner, error line, indicator cards and the
// monthly chart.

#include "Models/CoreModels.hpp"
#include "ViewModels/DashboardViewModel.hpp"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QToolButton;

namespace vermix {

class ActivityIndicator;
class AdaptiveGrid;
class AppState;
class MonthlyRevenueExpensesChart;

class DashboardContent : public QWidget {
    Q_OBJECT

public:
    explicit DashboardContent(DashboardViewModel& vm, QWidget* parent = nullptr);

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

// The dashboard as the shell shows it. The view model is made the first time
// the screen is shown (a progress indicator stands in until then) and lives as
// long as this view; showing the view again starts no new load.
class DashboardView : public QWidget {
    Q_OBJECT

public:
    explicit DashboardView(AppState& state, QWidget* parent = nullptr);

    // The holder's view model; null until the view is first shown.
    DashboardViewModel* viewModel() const { return m_vm; }
    DashboardContent* content() const { return m_content; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    AppState& m_state;
    QPointer<DashboardViewModel> m_vm;
    QStackedWidget* m_stack = nullptr;
    QScrollArea* m_scroll = nullptr;
    DashboardContent* m_content = nullptr;
};

} // namespace vermix
