// The cash simulator screen under the offscreen platform: tiles, chart,
// horizon stepper, scenario rows and the add-scenario sheet.

#include "Views/Simulator/SimulatorView.hpp"

#include "Views/DesignSystem/DesignSystem.hpp"
#include "Views/Simulator/AddScenarioSheet.hpp"
#include "Views/Simulator/ProjectionChart.hpp"
#include "support/DoubleClick.hpp"
#include "support/FakeServerTreasury.hpp"
#include "support/FakeServerDashboard.hpp"
#include "support/LaptopScreen.hpp"
#include "support/ModuleRig.hpp"
#include "support/ScreenFrame.hpp"
#include "support/SheetKeys.hpp"
#include "support/WidgetShots.hpp"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>

namespace vermix {
namespace {

using testing::waitUntil;

using testing::FakeServer;
using testing::runTask;

// Drives the cash simulator screen from both ends: some tests add or remove scenarios through the
// view model, others click and type in the widgets as a user would. The results are then read back
// from tiles, chart series, delete buttons and the view model's list. The view does not always
// follow in the same call, so tests either call refresh() themselves or wait for the widgets to
// catch up. Two tests leave the fixture's view aside and put a second one, on the same view model,
// inside a scrolling frame. The chart's range rule is checked without any widget.
class SimulatorViewTest : public ::testing::Test {
protected:
    testing::ModuleRig<SimulatorViewModel> rig {[](FakeServer& server) {
        testing::installTreasury(server);
        testing::installDashboard(server);
    }};
    // Members are built in declaration order, so the rig must stay above this reference and the
    // view below it.
    SimulatorViewModel& vm = *rig.vm;
    std::unique_ptr<SimulatorView> content = std::make_unique<SimulatorView>(vm);

    // The view was built on the rig's view model, so it is destroyed here, while every member of
    // the fixture is still alive.
    void TearDown() override { content.reset(); }
};

TEST_F(SimulatorViewTest, BeforeAnyFigureTheTilesReadZeroAndTheCurvesLieOnTheZeroLine)
{
    // No baseline has been loaded at this point, so the refresh works from an empty projection.
    content->refresh();
    for (auto* tile : content->tiles())
        EXPECT_EQ(tile->valueText(), QStringLiteral("0 €"));
    EXPECT_EQ(content->tiles()[1]->tint(), theme::named(theme::NamedColor::Green));
    EXPECT_EQ(content->chart()->bottomValue(), 0);
    // The range never collapses: with nothing but zeros the bottom is 0 and the top is raised to
    // 1, which leaves the axis a height to draw on.
    EXPECT_EQ(content->chart()->topValue(), 1);
    EXPECT_TRUE(content->scenariosBlock()->isHidden());
    const QPen zero = content->chart()->zeroLine()->pen();
    // Qt counts dash lengths in pen widths, not pixels.
    EXPECT_EQ(zero.dashPattern(), (QList<qreal> {4, 4}));
}

TEST_F(SimulatorViewTest, TwoScenariosShowTheirRowsCurvesAndTheRedEndingTile)
{
    runTask(vm.loadBaseline());
    ScenarioForm hiring;
    hiring.type = ScenarioType::hiring;
    hiring.name = QStringLiteral("Recrutement commercial");
    hiring.amount1 = QStringLiteral("4500");
    vm.addFromForm(hiring);
    ScenarioForm loan;
    loan.type = ScenarioType::loan;
    loan.name = QStringLiteral("Prêt camionnette");
    // Amounts are typed the French way, with a space between thousands and a comma for decimals;
    // the form takes the raw text.
    loan.amount1 = QStringLiteral("30 000");
    loan.amount2 = QStringLiteral("4,5");
    loan.duration = QStringLiteral("24");
    loan.startMonth = 3;
    vm.addFromForm(loan);
    // Refreshing by hand lets the checks below read the widgets without waiting.
    content->refresh();
    testing::renderWidget(*content, QSize(1100, 1100));
    ASSERT_EQ(content->deleteButtons().size(), 2u);
    EXPECT_FALSE(content->scenariosBlock()->isHidden());
    EXPECT_EQ(content->tiles()[3]->tint(), theme::named(theme::NamedColor::Red));
    // A curve has one point per month plus the starting one: 12 months give 13 points, and 15
    // months give the 16 awaited further down.
    EXPECT_EQ(content->chart()->scenarioSeries()->count(), 13);
    EXPECT_EQ(content->chart()->baselineSeries()->count(), 13);
    EXPECT_EQ(content->tiles()[0]->valueText(), QStringLiteral("51663 €"));
    testing::shoot(*content, QSize(1100, 1100), QStringLiteral("simulator-two-scenarios"));

    // The horizon runs from 3 to 36 by 3.
    QSpinBox& horizon = *content->horizonStepper();
    EXPECT_EQ(horizon.minimum(), 3);
    EXPECT_EQ(horizon.maximum(), 36);
    EXPECT_EQ(horizon.singleStep(), 3);
    // One step adds 3 to the starting 12. The view model has the new horizon as soon as stepUp()
    // returns, while the chart and the label are waited for.
    horizon.stepUp();
    EXPECT_EQ(vm.horizonMonths(), 15);
    ASSERT_TRUE(waitUntil([&] { return content->chart()->scenarioSeries()->count() == 16; }));
    ASSERT_TRUE(waitUntil([&] { return content->horizonLabel()->text() == QStringLiteral("Horizon : 15 mois"); }));

    // Removing the hiring turns the last tile green again.
    QTest::mouseClick(content->deleteButtons()[0], Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return content->deleteButtons().size() == std::size_t(1); }));
    // The loan is still there, so it was the hiring's 4500 that turned this tile red.
    EXPECT_EQ(content->tiles()[3]->tint(), theme::named(theme::NamedColor::Green));
}

TEST_F(SimulatorViewTest, TheSheetKeepsTypedTextsAcrossKindsAndNamesTheWrongField)
{
    QTest::mouseClick(content->addButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return content->sheet() != nullptr && content->sheet()->isVisible(); }));
    AddScenarioSheet& sheet = *content->sheet();
    EXPECT_FALSE(sheet.addButton()->isEnabled());
    // A name made of spaces counts as empty. The padded name set next is accepted, and is stored
    // without its outer spaces.
    QTest::keyClicks(sheet.nameField(), QStringLiteral("   "));
    EXPECT_FALSE(sheet.addButton()->isEnabled());
    sheet.nameField()->setText(QStringLiteral("  Nouvelle machine "));
    EXPECT_TRUE(sheet.addButton()->isEnabled());

    sheet.setType(ScenarioType::investment);
    EXPECT_EQ(sheet.visibleLabels(), (std::vector<QString> {QStringLiteral("Coût initial (€)"), QStringLiteral("Amortissement mensuel (€)")}));
    // The amount fields are shared between kinds and only their labels change: the 250 typed as a
    // monthly amortisation is still there when the field becomes the loan's annual rate.
    sheet.amount2Field()->setText(QStringLiteral("250"));
    sheet.setType(ScenarioType::loan);
    EXPECT_EQ(sheet.visibleLabels()[1], QStringLiteral("Taux annuel (%)"));
    EXPECT_EQ(sheet.amount2Field()->text(), QStringLiteral("250"));
    EXPECT_FALSE(sheet.durationField()->isHidden());

    sheet.setType(ScenarioType::investment);
    sheet.amount1Field()->setText(QStringLiteral("douze mille"));
    QTest::mouseClick(sheet.addButton(), Qt::LeftButton);
    // The message joins the label of the field at fault and the text as typed. The refusal leaves
    // the sheet open, so the same sheet is corrected and sent again below.
    EXPECT_EQ(sheet.errorLabel()->text(), QStringLiteral("Coût initial (€) — Saisie invalide : « douze mille » n'est pas un nombre."));
    EXPECT_TRUE(vm.scenarios().empty());

    // Spaces and the euro sign are accepted in an amount. Costs are typed as positive figures and
    // stored as negative impacts: 12 000 becomes -12000 once, and the 250 kept from earlier
    // becomes -250 a month.
    sheet.amount1Field()->setText(QStringLiteral("12 000 €"));
    sheet.startStepper()->setValue(2);
    EXPECT_EQ(sheet.startLabel()->text(), QStringLiteral("Démarre dans 2 mois"));
    QTest::mouseClick(sheet.addButton(), Qt::LeftButton);
    // The scenario is in the list as soon as the click returns; the closing of the sheet comes
    // later and has to be waited for.
    ASSERT_EQ(vm.scenarios().size(), 1u);
    EXPECT_EQ(vm.scenarios()[0].name, QStringLiteral("Nouvelle machine"));
    EXPECT_EQ(vm.scenarios()[0].oneTimeImpact, -12000);
    EXPECT_EQ(vm.scenarios()[0].monthlyImpact, -250);
    EXPECT_EQ(vm.scenarios()[0].startMonth, 2);
    ASSERT_TRUE(waitUntil([&] { return !vm.isAddSheetOpen(); }));
    ASSERT_TRUE(waitUntil([&] { return content->sheet() == nullptr; }));
}

TEST_F(SimulatorViewTest, TheSheetOpensInItsNameAndReturnAddsNothing)
{
    content->resize(1100, 800);
    content->show();
    ASSERT_TRUE(testing::activateWindowOf(content.get()));
    // Looked up again at each call: there is no sheet until the first step of the row has opened
    // one, so a pointer taken here would be null.
    const auto sheet = [&] { return content->sheet(); };
    const testing::SheetKeysRow rows[] {
        {"new scenario", [&] {
             content->addButton()->setFocus();
             QTest::keyClick(content->addButton(), Qt::Key_Space);
         },
         sheet, [&] { return sheet()->nameField(); },
         [&] {
             QTest::keyClicks(sheet()->nameField(), QStringLiteral("Embauche"));
             QTest::keyClick(sheet()->nameField(), Qt::Key_Tab);
             QTest::keyClicks(sheet()->amount1Field(), QStringLiteral("4500"));
         },
         [&] { return sheet()->addButton(); }, [&] { return vm.scenarios().size(); }},
    };
    for (const testing::SheetKeysRow& row : rows)
        testing::checkSheetKeys(row, *rig.api, [&] { return rig.writes().size(); });
    // Nothing else in this test adds a scenario, so the single one comes from the key checks. Had
    // Return added one as well, the count would be higher.
    ASSERT_EQ(vm.scenarios().size(), 1u);
    EXPECT_EQ(vm.scenarios()[0].name, QStringLiteral("Embauche"));
}

TEST_F(SimulatorViewTest, ARefusedScenarioPutsTheKeyboardInTheFieldAtFault)
{
    content->resize(1100, 800);
    content->show();
    QTest::mouseClick(content->addButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return content->sheet() != nullptr && content->sheet()->isVisible(); }));
    AddScenarioSheet& sheet = *content->sheet();
    // Qt reports a focus widget only for the active window, so the focus checks below depend on
    // this.
    ASSERT_TRUE(testing::activateWindowOf(&sheet));
    sheet.setType(ScenarioType::loan);
    struct Case {
        QString principal, rate, months;
        QLineEdit* fault;
    };
    // Each case has exactly one wrong field, so the expected focus is unambiguous. In the last
    // one, "0" is a valid number but is refused as a loan's length.
    const Case cases[] {
        {"dix mille", "3,5", "36", sheet.amount1Field()},
        {"10 000", "trois", "36", sheet.amount2Field()},
        {"10 000", "3,5", "0", sheet.durationField()},
    };
    for (const Case& c : cases) {
        // The name is typed last: the field at fault is not the last one worked in.
        for (const auto& [field, text] : {std::pair {sheet.amount1Field(), c.principal}, std::pair {sheet.amount2Field(), c.rate},
                                          std::pair {sheet.durationField(), c.months},
                                          std::pair {sheet.nameField(), QStringLiteral("Prêt camion")}}) {
            QTest::mouseClick(field, Qt::LeftButton);
            // insert() replaces the selection, which clears what the previous case left in the
            // field.
            field->selectAll();
            field->insert(text);
        }
        QTest::mouseClick(sheet.addButton(), Qt::LeftButton);
        testing::settleEvents();
        EXPECT_EQ(QApplication::focusWidget(), c.fault) << c.fault->accessibleName().toStdString();
    }
    EXPECT_TRUE(vm.scenarios().empty());
}

TEST_F(SimulatorViewTest, TheLoanScenarioAfterARefusalStaysWithinALaptopScreenWithItsAddButton)
{
    // The window as large as the screen, over it, then lower, its bottom past the screen's.
    for (const int lowered : {0, 150}) {
        SCOPED_TRACE(lowered);
        testing::showOnLaptopScreen(*content, lowered);
        // An ASSERT that fails inside a helper only returns from that helper, so the test has to
        // stop itself here.
        ASSERT_FALSE(HasFatalFailure());
        QTest::mouseClick(content->addButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return content->sheet() != nullptr && content->sheet()->isVisible(); }));
        AddScenarioSheet& sheet = *content->sheet();
        sheet.setType(ScenarioType::loan);
        sheet.nameField()->setText(QStringLiteral("Prêt camion de livraison"));
        sheet.amount1Field()->setText(QStringLiteral("dix mille"));
        QTest::mouseClick(sheet.addButton(), Qt::LeftButton);
        ASSERT_FALSE(sheet.errorLabel()->isHidden());

        // The outcome of the wait is ignored on purpose: the same condition is checked just below,
        // where a failure gets reported.
        QTest::qWaitFor([&] { return bool(testing::withinItsScreen(sheet, sheet.addButton())); }, 5000);
        EXPECT_TRUE(testing::withinItsScreen(sheet, sheet.addButton()));
        EXPECT_TRUE(testing::withinItsScreen(sheet, sheet.errorLabel()));
        sheet.reject();
        // The next round opens a new sheet; without this wait it could pick up the one being
        // closed.
        ASSERT_TRUE(waitUntil([&] { return content->sheet() == nullptr; }));
    }
    EXPECT_TRUE(vm.scenarios().empty());
}

// A scenario's × removes it at once and the rows below move up: the next
// scenario's × comes under a pointer that has not moved. A double click, or
// two single clicks Qt does not join, remove only the scenario aimed at; a
// click after the pointer left the spot and came back removes the next one.
TEST_F(SimulatorViewTest, TwoClicksAtOneCrossRemoveOnlyTheScenarioAimedAt)
{
    const QStringList names {QStringLiteral("Recrutement commercial"), QStringLiteral("Alternant atelier"),
                             QStringLiteral("Technicienne SAV")};
    // Joined into one std::string so that a failed comparison prints readable names.
    const auto joined = [](const QStringList& texts) { return texts.join(QStringLiteral(" | ")).toStdString(); };
    const auto shown = [&] {
        QStringList out;
        for (const SimulationScenario& scenario : vm.scenarios())
            out << scenario.name;
        return joined(out);
    };
    runTask(vm.loadBaseline());
    for (const testing::SecondClick& c : testing::kSecondClicks) {
        SCOPED_TRACE(c.what);
        const testing::DoubleClickInterval interval(c.systemIntervalMs);
        // The view model outlives the rounds, so each one starts by emptying it and adding the
        // same three names in the same order.
        while (!vm.scenarios().empty())
            vm.removeScenario(vm.scenarios().front().id);
        for (const QString& name : names)
            vm.addHiring(name, 4500, 0);
        // In its scrolling area on the laptop screen, as the shell shows it.
        auto* view = new SimulatorView(vm);
        testing::ScreenFrame frame(view, {.size = QSize(), .scrolls = true});
        testing::showOnLaptopScreen(frame.root());
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(testing::activateWindowOf(&frame.root()));
        ASSERT_TRUE(waitUntil([&] { return view->deleteButtons().size() == 3; }));
        QToolButton* aimed = view->deleteButtons().front();
        // Scrolling comes before the click is prepared, because the point it aims at is kept as a
        // fixed place on the screen.
        frame.bringIntoView(aimed, aimed->rect().center());
        const testing::DoubleClick click(*aimed, {}, c.gapMs);
        const QPoint place = click.global();
        // Asks for the buttons afresh each time, since the row that was aimed at is gone after the
        // first click. It is true when the widget now at the original spot is one of the remaining
        // crosses.
        const auto crossUnderPointer = [&] {
            const QWidget* under = frame.root().childAt(frame.root().mapFromGlobal(place));
            const auto crosses = view->deleteButtons();
            return std::find(crosses.begin(), crosses.end(), under) != crosses.end();
        };

        ASSERT_TRUE(
            testing::playSecondClick(click, c, [&] { return view->deleteButtons().size() == 2 && crossUnderPointer(); }));
        // A click aimed anew removes a second scenario, so mid(2) leaves "Technicienne SAV" alone.
        // Otherwise mid(1) leaves the last two, and the second click must have had no effect.
        if (c.aimedAnew) {
            EXPECT_TRUE(waitUntil([&] { return view->deleteButtons().size() == 1; }));
            EXPECT_EQ(shown(), joined(names.mid(2)));
        } else {
            EXPECT_EQ(shown(), joined(names.mid(1)));
            EXPECT_EQ(view->deleteButtons().size(), 2u);
        }
    }
}

// A scenario's × is a symbol that looks the same under the pointer.
TEST_F(SimulatorViewTest, AScenariosCrossKeepsItsLookUnderThePointer)
{
    runTask(vm.loadBaseline());
    vm.addHiring(QStringLiteral("Recrutement commercial"), 4500, 0);
    auto* view = new SimulatorView(vm);
    testing::ScreenFrame frame(view, {.size = QSize(), .scrolls = true});
    testing::showOnLaptopScreen(frame.root());
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(testing::activateWindowOf(&frame.root()));
    ASSERT_TRUE(waitUntil([&] { return view->deleteButtons().size() == 1; }));
    QToolButton* cross = view->deleteButtons().front();
    frame.bringIntoView(cross, cross->rect().center());
    EXPECT_TRUE(testing::keepsItsLookUnderThePointer(*cross));
}

// The bottom is the lowest value or 0, whichever is smaller, and the top is the highest value or
// 1, whichever is larger, over both curves together.
TEST(ProjectionChartBounds, TheRangeIncludesZeroAndAtLeastOne)
{
    EXPECT_EQ(ProjectionChart::bounds({10000, 9000, -2000}, {10000}), (std::pair<double, double> {-2000, 10000}));
    // The top of 7 comes from the second list, and 0 is taken in although no value goes below 5.
    EXPECT_EQ(ProjectionChart::bounds({5, 6}, {7}), (std::pair<double, double> {0, 7}));
    EXPECT_EQ(ProjectionChart::bounds({0.2}, {0.5}), (std::pair<double, double> {0, 1}));
    // An empty curve is allowed, and values that are all negative still get a top of 1, so the
    // zero line stays inside the chart.
    EXPECT_EQ(ProjectionChart::bounds({-5, -3}, {}), (std::pair<double, double> {-5, 1}));
}

} // namespace
} // namespace vermix
