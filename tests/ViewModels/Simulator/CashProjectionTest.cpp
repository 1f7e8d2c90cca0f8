// The cash simulator's arithmetic on hand-computed tables: projections with
// scenarios, the loan that stops after its duration, refused loans, summaries.

#include "ViewModels/Simulator/CashProjection.hpp"

#include "ViewModels/TypedAmount.hpp"
#include "support/TypedNumberCases.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vermix {
namespace {

// The arguments are positional, and leaving out the end month leaves the scenario open-ended: its
// monthly impact then runs to the horizon, as the hiring rows below expect. Id and name stay at
// their defaults, since projections and summaries are checked without them.
SimulationScenario scenario(ScenarioType type, double once, double monthly, int start, std::optional<std::int64_t> end = {})
{
    SimulationScenario s;
    s.type = type;
    s.oneTimeImpact = once;
    s.monthlyImpact = monthly;
    s.startMonth = start;
    s.endMonth = end;
    return s;
}

TEST(CashProjection, ProjectionsMatchHandComputedMonths)
{
    struct Case {
        const char* what;
        double baseline, trend;
        int horizon;
        std::vector<SimulationScenario> scenarios;
        std::vector<double> expected;
    };
    // Point 0 is the untouched baseline, and a scenario starting in month m first shows at point m
    // + 1. The investment at month 0 gives 5000 + 1000 - 10000 - 200 = -4200 at point 1. The end
    // month is exclusive: the loan from 1 to 4 repays at points 2, 3 and 4, giving 2000, 1000 and
    // 0, then stays flat. In the shared-month row, 1000 - 100 - 300 - 10 = 590.
    const std::vector<Case> cases {
        {"no scenario", 10000, 1000, 12, {}, {10000, 11000, 12000, 13000, 14000, 15000, 16000, 17000, 18000, 19000, 20000, 21000, 22000}},
        {"hiring from month 2", 0, 0, 6, {scenario(ScenarioType::hiring, 0, -3000, 2)}, {0, 0, 0, -3000, -6000, -9000, -12000}},
        {"investment at once", 5000, 1000, 3, {scenario(ScenarioType::investment, -10000, -200, 0)}, {5000, -4200, -3400, -2600}},
        {"starts after the horizon", 100, 10, 12, {scenario(ScenarioType::hiring, 0, -50, 24)}, {100, 110, 120, 130, 140, 150, 160, 170, 180, 190, 200, 210, 220}},
        {"same month, list order", 0, 0, 2,
         {scenario(ScenarioType::loan, 1000, -100, 1, 3), scenario(ScenarioType::investment, -300, -10, 1)}, {0, 0, 590}},
        {"loan of 3 months on a 6-month horizon", 0, 0, 6,
         {scenario(ScenarioType::loan, 3000, -1000, 1, 4)}, {0, 0, 2000, 1000, 0, 0, 0}},
        {"horizon 0", 7, 1, 0, {scenario(ScenarioType::hiring, 0, -1, 0)}, {7}},
    };
    for (const auto& c : cases) {
        const auto points = projectBalances(c.baseline, c.trend, c.horizon, c.scenarios);
        // A projection holds horizon + 1 points, so a horizon of 0 still returns the baseline. The
        // assertion stops the test on a different length, because the loop below indexes both
        // vectors with the same i.
        ASSERT_EQ(points.size(), c.expected.size()) << c.what;
        for (std::size_t i = 0; i < points.size(); ++i)
            EXPECT_NEAR(points[i], c.expected[i], 1e-9) << c.what << " point " << i;
    }
}

TEST(CashProjection, ALoanRepaysForItsDurationOnlyWithItsAnnuity)
{
    ScenarioForm form;
    form.type = ScenarioType::loan;
    form.name = QStringLiteral("  Prêt camion ");
    // The amount is typed with a space between thousands and the name with spaces around it: the
    // first must read as 12000, the second must come out trimmed.
    form.amount1 = QStringLiteral("12 000");
    form.amount2 = QStringLiteral("0");
    form.duration = QStringLiteral("12");
    form.startMonth = 2;
    const auto build = buildSheetScenario(form);
    ASSERT_TRUE(build.scenario.has_value()) << build.error.toStdString();
    const auto& loan = *build.scenario;
    EXPECT_EQ(loan.name, QStringLiteral("Prêt camion"));
    EXPECT_EQ(loan.oneTimeImpact, 12000);
    EXPECT_EQ(loan.monthlyImpact, -1000);
    // The end month is the start plus the duration, 2 + 12 = 14. At a rate of 0 each repayment is
    // 12000 / 12 = 1000.
    EXPECT_EQ(loan.endMonth, std::optional<std::int64_t>(14));
    // 36 months: borrowed in month 2, twelve repayments, then nothing more.
    const auto points = projectBalances(0, 0, 36, {loan});
    // Point 3 is the first one touched by month 2: 12000 borrowed less one repayment. The twelfth
    // repayment falls at point 14. Without the end month, repayments would run on through point 36
    // and leave 12000 - 34 * 1000 = -22000 there.
    EXPECT_EQ(points[3], 11000);
    EXPECT_EQ(points[14], 0);
    EXPECT_EQ(points[36], 0);

    form.amount1 = QStringLiteral("100000");
    form.amount2 = QStringLiteral("6");
    form.duration = QString(); // empty: 36 months
    const auto annuity = buildSheetScenario(form);
    ASSERT_TRUE(annuity.scenario.has_value());
    // The yearly 6 % becomes 0.5 % a month, so the payment is 100000 * 0.005 / (1 - 1.005^-36),
    // about 3042.19. The tolerance is half a cent because the value is not rounded, while the
    // summary below shows whole euros.
    EXPECT_NEAR(annuity.scenario->monthlyImpact, -3042.19, 0.005);
    EXPECT_EQ(annuity.scenario->summary(), QStringLiteral("+100000 € encaissés, remboursement 3042 € / mois"));
    EXPECT_EQ(annuity.scenario->endMonth, std::optional<std::int64_t>(38));
}

TEST(CashProjection, LoansWithoutAFinitePaymentAreRefusedWithAFrenchMessage)
{
    struct Case {
        QString amount, rate, duration;
        const char* error;
    };
    // A duration passes two checks with different messages. The reader first refuses text that is
    // not a whole number or lies outside its bounds; then the loan's own rule refuses what reads
    // but is below 1, such as 0 or -6. The rate is bounded from 0 to 100, which stops 1e308
    // although it is a finite double.
    const Case cases[] = {
        {"50000", "4", "0", "Durée (mois) — La durée du prêt doit être d'au moins 1 mois."},
        {"50000", "0", "-6", "Durée (mois) — La durée du prêt doit être d'au moins 1 mois."},
        {"50000", "4", "-9223372036854775808", "Durée (mois) — Saisie invalide : « -9223372036854775808 » doit être compris entre -1\u202F000\u202F000\u202F000\u202F000 et 1\u202F000\u202F000\u202F000\u202F000."},
        {"50000", "4", "12.5", "Durée (mois) — Saisie invalide : « 12.5 » doit être un nombre entier de mois."},
        {"50000", "-1200", "12", "Taux annuel (%) — Saisie invalide : « -1200 » doit être compris entre 0 et 100."},
        {"50000", "1e308", "12", "Taux annuel (%) — Saisie invalide : « 1e308 » doit être compris entre 0 et 100."},
        {"cinquante", "4", "12", "Montant emprunté (€) — Saisie invalide : « cinquante » n'est pas un nombre."},
        {"50000", "4 pour cent", "12", "Taux annuel (%) — Saisie invalide : « 4 pour cent » n'est pas un nombre."},
    };
    for (const auto& c : cases) {
        ScenarioForm form;
        form.type = ScenarioType::loan;
        form.name = QStringLiteral("Prêt");
        form.amount1 = c.amount;
        form.amount2 = c.rate;
        form.duration = c.duration;
        const auto build = buildSheetScenario(form);
        EXPECT_FALSE(build.scenario.has_value()) << c.duration.toStdString();
        EXPECT_EQ(build.error, QString::fromUtf8(c.error));
    }
    EXPECT_FALSE(loanMonthlyPayment(1000, 5, 0).has_value());
    // At a rate of 0 the annuity formula would divide 0 by 0, so the payment has to be the plain
    // share 36000 / 36. The longest possible duration must still give a finite number.
    EXPECT_EQ(loanMonthlyPayment(36000, 0, 36), 1000);
    EXPECT_TRUE(std::isfinite(*loanMonthlyPayment(1000, 5, std::numeric_limits<std::int64_t>::max())));
}

TEST(CashProjection, LoanFieldsReadTypedNumbersAsTheSharedReaderDoes)
{
    const auto loan = [](const QString& amount, const QString& rate, const QString& duration) {
        ScenarioForm form;
        form.type = ScenarioType::loan;
        form.name = QStringLiteral("Prêt");
        form.amount1 = amount;
        form.amount2 = rate;
        form.duration = duration;
        return buildSheetScenario(form);
    };
    for (const auto& c : testing::typedAmountCases()) {
        const auto build = loan(c.text, QStringLiteral("0"), QStringLiteral("10"));
        // An empty field is accepted as well as a readable one; an empty amount counts as 0. The
        // expected amount is the absolute value, so a minus sign in front of the amount does not
        // turn the loan into an outflow.
        EXPECT_EQ(build.scenario.has_value(), c.value || c.empty) << c.text.toStdString();
        if (build.scenario) {
            EXPECT_EQ(build.scenario->oneTimeImpact, std::fabs(c.value.value_or(0))) << c.text.toStdString();
        } else {
            EXPECT_EQ(build.error, invalidFieldMessage(QStringLiteral("Montant emprunté (€)"), readTypedAmount(c.text)));
        }
    }
    for (const auto& c : testing::typedRateCases()) {
        const auto build = loan(QStringLiteral("12000"), c.text, QStringLiteral("12"));
        EXPECT_EQ(build.scenario.has_value(), c.value || c.empty) << c.text.toStdString();
        if (!build.scenario) {
            EXPECT_EQ(build.error, invalidFieldMessage(QStringLiteral("Taux annuel (%)"), readTypedRate(c.text)));
        }
    }
    for (const auto& c : testing::typedWholeCases()) {
        const auto build = loan(QStringLiteral("12000"), QStringLiteral("0"), c.text);
        // Reading is not enough for a duration: it must also be at least 1, while an empty one
        // stands for 36 months. A number that reads but is below 1 is refused with the loan's own
        // message, so the reader's message is compared only when there is no value.
        const bool read = c.empty || (c.value && *c.value >= 1);
        EXPECT_EQ(build.scenario.has_value(), read) << c.text.toStdString();
        if (build.scenario) {
            EXPECT_EQ(build.scenario->monthlyImpact, -12000 / c.value.value_or(36)) << c.text.toStdString();
        } else if (!c.value) {
            EXPECT_EQ(build.error, invalidFieldMessage(QStringLiteral("Durée (mois)"), readTypedWhole(c.text, QStringLiteral("mois"))));
        }
    }
}

TEST(CashProjection, SummariesReadAsTheScreenShowsThem)
{
    // Months are stored from 0 and shown from 1, so start month 0 reads "mois 1" and start month 5
    // reads "mois 6". Costs are shown without their minus sign, since the wording already says
    // they are charges.
    EXPECT_EQ(scenario(ScenarioType::hiring, 0, -4500, 0).summary(), QStringLiteral("Charge mensuelle : 4500 € / mois dès le mois 1"));
    EXPECT_EQ(scenario(ScenarioType::investment, -10000, -200, 3).summary(), QStringLiteral("Coût initial 10000 € + 200 € / mois"));
    EXPECT_EQ(scenario(ScenarioType::loan, 50000, -1520, 0, 36).summary(),
              QStringLiteral("+50000 € encaissés, remboursement 1520 € / mois"));
    EXPECT_EQ(scenario(ScenarioType::priceIncrease, 0, 1234.5, 5).summary(), QStringLiteral("+1234 € / mois estimé dès le mois 6"));
    // A negative zero compares equal to 0 but would print as "-0"; the summary must show a plain
    // 0.
    EXPECT_EQ(scenario(ScenarioType::hiring, 0, -0.0, 0).summary(), QStringLiteral("Charge mensuelle : 0 € / mois dès le mois 1"));
}

} // namespace
} // namespace vermix
