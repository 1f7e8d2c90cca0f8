#pragma once

// The cash simulator's view model: the baseline read once (sum of the bank
// balances, mean monthly revenue), the horizon, the scenarios the user adds
// and the two projections. Nothing is sent or saved; a failed read is dropped
// silently and leaves its figure as it was.

#include "Services/APIService.hpp" // the base class reaches the client through it inline
#include "ViewModels/ModuleViewModel.hpp"
#include "ViewModels/Simulator/CashProjection.hpp"

#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

namespace vermix {

class SimulatorViewModel : public ModuleViewModel {
    Q_OBJECT

public:
    static constexpr int kMinHorizon = 3;
    static constexpr int kMaxHorizon = 36;
    static constexpr int kHorizonStep = 3;

    SimulatorViewModel(ApiService& api, ToastService& toast, QObject* parent = nullptr);
    ~SimulatorViewModel() override;

    bool isLoadingBaseline() const { return m_isLoadingBaseline; }
    double baselineBalance() const { return m_baselineBalance; }
    double baselineMonthlyTrend() const { return m_baselineMonthlyTrend; }
    int horizonMonths() const { return m_horizonMonths; }
    // Never below 0.
    void setHorizonMonths(int months);
    const std::vector<SimulationScenario>& scenarios() const { return m_scenarios; }
    bool isAddSheetOpen() const { return m_isAddSheetOpen; }
    void setAddSheetOpen(bool open);

    QCoro::Task<> loadBaseline();

    void addHiring(const QString& name, double monthlyCost, int startMonth);
    // The impact is fixed with the trend of this moment.
    void addPriceIncrease(const QString& name, double percent, int startMonth);
    void addScenario(SimulationScenario scenario);
    // Reads the sheet's form and adds its scenario; answers the French message
    // naming the wrong field instead when the form does not read, and asks for
    // the keyboard there (form "scenario", the ScenarioForm member).
    std::optional<QString> addFromForm(const ScenarioForm& form);
    void removeScenario(const QUuid& id);

    std::vector<double> project(bool includingScenarios) const;
    std::vector<double> projectedBaselineOnly() const { return project(false); }
    double endingBalanceWithScenarios() const { return project(true).back(); }
    double endingBalanceBaselineOnly() const { return project(false).back(); }

private:
    bool m_isLoadingBaseline = false;
    double m_baselineBalance = 0;
    double m_baselineMonthlyTrend = 0;
    int m_horizonMonths = 12;
    std::vector<SimulationScenario> m_scenarios;
    bool m_isAddSheetOpen = false;
};

} // namespace vermix
