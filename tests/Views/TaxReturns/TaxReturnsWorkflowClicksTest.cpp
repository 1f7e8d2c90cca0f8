// Clicks at one spot on the returns' workflow buttons, as the window system
// gives them to the tax-returns screen at laptop size: a VAT return's
// « Valider la déclaration » comes back for the next period at the same
// place, and a corporate-tax return's « Valider la déclaration » and
// « Annuler la validation » give way to each other. No click made there with
// the pointer still acts on what came; one after the pointer left does.

#include "Views/TaxReturns/CorporateTaxTab.hpp"
#include "Views/TaxReturns/TaxReturnsView.hpp"
#include "Views/TaxReturns/VatTab.hpp"

#include "support/DoubleClick.hpp"
#include "support/FakeServerTaxReturns.hpp"
#include "support/ModuleRig.hpp"
#include "support/ScreenFrame.hpp"

#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

namespace vermix {
namespace {

using testing::FakeServer;
using testing::settleEvents;
using testing::standsAt;

constexpr const char* kSaveVat = "/api/v1/edi/tva/save";
constexpr const char* kValidateVat = "/api/v1/edi/tva/{id}/validate";
constexpr const char* kValidateJune = "/api/v1/edi/tva/15/validate";
constexpr const char* kValidateIs = "/api/v1/edi/is/{id}/validate";
constexpr const char* kUnvalidateIs = "/api/v1/edi/is/{id}/unvalidate";

// The sample's own day, 20 June 2025, while it lives: June's return is a
// saved draft (return 15), May's is validated, July's not begun.
struct SampleDay {
    SampleDay() { TaxReturnsViewModel::setTodayForTesting([] { return QDate(2025, 6, 20); }); }
    ~SampleDay() { TaxReturnsViewModel::setTodayForTesting({}); }
    SampleDay(const SampleDay&) = delete;
    SampleDay& operator=(const SampleDay&) = delete;
};

// The middle of `widget` on the screen.
QPoint middleOf(const QWidget* widget)
{
    return widget->mapToGlobal(widget->rect().center());
}

// The tax-returns screen at 1280×720 as the screen host shows it, loaded,
// the fake server's answers following each return's status.
struct ReturnsScreen {
    SampleDay day;
    std::shared_ptr<testing::FakeTaxReturns> fake;
    testing::ModuleRig<TaxReturnsViewModel> rig {[this](FakeServer& server) { fake = testing::installTaxReturns(server); }};
    TaxReturnsView* view = new TaxReturnsView(*rig.vm);
    testing::ScreenFrame frame {view, {.size = QSize(1280, 720), .scrolls = true}};
    // Nothing is saved should « Export PDF » be clicked.
    testing::ScopedSavePanel noFile {[](const QString&) { return std::optional<QString>(); }};

    ReturnsScreen()
    {
        testing::runTask(rig.vm->load());
        EXPECT_TRUE(testing::waitUntil([&] { return idle() && rig.vm->tvaPeriod().has_value(); }));
        settleEvents();
    }

    TaxReturnsViewModel& vm() const { return *rig.vm; }
    VatTab* vat() const { return view->vatTab(); }
    CorporateTaxTab* corporateTax() const { return view->corporateTaxTab(); }

    bool idle() const
    {
        return testing::exchangesDone(*rig.api) && !rig.vm->isAnyWriteRunning() && !rig.vm->isLoadingTva()
            && !rig.vm->isLoadingIs() && !rig.vm->isBusy();
    }

    QString periodStart() const
    {
        return vm().tvaPeriod() ? QString::fromStdString(vm().tvaPeriod()->periodStart) : QString();
    }

    // The middle of `button`, brought into view, on the screen.
    QPoint spotOf(QWidget* button) const
    {
        frame.bringIntoView(button, button->rect().center());
        settleEvents();
        return middleOf(button);
    }

    // The corporate-tax tab, the open year's estimate (fiscal year 3) loaded.
    void showCorporateTax()
    {
        view->tabPicker()->button(QStringLiteral("IS"))->click();
        ASSERT_TRUE(testing::waitUntil([&] { return idle() && vm().isEstimate() && corporateTax()->isVisible(); }));
        settleEvents();
    }
};

// Clicked again at one spot with the pointer still, at any pace, « Valider la
// déclaration » validates June's return once; July's, whose button then
// stands at the same place, is neither saved nor validated.
TEST(TaxReturnsWorkflowClicksTest, ClicksAtOneSpotOnValiderValidateTheVatReturnOnceAndNotTheNextPeriods)
{
    for (const testing::ClicksAtOneSpot& c : testing::kClicksAtOneSpot) {
        SCOPED_TRACE(c.what);
        ReturnsScreen screen;
        const QPoint spot = screen.spotOf(screen.vat()->validateButton());
        EXPECT_TRUE(testing::playClicksAtOneSpot(spot, c, [&] {
            return screen.idle() && screen.periodStart() == QLatin1String("2025-07-01")
                && standsAt(screen.vat()->validateButton(), spot);
        }));
        ASSERT_TRUE(testing::waitUntil([&] { return screen.idle(); }));
        settleEvents();
        EXPECT_EQ(screen.rig.count("POST", kValidateJune), 1u);
        EXPECT_EQ(screen.rig.count("POST", kValidateVat), 1u);
        EXPECT_EQ(screen.rig.count("POST", kSaveVat), 1u);
        EXPECT_EQ(screen.fake->vatStatus("2025-06-01"), std::optional<std::string>("validated"));
        EXPECT_EQ(screen.fake->vatStatus("2025-07-01"), std::nullopt);
        EXPECT_TRUE(standsAt(screen.vat()->validateButton(), spot)) << "July's button left the spot";
    }
}

// Once the pointer has left the spot and come back, one click on the button,
// now July's, validates July's return at once.
TEST(TaxReturnsWorkflowClicksTest, AClickAfterThePointerLeftAndCameBackValidatesTheNextPeriod)
{
    ReturnsScreen screen;
    const QPoint spot = screen.spotOf(screen.vat()->validateButton());
    const testing::DoubleClick click(screen.frame.root(), screen.frame.root().mapFromGlobal(spot), 700);
    click.first();
    ASSERT_TRUE(testing::waitUntil([&] {
        return screen.idle() && screen.periodStart() == QLatin1String("2025-07-01")
            && standsAt(screen.vat()->validateButton(), spot);
    }));
    click.leaveAndComeBack();
    click.second();
    ASSERT_TRUE(testing::waitUntil([&] { return screen.idle() && screen.periodStart() == QLatin1String("2025-08-01"); }));
    EXPECT_EQ(screen.rig.count("POST", kValidateVat), 2u);
    EXPECT_EQ(screen.fake->vatStatus("2025-07-01"), std::optional<std::string>("validated"));
}

// The corporate-tax return's two buttons give way to each other in one row
// at the foot of the screen, which the pointer reaches unscrolled: « Annuler
// la validation » comes over the left part of « Valider la déclaration », and
// « Valider la déclaration » over the right part of « Annuler la
// validation ». Clicks there with the pointer still carry out the first
// button's act once and never the other's.
TEST(TaxReturnsWorkflowClicksTest, ClicksAtOneSpotOnTheCorporateTaxButtonsCarryOutTheFirstActOnce)
{
    struct Case {
        const char* what;
        bool validatedFirst; // the year's return is validated before the clicks
        int across;          // the spot: this far from the first button's left edge (from its right when negative),
        int down;            // this far from its top
        const char* first;   // the request of the first act
        const char* other;   // the request of the act that comes to the spot
        const char* statusAfter;
    };
    const Case cases[] = {
        {"« Valider la déclaration »", false, 12, 9, kValidateIs, kUnvalidateIs, "validated"},
        {"« Annuler la validation »", true, -12, 9, kUnvalidateIs, kValidateIs, "draft"},
    };
    for (const Case& k : cases) {
        for (const testing::ClicksAtOneSpot& c : testing::kClicksAtOneSpot) {
            SCOPED_TRACE(std::string(k.what) + ", " + c.what);
            ReturnsScreen screen;
            ASSERT_NO_FATAL_FAILURE(screen.showCorporateTax());
            if (k.validatedFirst) {
                testing::runTask(screen.vm().validateIsDeclaration());
                ASSERT_TRUE(testing::waitUntil([&] { return screen.idle() && screen.fake->isStatus(3) == "validated"; }));
                settleEvents();
                screen.rig.server->clearRequests();
            }
            CorporateTaxTab* tab = screen.corporateTax();
            QWidget* firstButton = k.validatedFirst ? static_cast<QWidget*>(tab->unvalidateButton()) : tab->validateButton();
            QWidget* otherButton = k.validatedFirst ? static_cast<QWidget*>(tab->validateButton()) : tab->unvalidateButton();
            const QPoint spot =
                firstButton->mapToGlobal(QPoint(k.across >= 0 ? k.across : firstButton->width() + k.across, k.down));
            ASSERT_TRUE(standsAt(firstButton, spot));
            ASSERT_TRUE(screen.frame.scrollArea()->viewport()->rect().contains(
                screen.frame.scrollArea()->viewport()->mapFromGlobal(spot)));
            EXPECT_TRUE(testing::playClicksAtOneSpot(spot, c, [&] { return screen.idle() && standsAt(otherButton, spot); }));
            ASSERT_TRUE(testing::waitUntil([&] { return screen.idle(); }));
            settleEvents();
            EXPECT_EQ(screen.rig.count("POST", k.first), 1u);
            EXPECT_EQ(screen.rig.count("POST", k.other), 0u);
            EXPECT_EQ(screen.fake->isStatus(3), std::optional<std::string>(k.statusAfter));
            EXPECT_TRUE(standsAt(otherButton, spot));
        }
    }
}

} // namespace
} // namespace vermix
