/*
 * Holds the baseline figures, the horizon and the scenario list, and computes projections from
 * them on request without caching. Each change ends in notify(), after which listeners can ask for
 * fresh figures. The baseline should be loaded before a price increase is added, because that
 * scenario turns its percentage into a fixed amount from the current trend. Form input is
 * dispatched by kind: hiring and price increases are built by this class, investments and loans by
 * buildSheetScenario, and all of them enter the list through addScenario.
 */
#include "ViewModels/Simulator/SimulatorViewModel.hpp"

#include "Models/TreasuryModels.hpp"
#include "Services/APIService.hpp"

#include <algorithm>
#include <cmath>

namespace vermix {

namespace {

const QString kAccountsPath = QStringLiteral("/api/v1/treasury/accounts");
const QString kMonthlyPath = QStringLiteral("/api/v1/dashboard/monthly");

} // namespace

SimulatorViewModel::SimulatorViewModel(ApiService& api, ToastService& toast, QObject* parent)
    : ModuleViewModel(api, toast, parent)
{
}

SimulatorViewModel::~SimulatorViewModel() = default;

void SimulatorViewModel::setHorizonMonths(int months)
{
    // The floor of 0 still leaves a projection holding today's balance.
    m_horizonMonths = std::max(0, months);
    notify();
}

void SimulatorViewModel::setAddSheetOpen(bool open)
{
    m_isAddSheetOpen = open;
    notify();
}

// The two reads run one after the other and are independent: a failure of the first does not stop
// the second. The loading flag stays set until both have finished.
QCoro::Task<> SimulatorViewModel::loadBaseline()
{
    // Checked after each co_await, since the view model may be gone when an answer arrives.
    QPointer<SimulatorViewModel> self(this);
    m_isLoadingBaseline = true;
    notify();

    auto accounts = co_await attempt(api().get<std::optional<TreasuryAccountsDto>>(kAccountsPath));
    if (!self)
        co_return;
    // Two tests are needed: the request may succeed and still carry no object, in which case the
    // old balance is kept.
    if (accounts.ok() && *accounts.value) {
        double sum = 0;
        // A missing account list counts as empty and gives a balance of 0; an account without a
        // balance adds 0.
        for (const auto& account : (*accounts.value)->accounts.value_or(std::vector<BridgeAccountDto> {}))
            sum += account.balance.value_or(0);
        m_baselineBalance = sum;
        notify();
    }

    auto monthly = co_await attempt(api().get<std::optional<MonthlyResponse>>(kMonthlyPath));
    if (!self)
        co_return;
    if (monthly.ok() && *monthly.value) {
        const auto& months = (*monthly.value)->months;
        double sum = 0;
        for (const auto& month : months)
            sum += month.revenue;
        // Revenues of 1000, 2000 and 3000 give a trend of 2000. An empty list gives 0 instead of
        // dividing by zero.
        m_baselineMonthlyTrend = months.empty() ? 0 : sum / double(months.size());
    }
    m_isLoadingBaseline = false;
    notify();
}

void SimulatorViewModel::addHiring(const QString& name, double monthlyCost, int startMonth)
{
    SimulationScenario scenario;
    scenario.type = ScenarioType::hiring;
    scenario.name = name;
    // A hiring is always an outflow, whichever sign was typed.
    scenario.monthlyImpact = -std::fabs(monthlyCost);
    scenario.startMonth = startMonth;
    addScenario(std::move(scenario));
}

void SimulatorViewModel::addPriceIncrease(const QString& name, double percent, int startMonth)
{
    SimulationScenario scenario;
    scenario.type = ScenarioType::priceIncrease;
    scenario.name = name;
    // With a trend of 20000, 5 % adds 1000 a month and -5 % removes 1000. Loading the baseline
    // again does not recompute existing scenarios.
    scenario.monthlyImpact = percent / 100.0 * m_baselineMonthlyTrend;
    scenario.startMonth = startMonth;
    addScenario(std::move(scenario));
}

void SimulatorViewModel::addScenario(SimulationScenario scenario)
{
    m_scenarios.push_back(std::move(scenario));
    notify();
}

// An empty result means the scenario was added; a text means the list is unchanged.
std::optional<QString> SimulatorViewModel::addFromForm(const ScenarioForm& form)
{
    const QString name = form.name.trimmed();
    const auto labels = scenarioFieldLabels(form.type);
    QString error;
    // The message goes back to the sheet; the keyboard to the field at fault.
    const auto refuse = [this, &error](const QString& field) {
        // Captures the error by reference, so it returns whatever message was written last before
        // the call.
        if (!field.isEmpty())
            focusField(QStringLiteral("scenario"), field);
        return std::optional<QString>(error);
    };
    switch (form.type) {
    case ScenarioType::hiring: {
        const auto cost = formAmount(form.amount1, labels[0], error);
        if (!cost)
            return refuse(QStringLiteral("amount1"));
        addHiring(name, *cost, form.startMonth);
        return std::nullopt;
    }
    case ScenarioType::priceIncrease: {
        const auto percent = formAmount(form.amount1, labels[0], error, true);
        if (!percent)
            return refuse(QStringLiteral("amount1"));
        addPriceIncrease(name, *percent, form.startMonth);
        return std::nullopt;
    }
    case ScenarioType::investment:
    case ScenarioType::loan: {
        ScenarioBuild build = buildSheetScenario(form);
        // The builder's message is copied into the local error because refuse reads only that one.
        if (!build.scenario) {
            error = build.error;
            return refuse(build.field);
        }
        addScenario(std::move(*build.scenario));
        return std::nullopt;
    }
    }
    return std::nullopt;
}

void SimulatorViewModel::removeScenario(const QUuid& id)
{
    // An unknown id removes nothing, yet listeners are still notified.
    std::erase_if(m_scenarios, [&id](const SimulationScenario& s) { return s.id == id; });
    notify();
}

std::vector<double> SimulatorViewModel::project(bool includingScenarios) const
{
    // A lasting empty list lets both branches below yield a const reference, so the scenarios are
    // not copied.
    static const std::vector<SimulationScenario> none;
    return projectBalances(m_baselineBalance, m_baselineMonthlyTrend, m_horizonMonths,
                           includingScenarios ? m_scenarios : none);
}

} // namespace vermix
