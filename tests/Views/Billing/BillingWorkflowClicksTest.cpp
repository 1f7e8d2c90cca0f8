// Clicks at one spot on an invoice's « Comptabiliser », as the window system
// gives them at laptop size: once posted, the invoice's « PDF » stands where
// « Comptabiliser » was. No click made there with the pointer still downloads
// the PDF; a click after the pointer left and came back does.

#include "Views/Billing/BillingView.hpp"

#include "Views/Billing/InvoicesTab.hpp"
#include "support/DoubleClick.hpp"
#include "support/FakeServerBilling.hpp"
#include "support/LaptopScreen.hpp"
#include "support/ModuleRig.hpp"
#include "support/ScreenFrame.hpp"

#include <QTest>

#include <gtest/gtest.h>

namespace vermix {
namespace {

using testing::FakeServer;
using testing::settleEvents;

constexpr std::int64_t kDraft = 119;
constexpr const char* kPost = "/api/v1/billing/invoices/119/post";
constexpr const char* kPdf = "/api/v1/billing/invoices/119/pdf";

// The invoices tab of the billing screen on the laptop screen, the fake
// server's answers following each invoice's status; the save panel held by
// the test. Invoice 119 is a draft.
struct InvoicesScreen {
    std::shared_ptr<testing::FakeBilling> billing;
    testing::ModuleRig<BillingViewModel> rig {[this](FakeServer& server) { billing = testing::installBilling(server); }};
    testing::HeldPanel savePanel;
    testing::ScopedSavePanel saving {savePanel.chooser()};
    std::unique_ptr<BillingView> view;
    InvoicesTab* tab = nullptr;

    InvoicesScreen()
    {
        rig.vm->setToday([] { return QDate(2025, 6, 20); });
        testing::runTask(rig.vm->load());
        view = std::make_unique<BillingView>(*rig.vm);
        testing::showOnLaptopScreen(*view);
        EXPECT_TRUE(testing::activateWindowOf(view.get()));
        rig.vm->setSelectedTab(BillingTab::invoices);
        tab = view->invoicesTab();
        // The tab reads its invoices again as it opens: the clicks wait for that answer.
        EXPECT_TRUE(testing::waitUntil([&] { return tab->list()->isVisible() && rowOf(kDraft) >= 0 && idle(); }));
        settleEvents();
    }

    int rowOf(std::int64_t id) const
    {
        for (int row = 0; row < tab->model()->rowCount(); ++row)
            if (tab->model()->invoice(row).id == id)
                return row;
        return -1;
    }

    // The middle of the part of the draft's « Comptabiliser » that its « PDF »
    // takes once posted, on the screen.
    QPoint postSpot() const
    {
        const int row = rowOf(kDraft);
        const QRect rowRect = tab->list()->visualRect(tab->model()->index(row));
        SalesInvoiceDto posted = tab->model()->invoice(row);
        posted.status = "posted";
        QRect pdf;
        for (const auto& [action, rect] : InvoiceRowDelegate::actionRects(rowRect, posted, false))
            if (action == InvoiceAction::pdf)
                pdf = rect;
        const QRect shared = tab->actionRect(row, InvoiceAction::post) & pdf;
        EXPECT_FALSE(shared.isEmpty()) << "« PDF » does not come where « Comptabiliser » was";
        const QPoint global = tab->list()->viewport()->mapToGlobal(shared.center());
        EXPECT_EQ(view->childAt(view->mapFromGlobal(global)), tab->list()->viewport()) << "the spot is out of sight";
        return global;
    }

    // Whether the draft, posted, shows its « PDF » under `global`.
    bool pdfAt(const QPoint& global) const
    {
        const int row = rowOf(kDraft);
        return row >= 0 && tab->model()->invoice(row).status == "posted"
            && tab->actionRect(row, InvoiceAction::pdf).contains(tab->list()->viewport()->mapFromGlobal(global));
    }

    bool idle() const { return testing::exchangesDone(*rig.api) && !rig.vm->isAnyWriteRunning() && !rig.vm->isLoading(); }
};

// Clicked again at one spot with the pointer still, at any pace,
// « Comptabiliser » posts once and « PDF », come to its place, downloads nothing.
TEST(BillingWorkflowClicksTest, ClicksAtOneSpotOnComptabiliserPostOnceAndNeverDownloadThePdf)
{
    for (const testing::ClicksAtOneSpot& c : testing::kClicksAtOneSpot) {
        SCOPED_TRACE(c.what);
        InvoicesScreen screen;
        const QPoint spot = screen.postSpot();
        EXPECT_TRUE(testing::playClicksAtOneSpot(spot, c, [&] { return screen.idle() && screen.pdfAt(spot); }));
        ASSERT_TRUE(testing::waitUntil([&] { return screen.idle(); }));
        settleEvents();
        EXPECT_EQ(screen.rig.count("POST", kPost), 1u);
        EXPECT_EQ(screen.rig.count("GET", kPdf), 0u);
        EXPECT_TRUE(screen.savePanel.asked().isEmpty());
        EXPECT_EQ(screen.billing->invoice(kDraft)->status, "posted");
        EXPECT_TRUE(screen.pdfAt(spot)) << "« PDF » left the spot";
    }
}

// Once the pointer has left the spot and come back, one click on « PDF »
// downloads the invoice at once.
TEST(BillingWorkflowClicksTest, AClickAfterThePointerLeftAndCameBackDownloadsThePdf)
{
    InvoicesScreen screen;
    const QPoint spot = screen.postSpot();
    const testing::DoubleClick click(*screen.view, screen.view->mapFromGlobal(spot), 700);
    click.first();
    ASSERT_TRUE(testing::waitUntil([&] { return screen.idle() && screen.pdfAt(spot); }));
    click.leaveAndComeBack();
    click.second();
    ASSERT_TRUE(testing::waitUntil([&] { return screen.savePanel.isWaiting() && screen.idle(); }));
    EXPECT_EQ(screen.rig.count("POST", kPost), 1u);
    EXPECT_EQ(screen.rig.count("GET", kPdf), 1u);
    EXPECT_EQ(screen.savePanel.asked().size(), 1);
}

} // namespace
} // namespace vermix
