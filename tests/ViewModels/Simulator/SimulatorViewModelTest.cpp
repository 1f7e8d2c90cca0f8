// The cash simulator's view model against the fake server: the baseline read
// once, silent failures, the add operations and the horizon.

#include "ViewModels/Simulator/SimulatorViewModel.hpp"

#include "support/FakeServerTreasury.hpp"
#include "support/FakeServerDashboard.hpp"
#include "support/ModuleRig.hpp"

#include <gtest/gtest.h>

namespace vermix {
namespace {

using testing::FakeReply;
using testing::FakeServer;
using testing::runTask;

// Both fake modules are installed because loading the baseline reads the treasury accounts and the
// monthly dashboard. The reference comes after the rig since members are initialised in
// declaration order and it binds to the rig's view model.
struct SimulatorViewModelTest : ::testing::Test {
    testing::ModuleRig<SimulatorViewModel> rig {[](FakeServer& server) {
        testing::installTreasury(server);
        testing::installDashboard(server);
    }};
    SimulatorViewModel& vm = *rig.vm;
};

TEST_F(SimulatorViewModelTest, TheBaselineSumsTheBalancesAndAveragesTheRevenue)
{
    runTask(vm.loadBaseline());
    EXPECT_NEAR(vm.baselineBalance(), 48250.37 + 3412.6, 1e-9);
    // The ledger's revenue, January to June 2025 month by month, divided by 6.
    const double revenue = 18300 + 11500 + 23860 + 8040 + 12600 + 6610;
    // The six months add up to 80910, so the trend is 13485 a month.
    EXPECT_NEAR(vm.baselineMonthlyTrend(), revenue / 6.0, 1e-9);
    EXPECT_FALSE(vm.isLoadingBaseline());
    EXPECT_EQ(rig.count("GET", "/api/v1/treasury/accounts"), 1u);
    EXPECT_EQ(rig.count("GET", "/api/v1/dashboard/monthly"), 1u);
    EXPECT_TRUE(rig.writes().empty());
    // The default horizon is 12 months, which gives 13 points with the starting balance.
    EXPECT_EQ(vm.project(false).size(), 13u);
}

TEST_F(SimulatorViewModelTest, FailedOrEmptyReadsLeaveTheirFiguresQuietly)
{
    // Each pair damages both reads in another way: a server error, an empty answer, then records
    // with fields missing. One view model goes through all three, so the zeros checked after the
    // loop show that none of them set a figure.
    const std::vector<std::pair<FakeReply, FakeReply>> cases {
        {FakeReply::error(500, "Erreur interne."), FakeReply::error(500, "Erreur interne.")},
        {FakeReply::json(200, "null"), FakeReply::json(200, R"({"months": []})")},
        {FakeReply::json(200, R"({"accounts": [{"id": 1}]})"), FakeReply::json(200, R"({"months": [{"month": "janv."}]})")},
    };
    for (const auto& [accounts, monthly] : cases) {
        rig.server->reply("GET", "/api/v1/treasury/accounts", accounts);
        rig.server->reply("GET", "/api/v1/dashboard/monthly", monthly);
        runTask(vm.loadBaseline());
        EXPECT_FALSE(vm.isLoadingBaseline());
        EXPECT_TRUE(rig.toast.toasts().empty());
    }
    // The damaged account read is an error (its bridge id is missing): 0 stays.
    EXPECT_EQ(vm.baselineBalance(), 0);
    EXPECT_EQ(vm.baselineMonthlyTrend(), 0);
    EXPECT_EQ(vm.endingBalanceWithScenarios(), 0);
}

TEST_F(SimulatorViewModelTest, ScenariosFromTheFormApplyAndARefusedFormAddsNothing)
{
    // The baseline must be loaded before the form is added, because a price increase is turned
    // into a monthly impact from the trend: 10 % of 13485 is 1348.50.
    runTask(vm.loadBaseline());
    const double trend = vm.baselineMonthlyTrend();
    ScenarioForm price;
    price.type = ScenarioType::priceIncrease;
    price.name = QStringLiteral("Hausse tarifs 2026");
    price.amount1 = QStringLiteral("10 %");
    price.startMonth = 2;
    // The returned optional holds the refusal message, so an empty one means that the scenario was
    // added.
    EXPECT_FALSE(vm.addFromForm(price).has_value());
    ASSERT_EQ(vm.scenarios().size(), 1u);
    EXPECT_NEAR(vm.scenarios()[0].monthlyImpact, trend / 10, 1e-9);

    ScenarioForm hiring;
    hiring.type = ScenarioType::hiring;
    hiring.name = QStringLiteral("Recrutement commercial");
    hiring.amount1 = QStringLiteral("4 500,00 €");
    EXPECT_FALSE(vm.addFromForm(hiring).has_value());
    EXPECT_EQ(vm.scenarios()[1].monthlyImpact, -4500);
    EXPECT_EQ(vm.scenarios()[1].summary(), QStringLiteral("Charge mensuelle : 4500 € / mois dès le mois 1"));

    hiring.amount1 = QStringLiteral("beaucoup");
    EXPECT_EQ(vm.addFromForm(hiring), QStringLiteral("Coût mensuel chargé (€) — Saisie invalide : « beaucoup » n'est pas un nombre."));
    EXPECT_EQ(vm.scenarios().size(), 2u);

    // The price increase starts at month 2 and counts in 10 of the 12 months; the hiring starts at
    // month 0 and counts in all 12. That makes 51662.97 + 161820 + 13485 - 54000 = 172967.97.
    const double expectedEnd = vm.baselineBalance() + 12 * trend + 10 * (trend / 10) - 12 * 4500;
    EXPECT_NEAR(vm.endingBalanceWithScenarios(), expectedEnd, 1e-6);
    vm.removeScenario(vm.scenarios()[0].id);
    ASSERT_EQ(vm.scenarios().size(), 1u);
    EXPECT_EQ(vm.scenarios()[0].type, ScenarioType::hiring);
    vm.setHorizonMonths(36);
    EXPECT_EQ(vm.projectedBaselineOnly().size(), 37u);
}

} // namespace
} // namespace vermix
