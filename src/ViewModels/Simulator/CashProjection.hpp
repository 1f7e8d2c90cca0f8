#pragma once

// The cash simulator's arithmetic: the what-if scenarios, their summary
// line, the month-by-month projection of the bank balance and the loan's
// annuity. Pure functions, tested on hand-computed tables.
//
// A loan stops repaying after its duration (its end month is exclusive), and
// a loan whose terms give no finite payment is refused: the projection only
// ever adds finite numbers.

#include <QString>
#include <QUuid>

#include <cstdint>
#include <optional>
#include <vector>

namespace vermix {

enum class ScenarioType { hiring, investment, loan, priceIncrease };

// "Embauche", "Investissement", "Prêt", "Hausse de prix".
QString scenarioTypeTitle(ScenarioType type);
// The kind's symbol: "person.badge.plus", "building.columns", "banknote", "arrow.up.right".
QString scenarioTypeSymbol(ScenarioType type);
const std::vector<ScenarioType>& allScenarioTypes();

struct SimulationScenario {
    QUuid id = QUuid::createUuid();
    ScenarioType type = ScenarioType::hiring;
    QString name;
    double oneTimeImpact = 0;  // once, in the start month; positive is money coming in
    double monthlyImpact = 0;  // every month from the start month on (to the end month for a loan)
    int startMonth = 0;        // 0 is the first projected month
    std::optional<std::int64_t> endMonth; // first month without the monthly impact (loans)

    // "Charge mensuelle : 4500 € / mois dès le mois 1" and the like.
    QString summary() const;
};

// Balance now, then the balance at the end of each of `horizonMonths` months:
// the trend is added every month, then each scenario that has started, in
// list order (its one-time impact in its start month, then its monthly impact).
std::vector<double> projectBalances(double baselineBalance, double monthlyTrend, int horizonMonths,
                                    const std::vector<SimulationScenario>& scenarios);

// A loan's monthly payment for a principal, an annual rate in percent and a
// number of months: principal / months at rate 0, else the annuity
// P × r / (1 − (1 + r)^−d) with r the monthly rate. None when the terms
// cannot give a finite payment (no month, a rate of −1200 % or below, an
// overflow).
std::optional<double> loanMonthlyPayment(double principal, double annualRatePercent, std::int64_t months);

// The form of the add-scenario sheet, as typed.
struct ScenarioForm {
    ScenarioType type = ScenarioType::hiring;
    QString name;
    QString amount1;
    QString amount2;
    QString duration = QStringLiteral("36");
    int startMonth = 0;
};

// The labels of the kind's fields, in order (amount1, amount2, duration as they apply).
std::vector<QString> scenarioFieldLabels(ScenarioType type);

// The scenario a filled form describes, for the kinds the sheet builds itself
// (investment, loan), or the French message naming the field that is wrong.
// Hiring and price increase go through the view model's add operations, which
// need only `formAmount`.
struct ScenarioBuild {
    std::optional<SimulationScenario> scenario;
    QString error;
    QString field; // the ScenarioForm member at fault ("amount2")
};
ScenarioBuild buildSheetScenario(const ScenarioForm& form);

// An amount of the form ("1 500,50 €"), or with `percent` a signed percentage
// ("5 %", "-2"), read as meant, empty as 0; none (with `error` naming the
// field) when it does not read.
std::optional<double> formAmount(const QString& text, const QString& fieldLabel, QString& error, bool percent = false);

} // namespace vermix
