/*
 * Reduces each what-if scenario to a signed one-time impact and a signed monthly impact, then adds
 * them to a balance month by month. Signs are fixed when a scenario is built, so the projection
 * only adds and the summary flips costs back for display. Investments and loans are built here
 * from typed text; a loan also needs its annuity computed before it can become a scenario. The
 * functions keep no state between calls, and a refusal travels back as a message plus the name of
 * a form field.
 */
#include "ViewModels/Simulator/CashProjection.hpp"

#include "Models/NumberText.hpp"
#include "ViewModels/TypedAmount.hpp"
#include "ViewModels/ViewModelSupport.hpp"

#include <cmath>
#include <limits>

namespace vermix {

namespace {

QString euros(double value)
{
    return qstr(numtext::noDecimals(value));
}

QString plain(std::int64_t value)
{
    return qstr(numtext::integer(value));
}

} // namespace

QString scenarioTypeTitle(ScenarioType type)
{
    // There is no default branch, so a compiler can warn when a new kind is left out; the return
    // after the switch covers values outside the enum.
    switch (type) {
    case ScenarioType::hiring: return QStringLiteral("Embauche");
    case ScenarioType::investment: return QStringLiteral("Investissement");
    case ScenarioType::loan: return QStringLiteral("Prêt");
    case ScenarioType::priceIncrease: return QStringLiteral("Hausse de prix");
    }
    return {};
}

QString scenarioTypeSymbol(ScenarioType type)
{
    switch (type) {
    case ScenarioType::hiring: return QStringLiteral("person.badge.plus");
    case ScenarioType::investment: return QStringLiteral("building.columns");
    case ScenarioType::loan: return QStringLiteral("banknote");
    case ScenarioType::priceIncrease: return QStringLiteral("arrow.up.right");
    }
    return {};
}

const std::vector<ScenarioType>& allScenarioTypes()
{
    static const std::vector<ScenarioType> types {ScenarioType::hiring, ScenarioType::investment, ScenarioType::loan,
                                                  ScenarioType::priceIncrease};
    return types;
}

QString SimulationScenario::summary() const
{
    // Months are stored from 0 and shown from 1, so startMonth 0 reads "mois 1". Widening before
    // the addition keeps the largest int from overflowing.
    const QString month = plain(std::int64_t(startMonth) + 1);
    switch (type) {
    case ScenarioType::hiring:
        // Costs are stored as negative impacts and negated for display: -4500 is shown as 4500.
        return QStringLiteral("Charge mensuelle : ") + euros(-monthlyImpact) + QStringLiteral(" € / mois dès le mois ") + month;
    case ScenarioType::investment:
        return QStringLiteral("Coût initial ") + euros(-oneTimeImpact) + QStringLiteral(" € + ") + euros(-monthlyImpact)
            + QStringLiteral(" € / mois");
    case ScenarioType::loan:
        return QStringLiteral("+") + euros(oneTimeImpact) + QStringLiteral(" € encaissés, remboursement ")
            + euros(-monthlyImpact) + QStringLiteral(" € / mois");
    case ScenarioType::priceIncrease:
        return QStringLiteral("+") + euros(monthlyImpact) + QStringLiteral(" € / mois estimé dès le mois ") + month;
    }
    return {};
}

// Returns one point more than the horizon, so the result is never empty and callers may take
// back(). With a balance of 1000, a trend of 100, two months and a hiring of -300 from month 1,
// the points are 1000, 1100 and 900.
std::vector<double> projectBalances(double baselineBalance, double monthlyTrend, int horizonMonths,
                                    const std::vector<SimulationScenario>& scenarios)
{
    std::vector<double> points;
    // A negative horizon is raised to 0 first; cast directly to size_t it would ask for an
    // enormous reservation.
    points.reserve(std::size_t(std::max(horizonMonths, 0)) + 1);
    double balance = baselineBalance;
    points.push_back(balance);
    for (int m = 0; m < horizonMonths; ++m) {
        balance += monthlyTrend;
        for (const auto& scenario : scenarios) {
            if (scenario.startMonth > m)
                continue;
            // Equality makes the one-time impact count once. It needs a startMonth from 0 up to
            // the horizon, exclusive, to be counted at all.
            if (m == scenario.startMonth)
                balance += scenario.oneTimeImpact;
            // The end month is exclusive: a start of 2 and an end of 5 apply the impact in months
            // 2, 3 and 4.
            if (!scenario.endMonth || m < *scenario.endMonth)
                balance += scenario.monthlyImpact;
        }
        points.push_back(balance);
    }
    return points;
}

// For 12000 at 12 % over 12 months, r is 0.01 and the payment about 1066.19.
std::optional<double> loanMonthlyPayment(double principal, double annualRatePercent, std::int64_t months)
{
    if (months <= 0 || !std::isfinite(principal) || !std::isfinite(annualRatePercent))
        return std::nullopt;
    const double r = annualRatePercent / 100.0 / 12.0;
    double payment = 0;
    // At rate 0 the annuity formula would be 0 / 0, so the principal is simply split: 1200 over 12
    // months gives 100.
    if (r == 0) {
        payment = principal / double(months);
    } else {
        // The power needs a positive base; a rate of -1200 % makes r equal to -1 and the base 0.
        if (!(1.0 + r > 0))
            return std::nullopt;
        // The exponent is taken as a double: −d never overflows.
        const double denominator = 1.0 - std::pow(1.0 + r, -double(months));
        // A rate too small to change 1.0 in a double leaves the power at exactly 1, and the
        // division would be by zero.
        if (denominator == 0)
            return std::nullopt;
        payment = principal * r / denominator;
    }
    // A huge principal multiplied by the rate can still overflow to infinity, which would spoil
    // each later balance.
    if (!std::isfinite(payment))
        return std::nullopt;
    return payment;
}

// Callers index this list by position, so its order and length must follow the form fields each
// kind uses.
std::vector<QString> scenarioFieldLabels(ScenarioType type)
{
    switch (type) {
    case ScenarioType::hiring: return {QStringLiteral("Coût mensuel chargé (€)")};
    case ScenarioType::investment: return {QStringLiteral("Coût initial (€)"), QStringLiteral("Amortissement mensuel (€)")};
    case ScenarioType::loan:
        return {QStringLiteral("Montant emprunté (€)"), QStringLiteral("Taux annuel (%)"), QStringLiteral("Durée (mois)")};
    case ScenarioType::priceIncrease: return {QStringLiteral("Hausse (%)")};
    }
    return {};
}

std::optional<double> formAmount(const QString& text, const QString& fieldLabel, QString& error, bool percent)
{
    // A price change may be negative or beyond 100 %: read as a signed amount, its "%" aside.
    QString cleaned = text.trimmed();
    if (percent && cleaned.endsWith(QLatin1Char('%')))
        cleaned.chop(1);
    const TypedNumber read = readTypedAmount(cleaned);
    if (read.invalid) {
        error = invalidFieldMessage(fieldLabel, read);
        return std::nullopt;
    }
    // An empty field becomes 0 here, so an empty optional always means a refusal with the error
    // filled in.
    return read.value.value_or(0);
}

// Checks the fields in form order and stops at the first bad one, leaving the scenario unset.
ScenarioBuild buildSheetScenario(const ScenarioForm& form)
{
    ScenarioBuild build;
    // Returns a copy of the build, so the error must be written before this is called.
    const auto refuse = [&build](const QString& field) {
        build.field = field;
        return build;
    };
    const auto labels = scenarioFieldLabels(form.type);
    SimulationScenario scenario;
    scenario.type = form.type;
    scenario.name = form.name.trimmed();
    scenario.startMonth = form.startMonth;
    if (form.type == ScenarioType::investment) {
        const auto initial = formAmount(form.amount1, labels[0], build.error);
        if (!initial)
            return refuse(QStringLiteral("amount1"));
        const auto monthly = formAmount(form.amount2, labels[1], build.error);
        if (!monthly)
            return refuse(QStringLiteral("amount2"));
        // The typed sign is ignored: 5000 and -5000 both become an outflow of 5000.
        scenario.oneTimeImpact = -std::fabs(*initial);
        scenario.monthlyImpact = -std::fabs(*monthly);
        build.scenario = scenario;
        return build;
    }
    if (form.type == ScenarioType::loan) {
        const auto principal = formAmount(form.amount1, labels[0], build.error);
        if (!principal)
            return refuse(QStringLiteral("amount1"));
        const TypedNumber rate = readTypedRate(form.amount2);
        if (rate.invalid) {
            build.error = invalidFieldMessage(labels[1], rate);
            return refuse(QStringLiteral("amount2"));
        }
        const TypedNumber duration = readTypedWhole(form.duration, QStringLiteral("mois"));
        if (duration.invalid) {
            build.error = invalidFieldMessage(labels[2], duration);
            return refuse(QStringLiteral("duration"));
        }
        // An empty duration means 36 months, while a typed 0 or negative number is refused below.
        const std::int64_t months = duration.value ? std::int64_t(*duration.value) : 36;
        if (months <= 0) {
            build.error = labels[2] + QStringLiteral(" — La durée du prêt doit être d'au moins 1 mois.");
            return refuse(QStringLiteral("duration"));
        }
        // An empty rate counts as 0 %, which takes the plain division.
        const auto payment = loanMonthlyPayment(*principal, rate.value.value_or(0), months);
        if (!payment) {
            build.error = QStringLiteral("Ce taux et cette durée ne donnent pas de mensualité calculable : vérifiez le prêt.");
            return refuse(QStringLiteral("amount2"));
        }
        // The principal comes in once and the repayments go out, whatever signs were typed.
        scenario.oneTimeImpact = std::fabs(*principal);
        scenario.monthlyImpact = -std::fabs(*payment);
        // Repaid for `months` months from the start month, then no more.
        const std::int64_t room = std::numeric_limits<std::int64_t>::max() - scenario.startMonth;
        // Comparing with the remaining room avoids a signed overflow in the sum. A start of 2 and
        // 36 months give an end of 38, so the last repayment falls in month 37.
        scenario.endMonth = months > room ? std::numeric_limits<std::int64_t>::max() : scenario.startMonth + months;
        build.scenario = scenario;
        return build;
    }
    // The other kinds end here with a message but no field name.
    build.error = QStringLiteral("Ce type de scénario est ajouté par le simulateur.");
    return build;
}

} // namespace vermix
