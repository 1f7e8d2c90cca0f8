#pragma once

// The home dashboard: a greeting, a fiscal-year choice, the indicator cards and
// the monthly revenue and expenses of the chosen year, turned into bar heights
// for the dashboard's own chart. Every successful read is kept in the local
// cache; a failed read falls back to it, and a failed summary read switches the
// screen to its offline mode (banner, warning toast, one line in the offline log).

#include "Models/CoreModels.hpp"
#include "Models/RecordSupport.hpp"
#include "ViewModels/ModuleViewModel.hpp"

#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>
#include <vector>

namespace vermix {

class LocalCacheService;

// Response records that only the dashboard reads.
namespace dashboard {

struct DashboardSummary {
    std::vector<KpiCard> kpis;
};
BOOST_DESCRIBE_STRUCT(DashboardSummary, (), (kpis))

struct MonthlyResponse {
    std::vector<ChartBar> months;
};
BOOST_DESCRIBE_STRUCT(MonthlyResponse, (), (months))

struct FiscalYearsDto {
    std::vector<FiscalYearDto> fiscalYears;
};
BOOST_DESCRIBE_STRUCT(FiscalYearsDto, (), (fiscalYears))

} // namespace dashboard

class DashboardViewModel : public ModuleViewModel {
    Q_OBJECT

public:
    static constexpr std::int64_t kToastDurationMs = kToastMs;
    // Full bar height (percent of the scale) and the least height of a positive amount.
    static constexpr double kFullHeight = 100.0;
    static constexpr double kPositiveFloor = 4.0;

    static QString kpisCacheKey() { return QStringLiteral("dashboard:kpis"); }
    static QString monthlyCacheKey() { return QStringLiteral("dashboard:monthly"); }

    // The services are shared and outlive the dashboard in the application;
    // the view model still checks them before each use.
    DashboardViewModel(ApiService& api, LocalCacheService& cache, ToastService& toast, const QString& firstName,
                       QObject* parent = nullptr);

    const QString& welcomeMessage() const { return m_welcomeMessage; }
    bool isBusy() const { return m_isBusy; }
    bool isOffline() const { return m_isOffline; }
    const std::optional<QString>& offlineReason() const { return m_offlineReason; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    const std::vector<KpiCard>& kpiCards() const { return m_kpiCards; }
    const std::vector<ChartBar>& chartBars() const { return m_chartBars; }
    const std::vector<FiscalYearOption>& fiscalYears() const { return m_fiscalYears; }
    const std::optional<FiscalYearOption>& selectedFiscalYear() const { return m_selectedFiscalYear; }

    // The picker's choice. Another value reloads the figures; when a load is
    // running, one more load follows it, so the figures always match the
    // choice shown.
    void setSelectedFiscalYear(std::optional<FiscalYearOption> option);

    // Reads the fiscal years (once), the indicators and the monthly figures.
    // Never throws; returns at once while a load runs.
    QCoro::Task<> load();

    // The short French reason of a failed read, shown in the banner and the toast.
    static QString describe(const std::exception_ptr& error);

    // The months with their bar heights: the largest revenue or expenses is
    // full height; a positive amount is never lower than the floor.
    static std::vector<ChartBar> withBarHeights(std::vector<ChartBar> months);

private:
    QCoro::Task<> loadFiscalYears();
    void applyFiscalYears(const std::vector<FiscalYearDto>& years);
    void handleSummaryFailure(const std::exception_ptr& error);
    void buildChart(std::vector<ChartBar> months);
    void logOfflineFallback(const std::exception_ptr& error);
    QString fiscalYearQuery() const;

    QString m_welcomeMessage;
    bool m_isBusy = false;
    bool m_isOffline = false;
    std::optional<QString> m_offlineReason;
    std::optional<QString> m_errorMessage;
    std::vector<KpiCard> m_kpiCards;
    std::vector<ChartBar> m_chartBars;
    std::vector<FiscalYearOption> m_fiscalYears;
    std::optional<FiscalYearOption> m_selectedFiscalYear;
    bool m_suppressReload = false;
    bool m_reloadPending = false;

    QPointer<LocalCacheService> m_cache;
};

} // namespace vermix
